#include "conversion/workbook_iif.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"

namespace kestrow {

TWorkbookIIFResult ConvertWorkbookToIIF(const UString& workbook, const UString& target, int ansiCodePage,
                                        const TConfirmReplace& confirmReplace) {
  try {
    TXlsFile xls;
    xls.Open(workbook);
    const std::filesystem::path targetPath(target);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(targetPath, ec)) &&
        !(confirmReplace && confirmReplace(target)))
      return TWorkbookIIFResult::Kept;
    // The whole text first, then written beside the target and renamed over
    // it: an export that fails leaves the file that was there.
    TMemoryStream text;
    const Encoding ansi = Encoding::ANSI(ansiCodePage);
    xls.Save(text, TFileFormats::Text, u'\t', &ansi);
    WriteFileAtomic(targetPath, text.Memory());
    return TWorkbookIIFResult::Written;
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(u"The workbook cannot be converted: " + FromUtf8(e.what()));
  }
}

}  // namespace kestrow
