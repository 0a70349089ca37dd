// The transaction model: one TParsedTransaction per statement row, grouped into
// TParsedAccount objects by account label, plus the security registry.
//
// Ownership: a TParsedTransactionList owns the transactions it holds, a split
// parent owns its split parts, and a TParsedAccountList owns its accounts. An
// account only refers to its transactions. Destroying a transaction removes it
// from its account; destroying an account detaches its transactions (they
// stay alive in their owning list), so the lists can be freed in any order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

using TDate = double;  // days since 30 December 1899; the fraction is the time of day

class TParsedAccount;
class TParsedAccountList;
class TSecurityRegistry;

class TParsedTransaction {
 public:
  TParsedTransaction();
  // Created inside anAccount (when not null); not marked touched.
  explicit TParsedTransaction(TParsedAccount* anAccount);
  // Created and assigned to the account with that label (see AssignAccount).
  TParsedTransaction(TParsedAccountList& accounts, const UString& anAccountLabel, const UString& AFileName);
  ~TParsedTransaction();

  TParsedTransaction(const TParsedTransaction&) = delete;
  TParsedTransaction& operator=(const TParsedTransaction&) = delete;

  // Finds or creates the account with this label in accounts and moves the
  // transaction into it.
  TParsedAccount* AssignAccount(TParsedAccountList& accounts, const UString& anAccountLabel,
                                const UString& AFileName);
  // Moves the transaction into A; none when A is none.
  TParsedAccount* SwitchAccount(TParsedAccount* A);

  // Makes T a split part of this transaction, which takes ownership of it.
  // Returns its index among the parts, or -1 for no transaction.
  int AddSplitTransaction(std::unique_ptr<TParsedTransaction> T);
  double GetSplitAmounts(int part) const;
  UString GetSplitCategory(int part) const;

  // The security registry of the transaction's statement set.
  void RegisterSecurityByName(TSecurityRegistry& registry);
  void PopulateSecurityByName(const TSecurityRegistry& registry);
  void PopulateSecurityById(const TSecurityRegistry& registry);

  void SetTouched() { FTouched = true; }
  void SetNotTouched() { FTouched = false; }
  bool isTouched() const { return FTouched; }
  bool HasCategory() const { return FHasCategory; }
  bool HasMemo() const { return FHasMemo; }
  bool HasAmount() const { return FHasAmount; }
  bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

#define KESTROW_PLAIN(Type, Name)                  \
  const Type& Name() const { return F##Name; }     \
  void Set##Name(const Type& v) {                  \
    F##Name = v;                                   \
    FTouched = true;                               \
  }
// Texts are taken as views and copied into the field's own memory.
#define KESTROW_PLAIN_TEXT(Name)                   \
  const UString& Name() const { return F##Name; }  \
  void Set##Name(UStringView v) {                  \
    F##Name.assign(v);                             \
    FTouched = true;                               \
  }
#define KESTROW_CLEANED(Name)                      \
  const UString& Name() const { return F##Name; }  \
  void Set##Name(UStringView v);
// Fields most statements never fill live out of line (see TRare).
#define KESTROW_RARE(Type, Name)                                          \
  const Type& Name() const { return FRare ? FRare->Name : RareDefaults().Name; } \
  void Set##Name(const Type& v) {                                         \
    Rare().Name = v;                                                      \
    FTouched = true;                                                      \
  }
#define KESTROW_RARE_TEXT(Name)                                           \
  const UString& Name() const { return FRare ? FRare->Name : RareDefaults().Name; } \
  void Set##Name(UStringView v) {                                         \
    Rare().Name.assign(v);                                                \
    FTouched = true;                                                      \
  }
