// Any format text with a value of any kind, through the whole rendering
// frame: on a pinned English or German machine, in either date system, with
// or without hidden zeros. Never hangs or raises anything but the library's
// errors; the renderer of an export (with its caches) gives the same text,
// colour and flags as a fresh rendering, twice over.
#include "fuzz/common/Expected.h"
#include "fuzz/common/PinnedMachine.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace kestrow;

namespace {


// The kind byte picks the value: a number, a date-time, a string, a
// boolean, an error code, empty, or a formula caching a number or a string.
TCellValue MakeValue(uint8_t kind, double x) {
  switch (kind % 8) {
    case 0:
      return TCellValue(x);
    case 1:
      return TCellValue::FromDateTime(x);
    case 2:
      return TCellValue(u"text");
    case 3:
      return TCellValue(x > 0);
    case 4:
      return TCellValue(TDzdFormulaErrorValue::ErrDiv0);
    case 5:
      return TCellValue::Empty();
    case 6:
      return TCellValue(TFormula(u"=A1", TSingleFormulaValue(x)));
    default:
      return TCellValue(TFormula(u"=A1", TSingleFormulaValue(u"cached")));
  }
}

}  // namespace

// Input: 8 bytes of the value (little-endian double), a kind byte, a flags
// byte (bit 0: 1904 system, bit 1: German machine, bit 2: hidden zeros),
// then the format as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10 || size > 10 + 4096) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  const TCellValue value = MakeValue(data[8], x);
  const uint8_t flags = data[9];
  TDazaDudFormatSettings::SetThreadOverride(&fuzzing::PinnedMachine((flags & 2) != 0));
  TNumberFormatWorkbookInfo workbook;
  workbook.Dates1904 = (flags & 1) != 0;
  workbook.HideZeroValues = (flags & 4) != 0;
  for (size_t i = 0; i < workbook.Palette.size(); ++i) workbook.Palette[i] = 0xFF000000u + static_cast<uint32_t>(i);
  const UString format = FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 10, size - 10));

  Completes([&] {
    TUIColor colour;
    bool hasDate = false, hasTime = false;
    TAdaptativeFormats adaptive;
    const TRichString fresh =
        TDzdNumberFormat::FormatValue(value, format, colour, &workbook, hasDate, hasTime, adaptive);
    if (adaptive.FillPosition > static_cast<int>(fresh.Value().size())) __builtin_trap();

    // Planned from the first number, and walked before the plans.
    for (const int walks : {0, TFormatShelf::kWalksBeforePlans}) {
      TDzdNumberFormatter formatter(&workbook, nullptr, walks);
      for (int round = 0; round < 2; ++round) {
        TUIColor cachedColour;
        bool d = false, t = false;
        TAdaptativeFormats a;
        const TRichString cached = formatter.FormatValue(value, format, cachedColour, d, t, a);
        if (cached.Value() != fresh.Value() || !(cachedColour == colour) || d != hasDate || t != hasTime)
          __builtin_trap();
      }
    }
    (void)TDzdNumberFormat::HasDateOrTime(format);
  });
  TDazaDudFormatSettings::SetThreadOverride(nullptr);
  return 0;
}
