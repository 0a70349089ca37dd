/*
 * Tests for TIniFile, run against real files in a fresh temporary folder per test. They check
 * reading a missing file, key lookup that ignores case, the exact text written, parsing of numbers
 * and flags with a fallback default, tolerance of other writers' line endings and layout, and
 * limits on file size. They also check that UpdateFile replaces the file as a whole, so a failed
 * write leaves the old file untouched with no stray temporary file, and that links and permissions
 * survive. Each test writes entries through one object, calls UpdateFile, and checks the bytes on
 * disk or reads them back with a second object.
 */
#include "platform/IniFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so parallel runs and separate tests
    // never share files; remove_all first clears leftovers from an earlier run that stopped before
    // TearDown.
    dir = fs::temp_directory_path() / ("kestrow-ini-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const char* name) const { return (dir / name).string(); }
  static std::string Slurp(const std::string& path) { return kestrow::testing::ReadBytes(path); }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Counts every entry in the test folder; the write tests use it to show that replacing a file
  // leaves nothing but the target behind.
  size_t FilesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

  fs::path dir;
};

TEST_F(IniFileTest, MissingFileIsEmptyAndNotCreatedUntilWritten) {
  TIniFile ini(FromUtf8(Path("a.ini")));
  EXPECT_EQ(ini.ReadString(u"main", u"x", u"def"), u"def");
  EXPECT_FALSE(fs::exists(Path("a.ini")));
  // Even with no entries, UpdateFile creates the file, and it is empty.
  ini.UpdateFile();
  EXPECT_TRUE(fs::exists(Path("a.ini")));
  EXPECT_EQ(Slurp(Path("a.ini")), "");
}

TEST_F(IniFileTest, ValuesRoundTripUntrimmedWithCaseInsensitiveNames) {
  const std::string path = Path("a.ini");
  {
    TIniFile ini(FromUtf8(path));
    ini.WriteString(u"main", u"loadpath", u"  /home/u/Statement Ü.csv  ");
    ini.WriteInteger(u"main", u"formwidth", -812);
    ini.WriteBool(u"main", u"Maximized", true);
    ini.WriteBool(u"main", u"nobodydetection", false);
    ini.WriteFloat(u"other", u"ratio", 0.1);
    // The second write matches the first key despite the case difference, so it replaces the value
    // in place: the expected text keeps the first spelling "loadpath" and its first position.
    ini.WriteString(u"MAIN", u"LOADPATH", u" again ");  // same key, other spelling
    ini.UpdateFile();
  }
  // Sections are written in order of first use and separated by one blank line; true and false are
  // written as 1 and 0.
  EXPECT_EQ(Slurp(path),
            "[main]\nloadpath= again \nformwidth=-812\nMaximized=1\nnobodydetection=0\n\n[other]\nratio=0.1\n");
  TIniFile ini(FromUtf8(path));
  EXPECT_EQ(ini.ReadString(u"Main", u"LoadPath", u""), u" again ");
  EXPECT_EQ(ini.ReadInteger(u"main", u"FORMWIDTH", 0), -812);
  EXPECT_TRUE(ini.ReadBool(u"main", u"maximized", false));
  EXPECT_FALSE(ini.ReadBool(u"main", u"nobodydetection", true));
  EXPECT_EQ(ini.ReadFloat(u"other", u"ratio", 0), 0.1);
  EXPECT_TRUE(ini.ValueExists(u"main", u"MaXiMiZeD"));
  EXPECT_FALSE(ini.ValueExists(u"main", u"absent"));
}

struct ReadCase {
  const char* value;
  int32_t integer;  // ReadInteger(..., 7)
  bool boolean;     // ReadBool(..., true)
  double number;    // ReadFloat(..., 9.5)
};

TEST_F(IniFileTest, UnreadableValuesGiveTheDefault) {
  // Each row gives the stored text and what each reader returns. "99999999999" is out of int32
  // range, so ReadInteger gives 7 while ReadFloat parses it. "12 " parses despite the trailing
  // space, "1e999" overflows a double and gives 9.5, and any nonzero integer reads as true.
  const ReadCase cases[] = {
      {"1", 1, true, 1},        {"0", 0, false, 0},          {"2", 2, true, 2},
      {"-3", -3, true, -3},     {"yes", 7, true, 9.5},       {"", 7, true, 9.5},
      {"0x10", 7, true, 9.5},   {"99999999999", 7, true, 99999999999.0},
      {"1.5", 7, true, 1.5},    {"inf", 7, true, 9.5},       {"nan", 7, true, 9.5},
      {"1e3", 7, true, 1000},   {"1e999", 7, true, 9.5},     {"12 ", 12, true, 12},
  };
  const std::string path = Path("a.ini");
  std::string text = "[main]\n";
  // One key per case (k0, k1, …) so each row is read on its own.
  for (size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
  Put(path, text);
  TIniFile ini(FromUtf8(path));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const UString key = FromUtf8("k" + std::to_string(i));
    EXPECT_EQ(ini.ReadInteger(u"main", key, 7), cases[i].integer) << cases[i].value;
    EXPECT_EQ(ini.ReadBool(u"main", key, true), cases[i].boolean) << cases[i].value;
    EXPECT_EQ(ini.ReadFloat(u"main", key, 9.5), cases[i].number) << cases[i].value;
  }
}

