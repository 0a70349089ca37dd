#include "app/desktop.h"

#include <cstdio>
#include <exception>

#include "platform/Errors.h"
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

std::vector<TFilterEntry> ParseDialogFilter(UStringView Filter) {
  std::vector<UString> parts;
  size_t start = 0;
  while (start <= Filter.size()) {
    size_t bar = Filter.find(u'|', start);
    if (bar == UStringView::npos) bar = Filter.size();
    parts.emplace_back(Filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (size_t i = 0; i < parts.size(); i += 2) {
    if (parts[i].empty() && i + 1 >= parts.size()) break;
    TFilterEntry e{parts[i], {}};
    if (i + 1 < parts.size()) {
      UStringView patterns = parts[i + 1];
      size_t from = 0;
      while (from <= patterns.size()) {
        size_t semi = patterns.find(u';', from);
        if (semi == UStringView::npos) semi = patterns.size();
        UString p = Trim(patterns.substr(from, semi - from));
        if (!p.empty()) e.Patterns.push_back(std::move(p));
        from = semi + 1;
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool RunGuarded(const std::function<void()>& handler) {
  UString message;
  try {
    handler();
    return true;
  } catch (const EFileWriteError&) {
    message = u"Cannot save to this file";
  } catch (const Exception& e) {
    message = e.Message;
  } catch (const std::exception& e) {
    message = FromUtf8(e.what());
  } catch (...) {
    message = u"An unexpected error occurred.";
  }
  if (message.empty()) message = u"An unexpected error occurred.";
  // Showing the message must not throw out of the handler either.
  try {
    CurrentDesktop().MessageDialog(message, TMsgButtons::OK);
  } catch (...) {
  }
  return false;
}

}  // namespace kestrow
