/*
 * Implements the 0-based text, character, byte-array and little-endian helpers declared in
 * Strings.h. Text functions clamp positions and counts into the text, while byte-array functions
 * check their ranges through CheckByteRange and raise ERangeError. Comparisons and searches
 * dispatch on StringComparison: the ordinal and current-culture kinds work on UTF-16 code units,
 * their ignore-case forms fold only a-z, and the invariant kinds go through two ICU collators that
 * are cached per locale name of the current format settings and shared under one mutex. Decoding
 * for the XML reader turns byte-order marks at the start of a piece into U+FEFF characters instead
 * of dropping them.
 */
#include "workbook/core/Strings.h"

#include "workbook/core/FormatSettings.h"
#include "workbook/core/RuntimeErrors.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace kestrow {

namespace {

// Expects lo <= hi; callers clamp start first, so a bound such as n - start is never negative.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool ValidIndex(UStringView s, int index) { return index >= 0 && static_cast<size_t>(index) < s.size(); }

// Only a-z moves, by 32 code units: 'a' (0x61) becomes 'A' (0x41); every other unit, accented
// letters included, stays as it is.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// A-Z folded ordering: the texts compare as if a-z were A-Z.
int CompareAsciiNoCase(UStringView a, UStringView b) {
  // The result is the difference of the first folded units that differ, else the length
  // difference: "abc" against "ABD" gives 'C' - 'D' = -1, "ab" against "ABC" gives 2 - 3 = -1.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = UpperAscii(a[i]);
    int cb = UpperAscii(b[i]);
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Orders by UTF-16 code units, so a surrogate pair compares by its lead unit and not by its code
// point.
int CompareOrdinal(UStringView a, UStringView b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Any difference becomes -1, 0 or 1: -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// The C and POSIX locales (ICU's en_US_POSIX, the default of many servers)
// order letter case as a primary difference, so ignoring case there would
// not fold "a" and "A". They name no language's ordering, so the root
// collation stands in for them.
bool IsPosixLocale(const std::string& name, const icu::Locale& locale) {
  // "C.UTF-8" and "POSIX@euro" are cut to "C" and "POSIX"; with neither '.' nor '@', find_first_of
  // gives npos and the whole name stays.
  std::string base = name.substr(0, name.find_first_of(".@"));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "C" || base == "POSIX") return true;
  // Catches names such as en_US_POSIX, whose canonical locale carries the variant POSIX.
  std::string variant = locale.getVariant();
  for (char& c : variant) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return variant == "POSIX";
}

// Collation in the locale of the settings in force. A collator is made once
// per locale name; ICU collators are costly to build.
int CompareCollated(UStringView a, UStringView b, bool ignoreCase) {
  // These statics are shared by every thread; the mutex covers both the rebuild and the compare,
  // because the guard lives until the function returns.
  static std::mutex lock;
  static std::string cachedName;
  static std::unique_ptr<icu::Collator> tertiary;
  static std::unique_ptr<icu::Collator> secondary;
  std::string name = ToUtf8(TDazaDudFormatSettings::Current().LocaleName());
  std::lock_guard<std::mutex> guard(lock);
  // The cache keeps one locale only, so calls that alternate between two locale names rebuild the
  // collators each time.
  if (!tertiary || name != cachedName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = name.empty() ? icu::Locale::getRoot() : icu::Locale::createCanonical(name.c_str());
    if (IsPosixLocale(name, locale)) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> t(icu::Collator::createInstance(locale, status));
    // On failure the cache is left as it was and the call falls back to ordinal order; the next
    // call with this name tries to build again.
    if (U_FAILURE(status) || !t) return Sign(CompareOrdinal(a, b));
    // A clone gives the second strength the same locale rules without building a second collator
    // from scratch.
    std::unique_ptr<icu::Collator> s(t->clone());
    if (!s) return Sign(CompareOrdinal(a, b));
    // Tertiary strength tells "a" from "A"; secondary ignores case but still tells accented
    // letters from plain ones.
    t->setStrength(icu::Collator::TERTIARY);
    s->setStrength(icu::Collator::SECONDARY);
    // The cache changes only after both collators exist, so the dereferences below never meet a
    // null collator.
    tertiary = std::move(t);
    secondary = std::move(s);
    cachedName = name;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Collator& c = ignoreCase ? *secondary : *tertiary;
  UCollationResult r = c.compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                 reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), status);
  // A failing ICU compare falls back to the sign of the ordinal order, so the result stays in
  // -1..1.
  if (U_FAILURE(status)) return Sign(CompareOrdinal(a, b));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// One code unit below 0x20, such as u"\t"; String_Equals and String_Compare then use exact
// code-unit order, bypassing case folding and collation.
bool IsSingleControl(UStringView s) { return s.size() == 1 && s[0] < 0x20; }

// Only these three kinds ignore case; every other value, including ones outside 0..5, stays
// case-sensitive.
bool IgnoresCaseForAffix(StringComparison kind) {
  return kind == StringComparison::CurrentCultureIgnoreCase || kind == StringComparison::InvariantCultureIgnoreCase ||
         kind == StringComparison::OrdinalIgnoreCase;
}

// The texts as the search of a comparison kind sees them.
UString FoldForSearch(UStringView s, StringComparison kind) {
  // The current-culture and ordinal ignore-case kinds fold only a-z, the invariant one uses the
  // whole Unicode mapping, and any other kind searches the text as it is.
  switch (kind) {
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::OrdinalIgnoreCase:
      return UpperCaseAscii(s);
    case StringComparison::InvariantCultureIgnoreCase:
      return UpperCase(s);
    default:
      return UString(s);
  }
}

// The same three kinds as IgnoresCaseForAffix, which decide whether the searches build folded
// copies.
bool FoldsForSearch(StringComparison kind) {
  return kind == StringComparison::CurrentCultureIgnoreCase || kind == StringComparison::OrdinalIgnoreCase ||
         kind == StringComparison::InvariantCultureIgnoreCase;
}

// Testing count against size - index after index <= size avoids overflow in index + count: size
// 10, index 8, count 3 fails as 3 > 2, while index 10 with count 0 passes.
void CheckByteRange(size_t size, int index, int count) {
  if (index < 0 || count < 0 || static_cast<size_t>(index) > size || static_cast<size_t>(count) > size - index)
    throw ERangeError(u"Range check error");
}

template <typename T>
T ReadLE(const TBytes& b, int index) {
  CheckByteRange(b.size(), index, static_cast<int>(sizeof(T)));
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[index + i]) << (8 * i);
  T out;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&out, &v, 8);
  } else {
    // Narrowing to an unsigned type of T's width before the memcpy copies the value's own bits on
    // any host order; copying the low bytes straight out of the uint64_t would take the wrong ones
    // on a big-endian host.
    auto narrow = static_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>(v);
    std::memcpy(&out, &narrow, sizeof(T));
  }
  return out;
}

