#include "workbook/text/numfmt/NumberText.h"

#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"

namespace kestrow {

TNumberFormat TNumberFormat::Create(UStringView text, const FormatSettings& settings, UString& cleaned) {
  TNumberFormat shape;
  // Only one percent sign goes, from the start or else from the end of the
  // trimmed text; "50%%" stays no number.
  UStringView trimmed = TrimToView(text);
  if (!trimmed.empty() && trimmed.front() == u'%') {
    shape.HasPercent = true;
    cleaned = UString(trimmed.substr(1));
  } else if (!trimmed.empty() && trimmed.back() == u'%') {
    shape.HasPercent = true;
    cleaned = UString(trimmed.substr(0, trimmed.size() - 1));
  } else {
    cleaned = UString(text);
  }
  for (size_t i = 1; i < cleaned.size(); ++i)
    if (cleaned[i] == u'e' || cleaned[i] == u'E') shape.HasExponent = true;
  shape.HasCurrency = !settings.CurrencyString.empty() && cleaned.find(settings.CurrencyString) != UString::npos;
  return shape;
}

bool ConvertToNumber(UStringView text, bool useMachineSettings, double& value, TNumberFormat& shape) {
  const FormatSettings& settings = useMachineSettings ? TDazaDudFormatSettings::Current().Format()
                                                      : TDazaDudFormatSettings::Invariant().Format();
  UString cleaned;
  shape = TNumberFormat::Create(text, settings, cleaned);
  value = 0;
  bool ok = TryStrToFloatEx(cleaned, value, settings);
  if (shape.HasPercent) value /= 100;
  return ok;
}

bool ConvertToNumber(UStringView text, bool useMachineSettings, double& value) {
  TNumberFormat shape;
  return ConvertToNumber(text, useMachineSettings, value, shape);
}

}  // namespace kestrow
