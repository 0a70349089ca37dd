// Byte streams of the workbook reader: a small stream interface, a stream
// held in memory, and reads and writes that take exactly the bytes asked for.
#pragma once

#include "workbook/core/Strings.h"

#include <cstdint>
#include <memory>

namespace kestrow {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Up to count bytes into buffer; the number read, 0 at the end.
  virtual int64_t Read(uint8_t* buffer, int64_t count) = 0;
  // The number of bytes written.
  virtual int64_t Write(const uint8_t* buffer, int64_t count) = 0;
  // The new position; positions are clamped to 0 at the start.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;
  // The whole content when it already lies in memory (Size() bytes), so
  // that a reader can take bytes where they are instead of copying them
  // out; null for a stream that must be read. Valid until the stream is
  // written to or goes.
  virtual const uint8_t* Bytes() { return nullptr; }
  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  // Takes the bytes over, without a copy, positioned at 0.
  explicit TMemoryStream(TBytes bytes) : FData(std::move(bytes)) {}
  int64_t Read(uint8_t* buffer, int64_t count) override;
  int64_t Write(const uint8_t* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  const uint8_t* Bytes() override { return FData.data(); }
  const TBytes& Memory() const { return FData; }
  // The bytes, without a copy; the stream is left empty.
  TBytes TakeMemory();

 private:
  TBytes FData;
  int64_t FPosition = 0;
};

// A new memory stream holding the bytes (or count of them from index),
// positioned at 0. ERangeError when the range is outside the bytes.
std::unique_ptr<TMemoryStream> TMemoryStream_Create(const TBytes& bytes);
std::unique_ptr<TMemoryStream> TMemoryStream_Create(const TBytes& bytes, int index, int count);
// The whole content, whatever the position.
TBytes TMemoryStream_ToArray(const TMemoryStream& stream);
void Stream_WriteByte(TStream& stream, uint8_t value);
// Up to count bytes into buffer, repeating reads as the stream delivers
// them in pieces, so that fewer arrive only where the stream ends. got
// counts what arrived, also when a read raises.
void Stream_ReadUpTo(TStream& stream, uint8_t* buffer, int64_t count, int64_t& got);

struct TStreamAux {
  // Exactly count bytes into buffer from offset, repeating reads as needed.
  // A read that gives nothing raises Exception "Stream read error"; what
  // arrived before stays. A range outside the buffer raises ERangeError.
  static void ReadAll(TStream& stream, TBytes& buffer, int offset, int count);
  // Exactly count bytes; a failed write raises "Stream write Error".
  static void WriteAll(TStream& stream, const TBytes& buffer, int offset, int count);
};

}  // namespace kestrow
