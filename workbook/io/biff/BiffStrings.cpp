#include "workbook/io/biff/BiffStrings.h"

#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>

namespace kestrow {

namespace {

[[noreturn]] void ReadError() { XlsMessages::ThrowException(XlsErr::ErrorReadingRecord); }

struct StringHeader {
  int64_t Count = 0;
  int64_t Pos = 0;  // after the fields read
  uint8_t Options = 0;
  int64_t Runs = 0;
  int64_t FarEast = 0;
  bool HasOptions = false;
};

int64_t ReadCount(bool length16Bit, TByteView data, int64_t& pos, bool useExtStrLen, int64_t extStrLen) {
  if (useExtStrLen) {
    // A count the record keeps in a field of its own: at most 32 bits.
    if (extStrLen < 0 || extStrLen > 0xFFFFFFFFll) ReadError();
    return extStrLen;
  }
  if (length16Bit) {
    const int64_t count = BitOps::GetWord(data.data(), data.size(), pos);
    pos += 2;
    return count;
  }
  const int64_t count = BitOps::GetByte(data.data(), data.size(), pos);
  pos += 1;
  return count;
}

int64_t SizeOf(const StringHeader& h, int64_t start) {
  const int64_t chars = (h.Options & 1) ? h.Count * 2 : h.Count;
  return chars + (h.Pos - start) + 4 * h.Runs + h.FarEast;
}

}  // namespace

int64_t StrOps::GetStrLen(bool length16Bit, TByteView data, int64_t pos, bool useExtStrLen, int64_t extStrLen) {
  StringHeader h;
  h.Pos = pos;
  h.Count = ReadCount(length16Bit, data, h.Pos, useExtStrLen, extStrLen);
  h.Options = BitOps::GetByte(data.data(), data.size(), h.Pos);
  h.Pos += 1;
  if (h.Options & 8) {
    h.Runs = BitOps::GetWord(data.data(), data.size(), h.Pos);
    h.Pos += 2;
  }
  if (h.Options & 4) {
    h.FarEast = static_cast<uint32_t>(BitOps::GetCardinal(data.data(), data.size(), h.Pos));
    h.Pos += 4;
  }
  return SizeOf(h, pos);
}

void StrOps::GetSimpleString(bool length16Bit, TByteView data, int64_t pos, bool useExtStrLen, int64_t extStrLen,
                             UString& text, int64_t& strSize) {
  const auto size = static_cast<int64_t>(data.size());
  StringHeader h;
  h.Pos = pos;
  h.Count = ReadCount(length16Bit, data, h.Pos, useExtStrLen, extStrLen);
  text.clear();
  if (h.Pos >= size) {
    // A string that ends the record after its count has no option byte.
    strSize = h.Pos - pos;
    return;
  }
  h.Options = BitOps::GetByte(data.data(), data.size(), h.Pos);
  h.Pos += 1;
  if (h.Options & 8) {
    if (h.Pos >= 0 && h.Pos + 2 <= size) h.Runs = BitOps::GetWord(data.data(), data.size(), h.Pos);
    h.Pos += 2;
  }
  if (h.Options & 4) {
    if (h.Pos >= 0 && h.Pos + 4 <= size)
      h.FarEast = static_cast<uint32_t>(BitOps::GetCardinal(data.data(), data.size(), h.Pos));
    h.Pos += 4;
  }
  strSize = SizeOf(h, pos);
  if (h.Options & 1) {
    if (h.Count < 0 || h.Count > size) ReadError();
    BitOps::CheckRange(data.size(), h.Pos, h.Count * 2);
    text.resize(static_cast<size_t>(h.Count));
    const uint8_t* p = data.data() + h.Pos;
    for (int64_t i = 0; i < h.Count; ++i) text[static_cast<size_t>(i)] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  } else {
    UnCompressUnicode(data.data(), size, h.Pos, h.Count, text);
  }
}

bool StrOps::CompressUnicode(UStringView text, TBytes& dest, int64_t pos) {
  BitOps::CheckRange(dest.size(), pos, static_cast<int64_t>(text.size()));
  uint8_t* p = dest.data() + pos;
  for (char16_t c : text) {
    if (c > 0xFF) return false;
    *p++ = static_cast<uint8_t>(c);
  }
  return true;
}

void StrOps::GetBiff5String(bool length16Bit, TByteView data, int64_t pos, const Encoding* encoding, UString& text) {
  if (encoding == nullptr) {
    int64_t strSize = 0;
    GetSimpleString(length16Bit, data, pos, false, 0, text, strSize);
    return;
  }
  int64_t at = pos;
  const int64_t count = ReadCount(length16Bit, data, at, false, 0);
  BitOps::CheckRange(data.size(), at, count);
  text = encoding->Decode(data.data() + at, static_cast<size_t>(count));
}

void StrOps::GetBiff5String(bool length16Bit, TByteView data, int64_t pos, int64_t len, const Encoding* encoding,
                            UString& text) {
  if (encoding == nullptr) {
    int64_t strSize = 0;
    GetSimpleString(length16Bit, data, pos, true, len, text, strSize);
    return;
  }
  BitOps::CheckRange(data.size(), pos, len);
  text = encoding->Decode(data.data() + pos, static_cast<size_t>(len));
}

void StrOps::AppendBiff8String(UStringView text, TBytes& dest) {
  if (text.size() > 0xFFFF) XlsMessages::ThrowException(XlsErr::InvalidString);
  const bool wide = IsWide(text);
  const size_t start = dest.size();
  dest.resize(start + 3 + text.size() * (wide ? 2 : 1));
  dest[start] = static_cast<uint8_t>(text.size() & 0xFF);
  dest[start + 1] = static_cast<uint8_t>(text.size() >> 8);
  dest[start + 2] = wide ? 1 : 0;
  if (!wide) {
    CompressUnicode(text, dest, static_cast<int64_t>(start + 3));
    return;
  }
  uint8_t* p = dest.data() + start + 3;
  for (char16_t c : text) {
    *p++ = static_cast<uint8_t>(c & 0xFF);
    *p++ = static_cast<uint8_t>(c >> 8);
  }
}

void StrOps::GetBiff8StringFromBiff5(bool length16Bit, TByteView data, int64_t prefixLen, int64_t strPos,
                                     const Encoding* encoding, TBytes& newData) {
  newData.clear();
  if (data.empty()) return;
  UString text;
  GetBiff5String(length16Bit, data, strPos, encoding, text);
  BitOps::CheckRange(data.size(), 0, prefixLen);
  newData.reserve(static_cast<size_t>(prefixLen) + 3 + 2 * text.size());
  newData.assign(data.begin(), data.begin() + prefixLen);
  AppendBiff8String(text, newData);
}

void StrOps::GetBiff8StringFromBiff5(bool length16Bit, TByteView data, int64_t pos, const Encoding* encoding,
                                     TBytes& newData) {
  GetBiff8StringFromBiff5(length16Bit, data, pos, pos, encoding, newData);
}

Encoding BiffDefaultEncoding() { return Encoding::FromCodePage(1252); }

Encoding BiffCodePageEncoding(int32_t codePage) {
  switch (codePage) {
    case 367: return Encoding::FromCodePage(20127);
    case 1200: return Encoding::Unicode();
    case 32768: return Encoding::FromCodePage(10000);
    case 32769: return Encoding::FromCodePage(1252);
    default: return Encoding::FromCodePage(codePage);
  }
}

}  // namespace kestrow
