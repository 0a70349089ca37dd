#include "workbook/io/ole/CompoundDocument.h"

#include "tests/support/TestFiles.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace kestrow {
namespace {

using testing::Pattern;
using testing::TBuiltDocument;
using testing::TCompoundBuilder;

// What f ends in: "ok", "xls <id>", "index", "read: <text>" or "other: <text>".
std::string Outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const EDazaDudXlsAdapterException& e) {
    return "xls " + std::to_string(e.ErrorCode);
  } catch (const EArgumentOutOfRangeException&) {
    return "index";
  } catch (const EReadError& e) {
    return "read: " + ToUtf8(e.Message);
  } catch (const Exception& e) {
    return "other: " + ToUtf8(e.Message);
  }
}

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) { return TMemoryStream_Create(bytes); }

// The rest of the selected stream, read in pieces of chunk bytes.
TBytes ReadRest(TOle2File& f, int64_t chunk) {
  TBytes out;
  while (f.Get_Position() < f.Get_Length()) {
    const int64_t n = std::min(chunk, f.Get_Length() - f.Get_Position());
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    f.Read(out.data() + at, n);
  }
  return out;
}

uint64_t Fnv1a(const TBytes& b) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t x : b) h = (h ^ x) * 0x100000001b3ull;
  return h;
}

std::filesystem::path Workbooks() { return std::filesystem::path(KESTROW_TEST_DATA) / "workbooks"; }

TBytes FileBytes(const std::string& name) {
  const std::string s = testing::ReadBytes(Workbooks() / name);
  return TBytes(s.begin(), s.end());
}

// ---- Real files ----

struct CorpusCase {
  const char* file;
  const char* stream;
  int64_t size;
  uint64_t fnv;
};

// Sizes and FNV-1a hashes of the workbook streams, taken with an independent
// walk of each file's tables.
const CorpusCase kCorpus[] = {
    {"biff8/1904DateWindowing.xls", "Workbook", 2640, 5978167041505552364ull},
    {"biff8/Formate.xls", "Workbook", 6253, 15217899564194335127ull},
    {"biff8/SampleSS.xls", "Workbook", 13760, 1270011002315918771ull},
    {"biff8/Test_git_issue_158.xls", "Workbook", 3255, 100880398632030508ull},
    {"biff8/crlf.xls", "Workbook", 15650, 12078785945032454074ull},
    {"biff8/number_format.xls", "Workbook", 77562, 5922144890248528638ull},
    {"biff8/sst_continue.xls", "Workbook", 25494, 242666423735612957ull},
    {"biff8/types.xls", "Workbook", 21656, 17013832715995495532ull},
    {"hostile/OOM_alloc.xls", "Workbook", 135469, 7535493771960790478ull},
    {"hostile/phpexcel_bad_cfb_dir.xls", "Workbook", 84045, 8163580368052297961ull},
};

TEST(CompoundCorpus, WorkbookStreamsReadToTheirEnd) {
  for (const CorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.file);
    for (int64_t chunk : {int64_t{1000}, int64_t{1} << 20}) {
      const TBytes bytes = FileBytes(c.file);
      auto stream = StreamOf(bytes);
      TOle2File f(*stream, true);
      ASSERT_FALSE(f.NotOle2());
      ASSERT_TRUE(f.SelectStream(FromUtf8(c.stream)));
      EXPECT_EQ(f.RootEntry().Get_ObjType(), 5);
      ASSERT_EQ(f.Get_Length(), c.size);
      const TBytes data = ReadRest(f, chunk);
      EXPECT_EQ(data[0], 0x09);  // the first record is a BOF
      EXPECT_EQ(data[1], 0x08);
      EXPECT_EQ(Fnv1a(data), c.fnv);
      EXPECT_TRUE(f.NextEof(0));
      EXPECT_EQ(Outcome([&] { f.Read(nullptr, 1); }), "xls 13");
    }
  }
}

