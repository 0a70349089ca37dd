#include "workbook/io/biff/RecordStream.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrow {
namespace {

using test::BiffStreamBuilder;

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) { return TMemoryStream_Create(bytes); }

// Hands out at most Step bytes per read, as a stream over a slow source may.
class TrickleStream : public TStream {
 public:
  TrickleStream(TBytes bytes, int64_t step) : FData(std::move(bytes)), FStep(step) {}
  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::min({count, FStep, static_cast<int64_t>(FData.size()) - FPos});
    if (n <= 0) return 0;
    std::copy_n(FData.begin() + FPos, n, buffer);
    FPos += n;
    return n;
  }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    FPos = std::max<int64_t>(0, (origin == TSeekOrigin::Beginning ? 0 : FPos) + offset);
    return FPos;
  }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

 private:
  TBytes FData;
  int64_t FStep;
  int64_t FPos = 0;
};

TBytes Body(size_t n, uint8_t seed) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

TByteView View(const TBytes& b) { return TByteView(b.data(), b.size()); }

bool Same(TByteView a, TByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// A record, two continuations, a record that is no continuation, another
// continuation run, over streams that deliver any number of bytes per read.
TEST(TBiffRecordReader, ReadsRecordsAndJoinsContinuationsWhenAsked) {
  BiffStreamBuilder b;
  b.Record(0x00FC, Body(20, 1)).Record(0x003C, Body(5, 2)).Record(0x003C, {}).Record(0x0201, Body(6, 3));
  b.Record(0x003C, Body(8233, 4)).Record(0x000A, {});
  for (int64_t step : {1, 3, 4096, 1 << 20}) {
    SCOPED_TRACE(step);
    TrickleStream joined(b.Bytes, step);
    TBiffRecordReader r(joined);
    ASSERT_TRUE(r.Next(IsContinueRecordId));
    EXPECT_EQ(r.Id(), 0x00FC);
    EXPECT_TRUE(Same(r.Body(), View(Body(20, 1))));
    EXPECT_EQ(r.BodyPosition(), 4);
    ASSERT_EQ(r.ContinueCount(), 2);
    EXPECT_EQ(r.ContinueId(0), 0x003C);
    EXPECT_TRUE(Same(r.ContinueBody(0), View(Body(5, 2))));
    EXPECT_EQ(r.ContinuePosition(0), 28);
    EXPECT_EQ(r.ContinueBody(1).size(), 0u);
    EXPECT_EQ(r.Position(), 37);
    auto record = r.MakeRecord();
    EXPECT_EQ(record->Get_GetId(), 0x00FC);
    EXPECT_EQ(record->Data(), Body(20, 1));
    ASSERT_NE(record->Continue(), nullptr);
    EXPECT_EQ(record->Continue()->Data(), Body(5, 2));
    ASSERT_NE(record->Continue()->Next(), nullptr);
    EXPECT_EQ(record->Continue()->Next()->Next(), nullptr);

    ASSERT_TRUE(r.Next(IsContinueRecordId));
    EXPECT_EQ(r.Id(), 0x0201);
    ASSERT_EQ(r.ContinueCount(), 1);
    EXPECT_TRUE(Same(r.ContinueBody(0), View(Body(8233, 4))));
    ASSERT_TRUE(r.Next(IsContinueRecordId));
    EXPECT_EQ(r.Id(), 0x000A);
    EXPECT_EQ(r.ContinueCount(), 0);
    EXPECT_EQ(r.MakeRecord()->Continue(), nullptr);
    EXPECT_FALSE(r.Next(IsContinueRecordId));
    EXPECT_EQ(r.TrailingBytes(), 0);

    // Without the predicate every continuation is a record of its own.
    TrickleStream single(b.Bytes, step);
    TBiffRecordReader s(single);
    std::vector<uint16_t> ids;
    while (s.Next()) {
      ids.push_back(s.Id());
      EXPECT_EQ(s.ContinueCount(), 0);
    }
    EXPECT_EQ(ids, (std::vector<uint16_t>{0xFC, 0x3C, 0x3C, 0x201, 0x3C, 0xA}));
  }
}

// The continuations in one view, as the stream holds them: headers and
// bodies of each, empty ones as their bare headers, across refills of the
// read-ahead.
TEST(TBiffRecordReader, GivesTheContinuationsAsTheyStandInTheStream) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // of the continuations
  };
  const Case cases[] = {
      {"none", {}},
      {"empty ones", {0, 0, 0}},
      {"mixed", {5, 0, 8224, 1, 0}},
      {"many empty", std::vector<size_t>(40'000, 0)},
      {"many one byte", std::vector<size_t>(30'000, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BiffStreamBuilder b;
    b.Record(0x0860, Body(3, 1));
    const size_t from = b.Bytes.size();
    for (size_t i = 0; i < c.sizes.size(); ++i) b.Record(i % 2 ? 0x0875 : 0x003C, Body(c.sizes[i], static_cast<uint8_t>(i)));
    const TBytes expected(b.Bytes.begin() + static_cast<ptrdiff_t>(from), b.Bytes.end());
    b.Record(0x000A, {});
    for (int64_t step : {1, 4096, 1 << 20}) {
      if (step == 1 && c.sizes.size() > 100) continue;
      TrickleStream stream(b.Bytes, step);
      TBiffRecordReader r(stream);
      ASSERT_TRUE(r.Next([](uint16_t id) { return id == 0x003C || id == 0x0875; }));
      ASSERT_EQ(r.ContinueCount(), static_cast<int32_t>(c.sizes.size()));
      EXPECT_TRUE(Same(r.ContinueBytes(), View(expected)));
      for (size_t i = 0; i < c.sizes.size(); i += 997) {
        const auto at = static_cast<int32_t>(i);
        EXPECT_EQ(r.ContinueId(at), i % 2 ? 0x0875 : 0x003C);
        EXPECT_TRUE(Same(r.ContinueBody(at), View(Body(c.sizes[i], static_cast<uint8_t>(i)))));
      }
      ASSERT_TRUE(r.Next());
      EXPECT_EQ(r.Id(), 0x000A);
    }
  }
}

TEST(TBiffRecordReader, AChainLargerThanTheReadAheadStaysWhole) {
  BiffStreamBuilder b;
  b.Record(0x00FC, Body(8000, 9));
  for (int i = 0; i < 40; ++i) b.Record(0x003C, Body(8224, static_cast<uint8_t>(i)));
  b.Record(0x000A, {});
  auto stream = StreamOf(b.Bytes);
  TBiffRecordReader r(*stream);
  ASSERT_TRUE(r.Next(IsContinueRecordId));
  ASSERT_EQ(r.ContinueCount(), 40);
  EXPECT_TRUE(Same(r.Body(), View(Body(8000, 9))));
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(Same(r.ContinueBody(i), View(Body(8224, static_cast<uint8_t>(i))))) << i;
  EXPECT_EQ(r.ContinuePosition(39), 8004 + 39 * 8228 + 4);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.Id(), 0x000A);
}

TEST(TBiffRecordReader, SizesAboveTheMaximumAndCutStreamsAreErrors) {
  struct Case {
    std::string name;
    TBytes bytes;
    int records;   // read before the end or the error
    int error;     // -1: the end is reported
    int trailing;  // bytes after the last record when the end is reported
    std::string message;
  };
  auto with = [](auto f) {
    BiffStreamBuilder b;
    b.Record(0x0201, Body(6, 0));
    f(b);
    return b.Bytes;
  };
  const std::vector<Case> cases = {
      {"8233 bytes", with([](auto& b) { b.Record(0x00FC, Body(8233, 1)); }), 2, -1, 0, ""},
      {"8234 bytes", with([](auto& b) { b.Record(0x00FC, Body(8234, 1)); }), 1, 4, 0, ""},
      {"header cut after 1", with([](auto& b) { b.Raw({0x0A}); }), 1, -1, 1, ""},
      {"header cut after 3", with([](auto& b) { b.Raw({0x0A, 0x00, 0x00}); }), 1, -1, 3, ""},
      {"body cut", with([](auto& b) { b.Header(0x0203, 14).Raw(Body(11, 0)); }), 1, 0xD, 0,
       "End of stream reached with 3 bytes left to read"},
      {"continuation body cut", with([](auto& b) { b.Header(0x003C, 4).Raw({1}); }), 0, 0xD, 0,
       "End of stream reached with 3 bytes left to read"},
      {"continuation size too large", with([](auto& b) { b.Header(0x003C, 9000); }), 0, 4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = StreamOf(c.bytes);
    TBiffRecordReader r(*stream);
    int records = 0;
    std::string message;
    const int error = XlsCode([&] {
      try {
        while (r.Next(IsContinueRecordId)) ++records;
      } catch (const EDazaDudXlsAdapterException& e) {
        message = ToUtf8(e.Message);
        throw;
      }
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(records, c.records);
    if (c.error == -1) {
      EXPECT_EQ(r.TrailingBytes(), c.trailing);
    }
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
  }
}

TEST(TBiffRecordReader, PeeksAndSeeksForwardOnly) {
  BiffStreamBuilder b;
  b.Record(0x0809, Body(16, 0)).Raw(TBytes(70000, 0xEE)).Record(0x0085, Body(10, 1)).Record(0x000A, {});
  for (int64_t step : {7, 1 << 20}) {
    SCOPED_TRACE(step);
    TrickleStream s(b.Bytes, step);
    TBiffRecordReader r(s);
    uint16_t id = 0;
    ASSERT_TRUE(r.PeekId(id));
    EXPECT_EQ(id, 0x0809);
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Position(), 20);
    ASSERT_TRUE(r.PeekId(id));
    EXPECT_EQ(id, 0xEEEE);
    // The record read stays readable after a peek.
    EXPECT_TRUE(Same(r.Body(), View(Body(16, 0))));
    EXPECT_EQ(XlsCode([&] { r.SeekForward(19); }), 4);
    r.SeekForward(20 + 70000);
    EXPECT_EQ(r.Position(), 70020);
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Id(), 0x0085);
    EXPECT_EQ(r.BodyPosition(), 70024);
    EXPECT_TRUE(Same(r.Body(), View(Body(10, 1))));
    r.SeekForward(r.Position());
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Id(), 0x000A);
    r.SeekForward(1 << 24);  // past the end: the end of the stream
    EXPECT_FALSE(r.PeekId(id));
    EXPECT_FALSE(r.Next());
  }
}

TEST(TBiffRecordReader, StartsWhereTheStreamStands) {
  BiffStreamBuilder b;
  b.Raw({1, 2, 3}).Record(0x0201, Body(6, 0));
  auto stream = StreamOf(b.Bytes);
  stream->SetPosition(3);
  TBiffRecordReader r(*stream);
  EXPECT_EQ(r.Position(), 3);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.Id(), 0x0201);
  EXPECT_EQ(r.BodyPosition(), 7);
}

// ---- the walk

// Globals with two sheets (the second hidden, with a wide name), a
// worksheet holding an embedded chart substream, and a chart sheet.
BiffStreamBuilder SmallWorkbook() {
  BiffStreamBuilder b;
  b.Bof(0x0005).Record(0x0042, {0xB0, 0x04});
  const size_t first = b.BoundSheet(u"Statement");
  const size_t second = b.BoundSheet(u"\u0416urnal", 1, 2);
  b.Record(0x00FC, {1, 0, 0, 0, 1, 0, 0, 0}).Record(0x003C, {3, 0, 0, 'a', 'b', 'c'}).Eof();
  b.PatchHere(first);
  b.Bof(0x0010).Record(0x0203, Body(14, 0)).Record(0x00EC, Body(30, 1));
  b.Bof(0x0020).Record(0x1002, Body(16, 0)).Eof();
  b.Record(0x027E, Body(10, 5)).Eof();
  b.PatchHere(second);
  b.Bof(0x0020).Record(0x1002, Body(16, 0)).Eof();
  return b;
}

TEST(WalkRecords, CountsSubstreamsAndReadsTheSheetList) {
  BiffStreamBuilder b = SmallWorkbook();
  auto stream = StreamOf(b.Bytes);
  const TRecordWalk w = WalkRecords(*stream);
  EXPECT_EQ(w.Records, 17);
  EXPECT_EQ(w.Continues, 1);
  EXPECT_EQ(w.Bytes, static_cast<int64_t>(b.Bytes.size()));
  EXPECT_EQ(w.BofSections, 4);
  EXPECT_EQ(w.Substreams, 3);
  EXPECT_EQ(w.SubstreamTypes, (std::vector<int32_t>{5, 0x10, 0x20}));
  ASSERT_EQ(w.Sheets.size(), 2u);
  EXPECT_EQ(w.Sheets[0].Name, u"Statement");
  EXPECT_EQ(w.Sheets[0].Visibility, 0);
  EXPECT_EQ(w.Sheets[0].Type, 0);
  EXPECT_EQ(w.Sheets[1].Name, u"\u0416urnal");
  EXPECT_EQ(w.Sheets[1].Visibility, 1);
  EXPECT_EQ(w.Sheets[1].Type, 2);
  EXPECT_LT(w.Sheets[0].Offset, w.Sheets[1].Offset);
}

TEST(WalkRecords, SubstreamRulesOfTheLoader) {
  struct Case {
    std::string name;
    std::function<void(BiffStreamBuilder&)> build;
    int error;
    int32_t substreams;
  };
  // Globals declaring one sheet whose offset is patched where mark is called.
  auto globals = [](BiffStreamBuilder& b) {
    b.Bof(0x0005);
    const size_t at = b.BoundSheet(u"S");
    b.Eof();
    return at;
  };
  const std::vector<Case> cases = {
      {"globals after an EOF", [&](auto& b) { b.Eof(); b.PatchHere(globals(b)); b.Bof(0x10).Eof(); }, -1, 2},
      {"stream starting with another record",
       [&](auto& b) { b.Record(0x0042, {0, 0}); b.PatchHere(globals(b)); b.Bof(0x10).Eof(); }, 4, 0},
      {"stray bytes before the sheet",
       [&](auto& b) { size_t at = globals(b); b.Raw({1, 2, 3, 4, 5}); b.PatchHere(at); b.Bof(0x10).Eof(); }, -1, 2},
      {"sheet offset behind",
       [&](auto& b) { size_t at = globals(b); b.Patch(at, 2); b.Raw({1, 2, 3, 4, 5}); b.Bof(0x10).Eof(); }, 4, 1},
      {"no BOF at the sheet offset",
       [&](auto& b) { size_t at = globals(b); b.Raw({9, 9, 9, 9}); b.PatchHere(at); b.Eof(); }, 4, 1},
      {"extra sheets are not walked",
       [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10).Eof().Bof(0x10).Header(0x0203, 14); }, -1, 2},
      {"two bytes after the last sheet",
       [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10).Eof().Raw({0, 0}); }, -1, 2},
      {"zero padding ends the walk",
       [&](auto& b) { b.Bof(0x0005).Eof().Bof(0x10).Eof().Raw(TBytes(511, 0)); }, -1, 2},
      {"stream ends after the globals", [&](auto& b) { globals(b); }, -1, 1},
      {"old BIFF version", [&](auto& b) { b.Bof(0x0005, 0x0500).Eof(); }, 0x10, 0},
      {"old BIFF version in a sheet",
       [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10).Bof(0x20, 0x0500).Eof().Eof(); }, 0x10, 2},
      {"stream ends inside a sheet", [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10); }, 4, 2},
      {"header cut inside a sheet", [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10).Raw({0x0A, 0}); }, 4, 2},
      {"body cut inside a sheet", [&](auto& b) { b.PatchHere(globals(b)); b.Bof(0x10).Header(0x0203, 14); }, 0xD, 2},
      {"BOUNDSHEET too short", [&](auto& b) { b.Bof(0x0005).Record(0x0085, {0, 0, 0, 0, 0, 0, 5, 0, 'a'}).Eof(); },
       0xE, 1},
      {"BOF too short for its type", [&](auto& b) { b.Record(0x0809, {0x00, 0x06, 0x05}); }, 0xE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BiffStreamBuilder b;
    c.build(b);
    auto stream = StreamOf(b.Bytes);
    TRecordWalk w;
    int32_t substreams = 0;
    const int error = XlsCode([&] {
      w = WalkRecords(*stream);
      substreams = w.Substreams;
    });
    EXPECT_EQ(error, c.error);
    if (c.error == -1) {
      EXPECT_EQ(substreams, c.substreams);
    }
  }
}

}  // namespace
}  // namespace kestrow