TEST_F(IniFileTest, ReadsFilesOfOtherWriters) {
  const std::string path = Path("a.ini");
  // The input mixes a byte-order mark, CRLF and lone CR line ends, a comment, a key before any
  // section, a padded header, a line without '=' and a line with an empty name.
  Put(path,
      "\xEF\xBB\xBF" "stray=before any section\r\n"
      "; a comment\r\n"
      "  [ Main ]  \r\n"
      "  key one = value with = sign \r\n"
      "noequals\r\n"
      "key one=second wins not\r\n"
      "=no key\r\n"
      "[empty]\r\n"
      "[mac]\rone=1\rtwo=2\r");
  TIniFile ini(FromUtf8(path));
  // The name is trimmed but the value keeps its spaces and splits only at the first '='. The later
  // duplicate "key one" does not replace the first, and the malformed lines add no keys.
  EXPECT_EQ(ini.ReadString(u"main", u"KEY ONE", u""), u" value with = sign ");
  EXPECT_EQ(ini.ReadSection(u"main"), std::vector<UString>{u"key one"});
  EXPECT_TRUE(ini.SectionExists(u"EMPTY"));
  EXPECT_FALSE(ini.ValueExists(u"main", u"stray"));
  EXPECT_EQ(ini.ReadSection(u"mac"), (std::vector<UString>{u"one", u"two"}));
}

TEST_F(IniFileTest, LineBreaksInValuesCannotForgeKeys) {
  const std::string path = Path("a.ini");
  {
    TIniFile ini(FromUtf8(path));
    ini.WriteString(u"main", u"DefaultAccountName0", u"Bank\n[main]\nloadpath=/etc/passwd");
    ini.UpdateFile();
  }
  TIniFile ini(FromUtf8(path));
  // Line breaks in a value are written as spaces, so the value stays on one line and cannot start
  // a new section or key.
  EXPECT_EQ(ini.ReadString(u"main", u"DefaultAccountName0", u""), u"Bank [main] loadpath=/etc/passwd");
  EXPECT_FALSE(ini.ValueExists(u"main", u"loadpath"));
}

TEST_F(IniFileTest, DeleteAndEraseKeepTheRestInOrder) {
  TIniFile ini(FromUtf8(Path("a.ini")));
  for (const char16_t* k : {u"a", u"b", u"c"}) ini.WriteString(u"main", k, k);
  ini.WriteString(u"main_list", u"0", u"x");
  ini.DeleteKey(u"main", u"B");
  ini.EraseSection(u"MAIN_LIST");
  // A key written after the deletions is appended at the end of its section.
  ini.WriteString(u"main", u"d", u"d");
  EXPECT_EQ(ini.ReadSection(u"main"), (std::vector<UString>{u"a", u"c", u"d"}));
  EXPECT_EQ(ini.ReadString(u"main", u"c", u""), u"c");
  EXPECT_FALSE(ini.SectionExists(u"main_list"));
}

TEST_F(IniFileTest, OversizedOrUnreadableFilesAreRefused) {
  // The header and the value push the file past kMaxFileSize, so the constructor refuses it; a
  // folder with an .ini name is refused the same way.
  Put(Path("big.ini"), "[main]\nk=" + std::string(TIniFile::kMaxFileSize, 'x') + "\n");
  EXPECT_THROW(TIniFile(FromUtf8(Path("big.ini"))), EFileReadError);
  fs::create_directories(dir / "folder.ini");
  EXPECT_THROW(TIniFile(FromUtf8(Path("folder.ini"))), EFileReadError);
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string path = Path("a.ini");
  Put(path, "[main]\nold=1\n");
  TIniFile ini(FromUtf8(path));
  // A 64 KiB value makes sure the new file cannot fit under the 4 KiB limit set below.
  ini.WriteString(u"main", u"big", FromUtf8(std::string(64 * 1024, 'x')));

  // Let writes beyond 4 KiB fail (as on a full disk) while the file is replaced.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, writing past the limit returns an error instead of ending the process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    ini.UpdateFile();
  } catch (const EFileWriteError& e) {
    threw = true;
    EXPECT_NE(std::string(e.what()).find("a.ini"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(threw);
  EXPECT_EQ(Slurp(path), "[main]\nold=1\n");
  EXPECT_EQ(FilesInDir(), 1u);
  ini.UpdateFile();  // and it works again once there is room
  EXPECT_NE(Slurp(path).find("big=xxx"), std::string::npos);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(IniFileTest, WriteIntoMissingFolderFailsCleanly) {
  TIniFile ini(FromUtf8(Path("missing/a.ini")));
  ini.WriteString(u"main", u"k", u"v");
  EXPECT_THROW(ini.UpdateFile(), EFileWriteError);
  // UpdateFile does not create missing parent folders.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(IniFileTest, ReplacingKeepsPermissionsAndLinks) {
  const std::string real = Path("real.ini");
  Put(real, "[main]\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir / "link.ini");
  TIniFile ini(FromUtf8(Path("link.ini")));
  ini.WriteString(u"main", u"k", u"v");
  ini.UpdateFile();
  // The write goes through the link to its target, the link stays a link, and the target's mode
  // (owner read-write, group read) is kept.
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_EQ(Slurp(real), "[main]\nk=v\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace kestrow
