// Reading data that runs on from a record into its CONTINUE records: plain
// bytes, and the characters of BIFF8 unicode strings, whose every piece in a
// new record starts with its own option byte.
#pragma once

#include "workbook/model/Records.h"

#include <cstdint>
#include <span>

namespace kestrow {

// A position in a record chain that knows how many bytes are left in the
// records after the current one, so that a size read from the file can be
// checked against the data before anything is allocated for it. The chain
// is a record with its CONTINUE records, or the bodies of such a chain
// where a reader holds them (views, not copied).
struct TRecordCursor {
  TRecordCursor(const TxBaseRecord* record, int64_t pos);
  // The bodies must outlive the cursor; there is at least one.
  TRecordCursor(std::span<const TByteView> bodies, int64_t pos);
  const TxBaseRecord* Record;  // the current record; null over bodies
  int64_t Pos;
  int64_t After = 0;  // bytes in the chain behind the current record

  const uint8_t* Data() const { return Record != nullptr ? Record->Data().data() : FBodies[FBody].data(); }
  int64_t Size() const {
    return Record != nullptr ? Record->Get_DataSize() : static_cast<int64_t>(FBodies[FBody].size());
  }
  bool IsLast() const { return Record != nullptr ? Record->Continue() == nullptr : FBody + 1 == FBodies.size(); }
  int64_t LeftInRecord() const { return Size() - Pos; }
  int64_t BytesLeft() const { return LeftInRecord() + After; }
  // Moves to the start of the next record; false at the end of the chain.
  bool Next();

 private:
  std::span<const TByteView> FBodies;
  size_t FBody = 0;
};

// Reading plain bytes along a chain. A namespace, so that the file loaders
// can add the readers of their own record forms beside these.
namespace BitOpsXls {
// Copies count bytes into dest (skips them when dest is null), moving on to
// the next record at the end of each body. Too few bytes: XlsErr 0xE.
void ReadMem(TRecordCursor& cursor, uint8_t* dest, int64_t count);
void ReadMem(const TxBaseRecord*& record, int64_t& pos, uint8_t* dest, int64_t count);
uint8_t ReadByte(TRecordCursor& cursor);
uint16_t ReadWord(TRecordCursor& cursor);
uint32_t ReadCardinal(TRecordCursor& cursor);
}  // namespace BitOpsXls

// The string forms of BIFF records (the loaders add the rest).
namespace StrOps {
// Appends characters to text until it holds charCount of them. options is
// the option byte read before the characters; at a record boundary the
// next record's first byte is the option byte of the rest, and when it
// announces 16-bit characters bit 0 is set in actualOptions.
void ReadStr(TRecordCursor& cursor, UString& text, int64_t charCount, uint8_t& actualOptions, uint8_t options);
void ReadStr(const TxBaseRecord*& record, int64_t& pos, UString& text, int64_t charCount, uint8_t& actualOptions,
             uint8_t options);
// The 8-bit form: one character per byte, count cut to the bytes there are.
void UnCompressUnicode(const uint8_t* data, int64_t size, int64_t pos, int64_t count, UString& text);
bool IsWide(UStringView text);
}  // namespace StrOps

}  // namespace kestrow
