#include "WorkbookToText.h"

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"


namespace kestrow {

int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err) {
  std::shared_ptr<void> workbook;
  return RunWorkbookToText(args, out, err, workbook);
}

int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err,
                      std::shared_ptr<void>& keep) {
  out.clear();
  VectorSink sink(out);
  const int status = RunWorkbookToText(args, sink, err, keep);
  if (status != 0) out.clear();
  return status;
}

int RunWorkbookToText(const std::vector<std::string>& args, ByteSink& out, std::string& err,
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
    // The text goes to out in pieces as it is made: none of it waits in
    // memory, whose pages would each be cleared on first use.
    TSinkStream stream(out);
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls->Save(stream, TFileFormats::Text, u',', &utf8);
  } catch (const Exception& e) {
    err = e.what();
    return 2;
  }
  return 0;
}

}  // namespace kestrow
