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
  UString FLocaleName;
  std::string FLocaleID;
  FormatSettings FFormatSettings;
};

// Copies of the two records for callers that change them.
struct TRegionalSettings {
  static FormatSettings CurrentCulture() { return TDazaDudFormatSettings::Current().Format(); }
  static FormatSettings InvariantCulture() { return TDazaDudFormatSettings::Invariant().Format(); }
};

// MurmurHash3 (x86, 32-bit, seed 0) over the UTF-16LE bytes of a text.
uint32_t DazaDudHash(UStringView s);

// Ordinal comparer of the library's dictionaries, with or without case
// folding (the locale-aware lower case of each text).
class TDzdOrdinalStringComparer {
 public:
  explicit TDzdOrdinalStringComparer(bool caseSensitive) : FCaseSensitive(caseSensitive) {}
  int Compare(UStringView left, UStringView right) const;
  bool Equals(UStringView left, UStringView right) const;
  uint32_t GetHashCode(UStringView s) const;
  bool CaseSensitive() const { return FCaseSensitive; }

  // Adaptors for the standard unordered containers.
  struct Hash {
    const TDzdOrdinalStringComparer* comparer;
    size_t operator()(UStringView s) const { return comparer->GetHashCode(s); }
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
