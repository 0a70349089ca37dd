// The accounts that group a statement set's transactions by account label,
// and the list that owns them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/Transaction.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

// A text that takes one pointer while it is empty: an account carries many
// texts that few statements fill (bank and branch numbers, a currency, a
// mapping), and a statement may name an account on every row.
class TSparseText {
 public:
  TSparseText() = default;
  TSparseText(const TSparseText& other) { *this = other.Str(); }
  TSparseText& operator=(const TSparseText& other) {
    if (this != &other) *this = other.Str();
    return *this;
  }
  TSparseText& operator=(UStringView v) {
    if (v.empty())
      FText.reset();
    else if (FText)
      FText->assign(v);
    else
      FText = std::make_unique<UString>(v);
    return *this;
  }
  TSparseText& operator=(const UString& v) { return *this = UStringView(v); }
  TSparseText& operator=(const char16_t* v) { return *this = UStringView(v); }
  TSparseText& operator=(UString&& v) {
    if (v.empty())
      FText.reset();
    else if (FText)
      *FText = std::move(v);
    else
      FText = std::make_unique<UString>(std::move(v));
    return *this;
  }

  const UString& Str() const { return FText ? *FText : None(); }
  operator const UString&() const { return Str(); }
  operator UStringView() const { return Str(); }

  bool empty() const { return !FText || FText->empty(); }
  size_t size() const { return FText ? FText->size() : 0; }
  void clear() { FText.reset(); }
  size_t find(char16_t c, size_t from = 0) const { return Str().find(c, from); }
  size_t find(UStringView v, size_t from = 0) const { return Str().find(v, from); }
  char16_t operator[](size_t i) const { return (*FText)[i]; }
  char16_t& operator[](size_t i) { return (*FText)[i]; }
  friend bool operator==(const TSparseText& a, UStringView b) { return UStringView(a.Str()) == b; }
  friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.Str() == b.Str(); }

 private:
  static const UString& None();
  std::unique_ptr<UString> FText;
};

// A text that many holders share once made, such as the name of the file a
// statement's accounts come from.
class TSharedText {
 public:
  TSharedText() = default;
  explicit TSharedText(std::shared_ptr<const UString> text) : FText(std::move(text)) {}
  TSharedText& operator=(UStringView v) {
    FText = v.empty() ? nullptr : std::make_shared<const UString>(v);
    return *this;
  }
  TSharedText& operator=(const UString& v) { return *this = UStringView(v); }
  TSharedText& operator=(const char16_t* v) { return *this = UStringView(v); }

  const UString& Str() const { return FText ? *FText : TSparseText().Str(); }
  operator const UString&() const { return Str(); }
  operator UStringView() const { return Str(); }
  bool empty() const { return !FText || FText->empty(); }
  size_t size() const { return FText ? FText->size() : 0; }
  friend bool operator==(const TSharedText& a, UStringView b) { return UStringView(a.Str()) == b; }
  const std::shared_ptr<const UString>& Shared() const { return FText; }

 private:
  std::shared_ptr<const UString> FText;
};

// The transaction slots of an account: room for two in place, which is all
// most accounts need (a statement may name an account on every row), and a
// block of their own past that. Grows as a vector does; clear keeps the room.
class TAccountSlots {
 public:
  TAccountSlots() : FInline{nullptr, nullptr} {}
  ~TAccountSlots() {
    if (!InPlace()) delete[] FHeap;
  }
  TAccountSlots(const TAccountSlots&) = delete;
  TAccountSlots& operator=(const TAccountSlots&) = delete;

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TParsedTransaction*& operator[](size_t i) { return Data()[i]; }
  TParsedTransaction* operator[](size_t i) const { return Data()[i]; }
  TParsedTransaction* const* begin() const { return Data(); }
  TParsedTransaction* const* end() const { return Data() + FSize; }
  void clear() { FSize = 0; }
  void push_back(TParsedTransaction* t) {
    if (FSize == FCapacity) reserve(size_t{FCapacity} * 2);
    Data()[FSize++] = t;
  }
  void reserve(size_t capacity) {
    if (capacity <= FCapacity) return;
    auto* room = new TParsedTransaction*[capacity];
    std::copy_n(Data(), FSize, room);
    if (!InPlace()) delete[] FHeap;
    FHeap = room;
    FCapacity = static_cast<uint32_t>(capacity);
  }

