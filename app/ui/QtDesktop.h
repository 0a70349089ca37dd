// The desktop as Qt offers it: QMessageBox, QFileDialog and QDesktopServices.
#pragma once

#include <QString>
#include <QStringList>

#include "app/desktop.h"

namespace kestrow::ui {

inline QString ToQ(const UString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline UString FromQ(const QString& s) {
  return UString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The dialog filter as Qt name filters: "caption (pattern pattern)". Patterns
// match letter case either way, as the statements' names come in any case,
// and "*.*" means every file, also those without a dot.
QStringList QtNameFilters(const UString& Filter);

class QtDesktop final : public TDesktop {
 public:
  int MessageDialog(const UString& Text, TMsgButtons Buttons) override;
  bool ExecuteOpenDialog(TFileDialog& Dialog) override;
  bool ExecuteSaveDialog(TFileDialog& Dialog) override;
  bool OpenURL(const UString& URL) override;
  bool OpenDocument(const UString& FileName) override;
  void ProcessMessages() override;
};

}  // namespace kestrow::ui