TEST(CompoundCorpus, HostileFilesEndInTheirError) {
  struct Case {
    const char* file;
    std::string expected;  // of opening and reading the workbook stream
  };
  const Case cases[] = {
      // 68 bytes: not a compound document at all.
      {"hostile/too_small.xls", "xls 7"},
      // A mini sector shift of 19265.
      {"hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-6137883240824832.xls", "xls 12"},
      // 8388609 FAT sectors in a file of 70.
      {"hostile/xls2csv_ole_read_MSAT_772.xls", "xls 4"},
      // The header's DIF entries after its one FAT sector hold garbage, which
      // is passed over; the Workbook chain then runs into a sector another
      // chain reaches too, which the cycle check refuses after 2560 bytes
      // (the loader meets the stream's FILEPASS record long before).
      {"hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls", "xls 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TBytes bytes = FileBytes(c.file);
    auto stream = StreamOf(bytes);
    EXPECT_EQ(Outcome([&] {
                TOle2File f(*stream);
                f.SelectStream(u"Workbook");
                ReadRest(f, 4096);
              }),
              c.expected);
  }
  // With exceptions avoided, only "not a compound document" is softened.
  auto small = StreamOf(FileBytes("hostile/too_small.xls"));
  EXPECT_TRUE(TOle2File(*small, true).NotOle2());
  auto shifted = StreamOf(FileBytes(cases[1].file));
  EXPECT_EQ(Outcome([&] { TOle2File f(*shifted, true); }), "xls 12");
}

// ---- Generated documents: reading ----

TEST(CompoundRead, StreamsOfEverySizeReadBackInAnyPieces) {
  for (bool reverse : {false, true}) {
    for (int64_t size : {1, 63, 64, 65, 1000, 4095, 4096, 4097, 70000}) {
      TCompoundBuilder b;
      b.reverseChains = reverse;
      b.Stream(u"Before", Pattern(700, 7)).Stream(u"Workbook", Pattern(size)).Stream(u"After", Pattern(5000, 9));
      const TBytes bytes = b.Build().bytes;
      for (int64_t chunk : {1, 77, 512, 1 << 20}) {
        SCOPED_TRACE(::testing::Message() << "reverse " << reverse << " size " << size << " chunk " << chunk);
        auto stream = StreamOf(bytes);
        TOle2File f(*stream);
        ASSERT_TRUE(f.SelectStream(u"Workbook"));
        EXPECT_EQ(f.Get_Length(), size);
        EXPECT_EQ(ReadRest(f, chunk), Pattern(size));
      }
    }
  }
}

TEST(CompoundRead, ReadBytesGivesTheStreamFromAnyPosition) {
  // Sizes on both sides of the cutoff and of the steps the buffer grows by.
  for (int64_t size : {1, 4095, 4096, 65535, 65536, 65537, 200000}) {
    TCompoundBuilder b;
    b.reverseChains = true;
    b.Stream(u"Workbook", Pattern(size)).Stream(u"After", Pattern(3000, 4));
    const TBytes bytes = b.Build().bytes;
    for (int64_t from : {int64_t{0}, size / 3}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " from " << from);
      auto stream = StreamOf(bytes);
      TOle2File f(*stream);
      f.SelectStream(u"Workbook");
      f.Set_Position(from);
      const TBytes expected = Pattern(size);
      EXPECT_EQ(f.ReadBytes(size - from), TBytes(expected.begin() + from, expected.end()));
      EXPECT_EQ(f.Get_Position(), size);
      EXPECT_EQ(f.ReadBytes(0), TBytes());
    }
  }
}

TEST(CompoundRead, ReadBytesOfAClaimBeyondTheSectorsEndsInTheChainsError) {
  // The entry claims far more than the file holds; the read must fail where
  // the chain ends, not size a buffer by the claim first.
  struct Case {
    const char* what;
    int64_t real;
    uint32_t claimed;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"sectors, claim near 4 GB", 9000, 0xFFFFFFF0u, "index"},
      {"sectors, claim of 3 GB", 70000, 0xC0000000u, "index"},
      {"one byte more than held", 9000, 9216 + 1, "index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBuiltDocument doc = TCompoundBuilder().Stream(u"Workbook", Pattern(c.real)).Build();
    doc.SetEntrySize(1, c.claimed);
    auto stream = StreamOf(doc.bytes);
    TOle2File f(*stream);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(Outcome([&] { f.ReadBytes(f.Get_Length()); }), c.outcome);
    EXPECT_EQ(Outcome([&] { f.ReadBytes(int64_t{c.claimed} + 1); }), "xls 13");
  }
}

