#pragma once

#include <gtest/gtest.h>

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "output/ParsedTransactionView.h"

namespace kestrow {

// Accounts, column indexes and the view's column list are program-wide; every
// test starts and ends with them fresh.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ParsedAccounts().Clear();
    ResetColumnIndexes();
    TParsedTransactionView::FreeHeader();
    TParsedTransactionView::SetFormats(false);
  }
};

}  // namespace kestrow
