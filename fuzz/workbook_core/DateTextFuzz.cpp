// Date texts from anywhere: the forgiving and exact parsers and the serial
// conversion of workbook cells must answer every input with a value or one
// of the library's errors.
#include "fuzz/common/Expected.h"
#include "platform/Clock.h"
#include "workbook/core/Convert.h"
#include "workbook/core/DateTimeParser.h"
#include "workbook/core/DzdDateTime.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

// A fixed clock, so a text without a date gives the same result every run.
struct FixedClock : Clock {
  uint32_t TickCount() override { return 0; }
  TDateTime Now() override { return 45000.5; }
};

const TDazaDudFormatSettings& German() {
  static const TDazaDudFormatSettings settings(FormatSettings::FromLocale("de_DE"), u"de_DE");
  return settings;
}

void Exercise(UStringView text) {
  TDateTime v;
  for (const TDazaDudFormatSettings* s : {&TDazaDudFormatSettings::Invariant(), &German()}) {
    for (int styles : {TDateTimeStyles::NoCurrentDateDefault, 7}) {
      if (TDateTimeParser::TryParse(text, *s, styles, v)) {
        int y, m, d;
        if (!TryDecodeDate(v, y, m, d)) __builtin_trap();  // a parsed date is always a date
      }
    }
    TDateTimeParser::TryParseExact(text, {u"dd/MM/yyyy HH:mm:ss.FFF zzz", u"MMMM d, yyyy h:mm tt", u"yyyy-MM-ddTHH:mm:ssK"},
                                   *s, TDateTimeStyles::NoCurrentDateDefault | 4, v);
  }
  Completes([&] { Convert::ToISODateTime(text); });
  for (bool is1904 : {false, true}) {
    Completes([&] {
      double serial = TDzdDateTime::FromISO8601Local(text, is1904);
      TDzdDateTime::ToISO8601Local(is1904, serial);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static FixedClock clock;
  SetClock(&clock);
  Completes([&] { Exercise(FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size))); });
  UString units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  Completes([&] { Exercise(units); });
  return 0;
}