#define KESTROW_RARE_CLEANED(Name)                                        \
  const UString& Name() const { return FRare ? FRare->Name : RareDefaults().Name; } \
  void Set##Name(UStringView v);

  KESTROW_PLAIN(int32_t, Row)
  KESTROW_PLAIN(int32_t, Id)
  KESTROW_PLAIN_TEXT(RawDate)
  KESTROW_PLAIN(TDate, SettleDate)
  KESTROW_PLAIN(TDate, TradeDate)
  KESTROW_PLAIN(TDate, InitiatedDate)
  KESTROW_PLAIN(int32_t, TransactionType)
  KESTROW_RARE(double, Rate)
  KESTROW_PLAIN(int32_t, Category)
  KESTROW_RARE_TEXT(RawClass)
  KESTROW_RARE_TEXT(ParentClass)
  KESTROW_RARE_TEXT(IIFType)
  KESTROW_RARE_TEXT(InvItem)
  KESTROW_RARE_TEXT(MappedCategory)
  KESTROW_PLAIN(int32_t, AlreadyAdded)
  KESTROW_PLAIN_TEXT(TransType)
  KESTROW_RARE_TEXT(OptionSellType)
  KESTROW_RARE_TEXT(OptionBuyType)
  KESTROW_RARE_TEXT(Entry)
  KESTROW_PLAIN(bool, IsAdjustment)
  KESTROW_PLAIN(bool, Billable)
  KESTROW_RARE_TEXT(Cleared)
  KESTROW_RARE_TEXT(Reimbursed)
  KESTROW_RARE_TEXT(InvestmentAction)
  KESTROW_RARE_TEXT(SecurityName)
  KESTROW_RARE_TEXT(SecurityID)
  KESTROW_RARE_TEXT(Ticker)
  KESTROW_RARE_TEXT(SecurityType)
  KESTROW_RARE(double, Quantity)
  KESTROW_RARE(double, Commission)
  KESTROW_RARE(double, AmountTransferred)
  KESTROW_PLAIN(bool, SplitPart)
  KESTROW_PLAIN(bool, SplitParent)
  KESTROW_RARE(double, Fees)
  KESTROW_RARE(double, Markup)

  KESTROW_CLEANED(Payee)
  // The payee unless a mapped payee was set apart from it.
  const UString& MappedPayee() const { return FRare && FRare->OwnMappedPayee ? FRare->MappedPayee : FPayee; }
  void SetMappedPayee(UStringView v);
  KESTROW_CLEANED(RawName)
  KESTROW_RARE_CLEANED(NameType)
  KESTROW_CLEANED(Memo)
  KESTROW_CLEANED(RawMemo)
  KESTROW_RARE_CLEANED(Reference)
  KESTROW_RARE_CLEANED(Reference2)
  KESTROW_CLEANED(CheckNum)
  KESTROW_RARE_CLEANED(Address)
  KESTROW_RARE_CLEANED(Address2)
  KESTROW_RARE_CLEANED(RawTag)