template <typename T>
TBytes WriteLE(T value) {
  TBytes out(sizeof(T));
  uint64_t v = 0;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&v, &value, 8);
  } else {
    // A same-width unsigned copy keeps memcpy from reading past value for 2- and 4-byte types.
    std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t> narrow;
    std::memcpy(&narrow, &value, sizeof(T));
    v = narrow;
  }
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

}  // namespace

// ---- characters ----

bool Char_IsDigit(char16_t c) { return u_isdigit(c); }
bool Char_IsLetter(char16_t c) { return u_isalpha(c); }
bool Char_IsLetterOrDigit(char16_t c) { return u_isalnum(c); }
bool Char_IsWhitespace(char16_t c) { return u_isUWhiteSpace(c); }
// These overloads give false for an index outside the text instead of reading past it.
bool Char_IsDigit(UStringView s, int index) { return ValidIndex(s, index) && Char_IsDigit(s[index]); }
bool Char_IsLetter(UStringView s, int index) { return ValidIndex(s, index) && Char_IsLetter(s[index]); }
bool Char_IsLetterOrDigit(UStringView s, int index) { return ValidIndex(s, index) && Char_IsLetterOrDigit(s[index]); }
bool Char_IsWhitespace(UStringView s, int index) { return ValidIndex(s, index) && Char_IsWhitespace(s[index]); }

