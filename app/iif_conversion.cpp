#include "app/iif_conversion.h"

#include <filesystem>
#include <system_error>

#include "app/messages_and_folders.h"
#include "conversion/file_names.h"

namespace kestrow {

void PrepareIIFSaveDialog(TFileDialog& Dialog, const UString& Statement) {
  Dialog.InitialDir = ExtractFilePath(Statement);
  Dialog.FileName = ProposedIIFFileName(Statement);
  Dialog.Filter = UString(u"(*") + kIIFExtension + u")|*" + kIIFExtension;
  Dialog.FilterIndex = 1;
}

void PrepareWorkbookDialog(TFileDialog& Dialog, const UString& Current) {
  const UString current = Trim(Current);
  if (!current.empty()) {
    if (Dialog.InitialDir.empty()) {
      const UString folder = ExtractFilePath(current);
      std::error_code ec;
      Dialog.InitialDir = !folder.empty() && std::filesystem::is_directory(std::filesystem::path(folder), ec)
                              ? folder
                              : GetDownloadsFolder();
    }
    Dialog.FileName = ExtractFileName(current);
  } else if (Dialog.InitialDir.empty()) {
    Dialog.InitialDir = GetDownloadsFolder();
  }
}

}  // namespace kestrow
