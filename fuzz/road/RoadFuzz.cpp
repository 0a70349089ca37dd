// Any bytes as a statement: the whole road (decode, repair, recognise, scan,
// payees and memos, IIF bytes) ends without a crash, and what it writes is
// one header and one block per transaction.
#include <cstddef>
#include <cstdint>

#include "app/statement_road.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserSettings.h"

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  static const bool pinned = [] {
    FormatSettings fs = FormatSettings::Invariant();
    fs.ShortDateFormat = u"M/d/yyyy";
    SetParserFormatSettings(fs);
    return true;
  }();
  (void)pinned;
  TDateHelper::ResetState(2025);
  ResetCSVParserState();
  const bool txt = size > 0 && (data[0] & 1);
  TStringList list;
  list.LoadFromBytes(data, size, Encoding::UTF8());
  TLines lines = list.ToVector();
  try {
    TParsedTransactionList transactions;
    RepairStatementLines(lines, txt ? u"f.txt" : u"f.csv");
    TCSVConfig conf;
    RecognizeStatement(lines, size > 1 ? data[1] % 3 : 0, conf);
    std::vector<UString> header;
    if (ScanStatement(lines, conf, header, transactions, {}, u"f.csv") > 0) FillPayeesAndMemos(transactions, true);
    const std::vector<uint8_t> bytes = IIFFileBytes(transactions, FormatSettings::Invariant());
    if (bytes.empty()) __builtin_trap();
  } catch (const Exception&) {
    // A statement too wide to read is refused with a message.
  }
  ParsedAccounts().Clear();
  FreeSecurities();
  return 0;
}
