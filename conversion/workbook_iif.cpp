#include "conversion/workbook_iif.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"

namespace kestrow {

namespace {

// The export's stream onto a file written front to back.
class TSinkStream final : public TStream {
 public:
  explicit TSinkStream(ByteSink& sink) : FSink(sink) {}
  int64_t Read(uint8_t*, int64_t) override { return 0; }
  int64_t Write(const uint8_t* buffer, int64_t count) override {
    if (count <= 0) return 0;
    FSink.Write(buffer, static_cast<size_t>(count));
    FSize += count;
    return count;
  }
  // Only the position can be asked; the file is never rewound.
  int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
  int64_t Size() override { return FSize; }

 private:
  ByteSink& FSink;
  int64_t FSize = 0;
};

}  // namespace

TWorkbookIIFResult ConvertWorkbookToIIF(const UString& workbook, const UString& target,
                                        const TConfirmReplace& confirmReplace) {
  try {
    TXlsFile xls;
    xls.Open(workbook);
    const std::filesystem::path targetPath(target);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(targetPath, ec)) &&
        !(confirmReplace && confirmReplace(target)))
      return TWorkbookIIFResult::Kept;
    // Written beside the target and renamed over it: an export that fails
    // half-way leaves the file that was there.
    AtomicFileWriter file(targetPath);
    TSinkStream stream(file);
    const Encoding ansi = Encoding::ANSI();
    xls.Save(stream, TFileFormats::Text, u'\t', &ansi);
    file.Commit();
    return TWorkbookIIFResult::Written;
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(u"The workbook cannot be converted: " + FromUtf8(e.what()));
  }
}

}  // namespace kestrow
