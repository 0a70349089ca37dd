#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Latin1.h"
#include "platform/LineStore.h"
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using Bytes = std::vector<uint8_t>;

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(KESTROW_TEST_DATA) / "encodings" / name;
}

struct DecodeCase {
  const char* file;
  int codePage;  // 0: UTF-8 with BOM, -1: UTF-8 without, -2: UTF-16LE
  const char* expected;
};

Encoding Pick(int code) {
  switch (code) {
    case 0: return Encoding::UTF8();
    case -1: return Encoding::UTF8NoBOM();
    case -2: return Encoding::Unicode();
    default: return Encoding::FromCodePage(code);
  }
}

TEST(Encoding, DecodesEachFixture) {
  const DecodeCase cases[] = {
      {"cp932.txt", 932, "日付,金額,摘要\r\n2024/01/15,-1200,コンビニ ① ～\r\n"},
      {"cp1250.txt", 1250, "Data;Kwota;Opis\r\n15.01.2024;-12,50;Zażółć gęślą jaźń\r\n"},
      {"cp1255.txt", 1255, "תאריך,סכום,תיאור\r\n15/01/2024,-12.50,קפה ₪\r\n"},
      {"cp437.txt", 437, "╔══╗ Çüé ░▒▓ ½ £\r\n"},
      {"utf16le.txt", -2, "Date\tAmount\r\n01/15/2024\t-12.50 Ω 😀\r\n"},
      {"utf8bom.txt", 0, "Date,Amount,Payee\n01/15/2024,-12.50,Café €\n"},
      {"utf8bom.txt", -1, "\xEF\xBB\xBF" "Date,Amount,Payee\n01/15/2024,-12.50,Café €\n"},
      {"utf8bom.txt", 1252, "ï»¿Date,Amount,Payee\n01/15/2024,-12.50,CafÃ© â‚¬\n"},
      // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252.
      {"cp1252.txt", 1252,
       "€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ\r\nCafé\r\n"},
      {"invalid_utf8.txt", 0, "ok \uFFFD x \uFFFD"},
      // A lead byte without a valid trail byte, then one cut off at the end.
      {"invalid_cp932.txt", 932, "a\uFFFD b\uFFFD"},
  };
  for (const auto& c : cases) {
    Bytes bytes = ReadFileBytes(Fixture(c.file));
    EXPECT_EQ(ToUtf8(Pick(c.codePage).Decode(bytes)), c.expected) << c.file << " " << c.codePage;
  }
}

TEST(Encoding, AnsiHasNoMarkAndTheDefaultIsUtf8) {
  EXPECT_TRUE(Encoding() == Encoding::UTF8());
  EXPECT_EQ(Encoding::ANSI(1252).CodePage(), 1252);
  EXPECT_TRUE(Encoding::ANSI(1252).Preamble().empty());
}

struct EncodeCase {
  int codePage;
  const char* text;
  Bytes expected;
};

TEST(Encoding, EncodesWithQuestionMarksForMissingCharacters) {
  const EncodeCase cases[] = {
      {1252, "Café €", {'C', 'a', 'f', 0xE9, ' ', 0x80}},
      {1252, "Ω日😀x", {'?', '?', '?', 'x'}},  // the surrogate pair is one character
      {1250, "Łódź", {0xA3, 0xF3, 0x64, 0x9F}},
      {1255, "קפה ₪", {0xF7, 0xF4, 0xE4, ' ', 0xA4}},
      {437, "½£", {0xAB, 0x9C}},
      {932, "日付①", {0x93, 0xFA, 0x95, 0x74, 0x87, 0x40}},
      {932, "a€😀b", {'a', '?', '?', 'b'}},
      {65001, "é", {0xC3, 0xA9}},
      {1200, "A😀", {'A', 0, 0x3D, 0xD8, 0x00, 0xDE}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoding::FromCodePage(c.codePage).Encode(FromUtf8(c.text)), c.expected) << c.codePage << " " << c.text;
    // Appending keeps what the buffer held.
    Bytes appended = {'>'};
    Encoding::FromCodePage(c.codePage).EncodeAppend(FromUtf8(c.text), appended);
    Bytes expected = {'>'};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(appended, expected) << c.codePage << " " << c.text;
  }
  EXPECT_EQ(Encoding::UTF8().Preamble(), (Bytes{0xEF, 0xBB, 0xBF}));
  EXPECT_TRUE(Encoding::UTF8NoBOM().Preamble().empty());
  EXPECT_EQ(Encoding::Unicode().Preamble(), (Bytes{0xFF, 0xFE}));
  EXPECT_EQ(Encoding::BigEndianUnicode().Encode(u"A"), (Bytes{0, 'A'}));
  EXPECT_EQ(Encoding::Unicode().Decode(Bytes{'A', 0, 'B'}), u"A\uFFFD");  // odd last byte
}

