#include "workbook/io/zip/ZipReader.h"

#include "platform/Crc32.h"

#include "tests/support/TestFiles.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/io/StreamReading.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <vector>
#include <string>

namespace kestrow {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::Text;
using testing::TBuiltZip;
using testing::TZipBuilder;
using testing::TZipEntry;

// What f ends in: "ok", "zip: <text>", "range" or "other: <text>".
std::string Outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const EZipException& e) {
    return "zip: " + ToUtf8(e.Message);
  } catch (const ERangeError&) {
    return "range";
  } catch (const Exception& e) {
    return "other: " + ToUtf8(e.Message);
  }
}

const std::string kInvalid = "zip: Invalid zip file.";
const std::string kLocal = "zip: Invalid local header in the zip file.";
std::string Corrupt(const std::string& name) { return "zip: The zip entry \"" + name + "\" is corrupt."; }

// The whole entry, read in pieces of changing size.
Bytes ReadEntry(TStream& s) {
  Bytes out;
  Bytes piece(70000);
  int64_t want = 1;
  while (true) {
    const int64_t n = s.Read(piece.data(), want);
    if (n == 0) break;
    out.insert(out.end(), piece.begin(), piece.begin() + n);
    want = want * 7 % 65521 + 1;
  }
  return out;
}

Bytes ReadEntry(TZippyReader& zip, const std::string& name) {
  auto s = zip.GetFile(FromUtf8(name));
  return ReadEntry(*s);
}


void OpenBytes(TZippyReader& zip, const Bytes& bytes) { zip.Open(std::unique_ptr<TStream>(TMemoryStream_Create(bytes))); }

// The folded CRC agrees with zlib's for every length around the fold's
// steps (64-byte blocks, 16-byte tails, the bytes left to the table),
// every alignment, any running value, and data split anywhere.
TEST(Crc32, AgreesWithZlibForAllLengthsAndSplits) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(5000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  const auto zlibCrc = [](uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
  };
  for (size_t offset : {0, 1, 7, 15}) {
    for (size_t n = 0; n <= 300; ++n) {
      const uint8_t* p = data.data() + offset;
      EXPECT_EQ(Crc32(0, p, n), zlibCrc(0, p, n)) << offset << " " << n;
      EXPECT_EQ(Crc32(0xDEADBEEF, p, n), zlibCrc(0xDEADBEEF, p, n)) << offset << " " << n;
    }
  }
  const uint32_t whole = zlibCrc(0, data.data(), data.size());
  EXPECT_EQ(Crc32(0, data.data(), data.size()), whole);
  for (size_t cut : {1, 63, 64, 65, 1000, 4097}) {
    const uint32_t first = Crc32(0, data.data(), cut);
    EXPECT_EQ(Crc32(first, data.data() + cut, data.size() - cut), whole) << cut;
  }
  std::vector<uint8_t> zeros(4096, 0), ones(4096, 0xFF);
  EXPECT_EQ(Crc32(0, zeros.data(), zeros.size()), zlibCrc(0, zeros.data(), zeros.size()));
  EXPECT_EQ(Crc32(0, ones.data(), ones.size()), zlibCrc(0, ones.data(), ones.size()));
}

