#include "workbook/core/DateTimeParser.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "workbook/core/FormatSettings.h"

#include <cmath>
#include <span>

namespace kestrow {

namespace {

using Patterns = std::span<const UStringView>;

constexpr UStringView kYearMonthDay[] = {
    u"yyyy/M/dT",   u"M/yyyy/dT",   u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
    u"MMMM/d/yyyy", u"d/MMM/yyyy",  u"MMMM/yyyy/d",                     u"d/yyyy/MMM",  u"yy/MMMM/d",
    u"yy/d/MMM",    u"MMM/yy/d",
};
constexpr UStringView kYearDayMonth[] = {
    u"yyyy/M/dT",  u"M/yyyy/dT",   u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/d/MMMM", u"yyyy/MMM/d",
    u"d/MMMM/yyyy", u"MMM/d/yyyy", u"d/yyyy/MMMM",                     u"MMM/yyyy/d",  u"yy/d/M",
};
constexpr UStringView kDayMonthYear[] = {
    u"yyyy/M/dT",   u"M/yyyy/dT",  u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
    u"d/MMMM/yyyy", u"MMM/d/yyyy", u"MMMM/yyyy/d",                     u"d/yyyy/MMM",  u"d/MMMM/yy",
    u"yy/MMM/d",    u"d/yy/MMM",   u"yy/d/MMM",                        u"MMM/d/yy",    u"MMM/yy/d",
};
constexpr UStringView kMonthDayYear[] = {
    u"yyyy/M/dT",   u"M/yyyy/dT",  u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
    u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d",                     u"d/yyyy/MMM",  u"MMMM/d/yy",
    u"MMM/yy/d",    u"d/MMM/yy",   u"yy/MMM/d",                        u"d/yy/MMM",    u"yy/d/MMM",
};
constexpr UStringView kGeneric[] = {
    u"yyyy/M/dT", u"yyyy/M/d", u"M/yyyy/dT", u"M/yyyy/d", u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy'-'M'-'dT",
    u"yyyy'-'M'-'d",
};
constexpr UStringView kTimes[] = {
    u"H:m:s.fff zzz", u"H:m:s.fffffffzzz", u"H:m:s.fffffff", u"H:m:s.ffffff", u"H:m:s.ffffffzzz",
    u"H:m:s.fffff",   u"H:m:s.ffff",       u"H:m:s.fff",     u"H:m:s.ff",     u"H:m:s.f",
    u"H:m:s tt zzz",  u"H:m:szzz",         u"H:m:s",         u"H:mzzz",       u"H:m",
    u"H tt",          u"H'\u6642'm'\u5206's'\u79D2'",
};
constexpr UStringView kMonthDayShort[] = {u"MMMM/d", u"d/MMM", u"yyyy/MMMM"};
constexpr UStringView kDayMonthShort[] = {u"d/MMMM", u"MMM/yy", u"yyyy/MMMM"};

const char16_t* const kNotValid = u"String was not recognized as a valid DateTime.";

bool IsWhite(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return c == 0xA0 || IsWhiteSpace(c);
}
bool IsLetterChar(char16_t c) {
  if (c < 0x80) return IsAsciiLetter(c);
  return IsLetter(c);
}
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Whether name stands at pos of text, ignoring the case of A-Z.
bool MatchesAt(UStringView text, size_t pos, UStringView name) {
  if (name.empty() || pos > text.size() || text.size() - pos < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(text[pos + i]) != UpperAscii(name[i])) return false;
  return true;
}

bool LetterAt(UStringView text, size_t pos) { return pos < text.size() && IsLetterChar(text[pos]); }

UStringView TrimView(UStringView s, bool leading, bool trailing) {
  size_t b = 0, e = s.size();
  if (leading)
    while (b < e && IsWhite(s[b])) ++b;
  if (trailing)
    while (e > b && IsWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

enum class Outcome { Success, Fail, Incomplete };

UString NameInitials(const DateTimeFormatInfo& a, const DateTimeFormatInfo& b) {
  UString out;
  auto add = [&](UStringView name) {
    if (!name.empty() && out.find(UpperAscii(name[0])) == UString::npos) out.push_back(UpperAscii(name[0]));
  };
  for (const DateTimeFormatInfo* info : {&a, &b}) {
    add(info->AMString);
    add(info->PMString);
    for (const UString& n : info->LongDayNames) add(n);
    for (const UString& n : info->ShortDayNames) add(n);
  }
  return out;
}

// What every attempt of one parse shares.
struct Context {
  Context(const DateTimeFormatInfo& info, int parseStyles)
      : dfi(info), styles(parseStyles), initials(NameInitials(info, DateTimeFormatInfo::InvariantInfo())) {}
  const DateTimeFormatInfo& dfi;
  int styles;
  // First letters (A-Z folded) of every name and designator the edge skips
  // look for; most texts never reach the name lists.
  UString initials;
};

class Attempt {
 public:
  Attempt(const Context& ctx, bool exact)
      : dfi_(ctx.dfi), styles_(ctx.styles), exact_(exact), initials_(ctx.initials) {}

  Outcome Run(UStringView text, UStringView first, UStringView second, TDateTime& result) {
    Prepare(text, first, second);
    if (!Walk()) return Outcome::Fail;
    return Finish(result);
  }

  // The steps of Run, so a caller can walk a first part once and try many
  // second parts from where it stopped.
  void Prepare(UStringView text, UStringView first, UStringView second);
  // False when the text does not fit the pattern.
  bool Walk();
  // Goes on with a second part from the end of the first one.
  void ContinueWith(UStringView second);
  Outcome Finish(TDateTime& result);

 private:
  const DateTimeFormatInfo& dfi_;
  const DateTimeFormatInfo& inv_ = DateTimeFormatInfo::InvariantInfo();
  int styles_;
  bool exact_;
  const UString& initials_;

  UStringView text_;
  size_t tp_ = 0;
  UStringView part_;
  UStringView secondPart_;
  size_t pp_ = 0;
  bool inFirst_ = true;
  bool afterT_ = false;

  int day_ = -1, dayOfWeek_ = -1, month_ = -1, year_ = -1;
  int hour_ = -1, minute_ = -1, second_ = -1;
  int ampm_ = 0;  // 0 none, 1 AM, 2 PM
  bool zoneRead_ = false;
  bool hasFraction_ = false;
  double fraction_ = 0;
  bool twentyFourHour_ = false;

  bool AtEnd() const { return tp_ >= text_.size(); }
  char16_t Cur() const { return text_[tp_]; }

  // Reads between min and max ASCII digits (exactly when min == max).
  bool ReadDigits(int minDigits, int maxDigits, int& value, int* count = nullptr) {
    int n = 0;
    int v = 0;
    while (n < maxDigits && tp_ + n < text_.size() && IsAsciiDigit(text_[tp_ + n])) {
      v = v * 10 + (text_[tp_ + n] - u'0');
      ++n;
    }
    if (n < minDigits) return false;
    tp_ += static_cast<size_t>(n);
    value = v;
    if (count) *count = n;
    return true;
  }

  bool IsTimeSeparator(char16_t c) const {
    if (!dfi_.TimeSeparatorText.empty() && c == dfi_.TimeSeparatorText[0]) return true;
    return !exact_ && c == u':';
  }

  // Searches the names from the last to the first; the locale's and (when
  // forgiving) the invariant name of an entry, the longer first.
  template <size_t N>
  bool ParseEnum(const std::array<UString, N>& local, const std::array<UString, N>& invariant, int& index) {
    for (int i = static_cast<int>(N) - 1; i >= 0; --i) {
      UStringView a = local[static_cast<size_t>(i)];
      UStringView b = exact_ ? UStringView() : UStringView(invariant[static_cast<size_t>(i)]);
      if (b.size() > a.size()) std::swap(a, b);
      for (UStringView name : {a, b}) {
        if (MatchesAt(text_, tp_, name)) {
          tp_ += name.size();
          index = i;
          return true;
        }
      }
    }
    return false;
  }

  bool ParseAmPm(int letters) {
    if (ampm_ != 0) return false;
    if (AtEnd() || !IsLetterChar(Cur())) {
      if (dfi_.AMString.empty()) {
        if (exact_) ampm_ = 1;
        return true;
      }
      return false;
    }
    auto matches = [&](UStringView designator) -> size_t {
      if (designator.empty()) return 0;
      if (letters == 1) return UpperAscii(Cur()) == UpperAscii(designator[0]) ? 1 : 0;
      return MatchesAt(text_, tp_, designator) ? designator.size() : 0;
    };
    size_t n = exact_ ? 0 : matches(inv_.PMString);
    if (n == 0) n = matches(dfi_.PMString);
    if (n != 0) {
      ampm_ = 2;
      tp_ += n;
      return true;
    }
    n = exact_ ? 0 : matches(inv_.AMString);
    if (n == 0) n = matches(dfi_.AMString);
    if (n != 0) {
      ampm_ = 1;
      tp_ += n;
      return true;
    }
    return false;
  }

  // The forgiving skips at the edge of a pattern part. True when something
  // was skipped.
  bool SkipAtPartEdge(bool afterT) {
    char16_t c = Cur();
    if (c == u'Z' && !LetterAt(text_, tp_ + 1)) {
      ++tp_;
      return true;
    }
    if (MatchesAt(text_, tp_, u"GMT") && !LetterAt(text_, tp_ + 3)) {
      tp_ += 3;
      return true;
    }
    if (!afterT && initials_.find(UpperAscii(c)) != UString::npos) {
      if (ampm_ == 0) {
        for (int marker = 2; marker >= 1; --marker) {
          for (UStringView d : {marker == 2 ? UStringView(dfi_.PMString) : UStringView(dfi_.AMString),
                                marker == 2 ? UStringView(inv_.PMString) : UStringView(inv_.AMString)}) {
            if (MatchesAt(text_, tp_, d) && !LetterAt(text_, tp_ + d.size())) {
              ampm_ = marker;
              tp_ += d.size();
              return true;
            }
          }
        }
      }
      if (dayOfWeek_ < 0) {
        for (const auto* names : {&dfi_.LongDayNames, &inv_.LongDayNames, &dfi_.ShortDayNames, &inv_.ShortDayNames}) {
          for (int i = 0; i < 7; ++i) {
            UStringView d = (*names)[static_cast<size_t>(i)];
            if (MatchesAt(text_, tp_, d) && !LetterAt(text_, tp_ + d.size())) {
              dayOfWeek_ = i;
              tp_ += d.size();
              return true;
            }
          }
        }
      }
    }
    if (IsWhite(c) || c == u',') {
      ++tp_;
      return true;
    }
    return false;
  }

  bool ReadField(UStringView part, size_t& pp);
  bool ReadZone(int letters);
  bool ReadK();
};

bool Attempt::ReadZone(int letters) {
  if (zoneRead_ || AtEnd() || (Cur() != u'+' && Cur() != u'-')) return false;
  ++tp_;
  int hours = 0, minutes = 0;
  if (letters == 2) {
    if (!ReadDigits(2, 2, hours)) return false;
  } else {
    if (!ReadDigits(1, 2, hours)) return false;
  }
  if (letters >= 3) {
    if (!AtEnd() && (IsAsciiDigit(Cur()) || IsTimeSeparator(Cur()))) {
      if (IsTimeSeparator(Cur())) ++tp_;
      if (!ReadDigits(2, 2, minutes)) return false;
    } else if (exact_) {
      return false;
    }
  }
  zoneRead_ = true;
  return hours <= 23 && minutes <= 59;
}

bool Attempt::ReadK() {
  if (AtEnd()) return true;
  if (Cur() == u'Z') {
    ++tp_;
    return true;
  }
  if (Cur() != u'+' && Cur() != u'-') return true;
  if (zoneRead_) return false;
  ++tp_;
  int hours = 0, minutes = 0;
  if (!ReadDigits(2, 2, hours)) return false;
  if (AtEnd()) return false;
  if (IsTimeSeparator(Cur())) ++tp_;
  if (!ReadDigits(2, 2, minutes)) return false;
  zoneRead_ = true;
  return hours <= 23 && minutes <= 59;
}

bool Attempt::ReadField(UStringView part, size_t& pp) {
  const char16_t c = part[pp];
  int n = 1;
  while (pp + n < part.size() && part[pp + n] == c) ++n;
  size_t next = pp + static_cast<size_t>(n);
  int v = 0;
  switch (c) {
    case u'd':
      if (n <= 2) {
        if (day_ >= 0) return false;
        if (!ReadDigits(n == 1 ? 1 : 2, 2, v)) return false;
        day_ = v;
      } else {
        if (dayOfWeek_ >= 0) return false;
        if (!(n == 3 ? ParseEnum(dfi_.ShortDayNames, inv_.ShortDayNames, v)
                     : ParseEnum(dfi_.LongDayNames, inv_.LongDayNames, v)))
          return false;
        dayOfWeek_ = v;
      }
      break;
    case u'M':
      if (month_ >= 0) return false;
      if (!exact_) {
        bool read = false;
        if (n == 1 || n == 4) read = ReadDigits(1, 2, v);
        if (!read && n >= 3) {
          read = ParseEnum(dfi_.LongMonthNames, inv_.LongMonthNames, v) ||
                 ParseEnum(dfi_.ShortMonthNames, inv_.ShortMonthNames, v);
          if (read) ++v;
        }
        if (!read) return false;
      } else if (n <= 2) {
        if (!ReadDigits(n == 1 ? 1 : 2, 2, v)) return false;
      } else {
        if (!(n == 3 ? ParseEnum(dfi_.ShortMonthNames, inv_.ShortMonthNames, v)
                     : ParseEnum(dfi_.LongMonthNames, inv_.LongMonthNames, v)))
          return false;
        ++v;
      }
      month_ = v;
      break;
    case u'y': {
      if (year_ >= 0) return false;
      int count = 0;
      bool ok;
      if (n == 1) ok = ReadDigits(1, 2, v, &count);
      else if (n <= 3) ok = ReadDigits(2, 2, v, &count);
      else ok = exact_ ? ReadDigits(4, 4, v, &count) : ReadDigits(3, 4, v, &count);
      if (!ok) return false;
      if (count <= 2) v += v < 30 ? 2000 : 1900;
      year_ = v;
      break;
    }
    case u'h':
      if (hour_ >= 0) return false;
      if (!ReadDigits(n == 1 ? 1 : 2, 2, v) || v > 12) return false;
      hour_ = v == 12 ? 0 : v;
      break;
    case u'H':
      if (hour_ >= 0 || (exact_ && ampm_ != 0)) return false;
      if (!ReadDigits(n == 1 ? 1 : 2, 2, v) || v >= 24) return false;
      hour_ = v;
      twentyFourHour_ = true;
      break;
    case u'm':
    case u's': {
      int& field = c == u'm' ? minute_ : second_;
      if (field >= 0) return false;
      if (!ReadDigits(n == 1 ? 1 : 2, 2, v) || v >= 60) return false;
      field = v;
      break;
    }
    case u'f':
    case u'F': {
      if (n > 7 || hasFraction_) return false;
      int count = 0;
      if (!ReadDigits(c == u'f' ? n : 0, n, v, &count)) return false;
      fraction_ = count == 0 ? 0 : v / std::pow(10.0, count);
      hasFraction_ = true;
      while (!AtEnd() && IsAsciiDigit(Cur())) ++tp_;
      break;
    }
    case u't':
      if (!ParseAmPm(n)) return false;
      break;
    case u'z':
      if (!ReadZone(n)) return false;
      break;
    case u'K':
      if (!ReadK()) return false;
      break;
    case u'Z':
      if (AtEnd() || Cur() != u'Z') return false;
      ++tp_;
      next = pp + 1;
      break;
    case u'G':
      if (AtEnd() || Cur() != u'G') return false;
      ++tp_;
      next = pp + 1;
      if (part.substr(next, 2) == u"MT" && text_.substr(tp_, 2) == u"MT") {
        tp_ += 2;
        next += 2;
      }
      break;
    case u':':
      if (AtEnd() || !IsTimeSeparator(Cur())) return false;
      ++tp_;
      next = pp + 1;
      break;
    case u'/':
      if (AtEnd()) return false;
      if (exact_) {
        if (dfi_.DateSeparatorText.empty() || Cur() != dfi_.DateSeparatorText[0]) return false;
      } else if (IsAsciiDigit(Cur()) || IsDigit(Cur()) || IsLetterChar(Cur()) || IsTimeSeparator(Cur())) {
        return false;
      }
      ++tp_;
      next = pp + 1;
      break;
    case u'.':
      next = pp + 1;
      if (!AtEnd() && Cur() == u'.') {
        ++tp_;
      } else if (next < part.size() && part[next] == u'F') {
        while (next < part.size() && part[next] == u'F') ++next;  // an optional fraction
      } else {
        return false;
      }
      break;
    default:
      if (AtEnd() || Cur() != c) return false;
      ++tp_;
      next = pp + 1;
      break;
  }
  pp = next;
  return true;
}

void Attempt::Prepare(UStringView text, UStringView first, UStringView second) {
  const bool leading = styles_ & TDateTimeStyles::AllowLeadingWhite;
  const bool trailing = styles_ & TDateTimeStyles::AllowTrailingWhite;
  text_ = TrimView(text, leading, trailing);
  part_ = TrimView(first, leading, trailing);
  secondPart_ = TrimView(second, leading, trailing);
  pp_ = 0;
  inFirst_ = true;
  afterT_ = false;
}

void Attempt::ContinueWith(UStringView second) {
  secondPart_ = TrimView(second, styles_ & TDateTimeStyles::AllowLeadingWhite,
                         styles_ & TDateTimeStyles::AllowTrailingWhite);
  afterT_ = !part_.empty() && part_.back() == u'T';
  part_ = secondPart_;
  inFirst_ = false;
  pp_ = 0;
}

bool Attempt::Walk() {
  UStringView& part = part_;
  size_t& pp = pp_;
  while (true) {
    if (AtEnd()) break;
    // Zone marks, AM/PM, day names, blanks and commas may stand before a
    // part and after the last one.
    if (!exact_ && (pp == 0 || pp >= part.size()) && SkipAtPartEdge(afterT_)) continue;
    if (pp >= part.size()) {
      if (!exact_ && inFirst_ && !secondPart_.empty()) {
        ContinueWith(secondPart_);
        continue;
      }
      break;
    }
    char16_t pc = part[pp];
    if (pc == u'\'' || pc == u'"') {
      size_t close = part.find(pc, pp + 1);
      if (close == UStringView::npos) close = part.size();
      UStringView literal = part.substr(pp + 1, close - pp - 1);
      if (text_.substr(tp_, literal.size()) != literal) return false;
      tp_ += literal.size();
      pp = close < part.size() ? close + 1 : close;
      continue;
    }
    if (pc == u'\\') {
      if (pp + 1 >= part.size() || Cur() != part[pp + 1]) return false;
      ++tp_;
      pp += 2;
      continue;
    }
    if (pc == u'%') {
      ++pp;
      continue;
    }
    const char16_t tc = Cur();
    if (IsWhite(tc) || (tc == u',' && (IsWhite(pc) || (!exact_ && pc == u'/')))) {
      if (exact_ && !(styles_ & TDateTimeStyles::AllowInnerWhite)) {
        if (!IsWhite(pc)) return false;
        ++tp_;
        ++pp;
        continue;
      }
      while (!AtEnd() && (IsWhite(Cur()) || Cur() == u',')) ++tp_;
      while (pp < part.size() && (IsWhite(part[pp]) || part[pp] == u',')) ++pp;
      if (!exact_ && pp < part.size() && part[pp] == u'/' &&
          (AtEnd() || IsAsciiDigit(Cur()) || IsLetterChar(Cur()) || IsTimeSeparator(Cur())))
        ++pp;
      continue;
    }
    if (!ReadField(part, pp)) return false;
  }

  return true;
}

Outcome Attempt::Finish(TDateTime& result) {
  UStringView part = part_;
  size_t pp = pp_;
  const bool inFirst = inFirst_;
  const UStringView second = secondPart_;
  // An optional fraction and zone letters may be left over.
  auto skipRest = [](UStringView p, size_t& i) {
    while (i < p.size()) {
      if (p[i] == u'.' && i + 1 < p.size() && p[i + 1] == u'F') {
        ++i;
        while (i < p.size() && p[i] == u'F') ++i;
      } else if (p[i] == u'K') {
        ++i;
      } else {
        break;
      }
    }
  };
  skipRest(part, pp);
  if (pp < part.size()) return Outcome::Fail;
  if (inFirst && !exact_ && !second.empty() && tp_ >= text_.size()) {
    size_t sp = 0;
    skipRest(second, sp);
    if (sp < second.size()) return Outcome::Fail;
  }
  if (!AtEnd()) {
    if (tp_ == 0) return Outcome::Fail;
    char16_t a = text_[tp_ - 1], b = text_[tp_];
    bool sameClass = (IsAsciiDigit(a) && IsAsciiDigit(b)) || (IsLetterChar(a) && IsLetterChar(b));
    return sameClass ? Outcome::Fail : Outcome::Incomplete;
  }

  if (hour_ < 0) hour_ = 0;
  if (minute_ < 0) minute_ = 0;
  if (second_ < 0) second_ = 0;
  if (!hasFraction_) fraction_ = 0;
  if (day_ < 0 && month_ < 0 && year_ < 0) {
    if (styles_ & TDateTimeStyles::NoCurrentDateDefault) {
      year_ = 1899;
      month_ = 12;
      day_ = 30;
    } else {
      DecodeDate(Today(), year_, month_, day_);
    }
  }
  if (day_ < 0) day_ = 1;
  if (month_ < 0) month_ = 1;
  if (year_ < 0) {
    int y, m, d;
    DecodeDate(Today(), y, m, d);
    year_ = y;
  }

  if (ampm_ == 1) {
    if (hour_ >= 12) {
      if (exact_ && twentyFourHour_) return Outcome::Fail;
      if (hour_ == 12) hour_ = 0;
    }
  } else if (ampm_ == 2 && hour_ < 12) {
    if (exact_ && twentyFourHour_) return Outcome::Fail;
    hour_ += 12;
  }

  if (year_ < 1 || year_ > 9999 || month_ < 1 || month_ > 12) return Outcome::Fail;
  if (day_ < 1 || day_ > DaysInAMonth(year_, month_)) return Outcome::Fail;
  if (hour_ > 23 || minute_ > 59 || second_ > 59) return Outcome::Fail;

  TDateTime date = EncodeDate(year_, month_, day_);
  double millis = std::round(fraction_ * 1000.0);
  double time = (hour_ * 3600000.0 + minute_ * 60000.0 + second_ * 1000.0 + millis) / 86400000.0;
  // Before 30 December 1899 the time of day still counts forward from the
  // day's start, away from zero.
  result = date < 0 ? date - time : date + time;

  if (dayOfWeek_ >= 0) {
    long long days = static_cast<long long>(std::floor(date));
    int weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);  // 30 December 1899 was a Saturday
    if (weekday != dayOfWeek_) return Outcome::Fail;
  }
  return Outcome::Success;
}

Outcome RunOne(const Context& ctx, bool exact, UStringView text, UStringView first, UStringView second,
               TDateTime& result) {
  Attempt attempt(ctx, exact);
  return attempt.Run(text, first, second, result);
}

size_t FirstOf(UStringView s, char16_t a, char16_t fallback = 0) {
  size_t p = s.find(a);
  if (p == UStringView::npos && fallback != 0) p = s.find(fallback);
  return p;
}

Patterns DateListFor(UStringView pattern) {
  size_t d = FirstOf(pattern, u'd'), m = FirstOf(pattern, u'M', u'm'), y = FirstOf(pattern, u'y');
  constexpr size_t npos = UStringView::npos;
  if (d == npos || m == npos || y == npos) return kGeneric;
  if (y < m) {
    if (d > m) return kYearMonthDay;
    if (d > y) return kYearDayMonth;
    return kGeneric;
  }
  if (d < m) return kDayMonthYear;
  if (d < y) return kMonthDayYear;
  return kGeneric;
}

enum class ForgivingResult { Success, NoMatch, NoDayMonthOrder };

// Tries a first part alone and, when it stops with text left at a boundary
// between fields, each of the second parts after it. The first part is
// walked once; every second part goes on from a copy of where it stopped.
template <typename Seconds>
bool TryParts(const Context& ctx, UStringView text, UStringView first, const Seconds& seconds, TDateTime& value) {
  Attempt alone(ctx, false);
  alone.Prepare(text, first, {});
  if (!alone.Walk()) return false;
  const Attempt stopped = alone;
  Outcome o = alone.Finish(value);
  if (o != Outcome::Incomplete) return o == Outcome::Success;
  for (UStringView second : seconds) {
    if (second.empty()) continue;
    Attempt next = stopped;
    next.ContinueWith(second);
    if (next.Walk() && next.Finish(value) == Outcome::Success) return true;
  }
  return false;
}

ForgivingResult Forgiving(UStringView text, const DateTimeFormatInfo& dfi, int styles, TDateTime& value) {
  if (text.empty()) return ForgivingResult::NoMatch;
  const Context ctx(dfi, styles);
  Patterns dates = DateListFor(dfi.YearMonthDayOrderPattern);
  for (UStringView date : dates)
    if (TryParts(ctx, text, date, kTimes, value)) return ForgivingResult::Success;
  UStringView order = dfi.DayMonthOrderPattern;
  size_t d = FirstOf(order, u'd'), m = FirstOf(order, u'M', u'm');
  if (d == UStringView::npos || m == UStringView::npos) return ForgivingResult::NoDayMonthOrder;
  Patterns shorts = d < m ? Patterns(kDayMonthShort) : Patterns(kMonthDayShort);
  for (UStringView s : shorts)
    if (RunOne(ctx, false, text, s, {}, value) == Outcome::Success) return ForgivingResult::Success;
  // After a time: a short pattern, or a date pattern that does not expect a
  // time after it.
  UStringView afterTime[std::size(kDayMonthYear) + 3];
  size_t n = 0;
  for (UStringView s : shorts) afterTime[n++] = s;
  for (UStringView date : dates)
    if (!date.empty() && date.back() != u'T') afterTime[n++] = date;
  const std::span<const UStringView> seconds(afterTime, n);
  for (UStringView time : kTimes)
    if (TryParts(ctx, text, time, seconds, value)) return ForgivingResult::Success;
  return ForgivingResult::NoMatch;
}

// The parser's view of the settings; the invariant and machine ones are made
// once, others on each call.
template <typename Fn>
auto WithInfo(const TDazaDudFormatSettings& settings, Fn fn) {
  if (&settings == &TDazaDudFormatSettings::Invariant()) return fn(DateTimeFormatInfo::InvariantInfo());
  DateTimeFormatInfo info = DateTimeFormatInfo::Create(settings);
  return fn(info);
}

}  // namespace

DateTimeFormatInfo DateTimeFormatInfo::Create(const TDazaDudFormatSettings& settings) {
  const FormatSettings& fs = settings.Format();
  DateTimeFormatInfo info;
  info.DayMonthOrderPattern = fs.ShortDateFormat;
  info.YearMonthDayOrderPattern = fs.ShortDateFormat;
  info.AMString = fs.TimeAMString;
  info.PMString = fs.TimePMString;
  info.TimeSeparatorText = UString(1, fs.TimeSeparator);
  info.DateSeparatorText = UString(1, fs.DateSeparator);
  info.LongMonthNames = fs.LongMonthNames;
  info.ShortMonthNames = fs.ShortMonthNames;
  info.LongDayNames = fs.LongDayNames;
  info.ShortDayNames = fs.ShortDayNames;
  return info;
}

const DateTimeFormatInfo& DateTimeFormatInfo::InvariantInfo() {
  static const DateTimeFormatInfo info = Create(TDazaDudFormatSettings::Invariant());
  return info;
}

bool TDateTimeParser::TryParse(UStringView text, const TDazaDudFormatSettings& settings, int styles,
                               TDateTime& value) {
  return WithInfo(settings, [&](const DateTimeFormatInfo& dfi) {
    bool ok = Forgiving(text, dfi, styles, value) == ForgivingResult::Success;
    if (!ok) value = kMinDateTime;
    return ok;
  });
}

TDateTime TDateTimeParser::Parse(UStringView text, const TDazaDudFormatSettings& settings, int styles) {
  return WithInfo(settings, [&](const DateTimeFormatInfo& dfi) {
    TDateTime value = kMinDateTime;
    switch (Forgiving(text, dfi, styles, value)) {
      case ForgivingResult::Success:
        return value;
      case ForgivingResult::NoDayMonthOrder:
        throw EConvertError(u"Order of month and date is not defined by " + dfi.DayMonthOrderPattern);
      case ForgivingResult::NoMatch:
        break;
    }
    throw EConvertError(kNotValid);
  });
}

bool TDateTimeParser::TryParseExact(UStringView text, const std::vector<UString>& patterns,
                                    const TDazaDudFormatSettings& settings, int styles, TDateTime& value) {
  return WithInfo(settings, [&](const DateTimeFormatInfo& dfi) {
    const Context ctx(dfi, styles);
    for (const UString& p : patterns) {
      UStringView pattern = TrimView(p, true, true);
      if (pattern.empty()) continue;
      if (RunOne(ctx, true, text, pattern, {}, value) == Outcome::Success) return true;
    }
    value = kMinDateTime;
    return false;
  });
}

}  // namespace kestrow
