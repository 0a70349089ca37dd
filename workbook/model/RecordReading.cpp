#include "workbook/model/RecordReading.h"

#include "workbook/core/Messages.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {
[[noreturn]] void ReadError() { XlsMessages::ThrowException(XlsErr::ErrorReadingRecord); }
}  // namespace

TRecordCursor::TRecordCursor(const TxBaseRecord* record, int64_t pos) : Record(record), Pos(pos) {
  for (const TContinueRecord* c = record->Continue(); c != nullptr; c = c->Next()) After += c->Get_DataSize();
}

TRecordCursor::TRecordCursor(std::span<const TByteView> bodies, int64_t pos)
    : Record(nullptr), Pos(pos), FBodies(bodies) {
  for (size_t i = 1; i < bodies.size(); ++i) After += static_cast<int64_t>(bodies[i].size());
}

bool TRecordCursor::Next() {
  if (Record == nullptr) {
    if (FBody + 1 >= FBodies.size()) return false;
    ++FBody;
    Pos = 0;
    After -= static_cast<int64_t>(FBodies[FBody].size());
    return true;
  }
  const TContinueRecord* next = Record->Continue();
  if (next == nullptr) return false;
  Record = next;
  Pos = 0;
  After -= next->Get_DataSize();
  return true;
}

void BitOpsXls::ReadMem(TRecordCursor& cursor, uint8_t* dest, int64_t count) {
  if (count < 0 || cursor.Pos < 0 || cursor.LeftInRecord() < 0 || count > cursor.BytesLeft()) ReadError();
  while (count > 0) {
    int64_t left = cursor.LeftInRecord();
    while (left == 0) {
      if (!cursor.Next()) ReadError();
      left = cursor.LeftInRecord();
    }
    const int64_t take = std::min(left, count);
    if (dest != nullptr) {
      std::memcpy(dest, cursor.Data() + cursor.Pos, static_cast<size_t>(take));
      dest += take;
    }
    cursor.Pos += take;
    count -= take;
  }
}

void BitOpsXls::ReadMem(const TxBaseRecord*& record, int64_t& pos, uint8_t* dest, int64_t count) {
  TRecordCursor cursor(record, pos);
  ReadMem(cursor, dest, count);
  record = cursor.Record;
  pos = cursor.Pos;
}

uint8_t BitOpsXls::ReadByte(TRecordCursor& cursor) {
  uint8_t b;
  ReadMem(cursor, &b, 1);
  return b;
}

uint16_t BitOpsXls::ReadWord(TRecordCursor& cursor) {
  uint8_t b[2];
  ReadMem(cursor, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t BitOpsXls::ReadCardinal(TRecordCursor& cursor) {
  uint8_t b[4];
  ReadMem(cursor, b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

void StrOps::ReadStr(TRecordCursor& cursor, UString& text, int64_t charCount, uint8_t& actualOptions, uint8_t options) {
  uint8_t inForce = options;
  const size_t target = static_cast<size_t>(std::max<int64_t>(charCount, 0));
  // Never reserve more than the data can hold: the count comes from the file.
  text.reserve(text.size() + static_cast<size_t>(std::min<int64_t>(charCount - static_cast<int64_t>(text.size()), cursor.BytesLeft())));
  while (text.size() < target) {
    int64_t left = cursor.LeftInRecord();
    if (left < 0) ReadError();
    if (left == 0) {
      // The characters go on in the next record, after its own option byte.
      if (!cursor.Next() || cursor.LeftInRecord() == 0) ReadError();
      inForce = cursor.Data()[0];
      cursor.Pos = 1;
      if ((inForce & 1) != 0 && (actualOptions & 1) == 0) actualOptions = static_cast<uint8_t>(options | 1);
      left = cursor.LeftInRecord();
    }
    const int64_t charSize = (inForce & 1) ? 2 : 1;
    const int64_t needed = static_cast<int64_t>(target - text.size()) * charSize;
    int64_t take = std::min(needed, left);
    take -= take % charSize;
    // A 16-bit character cut by the record's end cannot be read.
    if (take == 0) ReadError();
    const uint8_t* p = cursor.Data() + cursor.Pos;
    if (charSize == 1) {
      text.append(p, p + take);
    } else {
      const size_t start = text.size();
      text.resize(start + static_cast<size_t>(take / 2));
      for (int64_t i = 0; i < take / 2; ++i) text[start + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    }
    cursor.Pos += take;
  }
}

void StrOps::ReadStr(const TxBaseRecord*& record, int64_t& pos, UString& text, int64_t charCount,
                     uint8_t& actualOptions, uint8_t options) {
  TRecordCursor cursor(record, pos);
  ReadStr(cursor, text, charCount, actualOptions, options);
  record = cursor.Record;
  pos = cursor.Pos;
}

void StrOps::UnCompressUnicode(const uint8_t* data, int64_t size, int64_t pos, int64_t count, UString& text) {
  if (pos < 0 || pos > size) {
    text.clear();
    return;
  }
  count = std::min(count, size - pos);
  text.assign(data + pos, data + pos + std::max<int64_t>(count, 0));
}

bool StrOps::IsWide(UStringView text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

}  // namespace kestrow