TEST(Encoding, KnowsTheWorkbookCodePages) {
  const int known[] = {437, 850, 852, 866, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255,
                       1256, 1257, 1258, 1361, 10000, 10007, 20127, 20866, 28591, 28605, 37, 500, 20273,
                       51932, 54936, 50220, 65000, 12000, 1200, 1201, 65001};
  for (int cp : known) {
    Encoding e = Encoding::UTF8();
    ASSERT_TRUE(Encoding::TryFromCodePage(cp, e)) << cp;
    EXPECT_EQ(e.CodePage(), cp);
    // Every byte decodes to something, whatever the page.
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    EXPECT_FALSE(e.Decode(all).empty()) << cp;
  }
  EXPECT_EQ(ToUtf8(Encoding::FromCodePage(10000).Decode(Bytes{0x8E, 0xA5})), "é•");
  EXPECT_EQ(ToUtf8(Encoding::FromCodePage(20127).Decode(Bytes{'a', 0xE9})), "a\uFFFD");
  const int unknown[] = {0, -1, 12345, 99999, 70000};
  for (int cp : unknown) {
    Encoding e = Encoding::UTF8();
    EXPECT_FALSE(Encoding::TryFromCodePage(cp, e)) << cp;
    EXPECT_THROW(Encoding::FromCodePage(cp), Exception) << cp;
  }
}

