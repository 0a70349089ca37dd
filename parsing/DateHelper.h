// Reading the dates of bank statements in every notation banks produce, and
// the date state of one statement's parse: the field order the statement is
// expected to use (preferred), the order its dates proved to use (confirmed),
// the year of dates written without one, and whether "." separates date
// fields. Each parse owns its own helper, so statements never see each
// other's state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

using TDate = double;  // days since 30 December 1899

// What the date cells of a statement show of the order their fields are
// written in, gathered over every dated row.
struct TDateOrderEvidence {
  // The order a source states for its dates itself (the display format of
  // a workbook's typed date cells); empty for none.
  UString Stated;
  // The order a date with a day above 12 proved; empty for none.
  UString Confirmed;
  // Dated cells, and those written day-first with dots: with a four-digit
  // year last ("14.03.2024") or without a year ("14.03", "14.03.").
  size_t Dates = 0;
  size_t DottedDayFirst = 0;
};

// The order a statement's dates are read in: the order the source states,
// else the one a day above 12 proved, else day-first when every date is
// written with dots and a four-digit year last, or day and month alone (no
// country writes month.day.year so), else choice, the reader's own.
UString DateOrderFromEvidence(const TDateOrderEvidence& evidence, UStringView choice);

// Whether s (blanks around it aside, a time of day after a blank allowed)
// is one or two digits, a dot, one or two digits, a dot and four digits.
bool IsDottedWithFullYear(UStringView s);
// Whether s (blanks around it aside) is one or two digits, a dot and two
// digits, with or without a dot after them.
bool IsDottedDayMonth(UStringView s);

class TDateHelper {
 public:
  // settings supply the date separator, the short date format that gives
  // the preferred order, and the month names. todayYear pins the clock's
  // year when positive (tests); otherwise today's year is used.
  explicit TDateHelper(const FormatSettings& settings, int todayYear = 0);

  const FormatSettings& Settings() const { return settings_; }

  // Reads s as a date. aDateFormat ("m/d/y", "d/m/y" or "y/m/d"; empty for
  // the preferred order) is the field order tried first; the others follow.
  // yearToUse is the year of texts without one: 0 means DefaultYearToUse, a
  // negative value means such texts are no dates. A date of a day above 12
  // confirms the order it was read in. Never throws.
  bool ConvertDate(UStringView s, TDate& aDate, UStringView aDateFormat, int yearToUse);
  bool ConvertDate(UStringView s, TDate& aDate, int yearToUse);
  bool IsDate(UStringView s);
  // As IsDate, but the answer confirms no order: for texts that are tested
  // for what they look like rather than read as the statement's dates.
  bool LooksLikeDate(UStringView s);
  // The same, with the date it reads with the field order `order` first
  // (empty: the preferred order).
  bool LooksLikeDate(UStringView s, TDate& date, UStringView order);
  // The same for a text of 8-bit characters (U+0000-U+00FF), a byte each,
  // read where it lies: a long one is not widened.
  bool LooksLikeDate(std::string_view latin1);

  static UString MonthToEnglish(UStringView s);
  int LocateMonth(UStringView s) const;
  bool HasMonth(UStringView s) const;
  static bool IsMonthAbbreviation(UStringView s);

  // Field orders.
  static const std::vector<UString>& GetDefaultDateFormats();
  static UString GetDateFormatByIndex(int i, const std::vector<UString>* list = nullptr);
  static UString NormalizeDateFormat(UStringView s);
  // Index of the order whose first letter is the text's (the preferred
  // order for an empty text), -1 for none.
  int GetDateFormatIndex(UStringView shortDateFormat) const;
  UString GetCurrentDateFormat() const;

  // Date state.
  void SetPreferredDateFormat(UStringView s);
  const UString& PreferredDateFormat() const { return preferred_; }
  void SetConfirmedDateFormat(UStringView s) { confirmed_ = UString(s); }
  const UString& ConfirmedDateFormat() const { return confirmed_; }
  void SetConfirmedAsPreferredDateFormat() { preferred_ = confirmed_; }
  bool RescanNeeded() const;
  void SetCurrentYear(int year);
  int CurrentYear() const { return currentYear_; }
  int DefaultYearToUse() const { return defaultYear_; }
  // The year of dates without one; 0 or less keeps the current year.
  void SetDefaultYearToUse(int year);
  void ConsiderDotAsSeparator(bool value);
  bool IsDotConsideredAsSeparator() const { return dot_; }
  const std::vector<UString>& GetDateSeparators() const { return separators_; }

