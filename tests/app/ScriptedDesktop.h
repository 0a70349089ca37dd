// A desktop whose dialogs and message boxes are answered from a script, with
// a record of everything the window asked, and a temporary folder tree that
// stands in for the user's folders.
#pragma once

#include <algorithm>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/desktop.h"
#include "app/messages_and_folders.h"
#include "platform/Clock.h"
#include "tests/support/TestFiles.h"

namespace kestrow::testing {

struct ShownMessage {
  UString Text;
  TMsgButtons Buttons;
};

class ScriptedDesktop : public TDesktop {
 public:
  ScriptedDesktop() { SetDesktop(this); }
  ~ScriptedDesktop() override { SetDesktop(nullptr); }

  // Answers, used in order; when none is left a message box answers OK/No
  // and a dialog is cancelled.
  std::deque<int> MessageAnswers;
  std::deque<std::vector<UString>> OpenAnswers;  // an empty list cancels
  std::deque<UString> SaveAnswers;               // an empty name cancels

  std::vector<ShownMessage> Messages;
  std::vector<TFileDialog> OpenRequests;
  std::vector<TFileDialog> SaveRequests;
  std::vector<UString> OpenedURLs;
  std::vector<UString> OpenedDocuments;
  int ProcessMessagesCalls = 0;

  int MessageDialog(const UString& Text, TMsgButtons Buttons) override {
    Messages.push_back({Text, Buttons});
    int answer = Buttons == TMsgButtons::YesNo ? mrNo : mrOk;
    if (!MessageAnswers.empty()) {
      answer = MessageAnswers.front();
      MessageAnswers.pop_front();
    }
    return answer;
  }
  bool ExecuteOpenDialog(TFileDialog& d) override {
    OpenRequests.push_back(d);
    if (OpenAnswers.empty()) return false;
    auto files = OpenAnswers.front();
    OpenAnswers.pop_front();
    if (files.empty()) return false;
    d.Files = files;
    d.FileName = files.front();
    return true;
  }
  bool ExecuteSaveDialog(TFileDialog& d) override {
    SaveRequests.push_back(d);
    if (SaveAnswers.empty()) return false;
    UString name = SaveAnswers.front();
    SaveAnswers.pop_front();
    if (name.empty()) return false;
    d.FileName = name;
    d.Files = {name};
    return true;
  }
  bool OpenURL(const UString& URL) override {
    OpenedURLs.push_back(URL);
    return true;
  }
  bool OpenDocument(const UString& FileName) override {
    OpenedDocuments.push_back(FileName);
    return true;
  }
  void ProcessMessages() override { ++ProcessMessagesCalls; }
};

// A fixed clock: 12 December 2026, 10:30, ticks from 5000.
class FixedClock : public Clock {
 public:
  FixedClock() { SetClock(this); }
  ~FixedClock() override { ResetClock(); }
  uint32_t TickCount() override { return Ticks; }
  TDateTime Now() override { return At; }
  uint32_t Ticks = 5000;
  TDateTime At = 46368.4375;  // 2026-12-12 10:30
};

// A temporary home with Application Support, Downloads and an executable
// folder, installed as the program's folders for the test's lifetime.
class TempFolders {
 public:
  TempFolders() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kestrow-app-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name();
    // A parameterised test's names hold "/": one folder, so removing it leaves nothing behind.
    std::replace(name.begin(), name.end(), '/', '_');
    root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    for (const char* d : {"config", "Downloads", "bin/MacOS"}) std::filesystem::create_directories(root / d);
    folders.ApplicationSupport = FromUtf8((root / "config").string());
    folders.Downloads = FromUtf8((root / "Downloads").string());
    folders.Executable = FromUtf8((root / "bin/MacOS").string());
    SetFolders(&folders);
  }
  ~TempFolders() {
    SetFolders(nullptr);
    std::filesystem::remove_all(root);
  }
  std::string Path(const std::string& relative) const { return (root / relative).string(); }
  static std::string Slurp(const std::string& path) { return ReadBytes(path); }
  static void Put(const std::string& path, const std::string& bytes) { WriteBytes(path, bytes); }

  std::filesystem::path root;
  TSystemFolders folders;
};

}  // namespace kestrow::testing
