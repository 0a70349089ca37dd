// Expectations on the exceptions the cell model raises, and record chains
// made from bodies.
#pragma once

#include "platform/Errors.h"
#include "workbook/core/Messages.h"
#include "workbook/model/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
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

// A record of id with the first body and each further body as a CONTINUE
// record.
inline std::unique_ptr<TxBaseRecord> Chain(int32_t id, const std::vector<TBytes>& bodies) {
  auto head = std::make_unique<TxBaseRecord>(id, bodies.empty() ? TBytes{} : bodies[0]);
  TxBaseRecord* last = head.get();
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto next = std::make_unique<TContinueRecord>(0x3C, bodies[i]);
    TContinueRecord* raw = next.get();
    TContinueRecord::AddContinue(*last, std::move(next));
    last = raw;
  }
  return head;
}

}  // namespace kestrow
