// Locale settings that tests, benchmarks and fuzz targets pin instead of the
// machine's: a US machine and a German one ("," decimal, ";" list and "."
// date separators).
#pragma once

#include "platform/FormatSettings.h"

namespace kestrow::testing {

inline FormatSettings UsSettings() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = u"M/d/yyyy";
  return fs;
}

inline FormatSettings GermanSettings() {
  FormatSettings fs = UsSettings();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.ListSeparator = u';';
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = u"dd.MM.yyyy";
  return fs;
}

}  // namespace kestrow::testing
