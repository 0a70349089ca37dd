// The program's entry: one window, the event loop, nothing before or after.
#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ui/MainWindow.h"
#include "app/ui/QtDesktop.h"

namespace {

bool applicationStarted = false;

constexpr char kNoDisplay[] =
    "Kestrow needs a graphical desktop to show its window, and none was found";

// Before the application object exists, a display that cannot be reached is
// a fatal Qt error with a terse text; say plainly what is wrong instead.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type == QtFatalMsg && !applicationStarted) {
    std::fprintf(stderr, "%s.\n", kNoDisplay);
    std::_Exit(2);
  }
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "%s (DISPLAY and WAYLAND_DISPLAY are not set).\n", kNoDisplay);
    return 2;
  }
  qInstallMessageHandler(OnQtMessage);
  QApplication app(argc, argv);
  applicationStarted = true;
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName(QStringLiteral("Kestrow"));

  kestrow::ui::QtDesktop desktop;
  kestrow::SetDesktop(&desktop);
  int result = 0;
  {
    kestrow::ui::MainWindow window;
    window.show();
    result = QApplication::exec();
  }
  kestrow::SetDesktop(nullptr);
  return result;
}