  // The characters the reading has copied to work on (upper-cased, cleaned
  // up), over the helper's life: what a long text costs it stays bounded.
  size_t CopiedCharacters() const { return copiedCharacters_; }
  // The longest text read as a date once a time of day or a zone after it
  // is cut off; a longer one is none. Dates of every notation are far
  // shorter, even spelt out with their weekday, time and zone.
  static constexpr size_t kLongestDateText = 256;
  // How much of a text the reading takes for its date once a time of day
  // and what follows it, or a zone, is cut off.
  static size_t DatePartLength(UStringView s);
  static size_t DatePartLength(std::string_view latin1);

  // Dates inside longer texts.
  bool FindDate(UStringView s, TDate& d1);
  bool FindDateRange(UStringView s, TDate& d1, TDate& d2);
  bool TwoDatesTogether(UStringView s, UString& d1, UString& d2);

 private:
  struct CacheEntry {
    UString text;
    UString format;
    int year = 0;
    uint64_t generation = 0;
    bool valid = false;
    bool result = false;
    TDate date = 0;
    UString confirmed;
  };

  bool Convert(UStringView s, TDate& aDate, UStringView aDateFormat, int yearToUse, bool confirm);
  // Convert for a text longer than kLongestDateText.
  // A text of UTF-16 characters, or of bytes that are 8-bit characters.
  template <class Char>
  bool ConvertLong(std::basic_string_view<Char> s, TDate& aDate, UStringView aDateFormat, int yearToUse,
                   bool confirm);
  // The general reading of a text of digits and the marks "/", "-", "."
  // and ",", without its clean-up passes: 1 a date, 0 none, -1 for any
  // other text. confirmed points to the order a day above 12 confirmed.
  int ReadNumericText(UStringView s, TDate& aDate, UStringView format, int yearToUse,
                      const UString*& confirmed) const;
  // s is the upper-cased text.
  // The date three fields give in the first field order, from format on,
  // that reads them: number and integer are each field as TryStrToInt reads
  // it, whole what the cleaned text reads as a number, separated whether the
  // text held "/", "." or "-". confirmed receives the order a day above 12
  // proved.
  bool ReadOrderedFields(const UStringView parts[3], const int32_t number[3], const bool integer[3],
                         UStringView format, int whole, bool separated, TDate& aDate,
                         const UString*& confirmed) const;
  // The general reading of a text (upper-cased or not). separated: whether
  // the whole text, before any cut, held "/", "." or "-".
  bool ConvertDateUncached(UStringView text, bool separated, TDate& aDate, const UString& format, int yearToUse,
                           UString& confirmed) const;
  void Changed() { ++generation_; }

  FormatSettings settings_;
  // The settings' month names upper-cased, as LocateMonth compares them.
  std::array<UString, 12> upperShortMonths_;
  std::array<UString, 12> upperLongMonths_;
  UString preferred_;
  UString confirmed_;
  int currentYear_ = 0;
  int defaultYear_ = 0;
  int todayYear_ = 0;
  bool dot_ = true;
  // The units the general reading counts as marks that part a date's
  // fields (see ConvertDateUncached): kept with the separators, as they
  // follow the same state.
  std::vector<char16_t> dateMarks_;
  std::vector<UString> separators_;
  // Recent answers; every change of the state that ConvertDate reads starts
  // a new generation.
  std::vector<CacheEntry> cache_;
  // The last text read by ReadNumericText, with what it gave.
  struct NumericReading {
    UString text;
    UString order;
    int year = 0;
    uint64_t generation = 0;
    int numeric = -1;
    TDate date = 0;
    const UString* confirmed = nullptr;
  };
  static constexpr size_t kNumericTextKept = 32;
  NumericReading lastNumeric_;
  // The longest text whose answer is kept.
  static constexpr size_t kKeptText = 64;
  static constexpr size_t kFirstCache = 256;
  static constexpr size_t kLargestCache = 4096;
  size_t cacheMisses_ = 0;
  mutable size_t copiedCharacters_ = 0;
  uint64_t generation_ = 1;
};

// Reads dates with the dot as a date separator while it lives, and gives
// the reader back the setting it had: what the lines taught about the dot
// came from every field, and a date column alone tells it later.
class TDotAsDateSeparator {
 public:
  explicit TDotAsDateSeparator(TDateHelper& dates) : dates_(dates), dot_(dates.IsDotConsideredAsSeparator()) {
    dates.ConsiderDotAsSeparator(true);
  }
  ~TDotAsDateSeparator() { dates_.ConsiderDotAsSeparator(dot_); }
  TDotAsDateSeparator(const TDotAsDateSeparator&) = delete;
  TDotAsDateSeparator& operator=(const TDotAsDateSeparator&) = delete;

 private:
  TDateHelper& dates_;
  bool dot_;
};

}  // namespace kestrow
