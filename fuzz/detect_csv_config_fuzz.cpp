// Arbitrary bytes as the lines of a statement, through the repair of the
// lines and the whole layout recognition. The first byte picks the locale,
// the starting date order and "Process as is".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/ParseContext.h"
#include "platform/Errors.h"
#include "tests/support/PinnedSettings.h"

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const FormatSettings fs = (control & 1) ? testing::GermanSettings() : FormatSettings::Invariant();
  TParseContext ctx(fs, 2025);
  ctx.NoBodyDetection = (control & 2) != 0;
  static const char16_t* const orders[] = {u"m/d/y", u"d/m/y", u"y/m/d", u""};
  const char16_t* order = orders[(control >> 2) & 3];

  TLines lines;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      std::string_view line = bytes.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(FromUtf8(line));
      start = i + 1;
    }
  }
  try {
    NormalizeLines(lines, GuessSeparator(ctx, lines, fs.ListSeparator));
    TrimStrings(lines);
    TCSVConfig config;
    DetectCSVConfig(ctx, lines, order, config);
    std::vector<UString> header;
    GetHeader(ctx, lines, header, config);
  } catch (const Exception&) {
    // A statement wider than the column limit is reported, not recognised.
  }
  return 0;
}
