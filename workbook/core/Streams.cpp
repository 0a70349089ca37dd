#include "workbook/core/Streams.h"

#include "workbook/core/RuntimeErrors.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {

void CheckRange(size_t size, int offset, int count) {
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > size || static_cast<size_t>(count) > size - offset)
    throw ERangeError(u"Range check error");
}

}  // namespace

int64_t TMemoryStream::Read(uint8_t* buffer, int64_t count) {
  if (count <= 0 || FPosition >= Size()) return 0;
  int64_t n = std::min(count, Size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const uint8_t* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  if (FPosition > Size()) FData.resize(static_cast<size_t>(FPosition));  // a seek past the end leaves zeros
  // What lies over the current bytes is copied in place and the rest
  // appended, so growing never fills bytes that are overwritten at once.
  const int64_t over = std::min(count, Size() - FPosition);
  if (over > 0) std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(over));
  if (over < count) FData.insert(FData.end(), buffer + over, buffer + count);
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Beginning ? 0 : (origin == TSeekOrigin::Current ? FPosition : Size());
  FPosition = std::max<int64_t>(0, base + offset);
  return FPosition;
}

std::unique_ptr<TMemoryStream> TMemoryStream_Create(const TBytes& bytes) {
  return TMemoryStream_Create(bytes, 0, static_cast<int>(bytes.size()));
}

std::unique_ptr<TMemoryStream> TMemoryStream_Create(const TBytes& bytes, int index, int count) {
  CheckRange(bytes.size(), index, count);
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(bytes.data() + index, count);
  stream->SetPosition(0);
  return stream;
}

TBytes TMemoryStream::TakeMemory() {
  TBytes bytes;
  bytes.swap(FData);
  FPosition = 0;
  return bytes;
}

TBytes TMemoryStream_ToArray(const TMemoryStream& stream) { return stream.Memory(); }

void Stream_WriteByte(TStream& stream, uint8_t value) {
  if (stream.Write(&value, 1) != 1) throw Exception(u"Stream write Error");
}

void Stream_ReadUpTo(TStream& stream, uint8_t* buffer, int64_t count, int64_t& got) {
  got = 0;
  while (got < count) {
    const int64_t n = stream.Read(buffer + got, count - got);
    if (n <= 0) break;
    got += n;
  }
}

void TStreamAux::ReadAll(TStream& stream, TBytes& buffer, int offset, int count) {
  CheckRange(buffer.size(), offset, count);
  int done = 0;
  while (done < count) {
    int64_t n = stream.Read(buffer.data() + offset + done, count - done);
    if (n <= 0) throw Exception(u"Stream read error");
    done += static_cast<int>(n);
  }
}

void TStreamAux::WriteAll(TStream& stream, const TBytes& buffer, int offset, int count) {
  CheckRange(buffer.size(), offset, count);
  int done = 0;
  while (done < count) {
    int64_t n = stream.Write(buffer.data() + offset + done, count - done);
    if (n <= 0) throw Exception(u"Stream write Error");
    done += static_cast<int>(n);
  }
}

}  // namespace kestrow