TEST(CompoundRead, CutoffDecidesBetweenMiniStreamAndFat) {
  // The builder puts a stream below the cutoff in the mini stream and one at
  // the cutoff in sectors of its own; each reads back only through the
  // matching road.
  for (int64_t size : {4095, 4096}) {
    TCompoundBuilder b;
    b.Stream(u"Workbook", Pattern(size));
    TBuiltDocument doc = b.Build();
    EXPECT_EQ(doc.mini[1], size < 4096);
    auto stream = StreamOf(doc.bytes);
    TOle2File f(*stream);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(ReadRest(f, 4096), Pattern(size));
  }
}

TEST(CompoundRead, NamesMatchWithoutCaseOfLettersAndInDirectoryOrder) {
  TCompoundBuilder b;
  // An embedded object's storage holds a "Workbook" before the top-level one.
  b.Storage(u"MBD0001").Stream(u"WORKBOOK", Pattern(300, 1)).Stream(u"Workbook", Pattern(300, 2));
  b.Stream(u"\u00C9t\u00E9", Pattern(10, 3));
  auto stream = StreamOf(b.Build().bytes);
  TOle2File f(*stream);
  ASSERT_TRUE(f.SelectStream(u"workbook"));
  EXPECT_EQ(ReadRest(f, 100), Pattern(300, 1));
  // Letters outside A-Z compare exactly.
  EXPECT_FALSE(f.SelectStream(u"\u00E9t\u00E9", true));
  EXPECT_TRUE(f.SelectStream(u"\u00C9T\u00E9", true));
  EXPECT_EQ(ReadRest(f, 100), Pattern(10, 3));
  // A storage is found by name too, but has no length.
  EXPECT_TRUE(f.SelectStream(u"mbd0001"));
  EXPECT_EQ(f.Get_Length(), 0);
  EXPECT_FALSE(f.SelectStream(u"Book", true));
  EXPECT_EQ(Outcome([&] { f.SelectStream(u"Book"); }), "xls 7");
}

TEST(CompoundRead, PositionSkippingAndEndOfStream) {
  TCompoundBuilder b;
  b.Stream(u"Workbook", Pattern(3000)).Stream(u"Big", Pattern(9000, 4));
  auto stream = StreamOf(b.Build().bytes);
  TOle2File f(*stream);
  // Nothing selected: reading does nothing.
  EXPECT_EQ(Outcome([&] { f.Read(nullptr, 10); }), "ok");
  for (const char16_t* name : {u"Workbook", u"Big"}) {
    SCOPED_TRACE(ToUtf8(name));
    f.SelectStream(name);
    const TBytes all = Pattern(f.Get_Length(), f.Get_Length() == 3000 ? 1 : 4);
    TBytes one(1);
    f.Read(one, 0, 0);
    EXPECT_EQ(f.Get_Position(), 0);
    f.SeekForward(1500);
    f.Read(one, 0, 1);
    EXPECT_EQ(one[0], all[1500]);
    EXPECT_EQ(Outcome([&] { f.SeekForward(100); }), "xls 4");
    f.Set_Position(10);  // backwards through the cache
    f.Read(one, 0, 1);
    EXPECT_EQ(one[0], all[10]);
    f.Set_Position(f.Get_Length() - 2);
    EXPECT_FALSE(f.NextEof(1));
    EXPECT_TRUE(f.NextEof(2));
    try {
      f.Read(nullptr, 7);
      FAIL() << "no error";
    } catch (const EDazaDudXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode, 0xD);
      EXPECT_EQ(ToUtf8(e.Message), "End of stream reached with 5 bytes left to read");
    }
    EXPECT_EQ(f.Get_Position(), f.Get_Length() - 2);
    EXPECT_EQ(Outcome([&] { f.Read(nullptr, std::numeric_limits<int64_t>::max()); }), "xls 13");
    EXPECT_EQ(Outcome([&] { f.SeekForward(std::numeric_limits<int64_t>::max()); }), "xls 13");
    f.Set_Position(f.Get_Length());
    EXPECT_TRUE(f.NextEof(0));
    for (int64_t p : {int64_t{-1}, f.Get_Length() + 1}) {
      try {
        f.Set_Position(p);
        FAIL() << "no error";
      } catch (const EDazaDudXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode, 0xC);
        EXPECT_EQ(ToUtf8(e.Message), "Invalid OLE Stream operation on stream: \"\"");
      }
    }
  }
}

