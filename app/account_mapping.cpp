#include "app/account_mapping.h"

#include <map>

#include "app/settings_helper.h"
#include "model/Account.h"

namespace kestrow {

TAccountMappingRow::TAccountMappingRow(TControl* Parent, int Index, const UString& AccountLabel)
    : TLayout(u"paAccountMapping" + IntToStr(Index), Parent),
      laAccount(u"laAccountMapping" + IntToStr(Index), this, AccountLabel),
      edAccount(u"edAccountMapping" + IntToStr(Index), this) {
  Align = TAlign::Top;
  laAccount.Align = TAlign::Top;
  edAccount.Align = TAlign::Bottom;
  edAccount.Tag = Index;
}

TAccountMapping::TAccountMapping(TControl& Parent, std::function<void(TEdit&)> OnNameChange)
    : FParent(Parent), FOnNameChange(std::move(OnNameChange)) {}

TAccountMapping::~TAccountMapping() { Clear(); }

void TAccountMapping::Update(TParsedTransactionList& Transactions) {
  // One account per label, letter case ignored; the accounts in the order
  // their labels first appear. Looked up in a sorted index, so a statement
  // with thousands of accounts takes no time quadratic in them.
  struct CaseLess {
    bool operator()(const UString& a, const UString& b) const { return CompareText(a, b) < 0; }
  };
  std::map<UString, TParsedAccount*, CaseLess> byLabel;
  std::vector<TParsedAccount*> accounts;
  for (const auto& T : Transactions) {
    TParsedAccount* account = T->Account();
    if (!account) continue;
    auto [same, added] = byLabel.try_emplace(account->AccountLabel(), account);
    if (added)
      accounts.push_back(account);
    else if (same->second != account)
      T->SwitchAccount(same->second);
  }
  for (TParsedAccount* account : accounts) Add(account);
}

void TAccountMapping::Clear() {
  Accounts.clear();
  FMapped.clear();
  // Last first: each row then leaves the end of its parent's children (and
  // of the window layer's layout), so clearing many rows takes linear time.
  while (!Layouts.empty()) Layouts.pop_back();
}

void TAccountMapping::Add(TParsedAccount* A) {
  if (!A) return;
  // Accounts is open to the callers; the index follows it when they changed
  // it behind its back.
  if (FMapped.size() != Accounts.size()) FMapped = {Accounts.begin(), Accounts.end()};
  if (!FMapped.insert(A).second) return;
  const int Idx = static_cast<int>(Accounts.size());
  Accounts.push_back(A);

  if (!FScrollBox) {
    FScrollBox = std::make_unique<TScrollBox>(u"ScrollboxMap", &FParent);
    FScrollBox->Align = TAlign::Client;
    FHeading = std::make_unique<TLabel>(u"AccountMappingLabel", FScrollBox.get(), u"Map Account Names:");
    FHeading->Align = TAlign::Top;
    FHeading->TextAlign = TTextAlign::Center;
    ScrollBox = FScrollBox.get();
    Heading = FHeading.get();
    FScrollBox->Announce();
  }

  auto row = std::make_unique<TAccountMappingRow>(ScrollBox, Idx, A->AccountLabel());
  TEdit& edit = row->edAccount;
  if (A->AccountName.empty()) A->AccountName = Storage().ReadString(u"DefaultAccountName" + IntToStr(Idx), u"");
  if (A->AccountName.empty()) {
    UString name;
    switch (A->AccountType) {
      case 2: name = u"CreditCard"; break;
      case 3: name = u"Cash"; break;
      case 4: name = u"Investments"; break;
      default: name = u"Checking"; break;
    }
    if (Idx > 0) name += IntToStr(Idx);
    edit.SetText(name);
    A->AccountName = edit.Text();
    A->TargetAccountName = edit.Text();
  } else {
    edit.SetText(A->AccountName);
  }
  // Set after the text, so that making the row writes nothing.
  edit.OnChange = [this, &edit] {
    if (FOnNameChange) FOnNameChange(edit);
  };
  row->Announce();
  Layouts.push_back(std::move(row));
}

void TAccountMapping::NameChanged(const TEdit& Sender) {
  if (Sender.Tag < 0 || Sender.Tag >= static_cast<int>(Accounts.size())) return;
  Accounts[static_cast<size_t>(Sender.Tag)]->TargetAccountName = Trim(Sender.Text());
  Storage().WriteString(u"DefaultAccountName" + IntToStr(Sender.Tag), Sender.Text());
}

void TAccountMapping::TypeChanged(const TComboBox& Sender) {
  if (Sender.Tag < 0 || Sender.Tag >= static_cast<int>(Accounts.size())) return;
  Accounts[static_cast<size_t>(Sender.Tag)]->TargetAccountRawType = Trim(Sender.SelectedText());
  if (Sender.ItemIndex() >= 0)
    Storage().WriteString(u"DefaultAccountType" + IntToStr(Sender.Tag), Sender.SelectedText());
}

}  // namespace kestrow