TEST(Encoding, RandomBytesNeverBreakTheMultiByteDecoders) {
  uint32_t seed = 99;
  Bytes noise(4096);
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  for (int cp : {932, 936, 949, 950, 54936, 50220, 65000, 12000, 1201, 65001, 1200}) {
    UString text = Encoding::FromCodePage(cp).Decode(noise);
    EXPECT_LE(text.size(), noise.size() * 2) << cp;
    EXPECT_FALSE(text.empty()) << cp;
  }
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

// Decoding into lines a slice at a time gives the lines of the whole text,
// for every kind of encoding and with slices that end next to multi-byte
// characters, CR LF pairs, byte-order marks and invalid bytes; into a line
// store as into a list, also where whole slices are ASCII (split without
// decoding) and a later one is not (the store widens).
TEST(Encoding, DecodedLinesEqualTheWholeTextsLines) {
  struct Case {
    const char* name;
    Encoding encoding;
  };
  const Case cases[] = {{"utf8", Encoding::UTF8()},          {"utf8 no bom", Encoding::UTF8NoBOM()},
                        {"utf16le", Encoding::Unicode()},     {"utf16be", Encoding::BigEndianUnicode()},
                        {"1252", Encoding::ANSI(1252)},       {"932", Encoding::FromCodePage(932)},
                        {"936", Encoding::FromCodePage(936)}, {"949", Encoding::FromCodePage(949)},
                        {"950", Encoding::FromCodePage(950)}};
  UString mixed = u"\uFEFFDate,Payee\r\n";
  const char16_t* pieces[] = {u"\u65E5\u4ED8,", u"caf\u00E9", u"\r\n", u"\n", u"\r", u"\uFEFF", u"x", u"\U0001F600"};
  uint32_t seed = 7;
  while (mixed.size() < 1'300'000) {
    seed = seed * 1103515245u + 12345u;
    mixed += pieces[(seed >> 16) % std::size(pieces)];
  }
  UString ascii = u"Date,Payee\r\n";
  const char16_t* asciiPieces[] = {u"01/02/2024,", u"x", u"\r\n", u"\n", u"\r", u"\x01", u"\t"};
  while (ascii.size() < 1'200'000) {
    seed = seed * 1103515245u + 12345u;
    ascii += asciiPieces[(seed >> 16) % std::size(asciiPieces)];
  }
  ascii += u"caf\u00E9\r\n\u65E5\u4ED8\n";
  for (const UString& text : {mixed, ascii})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(text == ascii ? " ascii" : " mixed"));
    Bytes bytes = c.encoding.Preamble();
    const Bytes body = c.encoding.Encode(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0xE2);  // a broken last sequence
    TStringList whole;
    whole.LoadFromBytes(bytes, c.encoding);
    std::vector<UString> lines;
    c.encoding.DecodeLines(bytes.data(), bytes.size(), lines);
    ASSERT_EQ(lines.size(), static_cast<size_t>(whole.Count()));
    EXPECT_TRUE(lines == whole.ToVector());
    TLineStore store;
    c.encoding.DecodeLines(bytes.data(), bytes.size(), store);
    EXPECT_TRUE(store.ToVector() == lines);
    // Handed over in pieces, odd-sized ones too (small ones over the first
    // bytes only), with a hint of the size that is too small.
    for (size_t piece : {size_t{13}, size_t{4099}}) {
      const size_t count = piece < 100 ? std::min<size_t>(bytes.size(), 150'000) : bytes.size();
      std::vector<UString> whole;
      c.encoding.DecodeLines(bytes.data(), count, whole);
      TLineStore pieces;
      Encoding::LineDecoder decoder(c.encoding, pieces, count / 3);
      for (size_t at = 0; at < count; at += piece) decoder.Feed(bytes.data() + at, std::min(piece, count - at));
      decoder.Finish();
      EXPECT_TRUE(pieces.ToVector() == whole) << piece;
    }
  }
}

// A single-byte page decodes each line straight into the store: any bytes
// (every value, CR and LF alone and paired, long lines among short ones)
// give the lines of the decoded whole text, each held a byte a character
// exactly when its characters fit in 8 bits, whole or in pieces.
TEST(Encoding, SingleByteLinesDecodeStraightIntoTheStore) {
  uint32_t seed = 11;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  Bytes bytes;
  while (bytes.size() < 400'000) {
    const size_t length = next(8) == 0 ? 20'000 + next(50'000) : next(40);
    // Lines of ASCII only, of bytes whose characters fit in 8 bits on most
    // pages, or of any bytes.
    const uint32_t kind = next(3);
    for (size_t k = 0; k < length; ++k) {
      const uint32_t b = kind == 0 ? 0x20 + next(0x5F) : kind == 1 ? 0xC0 + next(0x40) : next(256);
      bytes.push_back(static_cast<uint8_t>(b == '\r' || b == '\n' ? 'x' : b));
    }
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (const char* c = breaks[next(3)]; *c; ++c) bytes.push_back(static_cast<uint8_t>(*c));
  }
  for (int page : {1252, 1250, 1251, 1255, 437, 850}) {
    SCOPED_TRACE(page);
    Encoding encoding;
    if (!Encoding::TryFromCodePage(page, encoding)) continue;
    std::vector<UString> lines;
    SplitLinesInto(encoding.Decode(bytes.data(), bytes.size()), lines);
    TLineStore store;
    encoding.DecodeLines(bytes.data(), bytes.size(), store);
    ASSERT_TRUE(store.ToVector() == lines);
    for (size_t i = 0; i < store.size(); ++i) ASSERT_EQ(store.IsNarrow(i), FitsLatin1(lines[i])) << i;
    TLineStore pieces;
    Encoding::LineDecoder decoder(encoding, pieces, bytes.size());
    for (size_t at = 0; at < bytes.size(); at += 7919) decoder.Feed(bytes.data() + at, std::min<size_t>(7919, bytes.size() - at));
    decoder.Finish();
    EXPECT_TRUE(pieces.ToVector() == lines);
  }
}

