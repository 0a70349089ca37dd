// Errors of the general runtime that the workbook reader raises besides its
// own numbered messages: positions outside an array or list, integer
// overflow, and general failures with a text of their own.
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

// A list position outside the list.
class EArgumentOutOfRangeException : public Exception {
 public:
  EArgumentOutOfRangeException() : Exception(u"Index out of bounds") {}
  using Exception::Exception;
};

// The runtime's general exception with a text of its own.
class EGeneralException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kestrow
