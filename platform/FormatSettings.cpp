#include "platform/FormatSettings.h"

#include "platform/AnsiCodePage.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ures.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrow {

namespace {

UString FromIcu(const icu::UnicodeString& s) {
  return UString(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

bool IsPatternLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// ICU's date/time pattern letters written in FormatDateTime's notation:
// years always with four digits, minutes as "n" so they can never be read as
// months, day-period as "AMPM", zones and eras dropped.
UString ConvertIcuPattern(UStringView icu) {
  UString out;
  size_t i = 0;
  while (i < icu.size()) {
    char16_t c = icu[i];
    if (c == u'\'') {
      // Quoted literal; '' inside or outside quotes is one apostrophe.
      UString lit;
      ++i;
      if (i < icu.size() && icu[i] == u'\'') {
        lit = u"'";
        ++i;
      } else {
        while (i < icu.size()) {
          if (icu[i] == u'\'') {
            if (i + 1 < icu.size() && icu[i + 1] == u'\'') {
              lit.push_back(u'\'');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          lit.push_back(icu[i++]);
        }
      }
      char16_t q = lit.find(u'"') == UString::npos ? u'"' : u'\'';
      out.push_back(q);
      out += lit;
      out.push_back(q);
      continue;
    }
    if (!IsPatternLetter(c)) {
      out.push_back(IsBlankLike(c) ? u' ' : c);
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < icu.size() && icu[i + n] == c) ++n;
    i += n;
    auto rep = [&](char16_t letter, size_t count) { out.append(count, letter); };
    switch (c) {
      case u'y': case u'Y': case u'u': case u'U': case u'r':
        out += u"yyyy";
        break;
      case u'M': case u'L':
        rep(u'M', n > 4 ? 4 : n);
        break;
      case u'd':
        rep(u'd', n > 2 ? 2 : n);
        break;
      case u'E': case u'c': case u'e':
        out += n >= 4 ? u"dddd" : u"ddd";
        break;
      case u'H': case u'k': case u'h': case u'K':
        rep(u'h', n > 2 ? 2 : n);
        break;
      case u'm':
        rep(u'n', n > 2 ? 2 : n);
        break;
      case u's':
        rep(u's', n > 2 ? 2 : n);
        break;
      case u'S':
        out += n >= 2 ? u"zzz" : u"z";
        break;
      case u'a': case u'b': case u'B':
        out += u"AMPM";
        break;
      default:
        break;  // eras, zones, week numbers: not part of our patterns
    }
  }
  // Dropped fields can leave doubled or outer blanks.
  UString clean;
  for (char16_t ch : out)
    if (!(ch == u' ' && (clean.empty() || clean.back() == u' '))) clean.push_back(ch);
  while (!clean.empty() && clean.back() == u' ') clean.pop_back();
  return clean;
}

// The first separator character of a pattern (outside quotes, not a letter
// or blank), or fallback.
char16_t FirstSeparator(UStringView icu, char16_t fallback) {
  bool quoted = false;
  for (char16_t c : icu) {
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted || IsPatternLetter(c) || IsBlankLike(c) || c == u',') continue;
    if (u_charType(c) == U_FORMAT_CHAR) continue;  // bidi marks around Arabic and Hebrew fields
    return c;
  }
  return fallback;
}

UString IcuPattern(icu::DateFormat* format) {
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (simple == nullptr) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return FromIcu(pattern);
}

icu::Locale MakeLocale(std::string_view name) {
  std::string n(name);
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return icu::Locale(n.c_str());
}

bool HasLocaleData(const icu::Locale& locale) {
  if (locale.isBogus() || locale.getLanguage()[0] == '\0') return false;
  UErrorCode status = U_ZERO_ERROR;
  UResourceBundle* bundle = ures_open(nullptr, locale.getName(), &status);
  bool ok = U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
  if (bundle != nullptr) ures_close(bundle);
  return ok;
}

FormatSettings Build(const icu::Locale& locale) {
  FormatSettings fs = FormatSettings::Invariant();
  UErrorCode status = U_ZERO_ERROR;

  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    UString dec = FromIcu(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    UString grp = FromIcu(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    if (!dec.empty()) fs.DecimalSeparator = dec[0];
    fs.ThousandSeparator = grp.empty() ? char16_t(0) : grp[0];
    fs.CurrencyString = FromIcu(symbols.getConstSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  }
  fs.ListSeparator = fs.DecimalSeparator == u',' ? u';' : u',';

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> currency(icu::NumberFormat::createCurrencyInstance(locale, status));
  if (U_SUCCESS(status) && currency) {
    fs.CurrencyDecimals = static_cast<uint8_t>(currency->getMinimumFractionDigits());
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(currency.get())) {
      icu::UnicodeString p;
      decimal->toPattern(p);
      UString pattern = FromIcu(p);
      size_t semi = pattern.find(u';');
      if (semi != UString::npos) pattern.resize(semi);
      size_t sym = pattern.find(u'\u00A4');
      size_t digit = pattern.find_first_of(u"#0");
      if (sym != UString::npos && digit != UString::npos) {
        bool before = sym < digit;
        bool spaced = before ? (sym + 1 < pattern.size() && IsBlankLike(pattern[sym + 1]))
                             : (sym > 0 && IsBlankLike(pattern[sym - 1]));
        fs.CurrencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
        static const uint8_t kNegative[] = {1, 5, 9, 8};  // "-$1", "-1$", "-$ 1", "-1 $"
        fs.NegCurrFormat = kNegative[fs.CurrencyFormat];
      }
    }
  }

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> fullDate(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  std::unique_ptr<icu::DateFormat> shortTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> mediumTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  if (shortDate) {
    UString p = IcuPattern(shortDate.get());
    if (!p.empty()) {
      fs.DateSeparator = FirstSeparator(p, u'/');
      fs.ShortDateFormat = ConvertIcuPattern(p);
    }
  }
  if (fullDate) {
    UString p = IcuPattern(fullDate.get());
    if (!p.empty()) fs.LongDateFormat = ConvertIcuPattern(p);
  }
  if (shortTime) {
    UString p = IcuPattern(shortTime.get());
    if (!p.empty()) {
      fs.TimeSeparator = FirstSeparator(p, u':');
      fs.ShortTimeFormat = ConvertIcuPattern(p);
    }
  }
  if (mediumTime) {
    UString p = IcuPattern(mediumTime.get());
    if (!p.empty()) fs.LongTimeFormat = ConvertIcuPattern(p);
  }

  status = U_ZERO_ERROR;
  icu::DateFormatSymbols names(locale, status);
  if (U_SUCCESS(status)) {
    using S = icu::DateFormatSymbols;
    int32_t count = 0;
    const icu::UnicodeString* list = names.getMonths(count, S::STANDALONE, S::WIDE);
    for (int32_t i = 0; i < 12 && i < count; ++i) fs.LongMonthNames[i] = FromIcu(list[i]);
    list = names.getMonths(count, S::STANDALONE, S::ABBREVIATED);
    for (int32_t i = 0; i < 12 && i < count; ++i) fs.ShortMonthNames[i] = FromIcu(list[i]);
    // Weekday arrays are indexed 1 (Sunday) to 7.
    list = names.getWeekdays(count, S::STANDALONE, S::WIDE);
    for (int32_t i = 1; i <= 7 && i < count; ++i) fs.LongDayNames[i - 1] = FromIcu(list[i]);
    list = names.getWeekdays(count, S::STANDALONE, S::ABBREVIATED);
    for (int32_t i = 1; i <= 7 && i < count; ++i) fs.ShortDayNames[i - 1] = FromIcu(list[i]);
    list = names.getAmPmStrings(count);
    if (count >= 2) {
      fs.TimeAMString = FromIcu(list[0]);
      fs.TimePMString = FromIcu(list[1]);
    }
  }
  return fs;
}

}  // namespace

bool IsBlankLike(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009 || c == 0x2007; }

FormatSettings FormatSettings::Invariant() {
  FormatSettings fs;
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  fs.DateSeparator = u'/';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"MM/dd/yyyy";
  fs.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
  fs.ShortTimeFormat = u"HH:mm";
  fs.LongTimeFormat = u"HH:mm:ss";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  fs.CurrencyString = u"\u00A4";
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.CurrencyDecimals = 2;
  fs.TwoDigitYearCenturyWindow = 50;
  fs.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  fs.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
  fs.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  fs.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  return fs;
}

namespace {

struct CachedLocale {
  bool known = false;
  FormatSettings settings;
};

// Building settings from ICU data takes a few hundred microseconds, and
// number formats with locale tags ask for them for every cell they render.
CachedLocale LookUp(std::string_view name) {
  static std::mutex lock;
  static std::map<std::string, CachedLocale, std::less<>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  icu::Locale locale = MakeLocale(name);
  CachedLocale entry;
  entry.known = HasLocaleData(locale);
  entry.settings = Build(locale);
  entry.settings.AnsiCodePage = AnsiCodePageOfLocale(name);
  if (cache.size() >= 512) cache.clear();  // names come from fixed tables; this only bounds memory
  cache.emplace(std::string(name), entry);
  return entry;
}

}  // namespace

FormatSettings FormatSettings::FromLocale(std::string_view icuLocaleName) {
  return LookUp(icuLocaleName).settings;
}

bool FormatSettings::TryFromLocale(std::string_view icuLocaleName, FormatSettings& settings) {
  CachedLocale entry = LookUp(icuLocaleName);
  if (!entry.known) return false;
  settings = std::move(entry.settings);
  return true;
}

FormatSettings FormatSettings::Machine() {
  static const FormatSettings machine = [] {
    FormatSettings fs = Build(icu::Locale::getDefault());
    fs.AnsiCodePage = AnsiCodePageOfEnvironment(ProcessEnvironment);
    return fs;
  }();
  return machine;
}

std::string FormatSettings::MachineLocaleName() { return icu::Locale::getDefault().getName(); }

}  // namespace kestrow
