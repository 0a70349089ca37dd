// Number texts from anywhere: every conversion answers with a value or one
// of the library's errors, and a number read back from its round-trip text
// is the same number.
#include "fuzz/common/Expected.h"
#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

void Exercise(const uint8_t* data, size_t size) {
  UString text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  static const FormatSettings german = FormatSettings::FromLocale("de_DE");
  const FormatSettings& inv = TDazaDudFormatSettings::Invariant().Format();
  for (const FormatSettings* fs : {&inv, &german}) {
    double v;
    if (TryStrToFloatEx(text, v, *fs)) {
      if (!std::isfinite(v)) __builtin_trap();  // no "inf" or "nan" from text
      for (int p : {6, 10, 11, 15}) DzdMath::FloatToStrGeneral(v, p, p, *fs);
      UString round = Convert::ToStringRoundtrip(v, 0);
      if (Convert::ToDouble(round, 0) != v) __builtin_trap();
      Convert::ToString(v, 0);
    }
    RemoveThousands(fs->ThousandSeparator, fs->DecimalSeparator, text);
  }
  Completes([&] { Convert::ToDouble(text, 0); });
  Completes([&] { Convert::ToInt32(text); });
  Completes([&] { Convert::ToInt64(text); });
  if (size >= 8) {
    double raw;
    __builtin_memcpy(&raw, data, 8);
    Completes([&] { Convert::ToInt32(raw); });
    Completes([&] { Convert::ToInt64(raw); });
    if (std::isfinite(raw)) {
      UString round = Convert::ToStringRoundtrip(raw, 0);
      if (Convert::ToDouble(round, 0) != raw) __builtin_trap();
    }
    DzdMath::FloatToStrGeneral(raw, 10, 10, inv);
    DzdMath::Round(raw, 8);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Completes([&] { Exercise(data, size); });
  return 0;
}