TEST(ZipReader, EntriesReadBackAsWritten) {
  struct Case {
    const char* what;
    TZipEntry entry;
  };
  const std::vector<Case> cases = {
      {"stored", TZipEntry("a.bin", Pattern(3000), 0)},
      {"deflated", TZipEntry("b.xml", Text(std::string(5000, 'x') + "<end/>"))},
      {"deflated, many input buffers", TZipEntry("big.bin", Pattern(300000, 3))},
      {"empty stored", TZipEntry("e0", {}, 0)},
      {"empty deflated", TZipEntry("e8", {})},
      {"empty deflated without any block", TZipEntry("e8", {}).Raw({})},
      {"data descriptor", TZipEntry("dd.xml", Pattern(9000, 5)).DataDescriptor()},
      {"data descriptor without signature", TZipEntry("dd2", Pattern(100), 0).DataDescriptor(false)},
      {"extra fields and comment", TZipEntry("x", Pattern(10)).Extra(Bytes(9, 1)).Comment("note")},
      {"encryption flag, plain data", TZipEntry("enc", Pattern(50), 0).Flags(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZipBuilder builder;
    builder.Stored("before", Pattern(17)).Add(c.entry).Deflated("after", Pattern(33, 2));
    TZippyReader zip;
    OpenBytes(zip, builder.Build().bytes);
    ASSERT_EQ(zip.Files().Count(), 3);
    auto s = zip.GetFile(FromUtf8(c.entry.name));
    EXPECT_EQ(s->Size(), static_cast<int64_t>(c.entry.data.size()));
    EXPECT_EQ(ReadEntry(*s), c.entry.data);
    EXPECT_EQ(ReadEntry(zip, "after"), Pattern(33, 2));
  }
}

TEST(ZipReader, TwoEntriesReadInTurnsKeepTheirOwnPlaces) {
  TZipBuilder builder;
  builder.Deflated("a", Pattern(100000, 1)).Stored("b", Pattern(50000, 2));
  TZippyReader zip;
  OpenBytes(zip, builder.Build().bytes);
  auto a = zip.GetFile(u"a");
  auto b = zip.GetFile(u"b");
  Bytes ra, rb, piece(999);
  int64_t na = 1, nb = 1;
  while (na > 0 || nb > 0) {
    na = a->Read(piece.data(), 999);
    ra.insert(ra.end(), piece.begin(), piece.begin() + na);
    nb = b->Read(piece.data(), 500);
    rb.insert(rb.end(), piece.begin(), piece.begin() + nb);
  }
  EXPECT_EQ(ra, Pattern(100000, 1));
  EXPECT_EQ(rb, Pattern(50000, 2));
}

TEST(ZipReader, NamesAreFoundWithSlashesAndWithoutCase) {
  TZipBuilder builder;
  builder.Deflated("xl\\workbook.xml", Text("wb"))
      .Stored("dup", Text("first"))
      .Stored("DUP", Text("second"))
      .Add(TZipEntry("\x81" "ber", Text("cp437"), 0))                                  // ü in code page 437
      .Add(TZipEntry("\xC3\xA9t\xC3\xA9", Text("utf8"), 0).Flags(0x800));  // été
  const Bytes bytes = builder.Build().bytes;

  TZippyReader zip;
  OpenBytes(zip, bytes);
  EXPECT_EQ(zip.Files().Item(0).Name, u"xl/workbook.xml");
  EXPECT_TRUE(zip.FileExists(u"XL/Workbook.XML"));
  EXPECT_FALSE(zip.FileExists(u"xl\\workbook.xml"));  // no replacement in the plain test
  EXPECT_EQ(ReadEntry(zip, "XL\\WORKBOOK.xml"), Text("wb"));
  EXPECT_EQ(ReadEntry(zip, "dup"), Text("second"));  // the later of two equal names
  EXPECT_EQ(zip.Files().Item(3).Name, u"\u00FCber");
  EXPECT_EQ(zip.Files().Item(4).Name, u"\u00E9t\u00E9");
  EXPECT_EQ(ReadEntry(zip, "\xC3\x9C" "BER"), Text("cp437"));  // Über

  TZippyReader exact(false);
  OpenBytes(exact, bytes);
  EXPECT_FALSE(exact.FileExists(u"XL/Workbook.XML"));
  EXPECT_EQ(ReadEntry(exact, "dup"), Text("first"));
  EXPECT_EQ(ReadEntry(exact, "DUP"), Text("second"));
}

TEST(ZipReader, TheEndRecordIsTheOneWhoseCommentReachesTheEnd) {
  // The longest comment there can be.
  TZipBuilder longest;
  longest.Stored("a", Text("A")).Comment(Bytes(65535, 'c'));
  TZippyReader zip;
  OpenBytes(zip, longest.Build().bytes);
  EXPECT_EQ(ReadEntry(zip, "a"), Text("A"));

  // A record-like signature inside the comment whose length does not match
  // is passed over; one whose length matches wins (here: an empty archive).
  Bytes fake = {0x50, 0x4B, 0x05, 0x06};
  fake.resize(22, 0);
  Bytes comment = Text("xx");
  testing::Append(comment, fake);
  comment.push_back('y');
  TZipBuilder passed;
  passed.Stored("a", Text("A")).Comment(comment);
  OpenBytes(zip, passed.Build().bytes);
  EXPECT_EQ(zip.Files().Count(), 1);

  comment.pop_back();  // now the fake record's comment (none) reaches the end
  TZipBuilder wins;
  wins.Stored("a", Text("A")).Comment(comment);
  OpenBytes(zip, wins.Build().bytes);
  EXPECT_EQ(zip.Files().Count(), 0);

  // An empty archive is only its end record.
  OpenBytes(zip, TZipBuilder().Build().bytes);
  EXPECT_EQ(zip.Files().Count(), 0);
}

TEST(ZipReader, ArchivesThatBreakTheRulesAreInvalid) {
  const auto good = [] {
    TZipBuilder b;
    b.Deflated("one.xml", Text("<one/>")).Stored("two", Pattern(40));
    return b.Build();
  };
  struct Case {
    const char* what;
    std::function<void(TBuiltZip&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"shorter than an end record", [](TBuiltZip& z) { z.bytes.assign(21, 0); }},
      {"no end record", [](TBuiltZip& z) { z.bytes.resize(z.endRecord); }},
      {"bytes after the comment", [](TBuiltZip& z) { z.bytes.push_back(0); }},
      {"comment cut short", [](TBuiltZip& z) { z.SetEnd16(testing::kEndCommentLength, 5); }},
      {"directory offset past the end record (zip64 marker)",
       [](TBuiltZip& z) { z.SetEnd32(testing::kEndCdOffset, 0xFFFFFFFF); }},
      {"more entries announced than written", [](TBuiltZip& z) { z.SetEnd16(testing::kEndCount, 3); }},
      {"zip64 entry count marker", [](TBuiltZip& z) { z.SetEnd16(testing::kEndCount, 0xFFFF); }},
      {"wrong directory signature", [](TBuiltZip& z) { z.SetCd32(1, 0, 0x02014B51); }},
      {"directory offset inside an entry", [](TBuiltZip& z) { z.SetEnd32(testing::kEndCdOffset, 4); }},
      {"name running into the end record", [](TBuiltZip& z) { z.SetCd16(1, testing::kCdNameLength, 30); }},
      {"extra field running past the end record", [](TBuiltZip& z) { z.SetCd16(1, 30, 200); }},
      {"directory cut short",
       [](TBuiltZip& z) {
         const Bytes end(z.bytes.begin() + static_cast<long>(z.endRecord), z.bytes.end());
         z.bytes.resize(z.cdEntries[1] + 20);
         testing::Append(z.bytes, end);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBuiltZip z = good();
    c.breakIt(z);
    TZippyReader zip;
    EXPECT_EQ(Outcome([&] { OpenBytes(zip, z.bytes); }), kInvalid);
    EXPECT_EQ(zip.Files().Count(), 0);
    auto stream = TMemoryStream_Create(z.bytes);
    EXPECT_FALSE(zip.TryOpen(*stream));
  }
}

// A stream that claims to be 2 GiB long.
class THugeStream : public TStream {
 public:
  int64_t Read(uint8_t*, int64_t) override { return 0; }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin) override { return offset; }
  int64_t Size() override { return TZippyReader::MaxArchiveSize; }
};

TEST(ZipReader, ArchivesOfTwoGibibytesAreRefused) {
  THugeStream huge;
  TZippyReader zip;
  EXPECT_EQ(Outcome([&] { zip.Open(huge); }), "range");
}

TEST(ZipReader, EntriesThatCannotBeReadFailWhenOpened) {
  struct Case {
    const char* what;
    TZipEntry entry;
    std::function<void(TBuiltZip&)> breakIt;
    std::string outcome;
  };
  const auto none = [](TBuiltZip&) {};
  const std::vector<Case> cases = {
      {"unknown method", TZipEntry("m", Text("abc"), 12), none, "zip: Compression mode not supported."},
      {"bad local signature", TZipEntry("m", Text("abc")), [](TBuiltZip& z) { z.SetLocal32(1, 0, 0x04034B51); }, kLocal},
      {"local header past the end", TZipEntry("m", Text("abc")),
       [](TBuiltZip& z) { z.SetCd32(1, testing::kCdLocalOffset, static_cast<uint32_t>(z.bytes.size() - 10)); }, kLocal},
      {"local name past the end", TZipEntry("m", Text("abc")),
       [](TBuiltZip& z) { z.SetLocal16(1, testing::kLocalExtraLength, 0xFFFF); }, kLocal},
      {"stored sizes that differ", TZipEntry("m", Text("abc"), 0).UncompressedSize(4), none, Corrupt("m")},
      {"stored data past the end", TZipEntry("m", Text("abc"), 0).CompressedSize(5000).UncompressedSize(5000),
       none, Corrupt("m")},
      {"deflated data past the end", TZipEntry("m", Text("abc")).CompressedSize(0xFFFFFFFF), none, Corrupt("m")},
      {"declared size beyond what the data can give (zip64 marker)",
       TZipEntry("m", Text("abc")).UncompressedSize(0xFFFFFFFF), none, Corrupt("m")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZipBuilder builder;
    builder.Stored("first", Text("1")).Add(c.entry);
    TBuiltZip z = builder.Build();
    c.breakIt(z);
    TZippyReader zip;
    OpenBytes(zip, z.bytes);  // the directory itself is sound
    ASSERT_TRUE(zip.FileExists(u"m"));
    EXPECT_EQ(Outcome([&] { zip.GetFile(u"m"); }), c.outcome);
    EXPECT_EQ(ReadEntry(zip, "first"), Text("1"));
  }
  TZippyReader zip;
  OpenBytes(zip, TZipBuilder().Stored("a", Text("A")).Build().bytes);
  EXPECT_EQ(Outcome([&] { zip.GetFile(u"b"); }), "zip: Key not found in uDictionary");
}

TEST(ZipReader, EntriesSharingTheirBytesAreCorrupt) {
  // A local entry "b" whose bytes lie inside the data of the stored entry
  // "a"; the directory entry of "b" is pointed at it (or at a's own local
  // header), so both names would give bytes of one stretch of the archive.
  TBuiltZip inner = TZipBuilder().Stored("b", Text("xyz")).Build();
  const Bytes innerLocal(inner.bytes.begin(), inner.bytes.begin() + static_cast<std::ptrdiff_t>(inner.cdEntries.at(0)));
  struct Case {
    const char* what;
    bool atHeaderOfA;
    bool bFirst;
  };
  for (const Case& c : std::vector<Case>{{"inside a's data, a first", false, false},
                                         {"inside a's data, b first", false, true},
                                         {"at a's local header", true, false}}) {
    SCOPED_TRACE(c.what);
    TBuiltZip z = TZipBuilder().Stored("a", innerLocal).Stored("b", Text("xyz")).Stored("c", Text("c")).Build();
    const size_t aData = z.localHeaders.at(0) + 30 + 1;
    z.SetCd32(1, testing::kCdLocalOffset, static_cast<uint32_t>(c.atHeaderOfA ? z.localHeaders.at(0) : aData));
    if (c.atHeaderOfA) {
      z.SetCd32(1, testing::kCdCompressedSize, static_cast<uint32_t>(innerLocal.size()));
      z.SetCd32(1, testing::kCdUncompressedSize, static_cast<uint32_t>(innerLocal.size()));
    }
    TZippyReader zip;
    OpenBytes(zip, z.bytes);
    const std::string second = c.bFirst ? "a" : "b";
    EXPECT_EQ(Outcome([&] { ReadEntry(zip, c.bFirst ? "b" : "a"); }), "ok");
    EXPECT_EQ(Outcome([&] { ReadEntry(zip, second); }), Corrupt(second));
    // The entry opened first opens again, and others are untouched.
    EXPECT_EQ(Outcome([&] { ReadEntry(zip, c.bFirst ? "b" : "a"); }), "ok");
    EXPECT_EQ(ReadEntry(zip, "c"), Text("c"));
  }
}

// Entries whose data is a small repeated DEFLATE stream unpack to far more
// than the archive: together they may unpack to the allowance of the
// archive's size, each counted once however often it is opened, and the
// entry that would pass it fails before anything of it is inflated.
TEST(ZipReader, EntriesUnpackTogetherToTheAllowanceOfTheArchivesSize) {
  const std::string mebibyte(size_t{1} << 20, ' ');
  const auto blanks = [&](size_t mebibytes) {
    return testing::RepeatedEntry("", testing::RepeatedDeflate("<x>", mebibyte, mebibytes, "</x>"));
  };
  TZipBuilder builder;
  for (const char* name : {"a", "b", "c"}) {
    TZipEntry entry = blanks(50);
    entry.name = name;
    builder.Add(entry);
  }
  const Bytes archive = builder.Build().bytes;
  const int64_t allowed = TWorkbookLimits::UnpackedAllowance(static_cast<int64_t>(archive.size()));
  ASSERT_EQ(allowed, TWorkbookLimits::kUnpackedFloorBytes);  // a small archive gets the floor

  TZippyReader zip;
  OpenBytes(zip, archive);
  for (const char* name : {"a", "b", "a", "b"}) {
    auto entry = zip.GetFile(FromUtf8(name));
    uint8_t head[3] = {};
    ASSERT_EQ(entry->Read(head, 3), 3);
    EXPECT_EQ(std::string(head, head + 3), "<x>");
  }
  const int64_t three = 3 * ((int64_t{50} << 20) + 7);
  EXPECT_EQ(Outcome([&] { zip.GetFile(u"c"); }),
            "other: Too many bytes unpacked from the package's parts (" + std::to_string(three) +
                "): The maximum number of bytes unpacked from the package's parts this program handles for one "
                "workbook is " + std::to_string(allowed) + ".");
  // A new open starts counting again.
  OpenBytes(zip, archive);
  EXPECT_EQ(Outcome([&] { zip.GetFile(u"c"); }), "ok");
}

// Read straight or through the second thread of a large entry, the same
// checks hold: the failure arrives when the entry has been read.
TEST(ZipReader, EntriesWhoseDataDisagreeWithTheDirectoryFailAtTheirEnd) {
  for (const size_t length : {size_t{20000}, static_cast<size_t>(TZippyReader::ReadAheadSize) + 5000}) {
    const Bytes data = Pattern(length, 9);
    const Bytes deflated = testing::DeflateRaw(data);
    Bytes broken = deflated;
    broken[broken.size() / 2] ^= 0xFF;
    Bytes badBlockType = deflated;
    badBlockType[0] |= 0x06;  // block type 3 does not exist
    struct Case {
      const char* what;
      TZipEntry entry;
    };
    const auto size = static_cast<uint32_t>(data.size());
    const std::vector<Case> cases = {
        {"stored, wrong CRC", TZipEntry("m", data, 0).Crc(testing::Crc32(data) ^ 1)},
        {"deflated, wrong CRC", TZipEntry("m", data).Crc(testing::Crc32(data) ^ 0x80000000)},
        {"data descriptor, wrong CRC", TZipEntry("m", data).DataDescriptor().Crc(0)},
        {"more data than declared", TZipEntry("m", data).UncompressedSize(size - 1)},
        {"less data than declared", TZipEntry("m", data).UncompressedSize(size + 1)},
        {"compressed size cut short", TZipEntry("m", data).CompressedSize(static_cast<uint32_t>(deflated.size() - 3))},
        {"corrupt DEFLATE data", TZipEntry("m", data).Raw(broken)},
        {"DEFLATE block of an unknown type", TZipEntry("m", data).Raw(badBlockType)},
        {"not DEFLATE data at all", TZipEntry("m", data).Raw(Bytes(5000, 0xFF))},
    };
    for (const bool ahead : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(length) + (ahead ? " read ahead" : ""));
        TZippyReader zip;
        OpenBytes(zip, TZipBuilder().Add(c.entry).Build().bytes);
        EXPECT_EQ(Outcome([&] {
                    auto s = ahead ? zip.GetFileReadAhead(u"m") : zip.GetFile(u"m");
                    ReadEntry(*s);
                  }),
                  Corrupt("m"));
      }
      TZippyReader zip;
      OpenBytes(zip, TZipBuilder().Deflated("m", data).Stored("s", data).Build().bytes);
      for (const char16_t* name : {u"m", u"s"}) {
        auto s = ahead ? zip.GetFileReadAhead(name) : zip.GetFile(name);
        EXPECT_EQ(s->Size(), static_cast<int64_t>(length));
        EXPECT_EQ(ReadEntry(*s), data);
      }
    }
  }
}

TEST(ZipReader, SeeksStayInsideTheEntryAndTheCheckSurvivesThem) {
  const Bytes data = Pattern(70000, 4);
  for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
    for (bool goodCrc : {true, false}) {
      SCOPED_TRACE(std::to_string(method) + (goodCrc ? " good" : " bad"));
      TZipEntry entry("m", data, method);
      if (!goodCrc) entry.Crc(7);
      TZippyReader zip;
      OpenBytes(zip, TZipBuilder().Add(entry).Build().bytes);
      auto s = zip.GetFile(u"m");
      Bytes piece(1000);
      ASSERT_EQ(s->Read(piece.data(), 1000), 1000);
      EXPECT_EQ(s->Seek(40000, TSeekOrigin::Beginning), 40000);  // forward
      ASSERT_EQ(s->Read(piece.data(), 1000), 1000);
      EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 40000));
      EXPECT_EQ(s->Seek(-41000, TSeekOrigin::Current), 0);  // back to the start
      EXPECT_EQ(s->Seek(-10, TSeekOrigin::End), 69990);
      EXPECT_EQ(Outcome([&] { s->Seek(1, TSeekOrigin::End); }), "zip: Trying to read after the end of the stream.");
      EXPECT_EQ(Outcome([&] { s->Seek(-1, TSeekOrigin::Beginning); }), "zip: Trying to read after the end of the stream.");
      s->SetPosition(0);
      EXPECT_EQ(Outcome([&] { EXPECT_EQ(ReadEntry(*s), data); }), goodCrc ? "ok" : Corrupt("m"));
    }
  }
}

