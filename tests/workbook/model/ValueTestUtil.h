// Expectations on the exceptions the cell values raise.
#pragma once

#include "platform/Errors.h"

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

}  // namespace kestrow
