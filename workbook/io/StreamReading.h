// Reads shared by the file readers: an exact or lenient read of a count of
// bytes, and a pass-through stream that answers position and size queries
// from what it remembers instead of asking the stream below.
#pragma once

#include "platform/Errors.h"
#include "workbook/core/Streams.h"

#include <cstdint>

namespace kestrow {

// A stream gave fewer bytes than a reader needed.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

struct Sh {
  // count bytes into buffer[offset ..]. Exact: every byte must arrive
  // (EReadError "Stream read error" otherwise). Lenient: one read; nothing
  // at all arriving is EReadError "End of stream reached with {count} bytes
  // left to read", a shorter read is accepted and the rest of the buffer
  // keeps what it held. A range outside the buffer is ERangeError.
  static void Read(TStream& stream, TBytes& buffer, int64_t offset, int64_t count, bool exact);
  static void Read(TStream& stream, TBytes& buffer, int64_t offset, int64_t count) {
    Read(stream, buffer, offset, count, true);
  }
};

// Exactly count bytes, repeating reads as the stream delivers them in pieces;
// a read that gives nothing raises EReadError "Stream read error" (the bytes
// that arrived stay in the buffer).
void StreamReadAll(TStream& stream, uint8_t* buffer, int64_t count);
void StreamReadAll(TStream& stream, TBytes& buffer, int64_t offset, int64_t count);

// Remembers the position and the size the underlying stream had when the
// wrapper was made, so that asking for the position never reaches it. Keeps
// no data; does not own the underlying stream.
class TBufferedReadStream : public TStream {
 public:
  explicit TBufferedReadStream(TStream& stream);
  int64_t Read(uint8_t* buffer, int64_t count) override;
  // Passed through; the remembered position does not move.
  int64_t Write(const uint8_t* buffer, int64_t count) override;
  // A seek of 0 from the current position is answered from memory; every
  // other seek goes to the underlying stream.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  const uint8_t* Bytes() override { return FStream.Bytes(); }
  int64_t GetSize() const { return FSize; }

 private:
  TStream& FStream;
  int64_t FSize;
  int64_t FPosition;
};

}  // namespace kestrow
