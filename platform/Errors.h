// The exceptions every layer raises and catches. The message is the
// project's UTF-16 text; what() gives it as UTF-8 for logs and tests.
#pragma once

#include <exception>
#include <string>

#include "platform/UString.h"

namespace kestrow {

struct Exception : std::exception {
  UString Message;

  Exception() = default;
  explicit Exception(UString message) : Message(std::move(message)) {}
  explicit Exception(const char* utf8Message) : Message(FromUtf8(utf8Message)) {}

  const char* what() const noexcept override;

 private:
  mutable std::string whatText_;
};

// Text that is not a number or a date, or a number or date out of range.
struct EConvertError : Exception {
  using Exception::Exception;
};

}  // namespace kestrow
