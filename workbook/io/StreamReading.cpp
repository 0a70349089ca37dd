#include "workbook/io/StreamReading.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

namespace kestrow {

namespace {

void CheckBufferRange(const TBytes& buffer, int64_t offset, int64_t count) {
  if (offset < 0 || count < 0 || static_cast<uint64_t>(offset) > buffer.size() ||
      static_cast<uint64_t>(count) > buffer.size() - static_cast<uint64_t>(offset))
    throw ERangeError(u"Range check error");
}

}  // namespace

void Sh::Read(TStream& stream, TBytes& buffer, int64_t offset, int64_t count, bool exact) {
  if (count == 0) return;
  if (exact) {
    StreamReadAll(stream, buffer, offset, count);
    return;
  }
  CheckBufferRange(buffer, offset, count);
  if (stream.Read(buffer.data() + offset, count) <= 0)
    throw EReadError(TDzdMessages::GetString(DzdErr::EndOfStream, {count}));
}

void StreamReadAll(TStream& stream, uint8_t* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    int64_t n = stream.Read(buffer + done, count - done);
    if (n <= 0) throw EReadError(u"Stream read error");
    done += n;
  }
}

void StreamReadAll(TStream& stream, TBytes& buffer, int64_t offset, int64_t count) {
  CheckBufferRange(buffer, offset, count);
  if (count == 0) return;
  StreamReadAll(stream, buffer.data() + offset, count);
}

TBufferedReadStream::TBufferedReadStream(TStream& stream)
    : FStream(stream), FSize(stream.Size()), FPosition(stream.Position()) {}

int64_t TBufferedReadStream::Read(uint8_t* buffer, int64_t count) {
  int64_t n = FStream.Read(buffer, count);
  if (n > 0) FPosition += n;
  return n;
}

int64_t TBufferedReadStream::Write(const uint8_t* buffer, int64_t count) { return FStream.Write(buffer, count); }

int64_t TBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == TSeekOrigin::Current) return FPosition;
  FPosition = FStream.Seek(offset, origin);
  return FPosition;
}

}  // namespace kestrow
