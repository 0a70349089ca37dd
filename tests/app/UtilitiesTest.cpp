#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "ScriptedDesktop.h"
#include "app/applog.h"
#include "app/controls.h"
#include "app/help_page.h"
#include "app/messages_and_folders.h"
#include "app/control_helpers.h"
#include "platform/IniFile.h"

namespace kestrow {
namespace {

using testing::ScriptedDesktop;

struct MesBoxCase {
  uint16_t flags;
  int answer;  // what the user clicks
  TMsgButtons shown;
  int result;
};

TEST(MessageBoxes, OnlyTheFlagOfValueFourChoosesYesAndNo) {
  const MesBoxCase cases[] = {
      {0x40, mrOk, TMsgButtons::OK, mrOk},      {0x00, mrOk, TMsgButtons::OK, mrOk},
      {0x30, mrOk, TMsgButtons::OK, mrOk},      {0x04, mrYes, TMsgButtons::YesNo, mrYes},
      {0x04, mrNo, TMsgButtons::YesNo, mrNo},   {0x44, mrYes, TMsgButtons::YesNo, mrYes},
      {0x24, mrNo, TMsgButtons::YesNo, mrNo},   {0xFFFB, mrOk, TMsgButtons::OK, mrOk},
      {0x04, mrOk, TMsgButtons::YesNo, mrNo},  // a box closed without a button answers No
  };
  for (const auto& c : cases) {
    ScriptedDesktop desktop;
    desktop.MessageAnswers = {c.answer};
    EXPECT_EQ(MesBox(u"Text", c.flags, u"ignored caption"), c.result) << c.flags;
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, u"Text");
    EXPECT_EQ(desktop.Messages[0].Buttons, c.shown) << c.flags;
  }
  ScriptedDesktop desktop;
  desktop.MessageAnswers = {mrYes, mrNo};
  EXPECT_TRUE(MesBoxYN(u"Sure?"));
  EXPECT_FALSE(MesBoxYN(u"Sure?"));
  EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::YesNo);
}

TEST(MessageBoxes, WithoutADesktopMessagesAnswerOkOrNo) {
  EXPECT_EQ(MesBox(u"headless", 0x40), mrOk);
  EXPECT_EQ(MesBox(u"headless", 0x04), mrNo);
}

TEST(Handlers, NoErrorLeavesAHandlerAndEachIsShown) {
  ScriptedDesktop desktop;
  EXPECT_TRUE(RunGuarded([] {}));
  EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("Disk on fire"); }));
  EXPECT_FALSE(RunGuarded([] { throw EFileWriteError("Cannot write /x: No space left on device"); }));
  EXPECT_FALSE(RunGuarded([] { throw 42; }));
  ASSERT_EQ(desktop.Messages.size(), 3u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Disk on fire");
  EXPECT_EQ(desktop.Messages[1].Text, u"Cannot save to this file");
  EXPECT_EQ(desktop.Messages[2].Text, u"An unexpected error occurred.");
  for (const auto& m : desktop.Messages) EXPECT_EQ(m.Buttons, TMsgButtons::OK);
}

struct ComboCase {
  std::vector<UString> items;
  int before;
  const char16_t* value;
  int after;
};

TEST(KitUI, SetComboBoxSelectsByTextIgnoringCaseElseTheFirstItem) {
  const std::vector<UString> dates{u"M/D/Y", u"D/M/Y", u"Y/M/D"};
  const ComboCase cases[] = {
      {dates, 0, u"d/m/y", 1}, {dates, 0, u"Y/M/D", 2}, {dates, 2, u"no such item", 0},
      {dates, 2, u"", 0},      {dates, -1, u"m/d/y", 0}, {{}, -1, u"x", -1},
      {{u"Straße"}, -1, u"STRASSE", 0},  // no such item: the first one anyway
      {{u"Ärger", u"ärger"}, -1, u"ÄRGER", 0},
  };
  for (const auto& c : cases) {
    TComboBox combo(u"c", nullptr, c.items, c.before);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    TKitUI::SetComboBox(combo, c.value);
    EXPECT_EQ(combo.ItemIndex(), c.after) << ToUtf8(c.value);
    EXPECT_EQ(changes, c.before == c.after ? 0 : 1) << ToUtf8(c.value);
  }
}

