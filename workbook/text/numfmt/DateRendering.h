// Date and time tokens of number formats: serial numbers of the 1900 and
// 1904 date systems rendered through "dd/mm/yyyy", "h:mm AM/PM", "ss.00",
// elapsed-time brackets "[h]", "[mm]", "[ss]", the system date and time
// tags "[$-F800]" and "[$-F400]", and the regional date patterns that stand
// for the machine's short date (built-in format 14) and short date and time
// (built-in format 22).
//
// The section walk of the number renderer calls CheckEllapsedTime and
// CheckDate at its position; both move the position past what they took.
// Positions index the section from 0. The upper section is the section
// upper-cased character by character (same length); when it is not, the
// letters are compared through an ASCII upper case of the section instead.
//
// A "/" of a date run becomes the date separator and a ":" the time
// separator of the settings; names and designators come from the settings,
// which a locale tag inside the run changes for that run only.
//
// Nothing here raises for a value: a date outside the years 100 to 9999, a
// negative date of the 1900 system, NaN and infinities replace the result
// with kDateOverflowText.
#pragma once

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

// The text of a value that a date format cannot show.
inline constexpr char16_t kDateOverflowText[] = u"###################";

enum class TDateRunOutcome {
  None,      // nothing taken: position and result unchanged
  Written,   // the tokens were rendered and appended, position moved past them
  Overflow,  // the value is no valid date: result replaced by kDateOverflowText
};

struct TDzdDateFormat {
  // Elapsed time at a "[" of the section: "[h]", "[mm]", "[sss]" and the
  // like (one letter, any count, any case). Appends the whole count of hours,
  // minutes or seconds, zero-padded to the letter count, "-" before a
  // negative count in the 1900 system (in the 1904 system the caller's sign
  // rule writes it). For an hours bracket, hoursEnd gets the position after
  // its "]": a date run starting there takes "mm" as minutes. Anything else
  // than such a bracket gives None. A count that no integer text can hold
  // (beyond 10^15, NaN) gives Overflow.
  // When a "." with "0" digits follows the bracket in the section, the
  // count is that of x rounded to those second fractions, as the date run
  // that shows them rounds; shown, if given, then gets the rounded value
  // (x itself without fractions) for the runs after the bracket, so that
  // count, minutes and seconds agree.
  static TDateRunOutcome CheckEllapsedTime(UStringView section, UStringView upper, int& position,
                                           UString& result, int& hoursEnd, bool& hasTime, bool& hasDate,
                                           bool dates1904, double x, double* shown = nullptr);

  // A run of date and time tokens from position to the end of the section,
  // to a "[" that is no locale tag (the position stays at it), or to the
  // fraction digits after a ".". afterHour is true when the run starts right
  // after an elapsed-hours bracket (position == hoursEnd). When the run
  // holds no token (None), scanEnd, if given, gets the position where the
  // search stopped: a run tried from any later position of the section walk
  // before it finds no token either, as long as HasDate and HasTime stay as
  // they are.
  static TDateRunOutcome CheckDate(const FormatSettings& settings, UStringView section, UStringView upper,
                                   bool& hasTime, bool& hasDate, bool afterHour, UString& result, int& position,
                                   bool dates1904, double x, int* scanEnd = nullptr);

  // Whether an "m" run of runLength letters ending before position is
  // minutes because a seconds token follows it.
  static bool NextIsSecond(UStringView upper, int position, int runLength);
  // The letter case of an "AM/PM" or "A/P" token, fitted to the designators.
  static UString GetAmPmCase(UStringView token, UStringView am, UStringView pm);
  // digits fraction digits of the second of value's time of day, rounded
  // half to even, zero-padded; empty for digits <= 0. A fraction that rounds
  // to a whole second gives digits + 1 characters ("10" for one digit).
  static UString GetMillisecs(int digits, TDateTime value);
  // The runtime date-time of serial x: the date of -x for a negative x in
  // the 1904 system. False, with result replaced by kDateOverflowText, for
  // a negative x of the 1900 system and any value that is no valid date.
  static bool GetDateValue(bool dates1904, UString& result, TDateTime& value, double x);

  static bool IsDateChar(char16_t upper) { return upper == u'D' || upper == u'Y'; }
  static bool IsTimeChar(char16_t upper) { return upper == u'H' || upper == u'S'; }

  // 1 when the section holds "[$-F800]" (system long date, sets hasDate), 2
  // when it holds "[$-F400]" (system long time, sets hasTime), else 0; any
  // letter case.
  static int GetLocalDateTime(UStringView section, bool& hasDate, bool& hasTime);
  // The machine's long date (kind 1) or long time (kind 2) of value;
  // kDateOverflowText when value is no date the formatter can show.
  static UString GetLocalDateTime(int kind, TDateTime value);
  static UString GetLocalDateTime(int kind, TDateTime value, const FormatSettings& settings);

  // The format texts of built-in formats 14 and 22 for the machine's short
  // date and long time patterns ("m/d/yyyy", "dd\.mm\.yyyy hh:mm").
  static UString Get_RegionalDateString();
  static UString Get_RegionalDateTimeString();
  static UString RegionalDateString(const FormatSettings& settings);
  static UString RegionalDateTimeString(const FormatSettings& settings);

  // Pieces of the regional patterns, on date and time patterns of the
  // settings' notation.
  static UString GetDateSeparator(UStringView datePattern);
  static UString GetTimeSeparator(UStringView timePattern);
  static bool DoubleDigitHour(UStringView timePattern);
  static bool IsWindowsDateChar(char16_t lower) { return lower == u'd' || lower == u'm' || lower == u'y'; }
  static bool IsWindowsTimeChar(char16_t lower) {
    return lower == u'h' || lower == u'm' || lower == u's' || lower == u't';
  }
};

// A section of date and time tokens only ("m/d/yyyy", "dd.mm.yyyy",
// "d-mmm-yy", "h:mm AM/PM"), prepared once for the many values an export
// renders through it: the section walk and its date runs are worked out
// when the plan is built, so a value costs its calendar fields only. Build
// gives nothing for any other section (brackets, quotes, escapes, second
// fractions, day-of-week or month-letter tokens, numbers, text), which
// the walk renders.
class TDateSectionPlan {
 public:
  // settings: the record the walk starts from; it must outlive the plan.
  static std::unique_ptr<TDateSectionPlan> Build(UStringView section, UStringView upper,
                                                 const FormatSettings& settings);
  // The text the walk writes for x >= 0 through the section; false, with
  // text unchanged, for a value it leaves to the walk (a negative value,
  // one that is no date). Appends to text.
  bool Render(double x, bool dates1904, UString& text) const;
  bool HasDate() const { return FHasDate; }
  bool HasTime() const { return FHasTime; }

  struct TToken {
    enum TKind { Literal, Year2, Year4, Month, MonthShort, MonthLong, Day, DayShort, DayLong, Hour, Hour12, Minute,
                 Second, AmPm };
    TKind Kind = Literal;
    int Width = 1;       // digits of a number field
    UString Text;        // a literal; the AM text of AmPm
    UString PmText;      // the PM text of AmPm
  };

 private:
  explicit TDateSectionPlan(const FormatSettings& settings) : FSettings(&settings) {}

  const FormatSettings* FSettings;
  std::vector<TToken> FTokens;
  bool FHasDate = false;
  bool FHasTime = false;
  bool FReadsDate = false;  // a token shows a calendar field
  bool FReadsTime = false;  // a token shows a field of the time of day
};

}  // namespace kestrow
