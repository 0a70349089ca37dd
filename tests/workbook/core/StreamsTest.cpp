#include "workbook/core/Streams.h"

#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrow {
namespace {

// Hands out at most two bytes per read, as a pipe or a slow file would.
class TrickleStream : public TMemoryStream {
 public:
  int64_t Read(uint8_t* buffer, int64_t count) override { return TMemoryStream::Read(buffer, std::min<int64_t>(count, 2)); }
};

TEST(Streams, MemoryStreamRoundTrip) {
  auto s = TMemoryStream_Create(TBytes{1, 2, 3, 4, 5}, 1, 3);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(s->Size(), 3);
  s->Seek(0, TSeekOrigin::End);
  Stream_WriteByte(*s, 9);
  EXPECT_EQ(TMemoryStream_ToArray(*s), (TBytes{2, 3, 4, 9}));
  EXPECT_THROW(TMemoryStream_Create(TBytes{1, 2}, 1, 2), ERangeError);
  EXPECT_EQ(TMemoryStream_Create(TBytes{})->Size(), 0);
}

TEST(Streams, MemoryStreamWritesOverAppendsAndFillsGaps) {
  const TBytes abc = {7, 8, 9};
  const struct {
    int64_t at;
    TBytes want;
  } cases[] = {
      {0, {7, 8, 9, 4}},           // inside
      {2, {1, 2, 7, 8, 9}},        // over the end
      {4, {1, 2, 3, 4, 7, 8, 9}},  // at the end
      {6, {1, 2, 3, 4, 0, 0, 7, 8, 9}},  // past the end: zeros between
  };
  for (const auto& c : cases) {
    auto s = TMemoryStream_Create(TBytes{1, 2, 3, 4});
    s->SetPosition(c.at);
    EXPECT_EQ(s->Write(abc.data(), 3), 3);
    EXPECT_EQ(s->Position(), c.at + 3);
    EXPECT_EQ(s->TakeMemory(), c.want) << c.at;
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Position(), 0);
  }
}

TEST(Streams, ReadAllRepeatsShortReads) {
  TrickleStream s;
  TBytes data = {1, 2, 3, 4, 5};
  s.Write(data.data(), 5);
  s.SetPosition(0);
  TBytes buffer(6, 0);
  TStreamAux::ReadAll(s, buffer, 1, 5);
  EXPECT_EQ(buffer, (TBytes{0, 1, 2, 3, 4, 5}));
}

TEST(Streams, ReadUpToRepeatsShortReadsAndStopsAtTheEnd) {
  for (const int64_t want : {0, 3, 5, 8}) {
    TrickleStream s;
    const TBytes data = {1, 2, 3, 4, 5};
    s.Write(data.data(), 5);
    s.SetPosition(0);
    TBytes buffer(8, 0);
    int64_t got = -1;
    Stream_ReadUpTo(s, buffer.data(), want, got);
    EXPECT_EQ(got, std::min<int64_t>(want, 5)) << want;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, data.begin())) << want;
  }
}

TEST(Streams, ReadAllPastTheEndFailsAndKeepsWhatArrived) {
  auto s = TMemoryStream_Create(TBytes{7, 8});
  TBytes buffer(4, 0);
  try {
    TStreamAux::ReadAll(*s, buffer, 0, 4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, u"Stream read error");
  }
  EXPECT_EQ(buffer, (TBytes{7, 8, 0, 0}));
  EXPECT_THROW(TStreamAux::ReadAll(*s, buffer, 3, 2), ERangeError);  // outside the buffer
  EXPECT_THROW(TStreamAux::ReadAll(*s, buffer, -1, 1), ERangeError);
}

TEST(Streams, WriteAll) {
  TMemoryStream s;
  TStreamAux::WriteAll(s, TBytes{1, 2, 3}, 1, 2);
  EXPECT_EQ(s.Memory(), (TBytes{2, 3}));
  EXPECT_THROW(TStreamAux::WriteAll(s, TBytes{1}, 0, 2), ERangeError);
}

}  // namespace
}  // namespace kestrow