TEST(CompoundRead, DocumentInsideALargerStream) {
  TCompoundBuilder b;
  b.Stream(u"Workbook", Pattern(5000)).Stream(u"Small", Pattern(100, 2));
  TBytes bytes(1000, 0x55);
  const TBytes doc = b.Build().bytes;
  bytes.insert(bytes.end(), doc.begin(), doc.end());
  auto stream = StreamOf(bytes);
  stream->Seek(1000, TSeekOrigin::Beginning);
  TOle2File f(*stream);
  EXPECT_EQ(f.Header().StartPos, 1000);
  f.SelectStream(u"Workbook");
  EXPECT_EQ(ReadRest(f, 999), Pattern(5000));
  f.SelectStream(u"Small");
  EXPECT_EQ(ReadRest(f, 999), Pattern(100, 2));
}

TEST(CompoundRead, NotACompoundDocument) {
  TCompoundBuilder b;
  b.Stream(u"Workbook", Pattern(100));
  TBytes good = b.Build().bytes;
  TBytes wrongSignature = good;
  wrongSignature[7] = 0;
  const TBytes cases[] = {TBytes(good.begin(), good.begin() + 75), wrongSignature, TBytes()};
  for (const TBytes& bytes : cases) {
    TBytes withPrefix(10, 1);
    withPrefix.insert(withPrefix.end(), bytes.begin(), bytes.end());
    auto stream = StreamOf(withPrefix);
    stream->Seek(10, TSeekOrigin::Beginning);
    TOle2File f(*stream, true);
    EXPECT_TRUE(f.NotOle2());
    EXPECT_EQ(stream->Position(), 10);
    EXPECT_EQ(Outcome([&] { TOle2File g(*stream); }), "xls 7");
  }
  // The header alone, without the DIF entries after it (and with no tables
  // that the missing sectors would have to hold).
  TBytes header(good.begin(), good.begin() + 76);
  testing::PutU32(header, 44, 0);
  testing::PutU32(header, 64, 0);
  auto stream = StreamOf(header);
  EXPECT_EQ(Outcome([&] { TOle2File f(*stream, true); }), "read: End of stream reached with 436 bytes left to read");
}

TEST(CompoundRead, VersionFourDocumentsWith4096ByteSectors) {
  TCompoundBuilder b;
  b.sectorShift = 12;
  b.majorVersion = 4;
  b.reverseChains = true;
  b.Stream(u"Workbook", Pattern(20000)).Stream(u"Small", Pattern(3000, 2));
  auto stream = StreamOf(b.Build().bytes);
  TOle2File f(*stream);
  EXPECT_EQ(f.Header().Get_FSectorSize(), 4096);
  f.SelectStream(u"Workbook");
  EXPECT_EQ(ReadRest(f, 1000), Pattern(20000));
  f.SelectStream(u"Small");
  EXPECT_EQ(ReadRest(f, 1000), Pattern(3000, 2));
}

TEST(CompoundRead, FreeDifSlotKeepsLaterFatSectorsAtTheirNumbers) {
  TCompoundBuilder b;
  b.leadingFreeSectors = 128;  // sectors 0..127 unused: the first FAT slot is free
  b.freeSlotHoles = true;
  b.Stream(u"Workbook", Pattern(5000)).Stream(u"Small", Pattern(200, 2));
  TBuiltDocument doc = b.Build();
  ASSERT_EQ(testing::GetU32(doc.bytes, 76), 0xFFFFFFFFu);
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  f.SelectStream(u"Workbook");
  EXPECT_EQ(ReadRest(f, 4096), Pattern(5000));
  f.SelectStream(u"Small");
  EXPECT_EQ(ReadRest(f, 4096), Pattern(200, 2));
}

TEST(CompoundRead, FatListedInDifSectors) {
  TCompoundBuilder b;
  b.fatSlotsInHeader = 1;
  b.reverseChains = true;
  b.Stream(u"Workbook", Pattern(200000)).Stream(u"Small", Pattern(2000, 2));
  TBuiltDocument doc = b.Build();
  ASSERT_GE(doc.fatSectors.size(), 4u);
  ASSERT_EQ(doc.difSectors.size(), 1u);
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  f.SelectStream(u"Workbook");
  EXPECT_EQ(ReadRest(f, 3000), Pattern(200000));
  f.SelectStream(u"Small");
  EXPECT_EQ(ReadRest(f, 3000), Pattern(2000, 2));
}

