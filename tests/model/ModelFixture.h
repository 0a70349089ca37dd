#pragma once

#include <gtest/gtest.h>

#include "model/StatementSet.h"
#include "tests/support/TestSet.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;

// The model keeps program-wide lists; every test starts and ends with them empty.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Accounts().Clear();
    Securities().Clear();
  }
};

}  // namespace kestrow
