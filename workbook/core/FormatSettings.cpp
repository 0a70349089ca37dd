#include "workbook/core/FormatSettings.h"

#include <unicode/locid.h>

#include <atomic>
#include <cstring>

namespace kestrow {

namespace {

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

std::atomic<const TDazaDudFormatSettings*> processOverride{nullptr};
thread_local const TDazaDudFormatSettings* threadOverride = nullptr;

const TDazaDudFormatSettings& MachineSettings() {
  static const TDazaDudFormatSettings machine(FormatSettings::Machine(), TDazaDudFormatSettings::MachineLocaleName());
  return machine;
}

}  // namespace

TDazaDudFormatSettings::TDazaDudFormatSettings(const FormatSettings& settings, UString localeName)
    : FLocaleName(std::move(localeName)), FLocaleID(IcuLocaleID(FLocaleName)), FFormatSettings(settings) {}

const TDazaDudFormatSettings& TDazaDudFormatSettings::Current() {
  if (threadOverride) return *threadOverride;
  if (const TDazaDudFormatSettings* p = processOverride.load()) return *p;
  return MachineSettings();
}

const TDazaDudFormatSettings& TDazaDudFormatSettings::Invariant() {
  static const TDazaDudFormatSettings invariant(FormatSettings::Invariant(), UString());
  return invariant;
}

void TDazaDudFormatSettings::CreateInvariantFormat(FormatSettings& out) { out = FormatSettings::Invariant(); }

UString TDazaDudFormatSettings::MachineLocaleName() {
  UString name = FromUtf8(FormatSettings::MachineLocaleName());
  return IcuLocaleID(name).empty() ? UString() : name;
}

void TDazaDudFormatSettings::SetProcessOverride(const TDazaDudFormatSettings* settings) {
  processOverride.store(settings);
}

void TDazaDudFormatSettings::SetThreadOverride(const TDazaDudFormatSettings* settings) { threadOverride = settings; }

uint32_t DazaDudHash(UStringView s) {
  constexpr uint32_t c1 = 0xcc9e2d51;
  constexpr uint32_t c2 = 0x1b873593;
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  const size_t len = s.size() * 2;
  auto byteAt = [&](size_t i) -> uint32_t {
    char16_t u = s[i / 2];
    return (i % 2 == 0) ? (u & 0xFFu) : (u >> 8);
  };
  uint32_t h = 0;
  size_t blocks = len / 4;
  for (size_t b = 0; b < blocks; ++b) {
    // Two UTF-16 code units make one little-endian 32-bit block.
    uint32_t k = static_cast<uint32_t>(s[2 * b]) | (static_cast<uint32_t>(s[2 * b + 1]) << 16);
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  size_t tail = blocks * 4;
  uint32_t k = 0;
  switch (len & 3) {
    case 3:
      k ^= byteAt(tail + 2) << 16;
      [[fallthrough]];
    case 2:
      k ^= byteAt(tail + 1) << 8;
      [[fallthrough]];
    case 1:
      k ^= byteAt(tail);
      k *= c1;
      k = rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= static_cast<uint32_t>(len);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

int TDzdOrdinalStringComparer::Compare(UStringView left, UStringView right) const {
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
    if (lowDiff != 0) return lowDiff;
    return static_cast<int>(left[i] >> 8) - static_cast<int>(right[i] >> 8);
  }
  return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool TDzdOrdinalStringComparer::Equals(UStringView left, UStringView right) const {
  if (FCaseSensitive) return left == right;
  return left.size() == right.size() && LowerCase(left) == LowerCase(right);
}

uint32_t TDzdOrdinalStringComparer::GetHashCode(UStringView s) const {
  if (FCaseSensitive) return DazaDudHash(s);
  return DazaDudHash(LowerCase(s));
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