// A lead unit at index followed by a trail unit at index + 1; a lone lead or trail gives false.
bool Char_IsSurrogatePair0(UStringView s, int index) {
  return ValidIndex(s, index) && ValidIndex(s, index + 1) && U16_IS_LEAD(s[index]) && U16_IS_TRAIL(s[index + 1]);
}

int32_t Char_ConvertToUtf32(UStringView s, int index) {
  if (!ValidIndex(s, index)) return 0;
  // D83D DE00 gives 0x1F600; an unpaired surrogate comes back as its own unit.
  if (Char_IsSurrogatePair0(s, index)) return U16_GET_SUPPLEMENTARY(s[index], s[index + 1]);
  return s[index];
}

UString Char_ConvertFromUtf32(int32_t cp) {
  // Negative values, values above 0x10FFFF and the surrogate range D800-DFFF all give U+FFFD.
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UString(1, u'\uFFFD');
  if (cp <= 0xFFFF) return UString(1, static_cast<char16_t>(cp));
  // Splits into two units: 0x1F600 gives D83D DE00.
  return UString{static_cast<char16_t>(U16_LEAD(cp)), static_cast<char16_t>(U16_TRAIL(cp))};
}

// The plain and invariant forms map alike through LowCase and UpCase.
char16_t Char_ToLower(char16_t c) { return LowCase(c); }
char16_t Char_ToLowerInvariant(char16_t c) { return LowCase(c); }
char16_t Char_ToUpper(char16_t c) { return UpCase(c); }
char16_t Char_ToUpperInvariant(char16_t c) { return UpCase(c); }

// ---- texts ----

UString String_ToLower(UStringView s, const TDazaDudFormatSettings* culture) {
  // The culture object is only tested against null; none of its settings are read.
  return culture ? LowerCase(s) : LowerCaseAscii(s);
}
UString String_ToUpper(UStringView s, const TDazaDudFormatSettings* culture) {
  return culture ? UpperCase(s) : UpperCaseAscii(s);
}
UString String_ToLowerInvariant(UStringView s) { return LowerCaseAscii(s); }
UString String_ToUpperInvariant(UStringView s) { return UpperCaseAscii(s); }
// Any option other than 1 gets the A-Z-only mapping.
UString ToUpper(UStringView s, int option) { return option == 1 ? UpperCase(s) : UpperCaseAscii(s); }

// A view has no null distinct from empty, so only emptiness is tested.
bool String_IsNullOrEmpty(UStringView s) { return s.empty(); }

// A width at or below the length leaves the text as it is and never cuts it: "7" with width 3 and
// '0' gives "007".
UString PadLeft(UStringView s, int width, char16_t c) {
  UString out;
  if (width > Length(s)) out.assign(static_cast<size_t>(width - Length(s)), c);
  out.append(s);
  return out;
}

UString String_Replace(UStringView s, UStringView oldValue, UStringView newValue) {
  return ReplaceAll(s, oldValue, newValue);
}

// "abcdef" with start 2 and count 10 clamps count to 4 and gives "ab"; a negative start becomes 0.
UString String_Remove(UStringView s, int start, int count) {
  int n = Length(s);
  start = Clamp(start, 0, n);
  count = Clamp(count, 0, n - start);
  UString out(s.substr(0, start));
  out.append(s.substr(start + count));
  return out;
}

// Length(s) as count clamps to the rest, so everything from start on is removed.
UString String_Remove(UStringView s, int start) { return String_Remove(s, start, Length(s)); }

