#include "WorkbookToText.h"

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"

namespace kestrow {

int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err) {
  if (args.size() != 1) {
    err = "usage: workbook_to_text FILE";
    return 2;
  }
  TXlsFile xls;
  try {
    xls.Open(FromUtf8(args[0]));
  } catch (const Exception& e) {
    err = e.what();
    return 2;
  }
  try {
    TMemoryStream stream;
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls.Save(stream, TFileFormats::Text, u',', &utf8);
    out = stream.Memory();
  } catch (const Exception& e) {
    err = e.what();
    return 1;
  }
  return 0;
}

}  // namespace kestrow
