// The road of a statement, from the file's bytes to the bytes of the IIF
// file, in the steps the window's load and Convert commands take: the file is
// told delimited text or workbook once, from its name, read and decoded, its
// lines repaired, its layout recognised and its rows scanned, and the IIF
// lines written. The window's handlers, the test drivers, the benchmarks and
// the fuzz targets all call these, so a statement converts the same way from
// each. No window state lives here: the caller holds the lines, the layout
// and the transaction list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "conversion/file_names.h"
#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "parsing/CSVScan.h"
#include "parsing/ParseContext.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"
#include "workbook/core/RowProgress.h"
#include "workbook/text/export/TextDelim.h"

namespace kestrow {

// The items of the "Input Encoding" list; the first is the default.
inline constexpr const char16_t* kInputEncodings[] = {u"Western (ANSI)", u"UTF8",   u"Unicode",
                                                      u"Polish",         u"Hebrew", u"Japanese"};

// The encoding an "Input Encoding" item reads a file with: the upper-cased
// item text is tested for UTF8, WEST, UNICODE, HEBREW, JAPAN and POL in that
// order; WEST is the machine's ANSI code page, ansiCodePage. False when it
// holds none of them.
bool EncodingForItem(const UString& itemText, int ansiCodePage, Encoding& encoding);

// A delimited statement's read refused because its "Input Encoding" item
// names no encoding: nothing was read.
struct EUnknownEncoding : Exception {
  using Exception::Exception;
};

// The file's lines, decoded with the item's encoding (a UTF-8 or UTF-16
// byte-order mark is skipped when that encoding is chosen) and split at CR,
// LF or CR LF. False, with lines unchanged, when the item names no encoding.
// Raises Exception when the file cannot be read.
bool ReadStatementLines(const std::filesystem::path& file, const UString& encodingItem, int ansiCodePage,
                        TLines& lines);

// The same from the file's bytes.
bool DecodeStatementLines(const std::vector<uint8_t>& bytes, const UString& encodingItem, int ansiCodePage,
                          TLines& lines);

// What a statement file is to the road, told once from its name (a
// workbook's format comes from its bytes, later).
enum class TStatementKind {
  Delimited,  // ".CSV"
  Text,       // ".TXT": delimited text whose columns may be aligned with blanks
  Workbook,   // an extension holding ".XLS": XLS, XLSX, XLSM, XLSB and the like
  Other,      // any other name: the window loads nothing, the drivers read it as delimited text
};
TStatementKind StatementKind(const UString& fileName);

// Whether a file is a workbook statement (see TStatementKind).
bool IsWorkbookFileName(const UString& fileName);

// Repairs the lines of a ".TXT" statement whose columns are aligned with
// blanks: in a line without TAB, the first blank of two, or a blank before
// "$", becomes a TAB when a character other than a blank or TAB precedes it.
void SeparateAlignedColumns(TLines& lines);

// The line repair of a load: re-joined records (at the separator guessed with
// the settings' list separator first), leading blank lines gone,
// and for a ".TXT" file the aligned columns separated.
void RepairStatementLines(TLines& lines, TStatementKind kind, const FormatSettings& settings);

// The choices of the window that a load depends on.
struct TStatementOptions {
  UString EncodingItem = kInputEncodings[0];
  // The "Input Dates" item: 0 M/D/Y, 1 D/M/Y, 2 Y/M/D.
  int DateOrderIndex = 0;
  bool ProcessAsIs = false;
  bool GetMissingNameFromMemo = true;
  // The locale the statement's amounts and dates are read with; its ANSI
  // code page is the "Western (ANSI)" item's.
  FormatSettings Settings = FormatSettings::Machine();
  // The year of dates written without one; 0 for today's year.
  int DefaultYear = 0;
  // Today's year when positive (tests pin it); otherwise the clock's.
  int TodayYear = 0;
  // Where the scan's log lines go; nothing is logged without it.
  TParseLog Log;
  // Whether a parsed statement keeps its lines: the window scans them again
  // when a mapping changes; a one-shot conversion lets the scan give them
  // back as it passes them, and the statement then holds none.
  bool KeepLines = true;
  // Threads that make the rows and fill the payees of a large statement: 0
  // takes one for every 8,192 lines, up to the machine's cores and at most
  // 8; 1 does everything on the calling thread as the rows are added. A
  // statement of fewer than 20,000 lines is always read on the calling
  // thread.
  unsigned Workers = 0;
};

// A fresh parse context for one statement under these options.
void InitParseContext(const TStatementOptions& options, TParseContext& ctx);

// One loaded statement: its file, its repaired lines, its layout and its
// column names. A re-scan starts again from these.
struct TStatement {
  UString FileName;
  TLines Lines;
  TCSVConfig Conf;
  std::vector<UString> Header;
  // By column: the field order a workbook's typed date cells in that column
  // are all shown in (an index of TDateHelper::GetDateFormatByIndex), -1
  // where none or several; empty for a delimited file. The cells hold the
  // dates themselves, so their order beats the texts' evidence and the
  // "Input Dates" choice.
  std::vector<int8_t> DateOrders;
};

// The field order (as above) of each column whose date cells an export
// noted, from the orders it noted.
std::vector<int8_t> DateOrdersOfColumns(const TColumnDateOrders& noted);

// The active sheet of a workbook as the lines of a delimited statement: the
// sheet is exported as text (cells as they are displayed, separated by
// separator) in UTF-8 and read back as lines. The workbook's format comes
// from its bytes, never from its name. Raises Exception when the workbook
// cannot be opened or exported. progress, when given, is told the rows the
// open reads and the export writes (see TRowProgress): a large workbook
// takes longer to open than its lines take to scan.
void ReadWorkbookLines(const std::filesystem::path& file, char16_t separator, TLines& lines,
                       const TRowProgress& progress = {});
void DecodeWorkbookLines(const std::vector<uint8_t>& bytes, char16_t separator, TLines& lines,
                         const TRowProgress& progress = {});
// The same, noting the orders the date cells of each column are shown in.
void ReadWorkbookLines(const std::filesystem::path& file, char16_t separator, TLines& lines,
                       const TRowProgress& progress, TColumnDateOrders& dateOrders);
void DecodeWorkbookLines(const std::vector<uint8_t>& bytes, char16_t separator, TLines& lines,
                         const TRowProgress& progress, TColumnDateOrders& dateOrders);

// Reads and repairs the file's lines into statement (FileName, Lines), as
// the kind its name gives (see StatementKind). A workbook is exported with
// the settings' list separator, whatever the encoding item; any other file
// is read with the item's encoding. progress, when given, is told the rows a
// workbook's open reads and its export writes.
// Raises EUnknownEncoding when the item names no encoding, Exception when
// the file cannot be read.
void ReadStatement(const std::filesystem::path& file, const TStatementOptions& options, TStatement& statement,
                   const TRowProgress& progress = {});
// The same for a file whose kind the caller has told already.
void ReadStatement(const std::filesystem::path& file, TStatementKind kind, const TStatementOptions& options,
                   TStatement& statement, const TRowProgress& progress = {});
// The same from bytes already read; fileName is the statement's name (and
// says whether the bytes are a workbook's).
void DecodeStatement(const std::vector<uint8_t>& bytes, const UString& fileName, const TStatementOptions& options,
                     TStatement& statement);
// The repair of decoded lines into statement (FileName, Lines).
void FinishStatement(TLines&& lines, const UString& fileName, TStatementKind kind, const TStatementOptions& options,
                     TStatement& statement);

// Turns a read statement into transactions appended to the set's list (with
// their accounts and securities in the set): with
// recognise, its layout is recognised first (and a statement without lines,
// or without a date and an amount column, is refused); without, the layout
// it holds is used as it is. Then its rows are scanned in a parse context of
// its own and their payees and memos filled. All or nothing: when anything
// fails, the rows it added are removed again and the Exception passes on.
// onRow sees every body row. Returns the number of transactions added.
int ParseStatement(TStatement& statement, const TStatementOptions& options, bool recognise, TStatementSet& set,
                   const TCSVRowCallback& onRow = {});

// ReadStatement followed by ParseStatement with recognition: one file's load.
int LoadStatementFile(const std::filesystem::path& file, const TStatementOptions& options, TStatementSet& set,
                      TStatement& statement, const TCSVRowCallback& onRow = {});

// Payees and memos of the transactions from index `from` on: every memo
// from the raw memo, every payee from the raw name or, with
// getMissingNameFromMemo, from the memo's payee words.
void FillPayeesAndMemos(const TStatementOptions& options, TParsedTransactionList& transactions, int from,
                        bool getMissingNameFromMemo);

// The lines of the IIF file: the header once, then a block per transaction in
// list order, amounts and dates with "." and "/" whatever the machine's
// settings (fs supplies the rest).
void BuildIIFLines(const TParsedTransactionList& transactions, const FormatSettings& fs, TStringList& lines);
// The bytes Convert writes: the same lines in the ANSI code page of fs ("?"
// for a character it lacks), each ended by a line feed, handed to the sink in
// chunks as they are made (see IIFFileWriter).
// threads formats the blocks of a long list side by side (0: one thread for
// every 8,192 transactions, up to the machine's cores and at most 8); the
// bytes are the same for any number.
void WriteIIF(ByteSink& sink, const TParsedTransactionList& transactions, const FormatSettings& fs,
              unsigned threads = 0);
// All of them at once.
std::vector<uint8_t> IIFFileBytes(const TParsedTransactionList& transactions, const FormatSettings& fs);
// Streams them into the file atomically: a failed write leaves no partial
// file and keeps an existing one. Raises Exception on failure.
void WriteIIFFile(const std::filesystem::path& file, const TParsedTransactionList& transactions,
                  const FormatSettings& fs);

}  // namespace kestrow
