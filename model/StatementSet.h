// The statements loaded together, as one set of transactions, accounts and
// securities.
#pragma once

#include "model/Account.h"
#include "model/Securities.h"
#include "model/Transaction.h"

namespace kestrow {

// The statements loaded together: their transactions with the accounts and
// securities they refer to. Nothing of it is program-wide, so two sets (two
// runs, two tests) never share an account. Clearing frees the accounts
// first: that detaches every transaction in one pass, so the transactions
// then go without updating their accounts' date ranges one by one. The texts
// the statement road makes live in the set's arena, given back last.
struct TStatementSet {
  TStatementSet() = default;
  TStatementSet(const TStatementSet&) = delete;
  TStatementSet& operator=(const TStatementSet&) = delete;
  ~TStatementSet() { Clear(); }

  void Clear() {
    Accounts.Clear();
    Transactions.Clear();
    Securities.Clear();
    Texts.Clear();
  }

  // First, so that it outlives everything that holds its texts.
  TTextArena Texts;
  TParsedAccountList Accounts;
  TSecurityRegistry Securities;
  TParsedTransactionList Transactions;
};

}  // namespace kestrow