TEST(ZipReader, CorpusArchivesOpen) {
  const auto folder = std::filesystem::path(KESTROW_TEST_DATA) / "workbooks" / "hostile";
  {
    const std::string bytes = testing::ReadBytes(folder / "EmptyZipFile.xlsx");
    TZippyReader zip;
    OpenBytes(zip, Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(zip.Files().Count(), 1);
    EXPECT_EQ(zip.Files().Item(0).Name, u"test.txt");
    EXPECT_EQ(ReadEntry(zip, "test.txt").size(), 19u);
  }
  const std::string bytes = testing::ReadBytes(folder / "Test_git_issue_385_backslash.xlsx");
  TZippyReader zip;
  OpenBytes(zip, Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(zip.Files().Count(), 10);
  for (int i = 0; i < zip.Files().Count(); ++i) {
    SCOPED_TRACE(ToUtf8(zip.Files().Item(i).Name));
    EXPECT_EQ(zip.Files().Item(i).Name.find(u'\\'), UString::npos);
    auto s = zip.GetFile(zip.Files().Item(i));
    EXPECT_EQ(static_cast<int64_t>(ReadEntry(*s).size()), s->Size());
  }
  const Bytes sheet = ReadEntry(zip, "xl/worksheets/sheet1.xml");
  EXPECT_NE(std::string(sheet.begin(), sheet.end()).find("<sheetData>"), std::string::npos);
}

}  // namespace
}  // namespace kestrow
