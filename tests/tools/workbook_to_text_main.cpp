// workbook_to_text: see WorkbookToText.h.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "WorkbookToText.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<uint8_t> out;
  std::string err;
  // The workbook is kept to the end: the process ends without taking it
  // apart (std::_Exit runs no destructors), as its memory goes anyway.
  std::shared_ptr<void> workbook;
  int status = kestrow::RunWorkbookToText(args, out, err, workbook);
  if (status == 0) {
    try {
      kestrow::FileDescriptorSink(STDOUT_FILENO, "standard output").Write(out.data(), out.size());
    } catch (const std::exception& e) {
      err = e.what();
      status = 1;
    }
  }
  if (status != 0) std::cerr << err << '\n';
  std::cerr.flush();
  std::_Exit(status);
}
