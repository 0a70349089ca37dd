#include "model/Transaction.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/Account.h"
#include "model/TextCleanup.h"
#include "model/TextRecognition.h"
#include "platform/LargeBlocks.h"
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

const UString& TParsedTransaction::NoText() {
  static const UString none;
  return none;
}

#define KESTROW_DEFINE_CLEANED(Name)                      \
  void TParsedTransaction::Set##Name(UStringView v) {     \
    F##Name = CleanText(v);                               \
    FTouched = true;                                      \
  }                                                       \
  void TParsedTransaction::Set##Name(const TText& v) {    \
    F##Name = CleanText(v);                               \
    FTouched = true;                                      \
  }
#define KESTROW_DEFINE_RARE_CLEANED(Name)                 \
  void TParsedTransaction::Set##Name(UStringView v) {     \
    AssignCleanText(RareTextSlot(TRareTexts::k##Name), v); \
    FTouched = true;                                      \
  }

KESTROW_DEFINE_CLEANED(RawName)
KESTROW_DEFINE_CLEANED(CheckNum)
KESTROW_DEFINE_CLEANED(Reference)
KESTROW_DEFINE_RARE_CLEANED(NameType)
KESTROW_DEFINE_RARE_CLEANED(Reference2)
KESTROW_DEFINE_RARE_CLEANED(Address)
KESTROW_DEFINE_RARE_CLEANED(Address2)

#undef KESTROW_DEFINE_CLEANED
#undef KESTROW_DEFINE_RARE_CLEANED

void TParsedTransaction::SetMappedPayee(UStringView v) {
  TRare& rare = Rare();
  rare.MappedPayee = CleanText(v);
  rare.OwnMappedPayee = true;
  FTouched = true;
}

void TParsedTransaction::SetPayee(UStringView v) { SetPayee(CleanText(v)); }

void TParsedTransaction::SetPayee(const TText& v) {
  FPayee = CleanText(v);
  // The mapped payee follows the payee again.
  if (FRare) FRare->OwnMappedPayee = false;
  FTouched = true;
}

void TParsedTransaction::SetMemo(UStringView v) {
  // The raw memo's characters are the raw memo.
  if (!v.empty() && FRawMemo.Equals(v))
    SetMemo(FRawMemo);
  else
    SetMemo(CleanText(v));
}

void TParsedTransaction::SetMemo(const TText& v) {
  TText memo = CleanText(v);
  FMemoIsRaw = memo == FRawMemo;
  FMemo = FMemoIsRaw ? TText() : std::move(memo);
  FHasMemo = true;
  FTouched = true;
}

void TParsedTransaction::SetRawMemo(UStringView v) { SetRawMemo(CleanText(v)); }

void TParsedTransaction::SetRawMemo(const TText& v) {
  TText raw = CleanText(v);
  // A memo that was the raw memo keeps its text.
  if (FMemoIsRaw) {
    FMemo = FRawMemo;
    FMemoIsRaw = false;
  }
  FRawMemo = std::move(raw);
  FTouched = true;
}

void TParsedTransaction::SetRawCategory(UStringView v) { SetRawCategory(CleanText(v)); }

void TParsedTransaction::SetRawCategory(const TText& v) {
  FRawJustCategory = CleanText(v);
  FHasCategory = true;
  FTouched = true;
}

void TParsedTransaction::SetRawTag(UStringView v) {
  UString tag = CleanupText(v);
  tag = ReplaceAll(tag, u" , ", u",");
  tag = ReplaceAll(tag, u", ", u",");
  tag = ReplaceAll(tag, u" ,", u",");
  RareTextSlot(TRareTexts::kRawTag) = ReplaceAll(tag, u",", u" /");
  FTouched = true;
}

void TParsedTransaction::SetCurrency(UStringView v) {
  AssignCleanText(RareTextSlot(TRareTexts::kCurrency), v);
  FTouched = true;
}

void TParsedTransaction::SetDate(TDate v) {
  const TDate old = FDate;
  FDate = v;
  if (FInitiatedDate == 0) FInitiatedDate = v;
  if (FAccount) {
    FAccount->TransactionDateChanged(this, old);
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

UString TParsedTransaction::RawCategory() const { return FRawJustCategory + (u" /" + Trim(RawTag())); }

UString TParsedTransaction::Currency() const {
  if (const UString& own = RareText(TRareTexts::kCurrency); !own.empty()) return own;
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
  if (FSplitPart) return FRare ? FRare->SplitAmount : 0;
  return Amount();
}

UString TParsedTransaction::Notes() const { return Trim(Memo() + u" " + Reference2()); }

UString TParsedTransaction::NotesWithoutCategory() const {
  if (!FPayee.empty() && !Memo().empty()) return FPayee.Str() + u": " + Memo().Str();
  return (FPayee.empty() ? Memo() : FPayee).Str();
}

int TParsedTransaction::AddSplitTransaction(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return -1;
  SetSplitParent(true);
  T->SetSplitPart(true);
  std::vector<std::unique_ptr<TParsedTransaction>>& parts = Rare().Split;
  parts.push_back(std::move(T));
  return static_cast<int>(parts.size()) - 1;
}

double TParsedTransaction::GetSplitAmounts(int part) const {
  const auto& parts = Split();
  if (part < 0 || part >= static_cast<int>(parts.size())) return 0;
  return parts[static_cast<size_t>(part)]->SplitAmount();
}

UString TParsedTransaction::GetSplitCategory(int part) const {
  const auto& parts = Split();
  if (part < 0 || part >= static_cast<int>(parts.size())) return {};
  return parts[static_cast<size_t>(part)]->RawCategory();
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
  UString payee = FPayee;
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
  FPayee = TText(payee);
  // The memo field as SetMemo keeps it, without SetMemo's clean-up and marks.
  FMemoIsRaw = FRawMemo == memo;
  FMemo = FMemoIsRaw ? TText() : TText(memo);
}

int TParsedTransaction::NeedReverse(const TTextRecognition& words) const {
  const UString s = UpperCase(UString(Memo()) + UString(FPayee));
  const double amount = Amount();
  int result = 0;
  if (amount != 0 && std::fabs(amount) < 200 && words.Match(s, kSmallPurchaseWords, false, false))
    result = amount > 0 ? 1 : -1;
  if (words.Match(s, kCardPaymentWords, false, false)) result = amount < 0 ? 1 : -1;
  return result;
}

// ---------------------------------------------------------- transaction list

void TParsedTransactionList::ReserveOne() {
  // Room first, so that adding the pointer cannot fail once the transaction
  // is made; growth stays geometric.
  if (FItems.size() == FItems.capacity()) FItems.reserve(std::max<size_t>(16, FItems.capacity() * 2));
}

void TParsedTransactionList::Reserve(size_t more) {
  const size_t had = FItems.capacity();
  FItems.reserve(FItems.size() + more);
  if (FItems.capacity() != had) AdviseLargePages(FItems.data(), FItems.capacity() * sizeof(FItems[0]));
}

void TParsedTransactionList::ReserveStorage(size_t more) {
  const size_t room = FStorage.empty() ? 0 : FStorage.back().Capacity - FStorageUsed;
  if (room >= more) return;
  const size_t capacity = std::max<size_t>(more, 16);
  FStorage.reserve(FStorage.size() + 1);
  FStorage.push_back({AllocateLargeBlock(capacity * sizeof(TParsedTransaction)), capacity});
  FStorageUsed = 0;
}

std::vector<TParsedTransaction*> TParsedTransactionList::TakeFrom(TParsedTransactionList& other) {
  // The blocks go before this list's last one, whose places AddNew goes on
  // handing out.
  FStorage.reserve(FStorage.size() + other.FStorage.size());
  if (FStorage.empty()) {
    FStorage = std::move(other.FStorage);
    FStorageUsed = other.FStorageUsed;
  } else {
    FStorage.insert(FStorage.end() - 1, other.FStorage.begin(), other.FStorage.end());
  }
  other.FStorage.clear();
  other.FStorageUsed = 0;
  return std::exchange(other.FItems, {});
}

TParsedTransaction* TParsedTransactionList::AddTaken(TParsedTransaction* t) {
  ReserveOne();
  FItems.push_back(t);
  return t;
}

TParsedTransaction* TParsedTransactionList::Add(std::unique_ptr<TParsedTransaction> t) {
  ReserveOne();
  FItems.push_back(t.release());
  return FItems.back();
}

TParsedTransaction* TParsedTransactionList::AddNew() {
  ReserveOne();
  if (FStorage.empty() || FStorageUsed == FStorage.back().Capacity) {
    // Blocks grow with the list, up to a few large pages.
    constexpr size_t kLargest = 4 * kLargePage / sizeof(TParsedTransaction);
    const size_t capacity = FStorage.empty() ? 16 : std::min<size_t>(FStorage.back().Capacity * 2, kLargest);
    FStorage.reserve(FStorage.size() + 1);
    FStorage.push_back({AllocateLargeBlock(capacity * sizeof(TParsedTransaction)), capacity});
    FStorageUsed = 0;
  }
  void* place = static_cast<char*>(FStorage.back().Memory) + FStorageUsed * sizeof(TParsedTransaction);
  auto* t = new (place) TParsedTransaction();
  ++FStorageUsed;
  t->FInListStorage = true;
  FItems.push_back(t);
  return t;
}

void TParsedTransactionList::Destroy(TParsedTransaction* t) {
  if (!t->FInListStorage) {
    delete t;
    return;
  }
  // The last place handed out is handed out again; any other stays empty
  // until the list is cleared.
  const bool last = !FStorage.empty() && FStorageUsed > 0 &&
                    t == static_cast<TParsedTransaction*>(FStorage.back().Memory) + (FStorageUsed - 1);
  t->~TParsedTransaction();
  if (last) --FStorageUsed;
}

void TParsedTransactionList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  TParsedTransaction* t = FItems[static_cast<size_t>(i)];
  FItems.erase(FItems.begin() + i);
  Destroy(t);
}

void TParsedTransactionList::DeleteAt(const std::vector<int>& ascending) {
  if (ascending.empty()) return;
  size_t to = static_cast<size_t>(std::max(0, ascending.front()));
  size_t next = 0;
  for (size_t from = to; from < FItems.size(); ++from) {
    if (next < ascending.size() && static_cast<size_t>(ascending[next]) == from) {
      ++next;
      Destroy(FItems[from]);
      continue;
    }
    FItems[to++] = FItems[from];
  }
  FItems.resize(to);
}

void TParsedTransactionList::Clear() {
  while (!FItems.empty()) {
    TParsedTransaction* t = FItems.back();
    FItems.pop_back();
    Destroy(t);
  }
  for (const TStorageBlock& block : FStorage) FreeLargeBlock(block.Memory, block.Capacity * sizeof(TParsedTransaction));
  FStorage.clear();
  FStorageUsed = 0;
}

}  // namespace kestrow
