#include "workbook/core/ReadAheadStream.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace kestrow {
namespace {

TBytes Pattern(size_t size) {
  TBytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Gives its bytes in pieces of at most piece bytes and fails (raising a
// std::runtime_error) at the read that would pass failAt bytes; counts the
// bytes it gave.
class TPieceStream : public TStream {
 public:
  TPieceStream(TBytes data, int64_t piece, int64_t failAt = -1)
      : FData(std::move(data)), FPiece(piece), FFailAt(failAt) {}
  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::min({count, FPiece, static_cast<int64_t>(FData.size()) - FPosition});
    if (FFailAt >= 0 && FPosition + n > FFailAt) throw std::runtime_error("source failed");
    std::copy_n(FData.begin() + FPosition, n, buffer);
    FPosition += n;
    return n;
  }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return FPosition; }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  int64_t Given() const { return FPosition; }

 private:
  TBytes FData;
  int64_t FPiece;
  int64_t FFailAt;
  int64_t FPosition = 0;
};

// Reads everything in reads of count bytes; the bytes and whether the
// source's failure arrived.
TBytes ReadAll(TStream& stream, int64_t count, bool& failed) {
  TBytes out;
  TBytes buffer(static_cast<size_t>(count));
  failed = false;
  try {
    for (;;) {
      const int64_t n = stream.Read(buffer.data(), count);
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
      if (n < count) break;
    }
  } catch (const std::runtime_error&) {
    failed = true;
  }
  return out;
}

TEST(ReadAheadStream, HandsOutTheSourceBytesInOrder) {
  const int64_t chunk = TReadAheadStream::ChunkBytes;
  struct Case {
    size_t size;
    int64_t sourcePiece;
    int64_t readCount;
  };
  const std::vector<Case> cases = {
      {0, 100, 10},
      {1, 100, 10},
      {static_cast<size_t>(chunk), chunk, chunk},                      // exactly one chunk
      {static_cast<size_t>(chunk) * 9 + 123, 33536, 33536},           // more chunks than are held
      {static_cast<size_t>(chunk) * 2 - 1, 7, chunk * 3},             // a trickling source, one large read
      {static_cast<size_t>(chunk) * 5, chunk * 5, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const TBytes data = Pattern(c.size);
    TReadAheadStream stream(std::make_unique<TPieceStream>(data, c.sourcePiece));
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(c.size));
    bool failed = true;
    EXPECT_EQ(ReadAll(stream, c.readCount, failed), data);
    EXPECT_FALSE(failed);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.size));
    uint8_t more = 0;
    EXPECT_EQ(stream.Read(&more, 1), 0);  // the end stays the end
  }
}

// A failure of the source arrives after every byte the source gave before
// it, at the read that needs bytes past them, and again at any read after.
TEST(ReadAheadStream, SourceFailureArrivesWhereItHappened) {
  const int64_t chunk = TReadAheadStream::ChunkBytes;
  const TBytes data = Pattern(static_cast<size_t>(chunk) * 6);
  for (const int64_t failAt : {int64_t{0}, int64_t{5000}, chunk, chunk * 3 + 17}) {
    SCOPED_TRACE(failAt);
    auto source = std::make_unique<TPieceStream>(data, 1000, failAt);
    const TPieceStream& watched = *source;
    TReadAheadStream stream(std::move(source));
    bool failed = false;
    const TBytes got = ReadAll(stream, 1, failed);
    EXPECT_TRUE(failed);
    EXPECT_GT(watched.Given(), failAt - 1000);
    EXPECT_EQ(got, TBytes(data.begin(), data.begin() + watched.Given()));
    uint8_t more = 0;
    EXPECT_THROW(stream.Read(&more, 1), std::runtime_error);
  }
  // A read that starts before the failure and needs bytes past it hands
  // out none of them.
  TReadAheadStream stream(std::make_unique<TPieceStream>(data, 1000, 2000));
  TBytes buffer(5000);
  EXPECT_THROW(stream.Read(buffer.data(), 5000), std::runtime_error);
  EXPECT_EQ(stream.Position(), 0);
}

// A reader that stops early leaves the thread waiting on full chunks; the
// stream still ends at once.
TEST(ReadAheadStream, EndsWhileItsThreadWaits) {
  for (int reads : {0, 1, 3}) {
    auto stream = std::make_unique<TReadAheadStream>(
        std::make_unique<TPieceStream>(Pattern(static_cast<size_t>(TReadAheadStream::ChunkBytes) * 20), 4096));
    TBytes buffer(100);
    for (int i = 0; i < reads; ++i) ASSERT_EQ(stream->Read(buffer.data(), 100), 100);
    stream.reset();
  }
}

TEST(ReadAheadStream, SeeksOnlyWhereItStands) {
  TReadAheadStream stream(std::make_unique<TPieceStream>(Pattern(1000), 1000));
  TBytes buffer(10);
  ASSERT_EQ(stream.Read(buffer.data(), 10), 10);
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::Current), 10);
  EXPECT_EQ(stream.Seek(10, TSeekOrigin::Beginning), 10);
  EXPECT_THROW(stream.Seek(0, TSeekOrigin::Beginning), Exception);
  EXPECT_THROW(stream.Seek(5, TSeekOrigin::Current), Exception);
  EXPECT_EQ(stream.Write(buffer.data(), 10), 0);
}

}  // namespace
}  // namespace kestrow
