// The project's one string type and the small helpers every layer uses.
//
// Texts are UTF-16 code units, so lengths, positions and character codes are
// those of the statements and workbooks we read. Positions given to and taken
// from these helpers are 1-based with 0 meaning "not found"; out-of-range
// positions and counts are clamped instead of throwing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace kestrow {

using UString = std::u16string;
using UStringView = std::u16string_view;

// UTF-8 <-> UTF-16 at the edges (files, the command line, Qt). Malformed
// UTF-8 sequences become U+FFFD; lone surrogates are written as U+FFFD.
UString FromUtf8(std::string_view utf8);
std::string ToUtf8(UStringView text);
// Writes text as UTF-8 into out, which has room for 3 bytes a code unit;
// answers the bytes written. Lone surrogates become U+FFFD.
size_t EncodeUtf8(UStringView text, char* out);

// Shorthand for literals in code: U8("text").
inline UString U8(const char* utf8) { return FromUtf8(utf8); }

inline int Length(UStringView s) { return static_cast<int>(s.size()); }

// Count characters starting at the 1-based position index. An index below 1
// counts from 1, a count running past the end stops at the end, a negative
// count gives the empty text.
UString Copy(UStringView s, int index, int count);
// The characters from the 1-based position index to the end.
UString CopyFrom(UStringView s, int index);

// 1-based position of the first occurrence of sub in s at or after offset;
// 0 when there is none or sub is empty.
int Pos(UStringView sub, UStringView s, int offset = 1);
// The same ignoring letter case (simple case folding).
int PosText(UStringView sub, UStringView s, int offset = 1);

// The same ignoring the case of ASCII letters only.
int PosAsciiText(UStringView sub, UStringView s, int offset = 1);

// Remove count characters from the 1-based position index (clamped).
void Delete(UString& s, int index, int count);
// Insert sub before the 1-based position index (clamped to 1..length+1).
void Insert(UStringView sub, UString& s, int index);

// Trimming removes characters up to U+0020 (blanks and control characters).
UString Trim(UStringView s);
UString TrimLeft(UStringView s);
UString TrimRight(UStringView s);
// The text Trim gives, as a view into s.
UStringView TrimToView(UStringView s);
// Trim of s itself, without a copy.
void TrimInPlace(UString& s);
// Whether Trim gives the empty text: every character is up to U+0020.
bool IsBlankText(UStringView s);

// Letter case through Unicode's simple one-to-one mappings (so the length
// never changes), independent of the C locale.
UString UpperCase(UStringView s);
UString LowerCase(UStringView s);
char16_t UpCase(char16_t c);
char16_t LowCase(char16_t c);
// ASCII letters only; every other character stays.
UString UpperCaseAscii(UStringView s);
UString LowerCaseAscii(UStringView s);

// The mappings above, read a code unit at a time where a copy of the whole
// mapped text is not wanted (a table's lookup, say): each maps a code point
// at a time, each to as many code units as it had, so the unit at a place
// of the mapped text depends on the code point there alone.
enum class TCaseMap : uint8_t { Upper, Lower, UpperAscii };
// MappedUnitAt of a unit outside ASCII.
char16_t MappedUnitBeyondAscii(UStringView s, size_t i, TCaseMap map);
// The code unit at place i of UpperCase(s) (LowerCase, UpperCaseAscii).
inline char16_t MappedUnitAt(UStringView s, size_t i, TCaseMap map) {
  const char16_t c = s[i];
  if (c >= 0x80) return MappedUnitBeyondAscii(s, i, map);
  // ASCII maps alike under the three: the Unicode mappings of an ASCII
  // letter are its ASCII ones.
  if (map == TCaseMap::Lower) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
// Whether the mapped texts are equal: UpperCase(a) == UpperCase(b), say.
bool SameMappedCase(UStringView a, UStringView b, TCaseMap map);
// Whether mapping s gives mapped: UpperCase(s) == mapped, say.
bool MapsTo(UStringView s, UStringView mapped, TCaseMap map);

// Comparison ignoring letter case (simple case folding).
bool SameText(UStringView a, UStringView b);
int CompareText(UStringView a, UStringView b);
bool StartsText(UStringView prefix, UStringView s);
bool EndsText(UStringView suffix, UStringView s);
bool ContainsText(UStringView s, UStringView sub);
bool StartsStr(UStringView prefix, UStringView s);
bool EndsStr(UStringView suffix, UStringView s);

// Replace occurrences of from by to, left to right, never rescanning replaced
// text. An empty from leaves s unchanged.
UString ReplaceAll(UStringView s, UStringView from, UStringView to);
UString ReplaceFirst(UStringView s, UStringView from, UStringView to);
UString ReplaceAllText(UStringView s, UStringView from, UStringView to);  // ignoring case

// True when every character is below U+0080.
bool IsAsciiText(UStringView s);

// What an error message quotes of a text that came from a file: the text
// itself when it has at most maxChars code units, else its first ones (never
// half a surrogate pair) followed by an ellipsis, so that a hostile file
// cannot make a message as large as itself.
inline constexpr size_t kMaxQuotedChars = 256;
UString QuotedStart(UStringView text, size_t maxChars = kMaxQuotedChars);

// Character classes.
inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsLetter(char16_t c);      // Unicode letter
bool IsDigit(char16_t c);       // Unicode decimal digit
bool IsWhiteSpace(char16_t c);  // Unicode white space

// Decimal text of an integer.
UString IntToStr(int64_t value);
// Signed decimal integers only: optional leading blanks, an optional sign and
// at least one digit, nothing after. Hexadecimal forms, fractions and values
// outside the type's range are not integers.
bool TryStrToInt(UStringView s, int32_t& value);
bool TryStrToInt64(UStringView s, int64_t& value);
int32_t StrToIntDef(UStringView s, int32_t fallback);

// Appends the lines of text, split at CR, LF or CR LF (no empty line after
// a final break).
void SplitLinesInto(UStringView text, std::vector<UString>& lines);

}  // namespace kestrow
