/*
 * Implements the desktop interface with Qt's modal message box, file dialogs and desktop services.
 * The open and save dialogs share two helpers. Prepare sets the title, the case-insensitive name
 * filters, the starting filter, the folder and the file. Finish runs the dialog modally and writes
 * the chosen paths back into the TFileDialog only when the user accepts. Each dialog and message
 * box is parented to the active window. OpenURL passes on only http and https addresses, while
 * OpenDocument opens local files.
 */
#include "app/ui/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace kestrow::ui {

namespace {

// "*.csv" -> "*.[cC][sS][vV]": file names on this system are case-sensitive,
// the patterns were written for one that is not.
QString AnyCase(const UString& pattern) {
  // Caught before the loop, which would copy "*.*" unchanged and so match only names that contain
  // a dot.
  if (pattern == u"*.*") return QStringLiteral("*");
  QString out;
  for (QChar c : ToQ(pattern)) {
    // Only letters that have two distinct cases get brackets; digits and caseless letters are
    // copied, e.g. "*.c1" gives "*.[cC]1".
    if (c.isLetter() && c.toLower() != c.toUpper())
      out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    else
      out += c;
  }
  return out;
}

void Prepare(QFileDialog& dialog, const TFileDialog& d) {
  dialog.setWindowTitle(ToQ(d.Title));
  const QStringList filters = QtNameFilters(d.Filter);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1, and the clamp keeps it in range: 0 selects the first filter, and
    // 5 with three filters selects the third.
    const int index = std::clamp(d.FilterIndex - 1, 0, static_cast<int>(filters.size()) - 1);
    dialog.selectNameFilter(filters[index]);
  }
  if (!d.InitialDir.empty()) dialog.setDirectory(ToQ(d.InitialDir));
  if (!d.FileName.empty()) dialog.selectFile(ToQ(d.FileName));
}

bool Finish(QFileDialog& dialog, TFileDialog& d) {
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  // Files.front() is read below, so an empty selection is treated like a cancel.
  if (chosen.isEmpty()) return false;
  d.Files.clear();
  for (const QString& f : chosen) d.Files.push_back(FromQ(f));
  d.FileName = d.Files.front();
  return true;
}

}  // namespace

QStringList QtNameFilters(const UString& Filter) {
  QStringList out;
  for (const TFilterEntry& e : ParseDialogFilter(Filter)) {
    QStringList patterns;
    for (const UString& p : e.Patterns) patterns << AnyCase(p);
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    out << ToQ(e.Caption) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

int QtDesktop::MessageDialog(const UString& Text, TMsgButtons Buttons) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(QMessageBox::Question);
  box.setText(ToQ(Text));
  box.setTextFormat(Qt::PlainText);  // a file name is text, never markup
  if (Buttons == TMsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int result = box.exec();
  // An OK box has one answer, whatever exec returned.
  if (Buttons == TMsgButtons::OK) return mrOk;
  return result == QMessageBox::Yes ? mrYes : mrNo;
}

bool QtDesktop::ExecuteOpenDialog(TFileDialog& d) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(d.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  Prepare(dialog, d);
  return Finish(dialog, d);
}

bool QtDesktop::ExecuteSaveDialog(TFileDialog& d) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so the option is set to the inverse of OverwritePrompt.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.OverwritePrompt);
  Prepare(dialog, d);
  return Finish(dialog, d);
}

bool QtDesktop::OpenURL(const UString& URL) {
  const QUrl url(ToQ(URL), QUrl::StrictMode);
  // Web pages only; files go through OpenDocument.
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
    return false;
  return QDesktopServices::openUrl(url);
}

bool QtDesktop::OpenDocument(const UString& FileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(FileName)));
}

void QtDesktop::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace kestrow::ui
