// A pinned English or German machine for the number-format targets, so that
// what an input renders does not depend on the locale the fuzzer runs under.
#pragma once

#include "platform/FormatSettings.h"
#include "workbook/core/FormatSettings.h"

namespace kestrow::fuzzing {

inline const TDazaDudFormatSettings& PinnedMachine(bool german) {
  static const TDazaDudFormatSettings us(FormatSettings::FromLocale("en_US"), u"en_US");
  static const TDazaDudFormatSettings de(FormatSettings::FromLocale("de_DE"), u"de_DE");
  return german ? de : us;
}

}  // namespace kestrow::fuzzing
