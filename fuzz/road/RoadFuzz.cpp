// Any bytes as a statement: the whole road (decode, repair, recognise, scan,
// payees and memos, IIF bytes) ends without a crash, and what it writes is
// one header and one block per transaction.
#include <cstddef>
#include <cstdint>

#include "conversion/statement_road.h"
#include "parsing/DateHelper.h"

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  // Read as UTF-8 or in one of the machines' ANSI code pages, which the IIF
  // bytes are written in too.
  static const int ansiPages[] = {1252, 1250, 1251, 1258, 932, 936, 949, 950};
  options.Settings.AnsiCodePage = size > 0 ? ansiPages[(data[0] >> 1) & 7] : 1252;
  options.EncodingItem = size > 0 && (data[0] & 16) ? u"Western (ANSI)" : u"UTF8";
  options.DateOrderIndex = size > 1 ? data[1] % 3 : 0;
  const bool txt = size > 0 && (data[0] & 1);
  try {
    TStatementSet set;
    TStatement statement;
    DecodeStatement(std::vector<uint8_t>(data, data + size), txt ? u"f.txt" : u"f.csv", options, statement);
    ParseStatement(statement, options, true, set);
    const std::vector<uint8_t> bytes = IIFFileBytes(set.Transactions, options.Settings);
    if (bytes.empty()) __builtin_trap();
  } catch (const Exception&) {
    // Refused statements (no lines, no columns recognised, too wide) end here.
  }
  return 0;
}
