// Number texts from anywhere: every conversion answers with a value or a
// conversion error, and a number read back from its round-trip text is the
// same number.
#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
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
  try {
    Convert::ToDouble(text, 0);
  } catch (const Exception&) {
  }
  try {
    Convert::ToInt32(text);
  } catch (const Exception&) {
  }
  try {
    Convert::ToInt64(text);
  } catch (const Exception&) {
  }
  if (size >= 8) {
    double raw;
    __builtin_memcpy(&raw, data, 8);
    try {
      Convert::ToInt32(raw);
    } catch (const Exception&) {
    }
    try {
      Convert::ToInt64(raw);
    } catch (const Exception&) {
    }
    if (std::isfinite(raw)) {
      UString round = Convert::ToStringRoundtrip(raw, 0);
      if (Convert::ToDouble(round, 0) != raw) __builtin_trap();
    }
    DzdMath::FloatToStrGeneral(raw, 10, 10, inv);
    DzdMath::Round(raw, 8);
  }
  return 0;
}
