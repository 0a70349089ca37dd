// workbook_to_text: see WorkbookToText.h.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "WorkbookToText.h"
#include "platform/Files.h"

namespace {

// Standard output, whose failure is the program's (exit 1) and not the
// workbook's, which the driver answers with 2.
class StandardOutput final : public kestrow::ByteSink {
 public:
  void Write(const uint8_t* data, size_t size) override {
    try {
      out_.Write(data, size);
    } catch (const std::exception& e) {
      throw std::runtime_error(e.what());
    }
  }

 private:
  kestrow::FileDescriptorSink out_{STDOUT_FILENO, "standard output"};
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string err;
  // The workbook is kept to the end: the process ends without taking it
  // apart (std::_Exit runs no destructors), as its memory goes anyway.
  std::shared_ptr<void> workbook;
  int status = 2;
  try {
    StandardOutput out;
    status = kestrow::RunWorkbookToText(args, out, err, workbook);
  } catch (const std::exception& e) {
    // The text could not be written.
    err = e.what();
    status = 1;
  }
  if (status != 0) std::cerr << err << '\n';
  std::cerr.flush();
  std::_Exit(status);
}
