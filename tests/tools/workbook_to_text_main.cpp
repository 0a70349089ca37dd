// workbook_to_text: see WorkbookToText.h.
#include <unistd.h>

#include <iostream>

#include "WorkbookToText.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<uint8_t> out;
  std::string err;
  int status = kestrow::RunWorkbookToText(args, out, err);
  if (status == 0) {
    try {
      kestrow::FileDescriptorSink(STDOUT_FILENO, "standard output").Write(out.data(), out.size());
    } catch (const std::exception& e) {
      err = e.what();
      status = 1;
    }
  }
  if (status != 0) std::cerr << err << '\n';
  return status;
}