// A start before 0 inserts at the front, one past the end appends.
UString String_Insert(UStringView s, int start, UStringView value) {
  start = Clamp(start, 0, Length(s));
  UString out(s.substr(0, start));
  out.append(value);
  out.append(s.substr(start));
  return out;
}

UString Substring0(UStringView s, int start) { return Substring0(s, start, Length(s)); }

// "abc" with start 1 and length 5 clamps length to 2 and gives "bc"; a start past the end gives an
// empty text.
UString Substring0(UStringView s, int start, int length) {
  int n = Length(s);
  start = Clamp(start, 0, n);
  length = Clamp(length, 0, n - start);
  return UString(s.substr(start, length));
}

int IndexOf0(UStringView s, UStringView value, StringComparison kind) { return IndexOf0(s, value, 0, kind); }

int IndexOf0(UStringView s, UStringView value, int start, StringComparison kind) {
  // Length(s) + 1 as count puts every match from start inside the range.
  return IndexOf0(s, value, start, Length(s) + 1, kind);
}

int IndexOf0(UStringView s, UStringView value, int start, int count, StringComparison kind) {
  start = Clamp(start, 0, Length(s));
  // An empty value matches at the clamped start: start 99 on "abc" gives 3.
  if (value.empty()) return start;
  if (count <= 0) return -1;
  size_t found;
  // Folded copies of both texts are built on each call, and the position found in the folded copy
  // is returned as a position in s.
  if (FoldsForSearch(kind)) {
    UString hay = FoldForSearch(s, kind);
    UString needle = FoldForSearch(value, kind);
    found = hay.find(needle, start);
  } else {
    found = s.find(value, start);
  }
  // A match starting at start + count or later lies outside the range.
  if (found == UStringView::npos || static_cast<int64_t>(found) >= static_cast<int64_t>(start) + count) return -1;
  return static_cast<int>(found);
}

// The single-character search is always ordinal.
int IndexOf0(UStringView s, char16_t value, int start) {
  start = Clamp(start, 0, Length(s));
  size_t found = s.find(value, start);
  return found == UStringView::npos ? -1 : static_cast<int>(found);
}

// Invariant here means Ordinal: code units, case-sensitive, no collation.
int IndexOf0Invariant(UStringView s, UStringView value) { return IndexOf0(s, value, 0, StringComparison::Ordinal); }

int LastIndexOf0(UStringView s, UStringView value, StringComparison kind) {
  return LastIndexOf0(s, value, Length(s) - 1, kind);
}

// A start past the end is pulled back to the last index; an empty s or a negative start gives -1
// before that.
int LastIndexOf0(UStringView s, UStringView value, int start, StringComparison kind) {
  if (s.empty() || start < 0) return -1;
  start = std::min(start, Length(s) - 1);
  if (value.empty()) return start;
  // The match has to lie wholly at or before start.
  int last = start - Length(value) + 1;
  if (last < 0) return -1;
  size_t found;
  if (FoldsForSearch(kind)) {
    UString hay = FoldForSearch(s, kind);
    UString needle = FoldForSearch(value, kind);
    found = hay.rfind(needle, last);
  } else {
    found = s.rfind(value, last);
  }
  return found == UStringView::npos ? -1 : static_cast<int>(found);
}

// A negative start begins at 0; a start at or past the end gives -1.
int IndexOfAny0(UStringView s, UStringView chars, int start) {
  for (int i = std::max(start, 0); i < Length(s); ++i)
    if (chars.find(s[i]) != UStringView::npos) return i;
  return -1;
}

int LastIndexOfAny0(UStringView s, UStringView chars, int start) {
  // Any start outside the text, the default -1 included, searches from the last character.
  if (start < 0 || start >= Length(s)) start = Length(s) - 1;
  for (int i = start; i >= 0; --i)
    if (chars.find(s[i]) != UStringView::npos) return i;
  return -1;
}