TEST(CompoundRead, LastSectorCutShortStillLoads) {
  TCompoundBuilder b;
  b.Stream(u"Workbook", Pattern(5000));
  TBytes bytes = b.Build().bytes;  // ends with the FAT sector, mostly free entries
  bytes.resize(bytes.size() - 300);
  auto stream = StreamOf(bytes);
  TOle2File f(*stream);
  f.SelectStream(u"Workbook");
  EXPECT_EQ(ReadRest(f, 4096), Pattern(5000));
}

// Reading stays linear: each new sector costs one link, also in the mini
// stream and when a read ends inside a sector.
TEST(CompoundRead, ChainWalksGrowWithTheSectorsRead) {
  struct Case {
    int64_t size;
    uint32_t cutoff;
    int64_t chunk;
  };
  for (const Case& c : {Case{1000000, 4096, 100}, Case{300000, 300001, 64}, Case{300000, 300001, 100}}) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.size << " " << c.chunk << " " << reverse);
      TCompoundBuilder b;
      b.miniCutoff = c.cutoff;
      b.reverseChains = reverse;
      b.Stream(u"Workbook", Pattern(c.size));
      TBuiltDocument doc = b.Build();
      auto stream = StreamOf(doc.bytes);
      TOle2File f(*stream);
      f.SelectStream(u"Workbook");
      const int64_t before = f.WalkSteps();
      EXPECT_EQ(ReadRest(f, c.chunk), Pattern(c.size));
      const int64_t sectors = static_cast<int64_t>(doc.chains[1].size() + doc.container.size());
      EXPECT_LE(f.WalkSteps() - before, sectors + 2);
    }
  }
}

// ---- Generated documents: damage ----

struct Damage {
  const char* what;
  std::function<void(TBuiltDocument&)> damage;
  std::string open;  // outcome of opening
  std::string read;  // outcome of selecting "Workbook" and reading it whole (when it opened)
};

// A document of a 1500-byte mini stream "Workbook" first, then a 3000-byte
// mini stream and two sector streams, with every chain reversed.
TBuiltDocument Sample(int fatSlotsInHeader = 109) {
  TCompoundBuilder b;
  b.reverseChains = true;
  b.fatSlotsInHeader = fatSlotsInHeader;
  b.Stream(u"Workbook", Pattern(1500)).Stream(u"Mini", Pattern(3000, 2));
  b.Stream(u"One", Pattern(5000, 3)).Stream(u"Two", Pattern(5000, 4));
  return b.Build();
}

