// The window's loaded statements: what the last Browse loaded, kept so that
// a changed option or column mapping scans the same lines again. Files are
// read and scanned through the conversion road; nothing here touches a
// control or says anything: the window shows what is held here and reports
// what failed.
#pragma once

#include <functional>
#include <vector>

#include "conversion/statement_road.h"
#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// The first entry of the source columns once a load added rows: the column
// mapping's choice of no column.
inline constexpr char16_t kDoNotUse[] = u"Do not use";

// Runs one scan of a load or re-scan as the window needs it (busy, its
// failure reported); false when the scan failed.
using TScanRunner = std::function<bool(const std::function<void()>& scan)>;

class TStatementLoading {
 public:
  // The loaded statements' transactions, accounts and securities.
  TStatementSet Set;
  // Every file of the last Browse: its lines after repair, its layout and its
  // source columns. A re-scan goes over every one of them, so files loaded
  // together keep all their rows.
  std::vector<TStatement> Loaded;
  // The last statement as the parser sees it, its layout (which the column
  // mapping edits) and its source columns.
  TLines Lines;
  TCSVConfig Conf;
  TStringList Header;

  // Reads a file of the kind told into statement; its lines become the last
  // statement's. Raises what the road raises, before anything here changed.
  void Read(const UString& fileName, TStatementKind kind, const TStatementOptions& options, TStatement& statement,
            const TRowProgress& progress = {});
  // Forgets the last statement's lines and columns: a file that could not be
  // read leaves nothing a re-scan could bring back under its name.
  void ForgetLast();
  // Scans a read statement, its layout recognised, into Set; all or nothing.
  // Returns the number of transactions added.
  int Scan(TStatement& statement, const TStatementOptions& options, const TCSVRowCallback& onRow = {});
  // Keeps a scanned statement for re-scans: its layout and source columns
  // become the last statement's, with "Do not use" first when it added rows.
  // Returns whether it did.
  bool Keep(TStatement statement, int added);

  // Scans every loaded statement again, each with its own lines and layout
  // and these options, appending to Set. run runs each scan; a failed one
  // took its rows back and the next goes on. afterRows runs after every
  // statement that added rows. Returns the number of transactions added.
  int Rescan(const TStatementOptions& options, const TScanRunner& run, const TCSVRowCallback& onRow,
             const std::function<void()>& afterRows);

  // A column mapping's choice: the field of the last statement's layout
  // takes value, and so does that field of every loaded statement with the
  // same source columns as the last; a file with other columns keeps its own.
  void MapColumn(UString TCSVConfig::*field, const UString& value);
};

}  // namespace kestrow