// StartsStr takes the prefix first, so the arguments are swapped here; the same holds for the
// EndsStr and Text calls below.
bool StartsWith(UStringView s, UStringView prefix) { return StartsStr(prefix, s); }

bool StartsWith(UStringView s, UStringView prefix, StringComparison kind) {
  return IgnoresCaseForAffix(kind) ? StartsText(prefix, s) : StartsStr(prefix, s);
}

bool EndsWith(UStringView s, UStringView suffix) { return EndsStr(suffix, s); }

bool EndsWith(UStringView s, UStringView suffix, StringComparison kind) {
  return IgnoresCaseForAffix(kind) ? EndsText(suffix, s) : EndsStr(suffix, s);
}

bool String_Equals(UStringView a, UStringView b, StringComparison kind) {
  // A single control character compares by exact code units whatever the kind.
  if (IsSingleControl(a) || IsSingleControl(b)) return a == b;
  switch (kind) {
    case StringComparison::CurrentCulture:
    case StringComparison::Ordinal:
      return a == b;
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::OrdinalIgnoreCase:
      // The length test settles unequal lengths before the folded compare; CurrentCulture above is
      // the same exact match as Ordinal.
      return a.size() == b.size() && CompareAsciiNoCase(a, b) == 0;
    case StringComparison::InvariantCulture:
      return CompareCollated(a, b, false) == 0;
    case StringComparison::InvariantCultureIgnoreCase:
      return CompareCollated(a, b, true) == 0;
  }
  // A kind outside 0..5 reaches here and makes even identical texts unequal.
  return false;
}

int String_Compare(UStringView a, UStringView b, StringComparison kind) {
  if (IsSingleControl(a) || IsSingleControl(b)) return Sign(CompareOrdinal(a, b));
  switch (kind) {
    case StringComparison::CurrentCulture:
    case StringComparison::Ordinal:
      return Sign(CompareOrdinal(a, b));
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::OrdinalIgnoreCase:
      return Sign(CompareAsciiNoCase(a, b));
    case StringComparison::InvariantCulture:
      return CompareCollated(a, b, false);
    case StringComparison::InvariantCultureIgnoreCase:
      return CompareCollated(a, b, true);
  }
  // A kind outside 0..5 reaches here and makes any two texts compare as equal.
  return 0;
}

int String_Compare(UStringView a, int indexA, UStringView b, int indexB, int length, StringComparison kind) {
  // Each substring is clamped on its own, so an index past the end of one text compares an empty
  // text.
  return String_Compare(Substring0(a, indexA, length), Substring0(b, indexB, length), kind);
}

TStringArray StrSplit(UStringView s, UStringView separators) { return StrSplit(s, separators, false); }

TStringArray StrSplit(UStringView s, UStringView separators, bool removeEmpty) {
  TStringArray parts;
  if (!removeEmpty) {
    // Each separator character cuts, empty parts included: "a,,b" on "," gives "a", "", "b"; an
    // empty s gives one empty part.
    if (s.empty() || separators.empty()) {
      parts.emplace_back(s);
      return parts;
    }
    size_t begin = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (separators.find(s[i]) != UStringView::npos) {
        parts.emplace_back(s.substr(begin, i - begin));
        begin = i + 1;
      }
    }
    parts.emplace_back(s.substr(begin));
    return parts;
  }
  // With no separators given, whitespace separates; runs of separators are skipped, so "  a  b "
  // gives "a", "b" and an empty s gives no parts.
  auto isSeparator = [&](char16_t c) {
    return separators.empty() ? Char_IsWhitespace(c) : separators.find(c) != UStringView::npos;
  };
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSeparator(s[i])) ++i;
    size_t begin = i;
    while (i < s.size() && !isSeparator(s[i])) ++i;
    if (i > begin) parts.emplace_back(s.substr(begin, i - begin));
  }
  return parts;
}

UString DzdboolToStr(bool value) { return value ? u"TRUE" : u"FALSE"; }

// ---- byte arrays ----