#undef KESTROW_PLAIN
#undef KESTROW_PLAIN_TEXT
#undef KESTROW_RARE_TEXT
#undef KESTROW_CLEANED
#undef KESTROW_RARE
#undef KESTROW_RARE_CLEANED

  // Stores the value without marking the transaction touched.
  const UString& RawInvestmentAction() const { return FRare ? FRare->RawInvestmentAction : RareDefaults().RawInvestmentAction; }
  void SetRawInvestmentAction(const UString& v) { Rare().RawInvestmentAction = v; }

  TDate Date() const { return FDate; }
  void SetDate(TDate v);

  double AmountIn() const { return FAmountIn; }
  double AmountOut() const { return FAmountOut; }
  void SetAmountIn(double v);
  void SetAmountOut(double v);
  // The signed amount: positive is money in, anything else money out.
  double Amount() const { return FAmountIn - FAmountOut; }
  void SetAmount(double v);

  const UString& RawJustCategory() const { return FRawJustCategory; }
  UString RawCategory() const;
  void SetRawCategory(UStringView v);

  UString Currency() const;
  void SetCurrency(UStringView v);

  double Price() const;
  void SetPrice(double v) {
    Rare().Price = v;
    FTouched = true;
  }

  double SplitAmount() const;
  void SetSplitAmount(double v) { FSplitAmount = v; FTouched = true; }
  double OutputAmount() const { return FSplitPart ? SplitAmount() : Amount(); }

  double Balance() const { return FBalance; }
  void SetBalance(double v) { FBalance = v; FTouched = true; }

  const UString& ClassTag() const { return RawClass().empty() ? RawTag() : RawClass(); }
  const UString& Description() const { return FPayee.empty() ? FMemo : FPayee; }
  const UString& DescriptionOriginal() const { return Description(); }
  UString Notes() const;
  UString NotesWithoutCategory() const;

  // The split parts, in the order they were added.
  const std::vector<std::unique_ptr<TParsedTransaction>>& Split() const { return FSplit; }

  // Values of the owning account; empty or 0 without one.
  TParsedAccount* Account() const { return FAccount; }
  UString AccountName() const;
  UString AccountID() const;
  UString BankID() const;
  UString BranchID() const;
  UString AccountRawType() const;
  uint8_t AccountType() const;
  UString FileName() const;
  UString IntuBID() const;
  UString FinancialOrganization() const;
  UString FinancialOrganizationID() const;
  int32_t AccountOrderId() const;
  double AccountBalance() const;
  UString ParentAccountName() const;
  UString ParentAccountID() const;
  UString ParentAccountType() const;

 private:
  friend class TParsedAccount;

  // Ordered by size, so a statement row wastes no padding.
  UString FRawDate;
  UString FRawJustCategory;
  UString FRawMemo;
  UString FMemo;
  UString FPayee;
  UString FRawName;
  UString FCheckNum;
  UString FTransType;
  std::vector<std::unique_ptr<TParsedTransaction>> FSplit;
  TDate FDate = 0;
  TDate FSettleDate = 0;
  TDate FTradeDate = 0;
  TDate FInitiatedDate = 0;
  double FAmountIn = 0;
  double FAmountOut = 0;
  double FBalance = 0;
  double FSplitAmount = 0;
  TParsedAccount* FAccount = nullptr;
  int32_t FRow = 0;
  int32_t FId = 0;
  int32_t FTransactionType = 0;
  int32_t FCategory = 0;
  int32_t FAlreadyAdded = 0;
  // Where the transaction sits in its account's list; -1 when not listed.
  int FAccountSlot = -1;
  bool FTouched = false;
  bool FSplitPart = false;
  bool FSplitParent = false;
  bool FIsAdjustment = false;
  bool FBillable = false;
  bool FHasCategory = false;
  bool FHasMemo = false;
  bool FHasAmount = false;

  // The fields few rows fill, allocated on the first write of one of them:
  // a statement row carries only what it uses.
  struct TRare {
    double Rate = 1.0;
    UString RawClass;
    UString ParentClass;
    UString IIFType;
    UString InvItem;
    UString MappedCategory;
    UString OptionSellType;
    UString OptionBuyType;
    UString Entry;
    UString Cleared;
    UString Reimbursed;
    UString InvestmentAction;
    UString SecurityName;
    UString SecurityID;
    UString Ticker;
    UString SecurityType;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double Fees = 0;
    double Markup = 0;
    UString NameType;
    UString Reference;
    UString Reference2;
    UString Address;
    UString Address2;
    UString RawTag;
    UString MappedPayee;
    bool OwnMappedPayee = false;
    UString RawInvestmentAction;
    double Price = 0;
    UString Currency;
  };
  static const TRare& RareDefaults();
  TRare& Rare() {
    if (!FRare) FRare = std::make_unique<TRare>();
    return *FRare;
  }
  std::unique_ptr<TRare> FRare;
};

// A list that owns its transactions, in the order they were added.
class TParsedTransactionList {
 public:
  TParsedTransactionList() = default;
  ~TParsedTransactionList() { Clear(); }
  TParsedTransactionList(const TParsedTransactionList&) = delete;
  TParsedTransactionList& operator=(const TParsedTransactionList&) = delete;

