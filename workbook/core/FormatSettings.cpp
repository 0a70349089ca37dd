/*
 * Builds the reader's locale settings objects and its two ordinal string comparers. A locale name
 * counts only if IcuLocaleID finds ICU data for its language. The machine's settings are made
 * once, on first use, and their name is cleared when ICU does not know it. Current picks the
 * calling thread's override, else the process-wide override, else those machine settings. The
 * case-insensitive comparer lowers both texts before comparing and hashes their lower case, while
 * the case-sensitive one works on the texts as given.
 */
#include "workbook/core/FormatSettings.h"

#include <unicode/locid.h>

#include <atomic>
#include <cstring>

#include "platform/KeyedHash.h"

namespace kestrow {

namespace {

// Only the language is matched against ICU's list, so a name whose region ICU lacks still passes
// if its language is there; the canonical full name is what is returned.
std::string IcuLocaleID(const UString& name) {
  if (name.empty()) return {};
  icu::Locale locale = icu::Locale::createCanonical(ToUtf8(name).c_str());
  if (locale.isBogus() || std::strlen(locale.getLanguage()) == 0) return {};
  // Only locales ICU has data for count as known.
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  std::string language = locale.getLanguage();
  for (int32_t i = 0; i < count; ++i)
    if (language == available[i].getLanguage()) return locale.getName();
  return {};
}

// Atomic so that a store on one thread is seen by later Current calls on other threads;
// threadOverride is each thread's own and starts null.
std::atomic<const TDazaDudFormatSettings*> processOverride{nullptr};
thread_local const TDazaDudFormatSettings* threadOverride = nullptr;

}  // namespace

TDazaDudFormatSettings::TDazaDudFormatSettings(const FormatSettings& settings, UString localeName)
    : FLocaleName(std::move(localeName)), FLocaleID(IcuLocaleID(FLocaleName)), FFormatSettings(settings) {}

TDazaDudFormatSettings::TDazaDudFormatSettings(const FormatSettings& settings, UString localeName,
                                               std::string localeID)
    : FLocaleName(std::move(localeName)), FLocaleID(std::move(localeID)), FFormatSettings(settings) {}

const TDazaDudFormatSettings& TDazaDudFormatSettings::Machine() {
  // The locale's name is looked up in ICU once: canonicalizing it and
  // listing the available locales take a good part of start-up.
  static const TDazaDudFormatSettings machine = [] {
    UString name = FromUtf8(FormatSettings::MachineLocaleName());
    std::string id = IcuLocaleID(name);
    if (id.empty()) name.clear();
    return TDazaDudFormatSettings(FormatSettings::Machine(), std::move(name), std::move(id));
  }();
  return machine;
}

const TDazaDudFormatSettings& TDazaDudFormatSettings::Current() {
  if (threadOverride) return *threadOverride;
  if (const TDazaDudFormatSettings* p = processOverride.load()) return *p;
  return Machine();
}

const TDazaDudFormatSettings& TDazaDudFormatSettings::Invariant() {
  static const TDazaDudFormatSettings invariant(FormatSettings::Invariant(), UString());
  return invariant;
}

void TDazaDudFormatSettings::CreateInvariantFormat(FormatSettings& out) { out = FormatSettings::Invariant(); }

UString TDazaDudFormatSettings::MachineLocaleName() {
  // Repeats the ICU lookup on each call instead of reading the cached machine settings, and gives
  // the empty text for an unknown locale, as Machine does.
  UString name = FromUtf8(FormatSettings::MachineLocaleName());
  return IcuLocaleID(name).empty() ? UString() : name;
}

void TDazaDudFormatSettings::SetProcessOverride(const TDazaDudFormatSettings* settings) {
  processOverride.store(settings);
}

void TDazaDudFormatSettings::SetThreadOverride(const TDazaDudFormatSettings* settings) { threadOverride = settings; }

int TDzdOrdinalStringComparer::Compare(UStringView left, UStringView right) const {
  // The folded copies live in l and r so that the views pointing at them stay valid to the end of
  // the function.
  UString l, r;
  if (!FCaseSensitive) {
    l = LowerCase(left);
    r = LowerCase(right);
    left = l;
    right = r;
  }
  size_t n = std::min(left.size(), right.size());
  for (size_t i = 0; i < n; ++i) {
    if (left[i] == right[i]) continue;
    // Little-endian byte order: the low bytes decide first.
    int lowDiff = static_cast<int>(left[i] & 0xFF) - static_cast<int>(right[i] & 0xFF);
    // The result is a difference, not just -1, 0 or 1. U+0100 against U+00FF gives 0 - 255 = -255,
    // so U+0100 sorts first although its unit is larger. A text that is a prefix of the other
    // sorts first by the length difference.
    if (lowDiff != 0) return lowDiff;
    return static_cast<int>(left[i] >> 8) - static_cast<int>(right[i] >> 8);
  }
  return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool TDzdOrdinalStringComparer::Equals(UStringView left, UStringView right) const {
  if (FCaseSensitive) return left == right;
  return SameMappedCase(left, right, TCaseMap::Lower);
}

uint32_t TDzdOrdinalStringComparer::GetHashCode(UStringView s) const {
  if (FCaseSensitive) return DazaDudHash(s);
  // The lower case has as many code units as the text (see TCaseMap).
  return DazaDudHashOf(s.size(), [s](size_t i) { return MappedUnitAt(s, i, TCaseMap::Lower); });
}

uint64_t TDzdOrdinalStringComparer::KeyedHashCode(UStringView s) const {
  if (FCaseSensitive) return KeyedHash(s);
  return KeyedHash(s, TCaseMap::Lower);
}

const TDzdOrdinalStringComparer& TDzdStringComparer::Ordinal() {
  static const TDzdOrdinalStringComparer instance(true);
  return instance;
}

const TDzdOrdinalStringComparer& TDzdIStringComparer::Ordinal() {
  static const TDzdOrdinalStringComparer instance(false);
  return instance;
}

}  // namespace kestrow
