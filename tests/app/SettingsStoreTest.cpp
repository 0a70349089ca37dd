#include "app/settings_helper.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "ScriptedDesktop.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::TempFolders;

class SettingsStore : public ::testing::Test {
 protected:
  void TearDown() override {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }
  TempFolders folders;
};

TEST_F(SettingsStore, FirstRunCreatesTheFileInTheTevarrinSubfolder) {
  InitStorage(u"Kestrow");
  const std::string expected = folders.Path("config/Tevarrin/Kestrow.ini");
  EXPECT_EQ(Storage().FileName(), FromUtf8(expected));
  EXPECT_EQ(Storage().StorageFolder(), FromUtf8(folders.Path("config/Tevarrin/")));
  EXPECT_TRUE(fs::is_regular_file(expected));
  EXPECT_EQ(TempFolders::Slurp(expected), "");
  EXPECT_EQ(Storage().ReadString(u"loadpath", u"dflt"), u"dflt");
  EXPECT_EQ(Storage().ReadInteger(u"formwidth", 0), 0);
}

TEST_F(SettingsStore, AFileDirectlyInApplicationSupportIsUsedInPlace) {
  TempFolders::Put(folders.Path("config/Kestrow.ini"), "[main]\nencoding=UTF8\n");
  InitStorage(u"Kestrow");
  EXPECT_EQ(Storage().FileName(), FromUtf8(folders.Path("config/Kestrow.ini")));
  EXPECT_EQ(Storage().ReadString(u"ENCODING", u""), u"UTF8");
  EXPECT_FALSE(fs::exists(folders.Path("config/Tevarrin")));
}

TEST_F(SettingsStore, ALinkDirectlyInApplicationSupportCounts) {
  TempFolders::Put(folders.Path("elsewhere/k.ini"), "[main]\nencoding=Hebrew\n");
  fs::create_symlink(folders.Path("elsewhere/k.ini"), folders.Path("config/Kestrow.ini"));
  InitStorage(u"Kestrow");
  EXPECT_EQ(Storage().ReadString(u"encoding", u""), u"Hebrew");
  Storage().WriteString(u"encoding", u"UTF8");
  EXPECT_TRUE(fs::is_symlink(folders.Path("config/Kestrow.ini")));
  EXPECT_EQ(TempFolders::Slurp(folders.Path("elsewhere/k.ini")), "[main]\nencoding=UTF8\n");
}

TEST_F(SettingsStore, MissingApplicationSupportFolderIsCreatedWithTheSubfolder) {
  fs::remove_all(folders.Path("config"));
  InitStorage(u"Kestrow");
  EXPECT_TRUE(fs::is_regular_file(folders.Path("config/Tevarrin/Kestrow.ini")));
}

TEST_F(SettingsStore, EveryWriteReachesTheDiskAtOnce) {
  InitStorage(u"Kestrow");
  const std::string file = folders.Path("config/Tevarrin/Kestrow.ini");
  Storage().WriteString(u"loadpath", u" /tmp/a b.csv ");
  EXPECT_EQ(TempFolders::Slurp(file), "[main]\nloadpath= /tmp/a b.csv \n");
  Storage().WriteBoolean(u"Maximized", true);
  Storage().WriteInteger(u"formleft", -5);
  EXPECT_EQ(TempFolders::Slurp(file), "[main]\nloadpath= /tmp/a b.csv \nMaximized=1\nformleft=-5\n");
  Storage().DeleteValue(u"MAXIMIZED");
  EXPECT_EQ(TempFolders::Slurp(file), "[main]\nloadpath= /tmp/a b.csv \nformleft=-5\n");
  EXPECT_TRUE(Storage().ValueStored(u"FormLeft"));
  EXPECT_FALSE(Storage().ValueStored(u"Maximized"));

  // A second store on the same file (the next program run) sees it all.
  TStorage next;
  next.AssignFile(FromUtf8(file));
  EXPECT_EQ(next.ReadString(u"LOADPATH", u""), u" /tmp/a b.csv ");
  EXPECT_EQ(next.ReadInteger(u"formleft", 0), -5);
  EXPECT_TRUE(next.ReadBoolean(u"maximized", true));  // deleted: the default
}

TEST_F(SettingsStore, AStoreWithoutAFileReadsDefaultsAndWritesNothing) {
  TStorage store;
  store.WriteString(u"k", u"v");
  store.WriteStringList(u"list", {u"a"});
  store.Flush();
  EXPECT_EQ(store.ReadString(u"k", u"d"), u"d");
  EXPECT_EQ(store.ReadInteger(u"k", 3), 3);
  EXPECT_TRUE(store.ReadBoolean(u"k", true));
  EXPECT_EQ(store.ReadFloat(u"k", 2.5), 2.5);
  EXPECT_FALSE(store.ValueStored(u"k"));
  std::vector<UString> list{u"untouched"};
  store.ReadStringList(u"list", list);
  EXPECT_EQ(list, std::vector<UString>{u"untouched"});
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folders.root), {}), 4);  // only the empty folders of the fixture
}

TEST_F(SettingsStore, StringListsDropEmptyItemsAndEmptyListsEraseThemselves) {
  const std::string file = folders.Path("config/s.ini");
  TStorage store;
  store.AssignFile(FromUtf8(file));
  store.WriteStringList(u"Recent", {u"a", u"", u" c "});
  EXPECT_EQ(TempFolders::Slurp(file), "[main]\nRecent=3\n\n[main_Recent]\n0=a\n1=\n2= c \n");
  std::vector<UString> list;
  store.ReadStringList(u"recent", list);
  EXPECT_EQ(list, (std::vector<UString>{u"a", u" c "}));
  store.WriteStringList(u"Recent", {});
  EXPECT_EQ(TempFolders::Slurp(file), "[main]\n");
  store.ReadStringList(u"Recent", list);
  EXPECT_TRUE(list.empty());
}

TEST_F(SettingsStore, AHugeStoredListCountReadsOnlyTheItemsThere) {
  const std::string file = folders.Path("config/s.ini");
  TempFolders::Put(file, "[main]\nRecent=2147483647\n[main_Recent]\n5=five\n0=zero\n-1=no\n007=no\n");
  TStorage store;
  store.AssignFile(FromUtf8(file));
  std::vector<UString> list;
  store.ReadStringList(u"Recent", list);
  EXPECT_EQ(list, (std::vector<UString>{u"zero", u"five"}));
}

TEST_F(SettingsStore, AFailedWriteThrowsAndKeepsTheOldFile) {
  const std::string file = folders.Path("config/s.ini");
  TempFolders::Put(file, "[main]\nencoding=UTF8\n");
  TStorage store;
  store.AssignFile(FromUtf8(file));

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(store.WriteString(u"loadpath", u"/a/long/enough/path/to/pass/the/limit.csv"), EFileWriteError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(TempFolders::Slurp(file), "[main]\nencoding=UTF8\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.Path("config")), {}), 1);
}

TEST_F(SettingsStore, AnUnreadableFileLeavesTheStoreWithoutAFile) {
  fs::create_directories(folders.Path("config/Kestrow.ini"));  // a folder where the file should be
  EXPECT_THROW(InitStorage(u"Kestrow"), EFileReadError);
  EXPECT_FALSE(Storage().HasFile());
  Storage().WriteString(u"k", u"v");  // harmless
}

}  // namespace
}  // namespace kestrow