void ValueArray_Copy(const TBytes& source, int sourceIndex, TBytes& dest, int destIndex, int count) {
  // A zero count returns before the range checks, so any indexes pass with it.
  if (count == 0) return;
  CheckByteRange(source.size(), sourceIndex, count);
  CheckByteRange(dest.size(), destIndex, count);
  // memmove keeps overlapping ranges within one array correct.
  std::memmove(dest.data() + destIndex, source.data() + sourceIndex, static_cast<size_t>(count));
}

void ValueArray_Copy(const TBytes& source, int sourceIndex, TBytes& dest, int count) {
  ValueArray_Copy(source, sourceIndex, dest, 0, count);
}

void ValueArray_Copy(const TBytes& source, TBytes& dest, int count) { ValueArray_Copy(source, 0, dest, 0, count); }

void ValueArray_Copy(const uint8_t* source, int sourceSize, int sourceIndex, TBytes& dest, int destIndex, int count) {
  if (count == 0) return;
  // A negative size is rejected before the cast to size_t would turn it into a huge size.
  if (sourceSize < 0) throw ERangeError(u"Range check error");
  CheckByteRange(static_cast<size_t>(sourceSize), sourceIndex, count);
  CheckByteRange(dest.size(), destIndex, count);
  std::memmove(dest.data() + destIndex, source + sourceIndex, static_cast<size_t>(count));
}

void ValueArray_Copy(double value, TBytes& dest, int index) {
  // Writes the eight little-endian bytes of the double at index, with the same range check as the
  // array copy.
  TBytes b = BitConverter::GetBytes(value);
  ValueArray_Copy(b, 0, dest, index, 8);
}

// Equal only with the same length and the same bytes in order.
bool SameBytes(const TBytes& a, const TBytes& b) { return a == b; }

TBytes MakeDynArray(const uint8_t* data, int highIndex) {
  // highIndex is the last index, so highIndex 3 copies 4 bytes and -1 gives an empty array.
  if (highIndex < 0) return {};
  return TBytes(data, data + highIndex + 1);
}