TEST(CompoundDamage, EveryFaultEndsInItsError) {
  const Damage cases[] = {
      {"sound", [](TBuiltDocument&) {}, "ok", "ok"},
      // Header geometry.
      {"sector shift 8", [](TBuiltDocument& d) { d.SetHeaderU16(30, 8); }, "xls 12", ""},
      {"sector shift 10", [](TBuiltDocument& d) { d.SetHeaderU16(30, 10); }, "xls 12", ""},
      {"sector shift 12 in version 3", [](TBuiltDocument& d) { d.SetHeaderU16(30, 12); }, "xls 12", ""},
      {"sector shift 0xFFFF", [](TBuiltDocument& d) { d.SetHeaderU16(30, 0xFFFF); }, "xls 12", ""},
      {"mini shift 0", [](TBuiltDocument& d) { d.SetHeaderU16(32, 0); }, "xls 12", ""},
      {"mini shift 9", [](TBuiltDocument& d) { d.SetHeaderU16(32, 9); }, "xls 12", ""},
      {"mini shift 40000", [](TBuiltDocument& d) { d.SetHeaderU16(32, 40000); }, "xls 12", ""},
      // Header counts against the file's sectors.
      {"FAT sectors beyond the file",
       [](TBuiltDocument& d) { d.SetHeaderU32(44, static_cast<uint32_t>(d.SectorCount() + 1)); }, "xls 4", ""},
      {"FAT sectors 0xFFFFFFFF", [](TBuiltDocument& d) { d.SetHeaderU32(44, 0xFFFFFFFF); }, "xls 4", ""},
      {"DIF sectors beyond the file",
       [](TBuiltDocument& d) { d.SetHeaderU32(72, static_cast<uint32_t>(d.SectorCount() + 1)); }, "xls 4", ""},
      {"mini FAT sectors beyond the file", [](TBuiltDocument& d) { d.SetHeaderU32(64, 0x7FFFFFFF); }, "xls 4", ""},
      {"directory sectors beyond the file", [](TBuiltDocument& d) { d.SetHeaderU32(40, 0x10000); }, "xls 4", ""},
      {"mini cutoff beyond the file", [](TBuiltDocument& d) { d.SetHeaderU32(56, 0xFFFFFFFF); }, "xls 4", ""},
      // DIF entries and chain.
      {"DIF chain shorter than its count",
       [](TBuiltDocument& d) { d.SetHeaderU32(72, 1); }, "xls 4", ""},
      {"FAT sector listed twice",
       [](TBuiltDocument& d) {
         testing::PutU32(d.bytes, 80, d.fatSectors[0]);
         d.SetHeaderU32(44, static_cast<uint32_t>(d.fatSectors.size() + 1));
       },
       "xls 4", ""},
      {"garbage in the DIF entries after the FAT count",
       [](TBuiltDocument& d) {
         for (int slot = static_cast<int>(d.fatSectors.size()); slot < 109; ++slot)
           testing::PutU32(d.bytes, 76 + 4 * slot, 0x00FFFFFFu + static_cast<uint32_t>(slot));
       },
       "ok", "ok"},
      {"FAT sector past the end",
       [](TBuiltDocument& d) { testing::PutU32(d.bytes, 76, static_cast<uint32_t>(d.SectorCount() + 3)); },
       "read: End of stream reached with 512 bytes left to read", ""},
      // Mini FAT chain.
      {"mini FAT chain shorter than its count", [](TBuiltDocument& d) { d.SetHeaderU32(64, 2); }, "xls 4", ""},
      {"mini FAT sector chained to itself",
       [](TBuiltDocument& d) {
         d.SetHeaderU32(64, 2);
         d.SetFat(d.miniFatSectors[0], d.miniFatSectors[0]);
       },
       "xls 4", ""},
      // Directory chain.
      {"directory chained to itself",
       [](TBuiltDocument& d) { d.SetFat(d.dirSectors.back(), d.dirSectors.back()); }, "ok", "xls 4"},
      {"directory chained back to its start",
       [](TBuiltDocument& d) { d.SetFat(d.dirSectors.back(), d.dirSectors.front()); }, "ok", "xls 4"},
      {"directory sector past the end",
       [](TBuiltDocument& d) { d.SetFat(d.dirSectors.back(), static_cast<uint32_t>(d.SectorCount() + 2)); }, "ok",
       "read: End of stream reached with 512 bytes left to read"},
      // The workbook stream's own chain, in the mini stream.
      {"mini sector chained to itself",
       [](TBuiltDocument& d) { d.SetMiniFat(d.chains[1][0], d.chains[1][0]); }, "ok", "xls 4"},
      {"mini chain looping back",
       [](TBuiltDocument& d) { d.SetMiniFat(d.chains[1][2], d.chains[1][1]); }, "ok", "xls 4"},
      {"mini chain ends early",
       [](TBuiltDocument& d) { d.SetMiniFat(d.chains[1][2], 0xFFFFFFFE); }, "ok", "index"},
      // Beyond the mini FAT's capacity the link itself is marked bad.
      {"mini link beyond the mini FAT", [](TBuiltDocument& d) { d.SetMiniFat(d.chains[1][2], 5000); }, "ok", "xls 4"},
      {"mini sector outside the mini stream",
       [](TBuiltDocument& d) { d.SetMiniFat(d.chains[1][2], 140); }, "ok", "index"},
      {"mini stream's chain looping back",
       [](TBuiltDocument& d) { d.SetFat(d.container[0], d.container[0]); }, "ok", "xls 4"},
      {"mini stream past the end of the file",
       [](TBuiltDocument& d) { d.SetFat(d.container[1], static_cast<uint32_t>(d.SectorCount() + 4)); }, "ok", "xls 13"},
      // A stream longer than its data.
      {"size beyond the chain", [](TBuiltDocument& d) { d.SetEntrySize(1, 1600); }, "ok", "index"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    TBuiltDocument doc = Sample();
    c.damage(doc);
    auto stream = StreamOf(doc.bytes);
    std::unique_ptr<TOle2File> f;
    EXPECT_EQ(Outcome([&] { f = TOle2File::Create(*stream, true); }), c.open);
    if (f == nullptr) continue;
    EXPECT_EQ(Outcome([&] {
                f->SelectStream(u"Workbook");
                EXPECT_EQ(ReadRest(*f, 1000), Pattern(1500));
                f->SelectStream(u"Nothing", true);  // the whole directory
              }),
              c.read);
  }
}

TEST(CompoundDamage, DifChainFaults) {
  const Damage cases[] = {
      {"sound", [](TBuiltDocument&) {}, "ok", "ok"},
      {"DIF chain longer than its count", [](TBuiltDocument& d) { d.SetHeaderU32(72, 2); }, "xls 4", ""},
      {"DIF sector chained to itself",
       [](TBuiltDocument& d) {
         d.SetHeaderU32(72, 2);
         testing::PutU32(d.bytes, d.SectorPos(d.difSectors[0]) + 508, d.difSectors[0]);
       },
       "xls 4", ""},
      {"DIF sector past the end",
       [](TBuiltDocument& d) { d.SetHeaderU32(68, static_cast<uint32_t>(d.SectorCount() + 1)); },
       "read: End of stream reached with 512 bytes left to read", ""},
      // A few free entries that would place a FAT sector far past the file.
      {"FAT slot past the file's sectors",
       [](TBuiltDocument& d) {
         const size_t pos = d.SectorPos(d.difSectors[0]);
         for (int i = 0; i < 126; ++i) testing::PutU32(d.bytes, pos + 4 * i, 0xFFFFFFFF);
         testing::PutU32(d.bytes, pos + 4 * 126, d.fatSectors[0]);
       },
       "xls 4", ""},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    TBuiltDocument doc = Sample(0);
    ASSERT_EQ(doc.difSectors.size(), 1u);
    c.damage(doc);
    auto stream = StreamOf(doc.bytes);
    std::unique_ptr<TOle2File> f;
    EXPECT_EQ(Outcome([&] { f = TOle2File::Create(*stream); }), c.open);
    if (f == nullptr) continue;
    EXPECT_EQ(Outcome([&] {
                f->SelectStream(u"Workbook");
                EXPECT_EQ(ReadRest(*f, 1000), Pattern(1500));
              }),
              c.read);
  }
}

// Damage to the FAT chains of the two sector streams "One" and "Two"
// (10 sectors each, chains laid out from the top down). outcome is that of
// reading "One" whole; good is how many of its bytes read back first.
TEST(CompoundDamage, FatChainFaults) {
  struct Case {
    const char* what;
    std::function<void(TBuiltDocument&)> damage;
    std::string outcome;
    int64_t good;
  };
  const auto one = [](TBuiltDocument& d) -> const std::vector<uint32_t>& { return d.chains[3]; };
  const Case cases[] = {
      {"sound", [](TBuiltDocument&) {}, "ok", 5000},
      {"sector chained to itself", [&](TBuiltDocument& d) { d.SetFat(one(d)[1], one(d)[1]); }, "xls 4", 1024},
      // Nothing else points into the loop, so no table mark catches it: the
      // walk itself must notice that it comes back.
      {"two sectors chained in a loop", [&](TBuiltDocument& d) { d.SetFat(one(d)[1], one(d)[0]); }, "xls 4", 1024},
      {"chain runs into the directory", [&](TBuiltDocument& d) { d.SetFat(one(d)[1], d.dirSectors[0]); }, "xls 4", 1024},
      {"chain points past the file",
       [&](TBuiltDocument& d) { d.SetFat(one(d)[1], static_cast<uint32_t>(d.SectorCount() + 5)); }, "xls 13", 1024},
      {"chain points to a free entry", [&](TBuiltDocument& d) { d.SetFat(one(d)[1], 0xFFFFFFFF); }, "index", 1024},
      {"chain ends early", [&](TBuiltDocument& d) { d.SetFat(one(d)[1], 0xFFFFFFFE); }, "index", 1024},
      {"first sector past the file",
       [&](TBuiltDocument& d) { d.SetEntryStart(3, static_cast<uint32_t>(d.SectorCount())); }, "xls 13", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBuiltDocument doc = Sample();
    c.damage(doc);
    auto stream = StreamOf(doc.bytes);
    TOle2File f(*stream);
    f.SelectStream(u"One");
    TBytes got(5000, 0);
    EXPECT_EQ(Outcome([&] {
                for (int64_t p = 0; p < 5000; p += 256) f.Read(got.data() + p, std::min<int64_t>(256, 5000 - p));
              }),
              c.outcome);
    const TBytes expected = Pattern(5000, 3);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + c.good, expected.begin()));
    // Never another sector's bytes passed off as the next ones.
    if (c.good < 5000) {
      EXPECT_EQ(f.Get_Position(), c.good);
    }
  }
}

