// Locale tags of number formats: "[$-409]" (a Windows locale id in
// hexadecimal), "[$€-407]" (a currency text and a locale id) and "[$USD]"
// (a currency text alone).
//
// A tag writes its currency text and switches the month and day names, the
// designators and the date and time patterns of the settings in force to the
// tagged locale, for the one value being rendered. It never changes how
// amounts look: the decimal, thousands, date and time separators and the
// currency settings stay the machine's.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/WorkingSettings.h"

#include <cstdint>

namespace kestrow {

struct TDzdLocaleTags {
  // Where a tag's currency text goes: the result of the section walk or the
  // number template (plain), or a date pattern (quoted, so that the date
  // formatter takes it literally).
  enum class TOutput { Plain, Quoted };

  // The culture name of a Windows locale id ("en-US" for 0x0409), empty for
  // an id the table does not hold.
  static UStringView GetLocaleNameFromLCID(int32_t lcid);

  // Reads a tag when the section has "[$" at position and the position lies
  // before the last three characters; otherwise does nothing. Afterwards the
  // position is past the tag (at the end of the section for an unterminated
  // one). No tag raises.
  static void CheckRegionalSettings(UStringView section, TWorkingFormatSettings& settings, int& position,
                                    TOutput output, UString& out);
  // The reading itself, with position at "[$".
  static void CheckRegionalSettingsInternal(UStringView section, TWorkingFormatSettings& settings, int& position,
                                            TOutput output, UString& out);

  // Switches settings to the locale of id, keeping the separators and the
  // currency settings they have. False, with settings unchanged, for an id
  // outside the table or a locale without data.
  static bool ApplyLocaleId(TWorkingFormatSettings& settings, int32_t lcid);
  // The id of a tag's id text ("409", "1010409"): its last four characters
  // at most, as hexadecimal digits (the calendar and number-system bytes
  // above them are not honoured). False for any other character.
  static bool ParseLocaleId(UStringView idText, int32_t& lcid);
  // ParseLocaleId, then ApplyLocaleId.
  static bool ApplyLocaleTag(TWorkingFormatSettings& settings, UStringView idText);
  // The merge itself: locale's names, patterns and designators with the
  // separators and currency settings of machine.
  static FormatSettings MergeLocale(const FormatSettings& machine, const FormatSettings& locale);
};

}  // namespace kestrow
