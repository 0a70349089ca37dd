// The string forms of BIFF records that the model's chain reader does not
// cover: BIFF8 strings held wholly in one body, the byte strings of BIFF2-7
// in a code page, and the rewriting of a byte string into the BIFF8 form so
// that a record of an old file can go to the BIFF8 record classes.
#pragma once

#include "platform/Encoding.h"
#include "workbook/model/RecordReading.h"

#include <cstdint>

namespace kestrow {

namespace StrOps {

// Byte size of the BIFF8 string at pos: count field (1 or 2 bytes, none with
// useExtStrLen, where extStrLen is the character count), option byte, run
// count and far-east size when announced, characters, runs and far-east
// data. Any header field outside data raises XlsErr 0xE.
int64_t GetStrLen(bool length16Bit, TByteView data, int64_t pos, bool useExtStrLen, int64_t extStrLen);

// Reads a BIFF8 string that lies wholly inside data; strSize as GetStrLen.
// A string whose option byte would lie past the data is empty (its size is
// the count field alone); run count and far-east size fields cut by the end
// count as 0; 8-bit characters are cut at the end of the data, 16-bit ones
// must all be there (XlsErr 0xE otherwise). Runs and far-east data are not
// read: callers skip them with strSize.
void GetSimpleString(bool length16Bit, TByteView data, int64_t pos, bool useExtStrLen, int64_t extStrLen,
                     UString& text, int64_t& strSize);

// Writes text in the 8-bit form into dest from pos. Stops at the first
// character above U+00FF and answers false. dest too small: XlsErr 0xE.
bool CompressUnicode(UStringView text, TBytes& dest, int64_t pos);

// A byte string with its own count (a byte, or a word with length16Bit) at
// pos, decoded with encoding. A null encoding means the string has the BIFF8
// layout instead. Bytes that the count announces past the data: XlsErr 0xE.
void GetBiff5String(bool length16Bit, TByteView data, int64_t pos, const Encoding* encoding, UString& text);
// A byte string of len bytes at pos whose count the record keeps elsewhere
// (a null encoding: a BIFF8 string of len characters without count field).
void GetBiff5String(bool length16Bit, TByteView data, int64_t pos, int64_t len, const Encoding* encoding,
                    UString& text);

// newData := the first prefixLen bytes of data, then the byte string at
// strPos rewritten as a BIFF8 string with a 2-byte count (option 1 when a
// character is above U+00FF, else 0; no runs). Bytes after the string are
// not carried over. Empty data gives empty newData.
void GetBiff8StringFromBiff5(bool length16Bit, TByteView data, int64_t prefixLen, int64_t strPos,
                             const Encoding* encoding, TBytes& newData);
void GetBiff8StringFromBiff5(bool length16Bit, TByteView data, int64_t pos, const Encoding* encoding, TBytes& newData);

// A text as a BIFF8 string with a 2-byte count appended to dest. More than
// 65535 characters raise XlsErr 0xF.
void AppendBiff8String(UStringView text, TBytes& dest);

}  // namespace StrOps

// The encoding of the byte strings of a BIFF2-7 workbook before any CODEPAGE
// record: Windows-1252.
Encoding BiffDefaultEncoding();

// The encoding a CODEPAGE record's value names: 367 US-ASCII, 1200
// UTF-16LE, 32768 Mac Roman, 32769 Windows-1252, any other value the code
// page of that number. A value the platform has no converter for raises the
// platform's Exception. Loaders call this once per CODEPAGE record and keep
// the result for the load: an Encoding is a cheap handle on converters the
// platform opens once.
Encoding BiffCodePageEncoding(int32_t codePage);

}  // namespace kestrow
