// One statement converted on the one-shot road, as the file of its bytes
// would be, with what it allocates counted: the measure of the work tests.
// Link CountedAllocations.cpp, as TCountedAllocations needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "output/IIFWriter.h"
#include "tests/support/CountedAllocations.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow::testing {

// What the work tests convert with: US settings, a pinned year, and no
// lines kept for review (the lines would be held to the end).
inline TStatementOptions WorkOptions() {
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  options.KeepLines = false;
  return options;
}

struct TCountedConversion {
  int rows = 0;          // what the parse gave
  size_t iifBytes = 0;   // the IIF written
  double peakBytes = 0;  // the most held at once while converting
  double totalBytes = 0; // all allocated while converting
};

// Decodes text named fileName (or, with file, reads that file as the road
// does) and converts it and writes its IIF, all counted. look, when given,
// sees the statement and its set once the count has stopped.
inline TCountedConversion ConvertCounted(
    const std::string& text, const UString& fileName, const TStatementOptions& options,
    const std::function<void(const TStatement&, const TStatementSet&)>& look = {},
    const std::filesystem::path* file = nullptr) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  TCountedConversion result;
  TCountedAllocations counted;
  {
    TStatement statement;
    TStatementSet set;
    if (file)
      ReadStatement(*file, options, statement);
    else
      DecodeStatement(bytes, fileName, options, statement);
    result.rows = ParseStatement(statement, options, true, set);
    TCountingSink sink;
    WriteIIF(sink, set.Transactions, options.Settings);
    counted.Stop();
    result.iifBytes = sink.bytes;
    if (look) look(statement, set);
  }
  result.peakBytes = counted.peakBytes;
  result.totalBytes = counted.totalBytes;
  return result;
}

}  // namespace kestrow::testing
