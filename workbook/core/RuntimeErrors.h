// Errors of the general runtime that the workbook reader raises besides its
// own numbered messages: positions outside an array and integer overflow.
#pragma once

#include "platform/Errors.h"

namespace kestrow {

class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

class EIntOverflow : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kestrow
