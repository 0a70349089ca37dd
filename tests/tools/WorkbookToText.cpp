#include "WorkbookToText.h"

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/LargeBlocks.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrow {

int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err) {
  std::shared_ptr<void> workbook;
  return RunWorkbookToText(args, out, err, workbook);
}

int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err,
                      std::shared_ptr<void>& keep) {
  if (args.size() != 1) {
    err = "usage: workbook_to_text FILE";
    return 2;
  }
  // An error of the library, at the open or in the export, is the file's:
  // whichever step finds the file bad, the answer is the same.
  try {
    auto xls = std::make_shared<TXlsFile>();
    keep = xls;
    xls->Open(FromUtf8(args[0]));
    // Room for the text up front, so that it is never copied to a larger
    // buffer (and its pages touched twice) as it grows: a few times the
    // file covers what real statements give. Room not written is never
    // touched, so it costs no memory. Large pages back it where the system
    // offers them: ten megabytes of text otherwise take thousands of page
    // faults, a good part of the whole export.
    TBytes room;
    std::error_code error;
    const uintmax_t fileSize = std::filesystem::file_size(std::filesystem::path(args[0]), error);
    if (!error) {
      room.reserve(static_cast<size_t>(std::min<uintmax_t>(fileSize, uintmax_t{1} << 28) * 4 + (1 << 20)));
      AdviseLargePages(room.data(), room.capacity());
    }
    TMemoryStream stream(std::move(room));
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls->Save(stream, TFileFormats::Text, u',', &utf8);
    out = stream.TakeMemory();
  } catch (const Exception& e) {
    out.clear();
    err = e.what();
    return 2;
  }
  return 0;
}

}  // namespace kestrow
