#pragma once

#include <gtest/gtest.h>

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"

namespace kestrow {

// The model keeps program-wide lists; every test starts and ends with them empty.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ParsedAccounts().Clear();
    FreeSecurities();
    ResetColumnIndexes();
  }
};

}  // namespace kestrow