TEST(KitUI, PagesAndFilesGoToTheDesktopAsTheyAre) {
  ScriptedDesktop desktop;
  const UString hostile = u"https://example.com/\"; rm -rf ~; echo \"";
  BrowseURL(hostile);
  BrowseURL(kSupportPageURL);
  TKitUI::OpenFile(u"/home/u/my \"statement\".IIF");
  TKitUI::ShowMessage(u"Plain");
  EXPECT_EQ(desktop.OpenedURLs, (std::vector<UString>{hostile, kSupportPageURL}));
  EXPECT_EQ(desktop.OpenedDocuments, std::vector<UString>{u"/home/u/my \"statement\".IIF"});
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Plain");
  EXPECT_TRUE(StartsText(u"https://", kSupportPageURL));
}

using Env = std::map<std::string, std::string>;

TEnvironment From(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SystemFolders, FollowTheXdgRules) {
  testing::TempFolders temp;  // for a user-dirs.dirs file
  const std::string config = temp.Path("config");
  struct Case {
    Env env;
    std::string userDirs;  // content of user-dirs.dirs in config ("" = none)
    std::string support, downloads;
  } cases[] = {
      {{{"HOME", "/home/u"}}, "", "/home/u/.config", "/home/u/Downloads"},
      {{{"HOME", "/home/u/"}, {"XDG_CONFIG_HOME", "/cfg/"}}, "", "/cfg", "/home/u/Downloads"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative/cfg"}}, "", "/home/u/.config", "/home/u/Downloads"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}},
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       config, "/home/u/Téléchargements"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}}, "XDG_DOWNLOAD_DIR=\"/data/dl/\"\n", config, "/data/dl"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}}, "XDG_DOWNLOAD_DIR=\"relative\"\n", config,
       "/home/u/Downloads"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}, {"XDG_DOWNLOAD_DIR", "/env/dl"}},
       "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", config, "/env/dl"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (!c.userDirs.empty()) testing::TempFolders::Put(config + "/user-dirs.dirs", c.userDirs);
    const TSystemFolders f = SystemFolders(From(c.env));
    EXPECT_EQ(ToUtf8(f.ApplicationSupport), c.support);
    EXPECT_EQ(ToUtf8(f.Downloads), c.downloads);
    EXPECT_FALSE(f.Executable.empty());
  }
  EXPECT_EQ(GetDownloadsFolder(), temp.folders.Downloads);
  EXPECT_EQ(GetApplicationSupportFolder(), temp.folders.ApplicationSupport);
}

TEST(SystemFolders, PreferredLanguage) {
  const std::pair<Env, const char16_t*> cases[] = {
      {{}, u"en"},
      {{{"LANG", "C"}}, u"en"},
      {{{"LANG", "POSIX"}}, u"en"},
      {{{"LANG", "de_DE.UTF-8"}}, u"de-DE"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_CA@euro"}}, u"fr-CA"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:pt:en"}}, u"pt-BR"},
      {{{"LANG", "sr_RS.UTF-8@latin"}, {"LANGUAGE", ""}}, u"sr-RS"},
  };
  for (const auto& [env, expected] : cases) EXPECT_EQ(GetOSLangID(From(env)), expected);
}

TEST(AppLog, WritesOnlyWhenAListIsAttached) {
  testing::FixedClock clock;  // 10:30:00
  log(u"nobody listens");
  std::vector<UString> list;
  AttachLogList(&list);
  log(u"Row 1");
  AttachLogList(nullptr);
  log(u"gone");
  EXPECT_EQ(list, std::vector<UString>{u"10:30:00:Row 1"});
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST(DialogFilter, SplitsCaptionsAndPatterns) {
  const auto entries = ParseDialogFilter(u"(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Caption, u"(CSV/Excel files)");
  EXPECT_EQ(entries[0].Patterns, (std::vector<UString>{u"*.xls", u"*.xlsx", u"*.csv", u"*.txt", u"*.xlsm"}));
  EXPECT_EQ(entries[1].Caption, u"(All Files) *.*");
  EXPECT_EQ(entries[1].Patterns, std::vector<UString>{u"*.*"});
  const auto iif = ParseDialogFilter(u"(*.IIF)|*.IIF");
  ASSERT_EQ(iif.size(), 1u);
  EXPECT_EQ(iif[0].Patterns, std::vector<UString>{u"*.IIF"});
  EXPECT_TRUE(ParseDialogFilter(u"").empty());
  const auto odd = ParseDialogFilter(u"Only a caption");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_TRUE(odd[0].Patterns.empty());
}

}  // namespace
}  // namespace kestrow