// Each reader raises ERangeError unless sizeof the type bytes lie from index on.
uint16_t BitConverter::ToUInt16(const TBytes& b, int index) { return ReadLE<uint16_t>(b, index); }
int16_t BitConverter::ToInt16(const TBytes& b, int index) { return ReadLE<int16_t>(b, index); }
uint32_t BitConverter::ToUInt32(const TBytes& b, int index) { return ReadLE<uint32_t>(b, index); }
int32_t BitConverter::ToInt32(const TBytes& b, int index) { return ReadLE<int32_t>(b, index); }
int64_t BitConverter::ToInt64(const TBytes& b, int index) { return ReadLE<int64_t>(b, index); }
float BitConverter::ToSingle(const TBytes& b, int index) { return ReadLE<float>(b, index); }
double BitConverter::ToDouble(const TBytes& b, int index) { return ReadLE<double>(b, index); }
TBytes BitConverter::GetBytes(int16_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(uint16_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(int32_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(uint32_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(int64_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(uint64_t v) { return WriteLE(v); }
TBytes BitConverter::GetBytes(double v) { return WriteLE(v); }

int CompareToValues(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int CompareToValues(uint8_t a, uint8_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int CompareToValues(uint16_t a, uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool SameValue(double a, double b) {
  constexpr double kResolution = 1E-12;
  // The tolerance is 1E-12 of the smaller magnitude, but never below 1E-12: for 1E6 and 1E6 + 5E-7
  // it is 1E-6, so they are equal; 0 and 1E-13 are equal too.
  double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kResolution, kResolution);
  // A NaN on either side makes both comparisons false, so it equals nothing, itself included.
  return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

int CompareToValues(double a, double b) {
  // Values within SameValue's tolerance are ordered as equal.
  if (SameValue(a, b)) return 0;
  return a < b ? -1 : 1;
}

// ---- code page names ----

UString WebNameOfCodePage(int codePage) {
  struct Entry {
    int codePage;
    const char16_t* name;
  };
  static const Entry kNames[] = {
      {37, u"IBM037"}, {437, u"IBM437"}, {500, u"IBM500"}, {708, u"ASMO-708"}, {720, u"DOS-720"},
      {737, u"ibm737"}, {775, u"ibm775"}, {850, u"ibm850"}, {852, u"ibm852"}, {855, u"IBM855"},
      {857, u"ibm857"}, {858, u"IBM00858"}, {860, u"IBM860"}, {861, u"ibm861"}, {862, u"DOS-862"},
      {863, u"IBM863"}, {864, u"IBM864"}, {865, u"IBM865"}, {866, u"cp866"}, {869, u"ibm869"},
      {870, u"IBM870"}, {874, u"windows-874"}, {875, u"cp875"}, {932, u"shift_jis"}, {936, u"gb2312"},
      {949, u"ks_c_5601-1987"}, {950, u"big5"}, {1026, u"IBM1026"}, {1047, u"IBM01047"}, {1140, u"IBM01140"},
      {1141, u"IBM01141"}, {1142, u"IBM01142"}, {1143, u"IBM01143"}, {1144, u"IBM01144"}, {1145, u"IBM01145"},
      {1146, u"IBM01146"}, {1147, u"IBM01147"}, {1148, u"IBM01148"}, {1149, u"IBM01149"}, {1200, u"utf-16"},
      {1201, u"utf-16BE"}, {1250, u"windows-1250"}, {1251, u"windows-1251"}, {1252, u"Windows-1252"},
      {1253, u"windows-1253"}, {1254, u"windows-1254"}, {1255, u"windows-1255"}, {1256, u"windows-1256"},
      {1257, u"windows-1257"}, {1258, u"windows-1258"}, {1361, u"Johab"}, {10000, u"macintosh"},
      {10001, u"x-mac-japanese"}, {10002, u"x-mac-chinesetrad"}, {10003, u"x-mac-korean"},
      {10004, u"x-mac-arabic"}, {10005, u"x-mac-hebrew"}, {10006, u"x-mac-greek"}, {10007, u"x-mac-cyrillic"},
      {10008, u"x-mac-chinesesimp"}, {10010, u"x-mac-romanian"}, {10017, u"x-mac-ukrainian"},
      {10021, u"x-mac-thai"}, {10029, u"x-mac-ce"}, {10079, u"x-mac-icelandic"}, {10081, u"x-mac-turkish"},
      {10082, u"x-mac-croatian"}, {12000, u"utf-32"}, {12001, u"utf-32BE"}, {20000, u"x-Chinese-CNS"},
      {20001, u"x-cp20001"}, {20002, u"x-Chinese-Eten"}, {20003, u"x-cp20003"}, {20004, u"x-cp20004"},
      {20005, u"x-cp20005"}, {20105, u"x-IA5"}, {20106, u"x-IA5-German"}, {20107, u"x-IA5-Swedish"},
      {20108, u"x-IA5-Norwegian"}, {20127, u"us-ascii"}, {20261, u"x-cp20261"}, {20269, u"x-cp20269"},
      {20273, u"IBM273"}, {20277, u"IBM277"}, {20278, u"IBM278"}, {20280, u"IBM280"}, {20284, u"IBM284"},
      {20285, u"IBM285"}, {20290, u"IBM290"}, {20297, u"IBM297"}, {20420, u"IBM420"}, {20423, u"IBM423"},
      {20424, u"IBM424"}, {20833, u"x-EBCDIC-KoreanExtended"}, {20838, u"IBM-Thai"}, {20866, u"koi8-r"},
      {20871, u"IBM871"}, {20880, u"IBM880"}, {20905, u"IBM905"}, {20924, u"IBM00924"}, {20932, u"EUC-JP"},
      {20936, u"x-cp20936"}, {20949, u"x-cp20949"}, {21025, u"cp1025"}, {21866, u"koi8-u"},
      {28591, u"iso-8859-1"}, {28592, u"iso-8859-2"}, {28593, u"iso-8859-3"}, {28594, u"iso-8859-4"},
      {28595, u"iso-8859-5"}, {28596, u"iso-8859-6"}, {28597, u"iso-8859-7"}, {28598, u"iso-8859-8"},
      {28599, u"iso-8859-9"}, {28603, u"iso-8859-13"}, {28605, u"iso-8859-15"}, {29001, u"x-Europa"},
      {38598, u"iso-8859-8-i"}, {50220, u"iso-2022-jp"}, {50221, u"csISO2022JP"}, {50222, u"iso-2022-jp"},
      {50225, u"iso-2022-kr"}, {50227, u"x-cp50227"}, {51932, u"euc-jp"}, {51936, u"EUC-CN"},
      {51949, u"euc-kr"}, {52936, u"hz-gb-2312"}, {54936, u"GB18030"}, {57002, u"x-iscii-de"},
      {57003, u"x-iscii-be"}, {57004, u"x-iscii-ta"}, {57005, u"x-iscii-te"}, {57006, u"x-iscii-as"},
      {57007, u"x-iscii-or"}, {57008, u"x-iscii-ka"}, {57009, u"x-iscii-ma"}, {57010, u"x-iscii-gu"},
      {57011, u"x-iscii-pa"}, {65000, u"utf-7"}, {65001, u"utf-8"},
  };
  // The table must keep exactly 140 entries; adding or removing one means changing this count.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == 140);
  // A linear search; a code page absent from the table gives an empty text.
  for (const Entry& e : kNames)
    if (e.codePage == codePage) return e.name;
  return {};
}

namespace {

// Decoding that keeps byte-order marks as characters: the platform's
// decoder skips its own mark at the start, which is right for a whole file
// but not for a piece of one.
UString DecodeKeepingMarks(const Encoding& encoding, const uint8_t* bytes, int count) {
  // A zero or negative count gives an empty text without consulting the encoding.
  if (count <= 0) return {};
  const std::vector<uint8_t> mark = encoding.Preamble();
  UString out;
  size_t at = 0;
  const size_t n = static_cast<size_t>(count);
  // Every repeated mark at the very start becomes one U+FEFF; an encoding with no mark skips the
  // loop, and marks after other bytes are left to the decoder.
  while (!mark.empty() && n - at >= mark.size() && std::equal(mark.begin(), mark.end(), bytes + at)) {
    out.push_back(u'\uFEFF');
    at += mark.size();
  }
  out += encoding.Decode(bytes + at, n - at);
  return out;
}

}  // namespace

int TDzdEncoding::GetByteCountX(const Encoding& encoding, const char16_t* chars, int count) {
  if (count <= 0) return 0;
  // The characters are encoded in full and the bytes counted; a zero or negative count gives 0.
  return static_cast<int>(encoding.Encode(UStringView(chars, static_cast<size_t>(count))).size());
}

int TDzdEncoding::GetCharCountX(const Encoding& encoding, const uint8_t* bytes, int count) {
  // Counting runs the same decode as GetCharsX, so the count matches what it writes.
  return static_cast<int>(DecodeKeepingMarks(encoding, bytes, count).size());
}

int TDzdEncoding::GetCharsX(const Encoding& encoding, const uint8_t* bytes, int byteCount, char16_t* chars,
                            int charCount) {
  UString text = DecodeKeepingMarks(encoding, bytes, byteCount);
  // The whole piece is decoded first, and nothing is written to chars when it does not fit.
  if (static_cast<int64_t>(text.size()) > charCount) throw ERangeError(u"Range check error");
  std::copy(text.begin(), text.end(), chars);
  return static_cast<int>(text.size());
}

// Goes through the code-page table, so an encoding whose page is absent gets an empty name.
UString TDzdEncoding::WebName(const Encoding& encoding) { return WebNameOfCodePage(encoding.CodePage()); }

}  // namespace kestrow