  TParsedTransaction* Add(std::unique_ptr<TParsedTransaction> t);
  int Count() const { return static_cast<int>(FItems.size()); }
  TParsedTransaction* operator[](int i) const { return FItems[static_cast<size_t>(i)].get(); }
  // Destroys the transaction at index i.
  void Delete(int i);
  // Destroys every transaction, last first.
  void Clear();

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<std::unique_ptr<TParsedTransaction>> FItems;
};

class TParsedAccount {
 public:
  ~TParsedAccount();

  TParsedAccount(const TParsedAccount&) = delete;
  TParsedAccount& operator=(const TParsedAccount&) = delete;

  void AddTransaction(TParsedTransaction* T);
  void RemoveTransaction(TParsedTransaction* T);
  void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
  void RefreshMinMaxDate();
  bool HasTransactions() const { return FLiveCount > 0; }
  int TransactionCount() const { return FLiveCount; }
  // The account's transactions in the order they were added.
  std::vector<TParsedTransaction*> Transactions() const;

  static UString GetAccountLabel(const UString& AName, const UString& AId, const UString& ARawType);
  UString AccountLabel() const { return GetAccountLabel(AccountName, AccountID, AccountRawType); }
  UString GetAccountID() const;

  static uint8_t GetAccountType(UStringView s);
  static UString GetAccountRawType(uint8_t a);

  const UString& FinalAccountName() const;
  const UString& FinalAccountID() const;
  const UString& FinalAccountRawType() const;
  uint8_t FinalAccountType() const;
  UString QBJAccountName() const;
  // Stores a running balance in every transaction, starting from RawBalance
  // read with the user's settings: first to last with FromBeginning, else
  // last to first; Backwards runs the arithmetic the other way.
  void ApplyBalance(bool FromBeginning, bool Backwards, const FormatSettings& settings);

  // Finds or creates the account with this label and makes it the parent.
  TParsedAccount* AssignParentAccount(TParsedAccountList& accounts, const UString& anAccountLabel,
                                      const UString& AFileName);
  // Called with the account when it is destroyed.
  void AddViewNotify(std::function<void(TParsedAccount*)> NotifyProc);
  void PopulateSecurities(const TSecurityRegistry& securities);

  TDate MinDate() const { return FMinDate; }
  TDate MaxDate() const { return FMaxDate; }
  // "A<position>-<tick count>" of the account's creation, made on first use.
  const UString& ListID() const;
  TParsedAccount* ParentAccount() const { return FParentAccount; }

  // Plain fields, no side effects.
  UString AccountID, SubAccountID, BankID, BranchID, AccountName, AccountRawType;
  uint8_t AccountType = 0;
  UString Currency, RawBalance;
  double Balance = 0;
  UString FileName, IntuBID, FinancialOrganization, FinancialOrganizationID;
  UString TargetAccountRawType, TargetAccountID, TargetAccountName;
  int32_t OrderID = 0;

 private:
  explicit TParsedAccount(const UString& AFileName);
  void TransactionDateChanged(TParsedTransaction* T);
  void GrowOrCompact();
  double RangeMin(size_t from) const;

  friend class TParsedTransaction;
  friend class TParsedAccountList;

  // Makes parent (none allowed) this account's parent.
  void SetParentAccount(TParsedAccount* parent);
  // Takes this account out of its parent's child list; the parent field stays.
  void LeaveParent();

  TDate FMinDate = 0;
  TDate FMaxDate = 0;
  mutable UString FListID;
  int FListPosition = 0;
  uint32_t FListTick = 0;
  TParsedAccount* FParentAccount = nullptr;
  // The accounts whose parent this one is, so that freeing it clears their
  // parent in O(children); FChildSlot is this account's place in its
  // parent's list (-1 without a parent).
  std::vector<TParsedAccount*> FChildren;
  int FChildSlot = -1;
  std::vector<std::function<void(TParsedAccount*)>> FNotifiers;