 private:
  static constexpr uint32_t kInPlace = 2;
  bool InPlace() const { return FCapacity <= kInPlace; }
  TParsedTransaction** Data() { return InPlace() ? FInline : FHeap; }
  TParsedTransaction* const* Data() const { return InPlace() ? FInline : FHeap; }
  union {
    TParsedTransaction** FHeap;
    TParsedTransaction* FInline[kInPlace];
  };
  uint32_t FSize = 0;
  uint32_t FCapacity = kInPlace;
};

class TParsedAccount {
 public:
  ~TParsedAccount();

  TParsedAccount(const TParsedAccount&) = delete;
  TParsedAccount& operator=(const TParsedAccount&) = delete;

  void AddTransaction(TParsedTransaction* T);
  // Room for this many more transactions, so that a long statement's rows
  // are listed without the list growing (and being copied) on the way.
  void Reserve(size_t more);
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
  // Nodes of the date trees emptied so far because the account emptied.
  size_t RangeNodesCleared() const { return FRangeNodesCleared; }
  TDate MaxDate() const { return FMaxDate; }
  // "A<position>-<tick count>" of the account's creation, made on first use.
  const UString& ListID() const;
  TParsedAccount* ParentAccount() const { return FParentAccount; }

  // Plain fields, no side effects. The texts few accounts fill take a
  // pointer while empty.
  TSparseText AccountID;
  UString AccountName;
  TSparseText AccountRawType, SubAccountID, BankID, BranchID;
  TSparseText Currency, RawBalance;
  double Balance = 0;
  TSharedText FileName;
  TSparseText IntuBID, FinancialOrganization, FinancialOrganizationID;
  TSparseText TargetAccountRawType, TargetAccountID, TargetAccountName;
  int32_t OrderID = 0;
  uint8_t AccountType = 0;

 private:
  explicit TParsedAccount(std::shared_ptr<const UString> AFileName);
  // T's date was old until now.
  void TransactionDateChanged(TParsedTransaction* T, TDate old);
  // Room for one more transaction at least, and for atLeast in all.
  void GrowOrCompact(size_t atLeast = 0);
  double RangeMin(size_t from) const;
  // Renews the date range of the block holding slot.
  void RefreshDateBlock(size_t slot);
  // Widens the date ranges of slot's block and above it to hold d.
  void WidenDateRanges(size_t slot, TDate d);

  friend class TParsedTransaction;
  friend class TParsedAccountList;

  // Makes parent (none allowed) this account's parent.
  void SetParentAccount(TParsedAccount* parent);
  // Takes this account out of its parent's child list; the parent field stays.
  void LeaveParent();

  TDate FMinDate = 0;
  TDate FMaxDate = 0;
  mutable TSparseText FListID;
  int FListPosition = 0;
  uint32_t FListTick = 0;
  TParsedAccount* FParentAccount = nullptr;
  // The accounts whose parent this one is, so that freeing it clears their
  // parent in O(children); FChildSlot is this account's place in its
  // parent's list (-1 without a parent).
  // Few accounts have children or watchers: room for them is made on the
  // first one.
  struct TLinks {
    std::vector<TParsedAccount*> Children;
    std::vector<std::function<void(TParsedAccount*)>> Notifiers;
  };
  TLinks& Links() {
    if (!FLinks) FLinks = std::make_unique<TLinks>();
    return *FLinks;
  }
  std::unique_ptr<TLinks> FLinks;
  int FChildSlot = -1;

