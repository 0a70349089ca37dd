// The statement set of the running test: the accounts and securities that
// model and output tests create. The product passes its sets explicitly;
// tests share this one and empty it between tests.
#pragma once

#include "model/StatementSet.h"

namespace kestrow::testing {

inline TStatementSet& TestSet() {
  static TStatementSet set;
  return set;
}
inline TParsedAccountList& Accounts() { return TestSet().Accounts; }
inline TSecurityRegistry& Securities() { return TestSet().Securities; }

}  // namespace kestrow::testing