// The store gives back the lines it was given, 8-bit ones, wider ones and
// both mixed, with lines dropped at either end.
TEST(LineStore, GivesBackItsLines) {
  struct Case {
    const char* name;
    std::vector<UString> lines;
  };
  const Case cases[] = {
      {"none", {}},
      {"8-bit", {u"Date,Amount", u"", u"caf\u00E9 \u00FF", u"\t\x01"}},
      {"a wide line among 8-bit ones", {u"Date,Amount", u"caf\u00E9", u"\u65E5\u4ED8,\u00E9", u"", u"x"}},
      {"wide from the start", {u"\U0001F600", u"plain", u"\u0100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLineStore store;
    for (const UString& line : c.lines) store.push_back(line);
    ASSERT_EQ(store.size(), c.lines.size());
    EXPECT_EQ(store.ToVector(), c.lines);
    UString scratch;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(store.View(i, scratch), c.lines[i]);
      EXPECT_EQ(store.Length(i), c.lines[i].size());
      EXPECT_EQ(store.Holds(i, u','), c.lines[i].find(u',') != UString::npos);
    }
    EXPECT_TRUE(store == TLineStore(c.lines));
    if (c.lines.size() < 2) continue;
    TLineStore cut = store;
    cut.EraseFront(1);
    cut.Truncate(cut.size() - 1);
    EXPECT_EQ(cut.ToVector(), std::vector<UString>(c.lines.begin() + 1, c.lines.end() - 1));
    cut.push_back(u"added \u0100");
    EXPECT_EQ(cut[cut.size() - 1], u"added \u0100");
    EXPECT_EQ(cut.size(), c.lines.size() - 1);
  }
}

using StringListFiles = TempDir;

TEST_F(StringListFiles, LoadsAndSavesWithAnEncoding) {
  TStringList lines;
  lines.LoadFromFile(Fixture("cp1250.txt"), Encoding::FromCodePage(1250));
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(ToUtf8(lines[1]), "15.01.2024;-12,50;Zażółć gęślą jaźń");

  lines.LoadFromFile(Fixture("utf8bom.txt"), Encoding::UTF8());
  EXPECT_EQ(lines[0], u"Date,Amount,Payee");

  TStringList out;
  out.Add(u"!TRNS\tDATE");
  out.Add(FromUtf8("TRNS\tCafé Ω"));
  out.SaveToFile(dir_ / "out.iif", Encoding::ANSI(1252));
  EXPECT_EQ(ReadFileBytes(dir_ / "out.iif"),
            (Bytes{'!', 'T', 'R', 'N', 'S', '\t', 'D', 'A', 'T', 'E', '\n',
                   'T', 'R', 'N', 'S', '\t', 'C', 'a', 'f', 0xE9, ' ', '?', '\n'}));
  out.SaveToFile(dir_ / "out.txt", Encoding::UTF8());
  Bytes utf8 = ReadFileBytes(dir_ / "out.txt");
  ASSERT_GE(utf8.size(), 3u);
  EXPECT_EQ(Bytes(utf8.begin(), utf8.begin() + 3), (Bytes{0xEF, 0xBB, 0xBF}));
  TStringList back;
  back.LoadFromBytes(utf8, Encoding::UTF8());
  EXPECT_EQ(back.ToVector(), out.ToVector());
}

using Files = TempDir;

TEST_F(Files, ReadingReportsTheFile) {
  try {
    ReadFileBytes(dir_ / "missing.csv");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.csv"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadFileBytes(dir_), Exception);
  EXPECT_TRUE(ReadFileBytes(Fixture("cp437.txt")).size() == 18);
}

// Whatever a path names, reading it ends at once: anything but a regular
// file is refused before it is opened, and a size limit is kept.
TEST_F(Files, ReadingRefusesWhatIsNoRegularFileOrTooLarge) {
  // Were a read to wait on the FIFO or run on through /dev/zero, the alarm
  // ends the test program instead of letting it hang.
  alarm(20);
  ASSERT_EQ(mkfifo((dir_ / "fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir_ / "fifo.csv", dir_ / "link-to-fifo.csv");
  std::filesystem::create_directory(dir_ / "folder.csv");
  {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = (dir_ / "socket.csv").string();
    ASSERT_LT(name.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(s);
  }
  { std::ofstream(dir_ / "plain.csv", std::ios::binary) << "a,b\n1,2\n"; }
  { std::ofstream(dir_ / "empty.csv", std::ios::binary); }
  // Sparse: as large as the limit says, without taking the disk space.
  for (auto [name, size] : {std::pair{"two-gb.csv", kMaxReadFileSize}, std::pair{"over.csv", kMaxReadFileSize + 1}}) {
    std::ofstream(dir_ / name, std::ios::binary);
    std::filesystem::resize_file(dir_ / name, size);
  }

  struct Case {
    std::filesystem::path path;
    uint64_t maxSize;
    const char* error;  // nullptr: read
    size_t size;
  };
  const Case cases[] = {
      {dir_ / "plain.csv", kMaxReadFileSize, nullptr, 8},
      {dir_ / "plain.csv", 8, nullptr, 8},
      {dir_ / "plain.csv", 7, "The file is larger than 7 bytes.", 0},
      {dir_ / "empty.csv", kMaxReadFileSize, nullptr, 0},
      // Files that report no size, as those of /proc, are still read.
      {"/proc/self/status", kMaxReadFileSize, nullptr, 1},
      {dir_ / "over.csv", kMaxReadFileSize, "The file is larger than 2 GB.", 0},
      {dir_ / "two-gb.csv", uint64_t{1} << 20, "The file is larger than 1 MB.", 0},
      {dir_ / "fifo.csv", kMaxReadFileSize, "The file is not a regular file.", 0},
      {dir_ / "link-to-fifo.csv", kMaxReadFileSize, "The file is not a regular file.", 0},
      {dir_ / "folder.csv", kMaxReadFileSize, "The file is not a regular file.", 0},
      {dir_ / "socket.csv", kMaxReadFileSize, "The file is not a regular file.", 0},
      {"/dev/zero", kMaxReadFileSize, "The file is not a regular file.", 0},
      {"/dev/null", kMaxReadFileSize, "The file is not a regular file.", 0},
      {dir_ / "missing.csv", kMaxReadFileSize, "No such file or directory", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      const Bytes bytes = ReadFileBytes(c.path, c.maxSize);
      EXPECT_EQ(c.error, nullptr);
      if (c.path.string().rfind("/proc/", 0) == 0) {
        EXPECT_GE(bytes.size(), c.size);
      } else {
        EXPECT_EQ(bytes.size(), c.size);
      }
    } catch (const Exception& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      const std::string text = e.what();
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
      EXPECT_NE(text.find(c.path.filename().string()), std::string::npos) << text;
    }
  }

  // Only a missing file is no error when the file may be missing.
  EXPECT_FALSE(ReadFileBytesIfExists(dir_ / "missing.csv").has_value());
  EXPECT_EQ(ReadFileBytesIfExists(dir_ / "plain.csv").value().size(), 8u);
  EXPECT_THROW(ReadFileBytesIfExists(dir_ / "fifo.csv"), Exception);
  alarm(0);
}

TEST_F(Files, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  std::filesystem::path target = dir_ / "a.iif";
  WriteFileAtomic(target, Bytes{'o', 'l', 'd'});
  EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
  WriteFileAtomic(target, Bytes{'n', 'e', 'w', '!'});
  EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w', '!'}));
  WriteFileAtomic(target, Bytes{});
  EXPECT_TRUE(ReadFileBytes(target).empty());
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(Files, FailedWriteKeepsTheOldFile) {
  std::filesystem::path target = dir_ / "keep.iif";
  WriteFileAtomic(target, Bytes{'o', 'l', 'd'});

  // The file system refuses the data part-way: the write fails with EFBIG
  // once the file would exceed the size limit.
  Bytes big(64 * 1024, 'x');
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    WriteFileAtomic(target, big);
  } catch (const Exception&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(EntryCount(), 1u);

  // The rename fails: the target is a directory that holds a file.
  std::filesystem::create_directory(dir_ / "sub");
  WriteFileAtomic(dir_ / "sub" / "inner", Bytes{'1'});
  EXPECT_THROW(WriteFileAtomic(dir_ / "sub", Bytes{'2'}), Exception);
  EXPECT_EQ(EntryCount(), 2u);
  EXPECT_EQ(ReadFileBytes(dir_ / "sub" / "inner"), (Bytes{'1'}));

  EXPECT_THROW(WriteFileAtomic(dir_ / "no-such-folder" / "x.iif", Bytes{'1'}), Exception);
}

// Written in pieces, the file appears only on Commit; a writer dropped
// without Commit, or after a failed piece, leaves the old file and no
// temporary one.
TEST_F(Files, AtomicWriterInPieces) {
  const std::filesystem::path target = dir_ / "pieces.iif";
  WriteFileAtomic(target, Bytes{'o', 'l', 'd'});
  const Bytes piece(40000, 'p');
  {
    AtomicFileWriter file(target);
    for (int i = 0; i < 5; ++i) file.Write(piece.data(), piece.size());
    file.Write(nullptr, 0);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(EntryCount(), 2u);
    file.Commit();
    EXPECT_THROW(file.Write(piece.data(), 1), Exception);
    EXPECT_THROW(file.Commit(), Exception);
  }
  EXPECT_EQ(ReadFileBytes(target).size(), 5 * piece.size());
  EXPECT_EQ(EntryCount(), 1u);

  {
    AtomicFileWriter file(target);
    file.Write(piece.data(), piece.size());
  }  // no Commit: an exception on the way out
  EXPECT_EQ(ReadFileBytes(target).size(), 5 * piece.size());
  EXPECT_EQ(EntryCount(), 1u);

  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  {
    AtomicFileWriter file(target);
    file.Write(piece.data(), 1000);
    EXPECT_THROW(file.Write(piece.data(), piece.size()), Exception);
    EXPECT_EQ(EntryCount(), 1u);  // the temporary file is gone at once
    EXPECT_THROW(file.Commit(), Exception);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadFileBytes(target).size(), 5 * piece.size());
  EXPECT_EQ(EntryCount(), 1u);

  try {
    AtomicFileWriter file(dir_ / "no-such-folder" / "x.iif");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("x.iif"), std::string::npos) << e.what();
  }
}

// Exclusive creation: an existing target is refused before anything is
// written and stays as it was; a name taken while the file was being
// written is not replaced either, and no temporary file is left.
TEST_F(Files, AtomicWriterRefusingAnExistingFile) {
  const std::filesystem::path target = dir_ / "taken.iif";
  WriteFileAtomic(target, Bytes{'o', 'l', 'd'});
  EXPECT_THROW(AtomicFileWriter(target, AtomicFileWriter::IfExists::Refuse), Exception);
  EXPECT_EQ(EntryCount(), 1u);

  const std::filesystem::path fresh = dir_ / "fresh.iif";
  {
    AtomicFileWriter file(fresh, AtomicFileWriter::IfExists::Refuse);
    file.Write(reinterpret_cast<const uint8_t*>("new"), 3);
    WriteFileAtomic(fresh, Bytes{'r', 'a', 'c', 'e'});
    EXPECT_THROW(file.Commit(), Exception);
  }
  EXPECT_EQ(ReadFileBytes(fresh), (Bytes{'r', 'a', 'c', 'e'}));
  EXPECT_EQ(EntryCount(), 2u);

  std::filesystem::remove(fresh);
  {
    AtomicFileWriter file(fresh, AtomicFileWriter::IfExists::Refuse);
    file.Write(reinterpret_cast<const uint8_t*>("new"), 3);
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(fresh), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(EntryCount(), 2u);
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A line is decoded into the store as it comes, so a file's pieces may cut
// it anywhere: inside a mark, a UTF-8 sequence, a UTF-16 unit or surrogate
// pair, or between the CR and LF of one break. Every cut, and pieces of one
// to five bytes, give the lines of the whole text, each held a byte a
// character exactly when its characters fit in 8 bits.
TEST(Encoding, LinesAreTheSameWhereverThePiecesAreCut) {
  const struct {
    const char* name;
    Encoding encoding;
    Bytes bytes;
    std::vector<UString> lines;
  } cases[] = {
      {"UTF-8 mark", Encoding::UTF8(), {0xEF, 0xBB, 0xBF, 'a', '\n', 'b'}, {u"a", u"b"}},
      {"UTF-8 mark alone", Encoding::UTF8(), {0xEF, 0xBB, 0xBF}, {}},
      {"UTF-8 text shorter than the mark", Encoding::UTF8(), {0xEF, 0xBB}, {u"\uFFFD"}},
      {"UTF-8 mark kept without one", Encoding::UTF8NoBOM(), {0xEF, 0xBB, 0xBF, 'a'}, {u"\uFEFFa"}},
      {"UTF-8 sequences of two, three and four bytes",
       Encoding::UTF8(),
       {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, '\n', 'x'},
       {u"\u00E9\u20AC\U0001F600", u"x"}},
      {"UTF-8 cut short before a break", Encoding::UTF8(), {'a', 0xE2, 0x82, '\r', '\n', 'b'}, {u"a\uFFFD", u"b"}},
      {"UTF-8 cut short at the end", Encoding::UTF8NoBOM(), {'a', 0xF0, 0x9F, 0x98}, {u"a\uFFFD"}},
      {"UTF-8 invalid, overlong and surrogate",
       Encoding::UTF8(),
       {0x80, 'a', 0xFF, 0xC0, 0xAF, 0xED, 0xA0, 0x80, 'b'},
       {u"\uFFFDa\uFFFD\uFFFD\uFFFDb"}},
      {"CR, LF and CR LF", Encoding::UTF8(), {'a', '\r', '\n', 'b', '\r', '\r', '\n', 'c', '\n', '\n'},
       {u"a", u"b", u"", u"c", u""}},
      {"a line that turns wide at its end", Encoding::UTF8(),
       {'a', 'b', 'c', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, '\n', 0xC3, 0xA9, '\r', 'x'},
       {u"abc\u00E9\u20AC", u"\u00E9", u"x"}},
      {"UTF-16 mark and a lone last byte", Encoding::Unicode(), {0xFF, 0xFE, 'a', 0, '\n', 0, 'b'}, {u"a", u"\uFFFD"}},
      {"UTF-16 pair and lone surrogates", Encoding::Unicode(),
       {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'x', 0, 0x00, 0xDC},
       {u"\U0001F600\xD800x\xDC00"}},
      {"UTF-16 big-endian", Encoding::BigEndianUnicode(), {0xFE, 0xFF, 0, 'a', 0, '\r', 0, '\n', 0, 'b'}, {u"a", u"b"}},
      {"UTF-16 units holding the bytes of breaks", Encoding::Unicode(), {0, '\n', '\n', '\r', '\r', 0},
       {u"\u0A00\u0D0A"}},
      {"UTF-16 other mark kept", Encoding::Unicode(), {0xFE, 0xFF, 'a', 0}, {u"\uFFFEa"}},
      // The CR is the 4,096th character: decoded text is passed on in runs.
      {"CR LF after 4,095 characters", Encoding::UTF8(), Bytes(4095, 'a') + Bytes{'\r', '\n', 'b'},
       {UString(4095, u'a'), u"b"}},
      {"single-byte page", Encoding::FromCodePage(1252), {'a', 'b', 0x80, '\r', 0xE9, '\r'}, {u"ab\u20AC", u"\u00E9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& b = c.bytes;
    auto check = [&](const TLineStore& store, const std::string& how) {
      ASSERT_TRUE(store.ToVector() == c.lines) << how;
      for (size_t i = 0; i < store.size(); ++i) EXPECT_EQ(store.IsNarrow(i), FitsLatin1(c.lines[i])) << how << " " << i;
    };
    std::vector<UString> reference;
    SplitLinesInto(c.encoding.Decode(b), reference);
    ASSERT_TRUE(reference == c.lines);
    TLineStore whole;
    c.encoding.DecodeLines(b.data(), b.size(), whole);
    check(whole, "whole");
    for (size_t cut = 0; cut <= b.size(); ++cut) {
      TLineStore store;
      Encoding::LineDecoder decoder(c.encoding, store, b.size());
      decoder.Feed(b.data(), cut);
      decoder.Feed(b.data() + cut, b.size() - cut);
      decoder.Finish();
      check(store, "cut at " + std::to_string(cut));
    }
    for (size_t piece = 1; piece <= 5; ++piece) {
      TLineStore store;
      Encoding::LineDecoder decoder(c.encoding, store, 0);
      for (size_t at = 0; at < b.size(); at += piece) decoder.Feed(b.data() + at, std::min(piece, b.size() - at));
      decoder.Finish();
      check(store, "pieces of " + std::to_string(piece));
    }
  }
}

// UTF-8 and a single-byte page read sixteen bytes at a time give the lines
// of the text decoded whole, a character at a time: random texts from a table of sequences
// (ASCII runs, sequences of two to four bytes, invalid and cut-short ones,
// CR, LF and CR LF) after a lead of every length up to two blocks, so that
// each falls at every place of a block, handed over in pieces cut at and
// next to the block and run edges.
TEST(Encoding, LinesReadByBlocksAreTheSameWhereverTheBlocksFall) {
  const Bytes pieces[] = {{'a'},       {'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'},
                          {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0x80}, {0xFF}, {0xC0, 0xAF},
                          {0xE2, 0x82}, {0xED, 0xA0, 0x80}, {'\r'}, {'\n'}, {'\r', '\n'}, {' '}, {0x7F}};
  uint32_t seed = 3;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
  for (size_t lead = 0; lead <= 33; ++lead) {
    Bytes b(lead, 'x');
    while (b.size() < lead + 9000) {
      const Bytes& p = pieces[next() % std::size(pieces)];
      b.insert(b.end(), p.begin(), p.end());
    }
    for (const Encoding& encoding : {Encoding::UTF8NoBOM(), Encoding::ANSI(1252)}) {
      std::vector<UString> reference;
      SplitLinesInto(encoding.Decode(b), reference);
      for (size_t piece : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{4095}, size_t{4096}, b.size()}) {
        SCOPED_TRACE(::testing::Message() << encoding.CodePage() << " " << lead << " in pieces of " << piece);
        TLineStore store;
        Encoding::LineDecoder decoder(encoding, store, b.size());
        for (size_t at = 0; at < b.size(); at += piece) decoder.Feed(b.data() + at, std::min(piece, b.size() - at));
        decoder.Finish();
        ASSERT_TRUE(store.ToVector() == reference);
      }
    }
  }
}

}  // namespace
}  // namespace kestrow
