// Date and time texts to date-times (days since 30 December 1899, the
// fraction being the time of day).
//
// A pattern language describes the expected text: d, M, y, h, H, m, s, f, F,
// t, z, K, Z and G fields, the separators "/" and ":", quoted literals, and
// any other character standing for itself. The forgiving parse tries a fixed
// series of patterns chosen by the day-month-year order of the settings'
// short date pattern, and accepts the invariant (English) names besides the
// locale's. A time zone in the text is checked for form and otherwise
// ignored: the result is the wall-clock time as written. Texts without a
// year take the current one from the program's clock (platform/Clock.h).
#pragma once

#include "platform/DateTime.h"
#include "platform/UString.h"

#include <array>
#include <vector>

namespace kestrow {

class TDazaDudFormatSettings;

// Flags of every parse.
namespace TDateTimeStyles {
constexpr int AllowLeadingWhite = 1;
constexpr int AllowTrailingWhite = 2;
constexpr int AllowInnerWhite = 4;
// A text without a date gets 30 December 1899 instead of today.
constexpr int NoCurrentDateDefault = 8;
constexpr int AdjustToUniversal = 16;  // accepted, no effect
}  // namespace TDateTimeStyles

// What the parser needs of one set of locale settings.
struct DateTimeFormatInfo {
  UString DayMonthOrderPattern;
  UString YearMonthDayOrderPattern;
  UString AMString;
  UString PMString;
  UString TimeSeparatorText;
  UString DateSeparatorText;
  std::array<UString, 12> LongMonthNames;
  std::array<UString, 12> ShortMonthNames;
  std::array<UString, 7> LongDayNames;  // Sunday first
  std::array<UString, 7> ShortDayNames;

  static DateTimeFormatInfo Create(const TDazaDudFormatSettings& settings);
  static const DateTimeFormatInfo& InvariantInfo();
};

// The smallest date-time (1 January 100); the out value of a failed exact
// parse.
constexpr TDateTime kMinDateTime = -657434.0;

struct TDateTimeParser {
  // Raises EConvertError for a text that is no date-time.
  static TDateTime Parse(UStringView text, const TDazaDudFormatSettings& settings, int styles);
  static bool TryParse(UStringView text, const TDazaDudFormatSettings& settings, int styles, TDateTime& value);
  static bool TryParseExact(UStringView text, const std::vector<UString>& patterns,
                            const TDazaDudFormatSettings& settings, int styles, TDateTime& value);
};

}  // namespace kestrow
