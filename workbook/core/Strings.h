// String, character, byte and value helpers of the workbook reader.
//
// Unlike the converter's helpers in platform/UString.h, positions here are
// 0-based and a search that finds nothing gives -1. Positions and counts
// outside a text are clamped; positions outside a byte array raise
// ERangeError, since reading past the bytes of a file must never go unnoticed.
#pragma once

#include "platform/Encoding.h"
#include "platform/UString.h"

#include <cstdint>
#include <vector>

namespace kestrow {

class TDazaDudFormatSettings;

using TBytes = std::vector<uint8_t>;
using TStringArray = std::vector<UString>;

// How two texts are compared or searched. Values outside 0..5 can arrive from
// callers; they are handled as the functions below state.
enum class StringComparison : int32_t {
  CurrentCulture = 0,
  CurrentCultureIgnoreCase = 1,
  InvariantCulture = 2,
  InvariantCultureIgnoreCase = 3,
  Ordinal = 4,
  OrdinalIgnoreCase = 5,
};

// Characters (Unicode classes of ICU).
bool Char_IsDigit(char16_t c);
bool Char_IsLetter(char16_t c);
bool Char_IsLetterOrDigit(char16_t c);
bool Char_IsWhitespace(char16_t c);
bool Char_IsDigit(UStringView s, int index);
bool Char_IsLetter(UStringView s, int index);
bool Char_IsLetterOrDigit(UStringView s, int index);
bool Char_IsWhitespace(UStringView s, int index);
bool Char_IsSurrogatePair0(UStringView s, int index);
// The code point at index (a surrogate pair counts as one); 0 outside the text.
int32_t Char_ConvertToUtf32(UStringView s, int index);
// The text of a code point; an invalid code point gives U+FFFD.
UString Char_ConvertFromUtf32(int32_t codePoint);
char16_t Char_ToLower(char16_t c);
char16_t Char_ToLowerInvariant(char16_t c);
char16_t Char_ToUpper(char16_t c);
char16_t Char_ToUpperInvariant(char16_t c);

// Letter case. With a culture object the whole Unicode mapping applies,
// without one (nullptr) only A-Z.
UString String_ToLower(UStringView s, const TDazaDudFormatSettings* culture);
UString String_ToUpper(UStringView s, const TDazaDudFormatSettings* culture);
UString String_ToLowerInvariant(UStringView s);
UString String_ToUpperInvariant(UStringView s);
// option 0: A-Z only; option 1: the whole Unicode mapping.
UString ToUpper(UStringView s, int option);

bool String_IsNullOrEmpty(UStringView s);
UString PadLeft(UStringView s, int width, char16_t c);
UString String_Replace(UStringView s, UStringView oldValue, UStringView newValue);
UString String_Remove(UStringView s, int start, int count);
UString String_Remove(UStringView s, int start);
UString String_Insert(UStringView s, int start, UStringView value);
UString Substring0(UStringView s, int start);
UString Substring0(UStringView s, int start, int length);

int IndexOf0(UStringView s, UStringView value, StringComparison kind = StringComparison::Ordinal);
int IndexOf0(UStringView s, UStringView value, int start, StringComparison kind);
int IndexOf0(UStringView s, UStringView value, int start, int count, StringComparison kind);
int IndexOf0(UStringView s, char16_t value, int start = 0);
int IndexOf0Invariant(UStringView s, UStringView value);
int LastIndexOf0(UStringView s, UStringView value, StringComparison kind = StringComparison::Ordinal);
int LastIndexOf0(UStringView s, UStringView value, int start, StringComparison kind);
int IndexOfAny0(UStringView s, UStringView chars, int start = 0);
int LastIndexOfAny0(UStringView s, UStringView chars, int start = -1);

bool StartsWith(UStringView s, UStringView prefix);
bool StartsWith(UStringView s, UStringView prefix, StringComparison kind);
bool EndsWith(UStringView s, UStringView suffix);
bool EndsWith(UStringView s, UStringView suffix, StringComparison kind);
bool String_Equals(UStringView a, UStringView b, StringComparison kind);
int String_Compare(UStringView a, UStringView b, StringComparison kind);
int String_Compare(UStringView a, int indexA, UStringView b, int indexB, int length, StringComparison kind);

TStringArray StrSplit(UStringView s, UStringView separators);
TStringArray StrSplit(UStringView s, UStringView separators, bool removeEmpty);

UString DzdboolToStr(bool value);

// Byte arrays and little-endian values.
void ValueArray_Copy(const TBytes& source, int sourceIndex, TBytes& dest, int destIndex, int count);
void ValueArray_Copy(const TBytes& source, int sourceIndex, TBytes& dest, int count);
void ValueArray_Copy(const TBytes& source, TBytes& dest, int count);
void ValueArray_Copy(const uint8_t* source, int sourceSize, int sourceIndex, TBytes& dest, int destIndex, int count);
void ValueArray_Copy(double value, TBytes& dest, int index);
bool SameBytes(const TBytes& a, const TBytes& b);
TBytes MakeDynArray(const uint8_t* data, int highIndex);

struct BitConverter {
  static uint16_t ToUInt16(const TBytes& b, int index);
  static int16_t ToInt16(const TBytes& b, int index);
  static uint32_t ToUInt32(const TBytes& b, int index);
  static int32_t ToInt32(const TBytes& b, int index);
  static int64_t ToInt64(const TBytes& b, int index);
  static float ToSingle(const TBytes& b, int index);
  static double ToDouble(const TBytes& b, int index);
  static TBytes GetBytes(int16_t v);
  static TBytes GetBytes(uint16_t v);
  static TBytes GetBytes(int32_t v);
  static TBytes GetBytes(uint32_t v);
  static TBytes GetBytes(int64_t v);
  static TBytes GetBytes(uint64_t v);
  static TBytes GetBytes(double v);
};

int CompareToValues(int32_t a, int32_t b);
int CompareToValues(uint8_t a, uint8_t b);
int CompareToValues(uint16_t a, uint16_t b);
int CompareToValues(double a, double b);
// Equality with the relative tolerance of 1E-12 that spreadsheet values are
// compared with.
bool SameValue(double a, double b);

// Names of code pages as XML declarations spell them; empty when unknown.
UString WebNameOfCodePage(int codePage);

// Counting and decoding with an encoding over part of a buffer, for the XML
// reader. A byte-order mark inside the bytes is a character (U+FEFF) here,
// not skipped, since the bytes may come from the middle of a stream.
struct TDzdEncoding {
  static int GetByteCountX(const Encoding& encoding, const char16_t* chars, int count);
  static int GetCharCountX(const Encoding& encoding, const uint8_t* bytes, int count);
  // Decodes into chars and returns the number of characters written;
  // ERangeError when they do not fit into charCount.
  static int GetCharsX(const Encoding& encoding, const uint8_t* bytes, int byteCount, char16_t* chars,
                       int charCount);
  static UString WebName(const Encoding& encoding);
};

}  // namespace kestrow
