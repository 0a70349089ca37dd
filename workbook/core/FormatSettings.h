// The two sets of locale settings of the workbook reader, and its ordinal
// string comparers.
//
// Every number or date the reader converts names one of the two settings:
// Invariant for file formats whose numbers are locale-independent, Current
// (the machine's locale) for text meant for people. Nothing reads a global
// locale behind their back.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrow {

class TDazaDudFormatSettings {
 public:
  TDazaDudFormatSettings(const FormatSettings& settings, UString localeName);

  // The settings every user reads.
  const FormatSettings& Format() const { return FFormatSettings; }
  const UString& LocaleName() const { return FLocaleName; }
  // The ICU name of the locale; empty when the name is empty or not a locale
  // that ICU knows.
  const std::string& LocaleID() const { return FLocaleID; }

  // The thread override, else the process override, else the machine's.
  static const TDazaDudFormatSettings& Current();
  static const TDazaDudFormatSettings& Invariant();
  static void CreateInvariantFormat(FormatSettings& out);
  static UString MachineLocaleName();

  // Overrides of Current. Nothing in the program sets them; tests pin their
  // locale with them. The object must outlive the override.
  static void SetProcessOverride(const TDazaDudFormatSettings* settings);
  static void SetThreadOverride(const TDazaDudFormatSettings* settings);

 private:
  // With the ICU name already found for localeName.
  TDazaDudFormatSettings(const FormatSettings& settings, UString localeName, std::string localeID);
  static const TDazaDudFormatSettings& Machine();

  UString FLocaleName;
  std::string FLocaleID;
  FormatSettings FFormatSettings;
};

// Copies of the two records for callers that change them.
struct TRegionalSettings {
  static FormatSettings CurrentCulture() { return TDazaDudFormatSettings::Current().Format(); }
  static FormatSettings InvariantCulture() { return TDazaDudFormatSettings::Invariant().Format(); }
};

// MurmurHash3 (x86, 32-bit, seed 0) over the UTF-16LE bytes of size code
// units, unitAt(i) giving each: a mapped text (its lower case, say) is
// hashed as it reads, without a copy of it.
template <class UnitAt>
constexpr uint32_t DazaDudHashOf(size_t size, UnitAt&& unitAt) {
  constexpr uint32_t c1 = 0xcc9e2d51;
  constexpr uint32_t c2 = 0x1b873593;
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  uint32_t h = 0;
  // Two UTF-16 code units make one little-endian 32-bit block.
  const size_t blocks = size / 2;
  for (size_t b = 0; b < blocks; ++b) {
    uint32_t k = static_cast<uint32_t>(unitAt(2 * b)) | (static_cast<uint32_t>(unitAt(2 * b + 1)) << 16);
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  // An odd last code unit is the two-byte tail.
  if (size % 2 != 0) {
    uint32_t k = unitAt(size - 1);
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
  }
  h ^= static_cast<uint32_t>(size * 2);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

// DazaDudHashOf the text's own code units. It can run while compiling, so
// that tables of hashed names are constants.
constexpr uint32_t DazaDudHash(UStringView s) {
  return DazaDudHashOf(s.size(), [s](size_t i) { return s[i]; });
}

// Ordinal comparer of the library's dictionaries, with or without case
// folding (the locale-aware lower case of each text).
class TDzdOrdinalStringComparer {
 public:
  explicit TDzdOrdinalStringComparer(bool caseSensitive) : FCaseSensitive(caseSensitive) {}
  int Compare(UStringView left, UStringView right) const;
  bool Equals(UStringView left, UStringView right) const;
  uint32_t GetHashCode(UStringView s) const;
  // The keyed hash of the text after the same folding (see KeyedHash.h).
  uint64_t KeyedHashCode(UStringView s) const;
  bool CaseSensitive() const { return FCaseSensitive; }

  // Adaptors for the standard unordered containers. Their tables hold names
  // read from files, so they hash with the keyed hash, which a file cannot
  // aim at, not with GetHashCode.
  struct Hash {
    const TDzdOrdinalStringComparer* comparer;
    size_t operator()(UStringView s) const { return static_cast<size_t>(comparer->KeyedHashCode(s)); }
  };
  struct Equal {
    const TDzdOrdinalStringComparer* comparer;
    bool operator()(UStringView a, UStringView b) const { return comparer->Equals(a, b); }
  };

 private:
  bool FCaseSensitive;
};

struct TDzdStringComparer {
  static const TDzdOrdinalStringComparer& Ordinal();  // case-sensitive
};
struct TDzdIStringComparer {
  static const TDzdOrdinalStringComparer& Ordinal();  // ignoring case
};
struct StringComparer {
  static const TDzdOrdinalStringComparer& InvariantCulture() { return TDzdStringComparer::Ordinal(); }
  static const TDzdOrdinalStringComparer& InvariantCultureIgnoreCase() { return TDzdIStringComparer::Ordinal(); }
  static const TDzdOrdinalStringComparer& OrdinalIgnoreCase() { return TDzdIStringComparer::Ordinal(); }
};

}  // namespace kestrow