  // The transaction list in order of addition with holes left by removals,
  // and min/max trees over the members' dates, so that adding, removing and
  // re-dating a transaction cost O(log n) while giving the same date range
  // as recomputing it over the whole list. A leaf of the trees covers a
  // block of kDateBlock slots (read one by one when one of them changes),
  // so the trees take a small part of the memory of the slots.
  static constexpr size_t kDateBlock = 64;
  // Empties the tree nodes over the slots in use (the others are already
  // empty): an account that empties and fills again, one row at a time,
  // then costs its used slots and not the room it holds.
  void ClearUsedRanges();
  size_t FRangeNodesCleared = 0;
  TAccountSlots FSlots;
  // The min and max trees, 2 * FTreeLeaves entries each, leaves from
  // FTreeLeaves on: a tree of one leaf (an account of up to kDateBlock
  // slots, as most are) in place, larger ones on the heap, min tree first.
  double FRootNodes[4] = {0, kNoMin, 0, kNoMax};
  std::vector<double> FTreeNodes;
  static constexpr double kNoMin = std::numeric_limits<double>::infinity(), kNoMax = -kNoMin;
  double* MinTree() { return FTreeLeaves == 1 ? FRootNodes : FTreeNodes.data(); }
  double* MaxTree() { return MinTree() + 2 * FTreeLeaves; }
  const double* MinTree() const { return FTreeLeaves == 1 ? FRootNodes : FTreeNodes.data(); }
  const double* MaxTree() const { return MinTree() + 2 * FTreeLeaves; }
  // Empty trees of leaves leaves.
  void ResetTrees(size_t leaves);
  uint32_t FCapacity = 0;
  int FLiveCount = 0;
  size_t FTreeLeaves = 1;
  // The slots of transactions dated 0, made on the first.
  std::unique_ptr<std::set<size_t>> FZeroDateSlots;
  std::set<size_t>& ZeroDateSlots() {
    if (!FZeroDateSlots) FZeroDateSlots = std::make_unique<std::set<size_t>>();
    return *FZeroDateSlots;
  }
  int FNegativeDateCount = 0;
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
  // freeing an account twice or one from elsewhere does nothing. Made on
  // the first Free: a list that only grows never needs it.
  mutable std::unordered_map<const TParsedAccount*, size_t> FIndex;
  mutable bool FIndexed = false;
  // The file name the last account was made with, shared by the next ones
  // made with the same.
  std::shared_ptr<const UString> FLastFileName;
};

// The accounts of a list by label, for a scan that looks one up for every
// row. It keeps no copy of a label: a label is made of an account's name,
// number and type text (GetAccountLabel), so a lookup compares those pieces
// with the account's own, and an entry costs part of a hash and the
// account's place in the list. The labels of the accounts it holds must not
// change while it is used, nor may an account leave the list (which would
// move the later ones); accounts are added through FindOrCreate alone.
class TAccountLabelIndex {
 public:
  // Every account of the list; of accounts with one label, the first.
  explicit TAccountLabelIndex(const TParsedAccountList& accounts);
  TAccountLabelIndex(const TAccountLabelIndex&) = delete;
  TAccountLabelIndex& operator=(const TAccountLabelIndex&) = delete;

  // The account whose label GetAccountLabel(name, id, rawType) gives, or
  // one made in accounts with that name, number and type text. A new
  // account takes ownName's characters instead of a copy, when given: a
  // text whose whole is name, left empty then.
  TParsedAccount* FindOrCreate(TParsedAccountList& accounts, UStringView name, UStringView id, UStringView rawType,
                               const UString& fileName, UString* ownName = nullptr);
  size_t Count() const { return FCount; }

 private:
  // The low half of the label's hash: it picks the first slot to try, and
  // tells most other labels apart without reading their account.
  struct TSlot {
    uint32_t hash = 0;
    uint32_t place = 0;  // 1 + the account's place in the list; 0: a free slot
  };
  // The slot of the label, the free slot where it would go if none holds it.
  size_t Probe(uint64_t hash, UStringView name, UStringView id, UStringView rawType) const;
  void Insert(uint64_t hash, size_t place);
  TParsedAccount* At(const TSlot& s) const { return (*FList)[static_cast<int>(s.place - 1)]; }
  static size_t Start(uint64_t hash) { return static_cast<uint32_t>(hash); }
  const TParsedAccountList* FList;
  std::vector<TSlot> FSlots;  // a power of two, at most three quarters used
  size_t FCount = 0;
};

// The label of an account without name, number and type text.
extern const UString DefaultAccountLabel;

}  // namespace kestrow
