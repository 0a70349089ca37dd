// How the fuzz targets take the library's answer to an input: a result, or
// one of the library's own exceptions (Exception and every kind derived from
// it), which a hostile input may well earn and which the program reports as
// an error. Nothing else is caught: a standard library exception (such as
// std::bad_alloc or std::out_of_range), a crash or a failed check escapes to
// the fuzzer, which keeps the input.
#pragma once

#include "platform/Errors.h"

namespace kestrow {

// Runs step; false when the library refused with one of its exceptions.
template <class Step>
bool Completes(Step&& step) {
  try {
    step();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace kestrow