// When two FAT entries lead to the same sector, only the later one is
// marked; a read fails when it steps from that sector, and not before.
TEST(CompoundDamage, SharedTargetPoisonsTheLaterSector) {
  TBuiltDocument doc = Sample();
  const auto& one = doc.chains[3];
  const auto& two = doc.chains[4];  // allocated after "One": higher numbers
  doc.SetFat(two[0], one[3]);
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  f.SelectStream(u"One");
  EXPECT_EQ(ReadRest(f, 1000), Pattern(5000, 3));
  f.SelectStream(u"Two");
  TBytes first(512);
  f.Read(first, 0, 512);
  const TBytes twoData = Pattern(5000, 4);
  EXPECT_EQ(first, TBytes(twoData.begin(), twoData.begin() + 512));
  EXPECT_EQ(Outcome([&] { f.Read(nullptr, 1); }), "xls 4");
}

// Only the chain starts the header names are marked in advance: a link to
// an ordinary stream's first sector is followed.
TEST(CompoundDamage, LinkToAnotherStreamsStartIsFollowed) {
  TBuiltDocument doc = Sample();
  doc.SetFat(doc.chains[3].back(), doc.chains[4].front());
  doc.SetEntrySize(3, 5000 + 512);
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  f.SelectStream(u"One");
  const TBytes got = ReadRest(f, 1000);
  TBytes expected = Pattern(5000, 3);
  expected.resize(5120, 0);  // the rest of the last sector
  const TBytes two = Pattern(5000, 4);
  expected.insert(expected.end(), two.begin(), two.begin() + 392);
  EXPECT_EQ(got, expected);
}

