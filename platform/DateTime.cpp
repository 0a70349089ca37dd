/*
 * Converts day-count doubles to and from calendar fields, and formats them by pattern. Split turns
 * a value into a whole day and rounded milliseconds, with range checks. Decode maps those to Parts
 * through the civil-date algorithms, shifted by kEpochOffset. The Formatter then walks a pattern
 * over one Parts and FormatSettings, recursing into the settings' patterns at most two levels
 * deep. Encoding goes back through DaysFromCivil.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>

namespace kestrow {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day numbers of 1 January 0001 and 31 December 9999.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;

// Days from 1 January 1970 for a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year starts on 1 March so the leap day ends it: 15 January 2000 is reckoned in 1999.
  y -= m <= 2;
  // Floored division into 400-year eras; subtracting 399 puts year -1 in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month index runs March 0 to February 11, and (153*index+2)/5 sums the month lengths before
  // it: 1 April gives (153+2)/5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the count of 1 January 1970 on this scale (era 4, day of era 135080), so that date
  // gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days counted at 4, 100 and 400 years: day 1460, the fourth year's leap day,
  // gives (1460 - 1)/365 = 3, not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// -25569, so a TDateTime day plus this is the 1970-based count, and 25569.0 decodes to 1 January
// 1970.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

// The day number and the milliseconds of the day, rounded to the nearest
// millisecond with the carry into the next calendar day.
bool Split(TDateTime value, int64_t& day, int64_t& ms) {
  if (!std::isfinite(value)) return false;
  double whole = std::trunc(value);
  if (whole < static_cast<double>(kMinDay) || whole > static_cast<double>(kMaxDay)) return false;
  day = static_cast<int64_t>(whole);
  // The absolute fraction, so -1.25 gives day -1 and 21600000 ms, 6:00.
  ms = static_cast<int64_t>(std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay)));
  // 23:59:59.9996 rounds to 86400000 ms and carries into the next day at 0 ms; the carry may pass
  // kMaxDay.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
    if (day > kMaxDay) return false;
  }
  return true;
}

struct Parts {
  int year, month, day, hour, min, sec, msec, dow;
};

bool Decode(TDateTime value, Parts& p) {
  int64_t day = 0, ms = 0;
  if (!Split(value, day, ms)) return false;
  CivilFromDays(day + kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.min = static_cast<int>(ms / 60000 % 60);
  p.sec = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  // Adding 7 undoes the negative remainder and 6 makes Saturday 7: day 0 gives 13 % 7 + 1 = 7, day
  // -1 gives 12 % 7 + 1 = 6.
  p.dow = static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;  // day 0 was a Saturday
  return true;
}

[[noreturn]] void ThrowInvalid(TDateTime value) {
  throw EConvertError(u"Invalid date value: " + FromUtf8(std::to_string(value)));
}

void AppendNumber(UString& out, int value, int width) {
  std::string s = std::to_string(value);
  // Pads only: year 12 at width 4 is "0012", but width 1 leaves 2024 whole.
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  out.append(s.begin(), s.end());
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool StartsAt(UStringView s, size_t i, UStringView what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (Upper(s[i + k]) != Upper(what[k])) return false;
  return true;
}

class Formatter {
 public:
  Formatter(const Parts& parts, const FormatSettings& fs) : p_(parts), fs_(fs) {}

  void Format(UStringView f, int level) {
    char16_t lastToken = 0;
    char16_t previous = 0;
    size_t i = 0;
    while (i < f.size()) {
      char16_t c = f[i];
      char16_t u = Upper(c);
      // An unclosed quote runs to the end; i then passes f.size(), ending the loop.
      if (c == u'"' || c == u'\'') {
        size_t end = f.find(c, i + 1);
        if (end == UStringView::npos) end = f.size();
        out_.append(f.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      if (IsAsciiLetter(c)) {
        // An "m" run right after an "h" token, with no other letter between,
        // is minutes; any letter, also a literal one, breaks that link.
        previous = lastToken;
        lastToken = u;
      }
      if (u == u'A') {
        if (StartsAt(f, i, u"AM/PM")) {
          // The pattern's own letters are written with their case: at 15:00 "am/pm" gives "pm".
          out_.append(p_.hour < 12 ? f.substr(i, 2) : f.substr(i + 3, 2));
          i += 5;
        } else if (StartsAt(f, i, u"A/P")) {
          out_.push_back(p_.hour < 12 ? f[i] : f[i + 2]);
          i += 3;
        } else if (StartsAt(f, i, u"AMPM")) {
          out_ += p_.hour < 12 ? fs_.TimeAMString : fs_.TimePMString;
          i += 4;
        } else if (StartsAt(f, i, u"AAAA")) {
          out_ += fs_.LongDayNames[static_cast<size_t>(p_.dow - 1)];
          i += 4;
        } else if (StartsAt(f, i, u"AAA")) {
          out_ += fs_.ShortDayNames[static_cast<size_t>(p_.dow - 1)];
          i += 3;
        } else {
          // A lone "a" that starts none of these is literal.
          out_.push_back(c);
          ++i;
        }
        continue;
      }
      if (c == u'/') {
        if (fs_.DateSeparator != 0) out_.push_back(fs_.DateSeparator);
        ++i;
        continue;
      }
      if (c == u':') {
        if (fs_.TimeSeparator != 0) out_.push_back(fs_.TimeSeparator);
        ++i;
        continue;
      }
      if (u != u'Y' && u != u'M' && u != u'D' && u != u'H' && u != u'N' && u != u'S' && u != u'Z' &&
          u != u'T' && u != u'C' && u != u'E') {
        out_.push_back(c);
        ++i;
        continue;
      }
      // The whole run of one letter, in any case, is one token.
      size_t n = 1;
      while (i + n < f.size() && Upper(f[i + n]) == u) ++n;
      size_t next = i + n;
      switch (u) {
        case u'Y':
          // y and yy give the last two digits (2024 is "24"), longer runs the full year.
          if (n <= 2)
            AppendNumber(out_, p_.year % 100, 2);
          else
            AppendNumber(out_, p_.year, 4);
          break;
        case u'M':
          // previous is the token before this run, so in "hh:mm" mm is minutes but in "hh dd mm"
          // the month.
          if (previous == u'H') {
            AppendNumber(out_, p_.min, n >= 2 ? 2 : 1);
          } else if (n <= 2) {
            AppendNumber(out_, p_.month, static_cast<int>(n));
          } else if (n == 3) {
            out_ += fs_.ShortMonthNames[static_cast<size_t>(p_.month - 1)];
          } else {
            out_ += fs_.LongMonthNames[static_cast<size_t>(p_.month - 1)];
          }
          break;
        case u'D':
          if (n <= 2)
            AppendNumber(out_, p_.day, static_cast<int>(n));
          else if (n == 3)
            out_ += fs_.ShortDayNames[static_cast<size_t>(p_.dow - 1)];
          else if (n == 4)
            out_ += fs_.LongDayNames[static_cast<size_t>(p_.dow - 1)];
          else if (level < 2)
            Format(n == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, level + 1);
          break;
        case u'H': {
          int hour = p_.hour;
          // The scan starts after the whole run; 0 shows as 12, 13 as 1.
          if (Uses12Hour(f, next)) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          AppendNumber(out_, hour, n >= 2 ? 2 : 1);
          break;
        }
        case u'N':
          AppendNumber(out_, p_.min, n >= 2 ? 2 : 1);
          break;
        case u'S':
          AppendNumber(out_, p_.sec, n >= 2 ? 2 : 1);
          break;
        case u'Z':
          AppendNumber(out_, p_.msec, n >= 2 ? 3 : 1);
          break;
        case u'T':
          if (level < 2) Format(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        case u'C':
          if (level < 2) {
            Format(fs_.ShortDateFormat, level + 1);
            // Midnight shows the date alone.
            if (p_.hour != 0 || p_.min != 0 || p_.sec != 0 || p_.msec != 0) {
              out_.push_back(u' ');
              Format(fs_.LongTimeFormat, level + 1);
            }
          }
          break;
        case u'E':
          AppendNumber(out_, p_.year, 1);
          break;
        default:
          break;
      }
      i = next;
    }
  }

  UString Take() { return std::move(out_); }

 private:
  // Scanning on from an hour token outside quotes: the first "a" decides.
  static bool Uses12Hour(UStringView f, size_t from) {
    char16_t quote = 0;
    for (size_t i = from; i < f.size(); ++i) {
      char16_t c = f[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == u'"' || c == u'\'') {
        quote = c;
        continue;
      }
      char16_t u = Upper(c);
      if (u == u'H') return false;
      // Only the first "a" outside quotes counts; an earlier h ends the search for this hour.
      if (u == u'A') return StartsAt(f, i, u"AM/PM") || StartsAt(f, i, u"A/P") || StartsAt(f, i, u"AMPM");
    }
    return false;
  }

  // Held by reference: the Parts and settings must outlive the Formatter.
  const Parts& p_;
  const FormatSettings& fs_;
  UString out_;
};

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  // 29 February 2023 gives false.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  // Subtracting the negative offset turns 1970's count 0 into 25569.
  date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             kEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d = 0;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(u"Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // 12:30 is 45000000 ms, 0.5208... of a day.
  int64_t ms = ((static_cast<int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
  time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t = 0;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError(u"Invalid argument to time encode");
  return t;
}

bool TryDecodeDate(TDateTime value, int& year, int& month, int& day) {
  Parts p{};
  // On failure the outputs stay untouched.
  if (!Decode(value, p)) return false;
  year = p.year;
  month = p.month;
  day = p.day;
  return true;
}

bool TryDecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  Parts p{};
  if (!Decode(value, p)) return false;
  hour = p.hour;
  min = p.min;
  sec = p.sec;
  msec = p.msec;
  return true;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  if (!TryDecodeDate(value, year, month, day)) ThrowInvalid(value);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  if (!TryDecodeTime(value, hour, min, sec, msec)) ThrowInvalid(value);
}

int DayOfWeek(TDateTime value) {
  Parts p{};
  if (!Decode(value, p)) ThrowInvalid(value);
  return p.dow;
}

UString FormatDateTime(UStringView pattern, TDateTime value, const FormatSettings& settings) {
  Parts p{};
  if (!Decode(value, p)) ThrowInvalid(value);
  Formatter f(p, settings);
  f.Format(pattern.empty() ? UStringView(u"c") : pattern, 0);
  return f.Take();
}

UString DateToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

UString TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

UString DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(u"c", value, settings);
}

}  // namespace kestrow
