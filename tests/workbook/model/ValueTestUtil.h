// Expectations on the exceptions the cell model raises.
#pragma once

#include "platform/Errors.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrow {

// Runs f and expects an exception of type E with exactly the given message.
template <typename E>
void ExpectThrowWith(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(ToUtf8(e.Message), message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other exception: " << e.what() << ", expected: " << message;
  }
}

// The file-format message id f raises, or -1 when it raises none.
inline int XlsCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDazaDudXlsAdapterException& e) {
    return e.ErrorCode;
  }
  return -1;
}

}  // namespace kestrow
