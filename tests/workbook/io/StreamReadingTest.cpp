#include "workbook/io/StreamReading.h"

#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrow {
namespace {

TBytes Numbers(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

// Hands out at most Piece bytes per read and counts the calls that reach it.
class PieceStream : public TMemoryStream {
 public:
  explicit PieceStream(const TBytes& data, int64_t piece) : FPiece(piece) {
    Write(data.data(), static_cast<int64_t>(data.size()));
    Seek(0, TSeekOrigin::Beginning);
  }
  int64_t Read(uint8_t* buffer, int64_t count) override {
    ++Reads;
    return TMemoryStream::Read(buffer, std::min(count, FPiece));
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    ++Seeks;
    return TMemoryStream::Seek(offset, origin);
  }
  int Reads = 0;
  int Seeks = 0;

 private:
  int64_t FPiece;
};

TEST(ShRead, CountZeroAtTheEndReadsNothing) {
  auto s = TMemoryStream_Create(Numbers(10));
  s->Seek(0, TSeekOrigin::End);
  TBytes buffer(4, 9);
  Sh::Read(*s, buffer, 0, 0, false);
  Sh::Read(*s, buffer, 0, 0);
  EXPECT_EQ(buffer, TBytes(4, 9));
}

TEST(ShRead, LenientAcceptsAShortReadAndKeepsTheRest) {
  auto s = TMemoryStream_Create(Numbers(100));
  TBytes buffer(436, 0xAA);
  Sh::Read(*s, buffer, 0, 436, false);
  TBytes expected = Numbers(100);
  expected.resize(436, 0xAA);
  EXPECT_EQ(buffer, expected);
}

TEST(ShRead, LenientAtTheEndFailsWithTheMissingCount) {
  auto s = TMemoryStream_Create(Numbers(100));
  s->Seek(0, TSeekOrigin::End);
  TBytes buffer(436);
  try {
    Sh::Read(*s, buffer, 0, 436, false);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(ToUtf8(e.Message), "End of stream reached with 436 bytes left to read");
  }
}

TEST(ShRead, ExactFailsWhenTheStreamEndsEarlyKeepingWhatArrived) {
  PieceStream s(Numbers(10), 3);
  TBytes buffer(14, 0);
  try {
    Sh::Read(s, buffer, 2, 12);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(ToUtf8(e.Message), "Stream read error");
  }
  TBytes expected(2, 0);
  TBytes numbers = Numbers(10);
  expected.insert(expected.end(), numbers.begin(), numbers.end());
  expected.resize(14, 0);
  EXPECT_EQ(buffer, expected);
}

TEST(ShRead, RangeOutsideTheBufferIsARangeError) {
  auto s = TMemoryStream_Create(Numbers(10));
  TBytes buffer(4);
  EXPECT_THROW(Sh::Read(*s, buffer, 4, 1), ERangeError);
  EXPECT_THROW(Sh::Read(*s, buffer, 2, 3, false), ERangeError);
  EXPECT_THROW(Sh::Read(*s, buffer, -1, 1), ERangeError);
}

TEST(StreamReadAll, AssemblesAStreamThatDeliversPieces) {
  PieceStream s(Numbers(1000), 7);
  TBytes buffer(1000);
  StreamReadAll(s, buffer, 0, 1000);
  EXPECT_EQ(buffer, Numbers(1000));
  EXPECT_GE(s.Reads, 1000 / 7);
}

TEST(BufferedReadStream, AnswersPositionAndSizeFromMemory) {
  PieceStream s(Numbers(2000), 2000);
  s.Seek(1000, TSeekOrigin::Beginning);
  TBufferedReadStream w(s);
  const int seeksAtStart = s.Seeks;
  EXPECT_EQ(w.Position(), 1000);
  TBytes buffer(76);
  StreamReadAll(w, buffer, 0, 76);
  EXPECT_EQ(w.Position(), 1076);
  EXPECT_EQ(s.Seeks, seeksAtStart);
  EXPECT_EQ(buffer[0], Numbers(2000)[1000]);

  // Real moves go through, and the remembered size does not follow growth.
  EXPECT_EQ(w.Seek(10, TSeekOrigin::Beginning), 10);
  EXPECT_EQ(s.Position(), 10);
  s.Seek(0, TSeekOrigin::End);
  const uint8_t more[3] = {1, 2, 3};
  s.Write(more, 3);
  EXPECT_EQ(s.Size(), 2003);
  EXPECT_EQ(w.Size(), 2000);
  EXPECT_EQ(w.Position(), 10);
}

}  // namespace
}  // namespace kestrow
