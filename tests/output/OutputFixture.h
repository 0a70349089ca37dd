#pragma once

#include <gtest/gtest.h>

#include "model/StatementSet.h"
#include "tests/support/TestSet.h"
#include "model/ParsedTransactionColumnNames.h"
#include "output/ParsedTransactionView.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;

// "." decimals, "," thousands, "/" dates.
inline FormatSettings DotSettings() { return FormatSettings::Invariant(); }
inline FormatSettings CommaThousandsSettings() { return FormatSettings::Invariant(); }
// A machine that writes 1.234,50 and 07.03.2024.
inline FormatSettings CommaSettings() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = u"dd.MM.yyyy";
  return fs;
}

inline std::vector<UString> Lines(const TStringList& list) { return list.ToVector(); }

// Accounts are program-wide; every test starts and ends with them empty. Each
// test has a fresh view of its own, with the default formats and no column list.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { Accounts().Clear(); }
  void TearDown() override { Accounts().Clear(); }
  TParsedTransactionView view;
};

}  // namespace kestrow
