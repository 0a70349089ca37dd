// Reading the dates of bank statements in every notation banks produce, and
// the program-wide date state: the field order the statement is expected to
// use (preferred), the order its dates proved to use (confirmed), the year of
// dates written without one, and whether "." separates date fields.
#pragma once

#include <vector>

#include "platform/UString.h"

namespace kestrow {

using TDate = double;  // days since 30 December 1899

class TDateHelper {
 public:
  // Reads s as a date. aDateFormat ("m/d/y", "d/m/y" or "y/m/d"; empty for
  // the preferred order) is the field order tried first; the others follow.
  // yearToUse is the year of texts without one: 0 means DefaultYearToUse, a
  // negative value means such texts are no dates. Never throws.
  static bool ConvertDate(UStringView s, TDate& aDate, UStringView aDateFormat, int yearToUse);
  static bool ConvertDate(UStringView s, TDate& aDate, int yearToUse);
  static bool IsDate(UStringView s, bool ignoreAlphas = false);

  static UString MonthToEnglish(UStringView s);
  static int LocateMonth(UStringView s);
  static bool HasMonth(UStringView s);
  static bool IsMonthAbbreviation(UStringView s);

  // Field orders and date state.
  static const std::vector<UString>& GetDefaultDateFormats();
  static UString GetDateFormatByIndex(int i, const std::vector<UString>* list = nullptr);
  static int GetDateFormatIndex(UStringView shortDateFormat);
  static UString GetCurrentDateFormat();
  static void SetPreferredDateFormat(UStringView s);
  static UString PreferredDateFormat();
  static void SetConfirmedDateFormat(UStringView s);
  static UString ConfirmedDateFormat();
  static void SetConfirmedAsPreferredDateFormat();
  static bool RescanNeeded();
  static void InitCurrentYear();
  static void SetCurrentYear(int year);
  static int CurrentYear();
  static int DefaultYearToUse();
  static void SetDefaultYearToUse(int year);
  static void ConsiderDotAsSeparator(bool value);
  static bool IsDotConsideredAsSeparator();
  static const std::vector<UString>& GetDateSeparators();
  static UString NormalizeDateFormat(UStringView s);

  // Dates inside longer texts.
  static bool FindDate(UStringView s, TDate& d1);
  static bool FindDateRange(UStringView s, TDate& d1, TDate& d2);
  static bool TwoDatesTogether(UStringView s, UString& d1, UString& d2);

  // Puts the state back to its start values: the orders from the parser's
  // short date format, the years from today (or from todayYear when it is
  // positive, which tests use to pin the clock), the dot counting as a
  // separator.
  static void ResetState(int todayYear = 0);

 private:
  // s is the upper-cased text.
  static bool ConvertDateUncached(UStringView s, TDate& aDate, const UString& format,
                                  int yearToUse, UString& confirmed);
};

}  // namespace kestrow
