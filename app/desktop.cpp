#include "app/desktop.h"

#include <cstdio>
#include <exception>

#include "platform/IniFile.h"

namespace kestrow {

namespace {

class HeadlessDesktop final : public TDesktop {
 public:
  int MessageDialog(const UString& Text, TMsgButtons Buttons) override {
    std::fprintf(stderr, "Kestrow: %s\n", ToUtf8(Text).c_str());
    return Buttons == TMsgButtons::YesNo ? mrNo : mrOk;
  }
  bool ExecuteOpenDialog(TFileDialog&) override { return false; }
  bool ExecuteSaveDialog(TFileDialog&) override { return false; }
  bool OpenURL(const UString&) override { return false; }
  bool OpenDocument(const UString&) override { return false; }
  void ProcessMessages() override {}
};

TDesktop* installed = nullptr;

}  // namespace

TDesktop& CurrentDesktop() {
  static HeadlessDesktop headless;
  return installed ? *installed : headless;
}

void SetDesktop(TDesktop* desktop) { installed = desktop; }

bool RunGuarded(const std::function<void()>& handler) {
  UString message;
  try {
    handler();
    return true;
  } catch (const EFileWriteError&) {
    message = u"Cannot save to this file";
  } catch (const std::exception& e) {
    message = FromUtf8(e.what());
    if (message.empty()) message = u"An unexpected error occurred.";
  } catch (...) {
    message = u"An unexpected error occurred.";
  }
  // Showing the message must not throw out of the handler either.
  try {
    CurrentDesktop().MessageDialog(message, TMsgButtons::OK);
  } catch (...) {
  }
  return false;
}

}  // namespace kestrow
