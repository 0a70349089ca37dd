// The road of a delimited statement, from the file's bytes to the bytes of
// the IIF file, in the steps the window's load and Convert commands take.
// The window's handlers and the test driver both call these, so a statement
// converts the same way from either. No window state lives here: the caller
// holds the lines, the layout and the transaction list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "model/ParsedTransaction.h"
#include "parsing/CSVParser.h"
#include "parsing/CSVScan.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// The items of the "Input Encoding" list; the first is the default.
inline constexpr const char16_t* kInputEncodings[] = {u"Western (ANSI)", u"UTF8",   u"Unicode",
                                                      u"Polish",         u"Hebrew", u"Japanese"};

// The encoding an "Input Encoding" item reads a file with: the upper-cased
// item text is tested for UTF8, WEST, UNICODE, HEBREW, JAPAN and POL in that
// order. False when it holds none of them.
bool EncodingForItem(const UString& itemText, Encoding& encoding);

// The file's lines, decoded with the item's encoding (a UTF-8 or UTF-16
// byte-order mark is skipped when that encoding is chosen) and split at CR,
// LF or CR LF. False, with lines unchanged, when the item names no encoding.
// Raises Exception when the file cannot be read.
bool ReadStatementLines(const std::filesystem::path& file, const UString& encodingItem, TLines& lines);

// The upper-cased extension of a file name, with its dot ("" when none).
UString UpperFileExt(const UString& fileName);

// Repairs the lines of a ".TXT" statement whose columns are aligned with
// blanks: in a line without TAB, the first blank of two, or a blank before
// "$", becomes a TAB when a character other than a blank or TAB precedes it.
void SeparateAlignedColumns(TLines& lines);

// The line repair of a load: re-joined records, leading blank lines gone,
// and for a ".TXT" file the aligned columns separated.
void RepairStatementLines(TLines& lines, const UString& fileName);

// The layout of the statement, its rows read in the order of the "Input
// Dates" item (0 M/D/Y, 1 D/M/Y, 2 Y/M/D).
void RecognizeStatement(const TLines& lines, int dateOrderIndex, TCSVConfig& conf);

// Scans the lines with the layout, appending the new transactions to the
// list (after those of earlier files); header receives the column names.
// The account source is the file's name without its folder. Returns the
// number of transactions added.
int ScanStatement(TLines& lines, const TCSVConfig& conf, std::vector<UString>& header,
                  TParsedTransactionList& transactions, const TCSVRowCallback& onRow, const UString& fileName);

// After a scan: every memo from the raw memo, every payee from the raw name
// or, with getMissingNameFromMemo, from the memo's payee words.
void FillPayeesAndMemos(TParsedTransactionList& transactions, bool getMissingNameFromMemo);

// The lines of the IIF file: the header once, then a block per transaction in
// list order, amounts and dates with "." and "/" whatever the machine's
// settings (fs supplies the rest).
void BuildIIFLines(const TParsedTransactionList& transactions, const FormatSettings& fs, TStringList& lines);
// The bytes Convert writes: the same lines in the ANSI code page ("?" for a
// character it lacks), each ended by a line feed.
std::vector<uint8_t> IIFFileBytes(const TParsedTransactionList& transactions, const FormatSettings& fs);
// Writes them to the file atomically: a failed write leaves no partial file
// and keeps an existing one. Raises Exception on failure.
void WriteIIFFile(const std::filesystem::path& file, const TParsedTransactionList& transactions,
                  const FormatSettings& fs);

// The choices of the window that a load depends on.
struct TStatementOptions {
  UString EncodingItem = kInputEncodings[0];
  int DateOrderIndex = 0;
  bool ProcessAsIs = false;
  bool GetMissingNameFromMemo = true;
};

// Called between recognition and scan with the repaired lines and the
// layout; may raise to stop the load before any transaction is made.
using TBeforeScan = std::function<void(const TLines& lines, const TCSVConfig& conf)>;

// One file's load as Browse runs it, into transactions: read, repair,
// recognise, scan, fill payees and memos. conf receives the layout, header
// the column names. Returns the number of transactions added. Raises
// Exception when the file cannot be read or the item names no encoding.
int LoadStatementFile(const std::filesystem::path& file, const TStatementOptions& options,
                      TParsedTransactionList& transactions, TCSVConfig& conf, std::vector<UString>& header,
                      const TBeforeScan& beforeScan = {});

}  // namespace kestrow
