// The account mapping: in the right option column, one row per account of
// the loaded statements with an edit for the account's name in the IIF file.
// A typed name becomes the account's target name and is remembered per
// position in the settings, so the n-th account of the next statement starts
// with it.
#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/controls.h"
#include "model/Transaction.h"
#include "platform/UString.h"

namespace kestrow {

// One row of the account mapping: the account's label and an edit for the
// account's name in the IIF file. The edit's Tag is the account's position.
class TAccountMappingRow : public TLayout {
 public:
  TAccountMappingRow(TControl* Parent, int Index, const UString& AccountLabel);
  TLabel laAccount;
  TEdit edAccount;
};

class TAccountMapping {
 public:
  // The scroll box of the rows goes into Parent with the first row; a typed
  // name runs OnNameChange with its edit.
  TAccountMapping(TControl& Parent, std::function<void(TEdit&)> OnNameChange);
  ~TAccountMapping();
  TAccountMapping(const TAccountMapping&) = delete;
  TAccountMapping& operator=(const TAccountMapping&) = delete;

  // One account per label, letter case ignored: a transaction whose account
  // has the label of an earlier one moves into that one. Then a row for
  // every account, in the order their labels first appear.
  void Update(TParsedTransactionList& Transactions);
  // The row of account A, unless it has one. A nameless account takes the
  // name remembered for its position, else one after its type ("Checking",
  // "CreditCard", "Cash", "Investments", with the position from 1 on).
  void Add(TParsedAccount* A);
  // Drops every row, last first (so that many go in linear time); the
  // heading and its scroll box stay.
  void Clear();
  // A typed name: the account at the edit's position takes it trimmed as its
  // target name, and the settings remember it as typed.
  void NameChanged(const TEdit& Sender);
  // A chosen account type: the same for the type's text.
  void TypeChanged(const TComboBox& Sender);

  // The accounts with a row, in mapping order (not owned), and the rows.
  std::vector<TParsedAccount*> Accounts;
  std::vector<std::unique_ptr<TLayout>> Layouts;
  // The scroll box of the rows and its heading; nullptr until the first row.
  TScrollBox* ScrollBox = nullptr;
  TLabel* Heading = nullptr;

 private:
  TControl& FParent;
  std::function<void(TEdit&)> FOnNameChange;
  // The accounts of Accounts, for telling a mapped one at once.
  std::unordered_set<const TParsedAccount*> FMapped;
  std::unique_ptr<TScrollBox> FScrollBox;
  std::unique_ptr<TLabel> FHeading;
};

}  // namespace kestrow