TEST(CompoundPrepareForWrite, CopiesTheOtherStreamsAndKeepsTheSelection) {
  TBuiltDocument doc = Sample();
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  f.SelectStream(u"One");
  f.Set_Position(1234);
  f.PrepareForWrite();
  ASSERT_EQ(f.OtherStreams().size(), 3u);
  EXPECT_EQ(ToUtf8(f.OtherStreams()[0].Name), "Workbook");
  EXPECT_EQ(f.OtherStreams()[0].Data, Pattern(1500));
  EXPECT_EQ(f.OtherStreams()[1].Data, Pattern(3000, 2));
  EXPECT_EQ(f.OtherStreams()[2].EntryIndex, 4);
  EXPECT_EQ(f.OtherStreams()[2].Data, Pattern(5000, 4));
  EXPECT_EQ(f.Get_Position(), 1234);
  const TBytes one = Pattern(5000, 3);
  EXPECT_EQ(ReadRest(f, 10000), TBytes(one.begin() + 1234, one.end()));
}

TEST(CompoundPrepareForWrite, EntriesSharingSectorsCannotMultiplyTheFile) {
  TCompoundBuilder b;
  for (int i = 0; i < 20; ++i) b.Stream(u"S" + FromUtf8(std::to_string(i)), Pattern(100, i));
  b.Stream(u"Big", Pattern(30000));
  TBuiltDocument doc = b.Build();
  for (int i = 1; i <= 20; ++i) {
    doc.SetEntryStart(i, doc.chains[21].front());
    doc.SetEntrySize(i, 30000);
  }
  auto stream = StreamOf(doc.bytes);
  TOle2File f(*stream);
  EXPECT_EQ(Outcome([&] { f.PrepareForWrite(); }), "xls 4");
  EXPECT_TRUE(f.OtherStreams().empty());
}

}  // namespace
}  // namespace kestrow
