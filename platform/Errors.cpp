#include "platform/Errors.h"

namespace kestrow {

const char* Exception::what() const noexcept {
  try {
    whatText_ = ToUtf8(Message);
  } catch (...) {
    return "out of memory while formatting an error message";
  }
  return whatText_.c_str();
}

}  // namespace kestrow