  // The transaction list in order of addition with holes left by removals,
  // and min/max trees over the members' dates, so that adding, removing and
  // re-dating a transaction cost O(log n) while giving the same date range
  // as recomputing it over the whole list.
  std::vector<TParsedTransaction*> FSlots;
  std::vector<double> FMinTree, FMaxTree;  // 2 * capacity entries; leaves from capacity on
  size_t FCapacity = 0;
  int FLiveCount = 0;
  std::set<size_t> FZeroDateSlots;
  int FNegativeDateCount = 0;
  std::vector<double> FSlotDates;
};

// Every account that exists, in creation order. Owns them.
//
// Freeing an account leaves a hole in the list instead of moving every later
// account down, so that Free costs O(children) (amortised) and Clear is
// linear; the holes are squeezed out before the list is indexed or iterated
// (and once they outnumber the accounts), so callers never see one.
class TParsedAccountList {
 public:
  TParsedAccountList() = default;
  ~TParsedAccountList() { Clear(); }
  TParsedAccountList(const TParsedAccountList&) = delete;
  TParsedAccountList& operator=(const TParsedAccountList&) = delete;

  // Makes an account carrying only the file name; the list owns it.
  TParsedAccount* Create(const UString& AFileName);
  int Count() const { return static_cast<int>(FItems.size() - FHoles); }
  TParsedAccount* operator[](int i) const {
    Compact();
    return FItems[static_cast<size_t>(i)].get();
  }
  // The first account whose label equals the text exactly, or none.
  TParsedAccount* FindByLabel(const UString& label) const;
  // Destroys one account; nothing for none or one the list doesn't hold.
  void Free(TParsedAccount* account);
  // Destroys every account, last first.
  void Clear();

  // Both compact, whichever is called first, so a pair is always valid.
  auto begin() const {
    Compact();
    return std::as_const(FItems).begin();
  }
  auto end() const {
    Compact();
    return std::as_const(FItems).end();
  }

 private:
  friend class TParsedAccount;
  void Compact() const;

  mutable std::vector<std::unique_ptr<TParsedAccount>> FItems;
  mutable size_t FHoles = 0;
  // Where each account sits in FItems; looked up by address alone, so that
  // freeing an account twice or one from elsewhere does nothing.
  mutable std::unordered_map<const TParsedAccount*, size_t> FIndex;
};


// The label of an account without name, number and type text.
extern const UString DefaultAccountLabel;

// A security registered by name or by identifier.
struct TSecurity {
  UString ID;
  UString TypeID;
  UString Name;
  UString Ticker;
};

// The securities of a statement set: keys in the order they were added,
// looked up ignoring letter case.
class TSecurityRegistry {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const UString& Key(int i) const { return FItems[static_cast<size_t>(i)].first; }
  TSecurity* operator[](int i) const { return FItems[static_cast<size_t>(i)].second.get(); }
  TSecurity* Find(const UString& key) const;
  // Appends a new entry (the key must not exist yet).
  TSecurity* Add(const UString& key);
  void Clear() {
    FItems.clear();
    FIndex.clear();
  }

 private:
  std::vector<std::pair<UString, std::unique_ptr<TSecurity>>> FItems;
  std::unordered_map<UString, size_t> FIndex;  // upper-cased key -> position
};

void RegisterSecurityLookup(TSecurityRegistry& registry, const UString& ID, const UString& TypeID,
                            const UString& Name, const UString& Ticker);

// The statements loaded together: their transactions with the accounts and
// securities they refer to. Nothing of it is program-wide, so two sets (two
// runs, two tests) never share an account. Clearing frees the accounts
// first: that detaches every transaction in one pass, so the transactions
// then go without updating their accounts' date ranges one by one.
struct TStatementSet {
  TStatementSet() = default;
  TStatementSet(const TStatementSet&) = delete;
  TStatementSet& operator=(const TStatementSet&) = delete;
  ~TStatementSet() { Clear(); }

  void Clear() {
    Accounts.Clear();
    Transactions.Clear();
    Securities.Clear();
  }

  TParsedAccountList Accounts;
  TSecurityRegistry Securities;
  TParsedTransactionList Transactions;
};

}  // namespace kestrow
