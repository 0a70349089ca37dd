#include "model/Transaction.h"

#include <algorithm>
#include <cmath>

#include "model/Account.h"
#include "model/TextCleanup.h"
#include "model/TextRecognition.h"
#include "platform/NumberFormat.h"

namespace kestrow {

// ---------------------------------------------------------------- transaction

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount) {
  FAccount = anAccount;
  if (anAccount) anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(TParsedAccountList& accounts, const UString& anAccountLabel,
                                       const UString& AFileName) {
  AssignAccount(accounts, anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction() {
  if (FAccount) FAccount->RemoveTransaction(this);
}

const TParsedTransaction::TRare& TParsedTransaction::RareDefaults() {
  static const TRare defaults;
  return defaults;
}

#define KESTROW_DEFINE_CLEANED(Name)                      \
  void TParsedTransaction::Set##Name(UStringView v) {     \
    AssignCleanText(F##Name, v);                             \
    FTouched = true;                                      \
  }
#define KESTROW_DEFINE_RARE_CLEANED(Name)                 \
  void TParsedTransaction::Set##Name(UStringView v) {     \
    AssignCleanText(Rare().Name, v);                         \
    FTouched = true;                                      \
  }

KESTROW_DEFINE_CLEANED(RawName)
KESTROW_DEFINE_RARE_CLEANED(NameType)
KESTROW_DEFINE_RARE_CLEANED(Reference)
KESTROW_DEFINE_RARE_CLEANED(Reference2)
KESTROW_DEFINE_CLEANED(CheckNum)
KESTROW_DEFINE_RARE_CLEANED(Address)
KESTROW_DEFINE_RARE_CLEANED(Address2)

#undef KESTROW_DEFINE_CLEANED
#undef KESTROW_DEFINE_RARE_CLEANED

void TParsedTransaction::SetMappedPayee(UStringView v) {
  TRare& rare = Rare();
  AssignCleanText(rare.MappedPayee, v);
  rare.OwnMappedPayee = true;
  FTouched = true;
}

void TParsedTransaction::SetPayee(UStringView v) {
  AssignCleanText(FPayee, v);
  // The mapped payee follows the payee again.
  if (FRare) FRare->OwnMappedPayee = false;
  FTouched = true;
}

void TParsedTransaction::SetMemo(UStringView v) {
  AssignCleanText(FMemo, v);
  FMemoIsRaw = FMemo == FRawMemo;
  if (FMemoIsRaw) UString().swap(FMemo);
  FHasMemo = true;
  FTouched = true;
}

void TParsedTransaction::SetRawMemo(UStringView v) {
  // A memo that was the raw memo keeps its text.
  if (FMemoIsRaw) {
    FMemo = FRawMemo;
    FMemoIsRaw = false;
  }
  AssignCleanText(FRawMemo, v);
  FTouched = true;
}

void TParsedTransaction::SetRawCategory(UStringView v) {
  AssignCleanText(FRawJustCategory, v);
  FHasCategory = true;
  FTouched = true;
}

void TParsedTransaction::SetRawTag(UStringView v) {
  UString tag = CleanupText(v);
  tag = ReplaceAll(tag, u" , ", u",");
  tag = ReplaceAll(tag, u", ", u",");
  tag = ReplaceAll(tag, u" ,", u",");
  Rare().RawTag = ReplaceAll(tag, u",", u" /");
  FTouched = true;
}

void TParsedTransaction::SetCurrency(UStringView v) {
  AssignCleanText(Rare().Currency, v);
  FTouched = true;
}

void TParsedTransaction::SetDate(TDate v) {
  FDate = v;
  if (FInitiatedDate == 0) FInitiatedDate = v;
  if (FAccount) {
    FAccount->TransactionDateChanged(this);
    FAccount->UpdateMinMaxDateForTransaction(this);
  }
  FTouched = true;
}

void TParsedTransaction::SetAmountIn(double v) {
  FAmountIn = v;
  FHasAmount = true;
  FTouched = true;
}

void TParsedTransaction::SetAmountOut(double v) {
  FAmountOut = v;
  FHasAmount = true;
  FTouched = true;
}

void TParsedTransaction::SetAmount(double v) {
  FAmountIn = 0;
  FAmountOut = 0;
  if (v > 0)
    FAmountIn = v;
  else
    FAmountOut = -v;
  FHasAmount = true;
  FTouched = true;
}

UString TParsedTransaction::RawCategory() const { return FRawJustCategory + u" /" + Trim(RawTag()); }

UString TParsedTransaction::Currency() const {
  if (FRare && !FRare->Currency.empty()) return FRare->Currency;
  return FAccount ? FAccount->Currency : UString();
}

double TParsedTransaction::Price() const {
  if (!FRare) return 0;
  const TRare& rare = *FRare;
  if (rare.Price != 0) return rare.Price;
  const double amount = Amount();
  if (rare.Quantity != 0 && amount != 0) {
    const double price = (std::fabs(amount) - std::fabs(rare.Commission)) / std::fabs(rare.Quantity);
    return std::nearbyint(price * 10000.0) / 10000.0;  // ties to even
  }
  return 0;
}

double TParsedTransaction::SplitAmount() const {
  if (FSplitParent) return 0;
  if (FSplitPart) return FSplitAmount;
  return Amount();
}

UString TParsedTransaction::Notes() const { return Trim(Memo() + u" " + Reference2()); }

UString TParsedTransaction::NotesWithoutCategory() const {
  if (!FPayee.empty() && !Memo().empty()) return FPayee + u": " + Memo();
  return FPayee.empty() ? Memo() : FPayee;
}

int TParsedTransaction::AddSplitTransaction(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return -1;
  SetSplitParent(true);
  T->SetSplitPart(true);
  FSplit.push_back(std::move(T));
  return static_cast<int>(FSplit.size()) - 1;
}

double TParsedTransaction::GetSplitAmounts(int part) const {
  if (part < 0 || part >= static_cast<int>(FSplit.size())) return 0;
  return FSplit[static_cast<size_t>(part)]->SplitAmount();
}

UString TParsedTransaction::GetSplitCategory(int part) const {
  if (part < 0 || part >= static_cast<int>(FSplit.size())) return {};
  return FSplit[static_cast<size_t>(part)]->RawCategory();
}

TParsedAccount* TParsedTransaction::AssignAccount(TParsedAccountList& accounts, const UString& anAccountLabel,
                                                  const UString& AFileName) {
  TParsedAccount* account = accounts.FindByLabel(anAccountLabel);
  if (!account) account = accounts.Create(AFileName);
  if (account != FAccount) {
    if (FAccount) FAccount->RemoveTransaction(this);
    account->AddTransaction(this);
  }
  FTouched = true;
  return account;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
  if (!A) return nullptr;
  if (A != FAccount) {
    if (FAccount) FAccount->RemoveTransaction(this);
    A->AddTransaction(this);
  }
  FTouched = true;
  return A;
}

UString TParsedTransaction::AccountName() const { return FAccount ? FAccount->AccountName : UString(); }
UString TParsedTransaction::AccountID() const { return FAccount ? FAccount->GetAccountID() : UString(); }
UString TParsedTransaction::BankID() const { return FAccount ? FAccount->BankID : UString(); }
UString TParsedTransaction::BranchID() const { return FAccount ? FAccount->BranchID : UString(); }
UString TParsedTransaction::AccountRawType() const { return FAccount ? FAccount->AccountRawType : UString(); }
uint8_t TParsedTransaction::AccountType() const { return FAccount ? FAccount->AccountType : 0; }
UString TParsedTransaction::FileName() const { return FAccount ? FAccount->FileName : UString(); }
UString TParsedTransaction::IntuBID() const { return FAccount ? FAccount->IntuBID : UString(); }
UString TParsedTransaction::FinancialOrganization() const {
  return FAccount ? FAccount->FinancialOrganization : UString();
}
UString TParsedTransaction::FinancialOrganizationID() const {
  return FAccount ? FAccount->FinancialOrganizationID : UString();
}
int32_t TParsedTransaction::AccountOrderId() const { return FAccount ? FAccount->OrderID : 0; }
double TParsedTransaction::AccountBalance() const { return FAccount ? FAccount->Balance : 0; }

UString TParsedTransaction::ParentAccountName() const {
  const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
  return parent ? parent->AccountName : UString();
}
UString TParsedTransaction::ParentAccountID() const {
  const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
  return parent ? parent->AccountID : UString();
}
UString TParsedTransaction::ParentAccountType() const {
  const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
  return parent ? parent->AccountRawType : UString();
}

namespace {

// Generic wording of card purchases and transfers that some banks put where
// the payee belongs.
constexpr char16_t kGenericPurchaseWords[] =
    u"\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\",\"DEBIT PIN PURCHASE\","
    u"\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\","
    u"\"INCOMING WIRE TRANSFER\"";
// Small purchases whose sign some statements give reversed.
constexpr char16_t kSmallPurchaseWords[] = u"\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"";
constexpr char16_t kCardPaymentWords[] = u"\"PAYMENTTHANK\"";

// Every run of blanks as one blank (what replacing double blanks until none
// is left gives), in one pass.
void CollapseBlanks(UString& s) {
  if (s.find(u"  ") == UString::npos) return;
  size_t out = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != u' ' || out == 0 || s[out - 1] != u' ') s[out++] = s[i];
  s.resize(out);
}

}  // namespace

void TParsedTransaction::EnhanceMemo(const TTextRecognition& words) {
  UString memo = Memo();
  UString& payee = FPayee;
  if (words.Match(payee, kGenericPurchaseWords, true, false)) {
    payee = memo;
  } else if (words.Match(payee, kGenericPurchaseWords, false, true) && !memo.empty() && payee != memo) {
    UString oldPayee = payee;
    payee = memo;
    memo += u' ';
    memo += oldPayee;
  } else if (payee != memo && words.Match(memo, kGenericPurchaseWords, false, true)) {
    memo = payee + u" " + memo;
  }
  CollapseBlanks(payee);
  CollapseBlanks(memo);
  // The memo field as SetMemo keeps it, without SetMemo's clean-up and marks.
  FMemoIsRaw = memo == FRawMemo;
  if (FMemoIsRaw)
    UString().swap(FMemo);
  else
    FMemo = std::move(memo);
}

int TParsedTransaction::NeedReverse(const TTextRecognition& words) const {
  const UString s = UpperCase(Memo() + FPayee);
  const double amount = Amount();
  int result = 0;
  if (amount != 0 && std::fabs(amount) < 200 && words.Match(s, kSmallPurchaseWords, false, false))
    result = amount > 0 ? 1 : -1;
  if (words.Match(s, kCardPaymentWords, false, false)) result = amount < 0 ? 1 : -1;
  return result;
}

// ---------------------------------------------------------- transaction list

TParsedTransaction* TParsedTransactionList::Add(std::unique_ptr<TParsedTransaction> t) {
  FItems.push_back(std::move(t));
  return FItems.back().get();
}

void TParsedTransactionList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  FItems.erase(FItems.begin() + i);
}

void TParsedTransactionList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

}  // namespace kestrow
