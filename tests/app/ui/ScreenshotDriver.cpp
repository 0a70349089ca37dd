// The program's window as scripts/screenshot.sh shows it: the real window on
// the real desktop, except that the open dialog of the first idle moment is
// answered with the statements named on the command line. Prints "ready"
// once they are loaded and the window is drawn, then runs until it is closed
// or killed. Takes its settings from a configuration folder of its own
// (XDG_CONFIG_HOME, set by the script), never from the user's.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/ui/MainWindow.h"
#include "app/ui/QtDesktop.h"

namespace {

class AnsweringDesktop final : public kestrow::TDesktop {
 public:
  explicit AnsweringDesktop(std::vector<kestrow::UString> files) : files_(std::move(files)) {}
  int MessageDialog(const kestrow::UString& Text, kestrow::TMsgButtons Buttons) override {
    return real_.MessageDialog(Text, Buttons);
  }
  bool ExecuteOpenDialog(kestrow::TFileDialog& d) override {
    if (answered_ || files_.empty()) return real_.ExecuteOpenDialog(d);
    answered_ = true;
    d.Files = files_;
    d.FileName = files_.front();
    return true;
  }
  bool ExecuteSaveDialog(kestrow::TFileDialog& d) override { return real_.ExecuteSaveDialog(d); }
  bool OpenURL(const kestrow::UString& URL) override { return real_.OpenURL(URL); }
  bool OpenDocument(const kestrow::UString& FileName) override { return real_.OpenDocument(FileName); }
  void ProcessMessages() override { real_.ProcessMessages(); }

 private:
  kestrow::ui::QtDesktop real_;
  std::vector<kestrow::UString> files_;
  bool answered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrow"));
  std::vector<kestrow::UString> files;
  for (int i = 1; i < argc; ++i) files.push_back(kestrow::FromUtf8(argv[i]));
  AnsweringDesktop desktop(files);
  kestrow::SetDesktop(&desktop);
  int result = 0;
  {
    kestrow::ui::MainWindow window;
    window.show();
    QTimer::singleShot(1500, &window, [] {
      std::printf("ready\n");
      std::fflush(stdout);
    });
    result = QApplication::exec();
  }
  kestrow::SetDesktop(nullptr);
  return result;
}
