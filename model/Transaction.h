// One statement row turned into a transaction (TParsedTransaction), with its
// split parts, and the list that owns the transactions of a statement set.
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

#include "model/Text.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

using TDate = double;  // days since 30 December 1899; the fraction is the time of day

class TParsedAccount;
class TParsedAccountList;
class TSecurityRegistry;
class TTextRecognition;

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

  // A bank's generic card-purchase wording ("DEBIT CARD PURCHASE") moves
  // from the payee into the memo, and the shop named in the memo becomes the
  // payee; runs of blanks in both become one. Writes the fields as they are:
  // no clean-up, not marked touched.
  void EnhanceMemo(const TTextRecognition& words);
  // A hint that the row's sign looks reversed: 1 or -1 when the amount
  // should be positive or negative by the shop or the wording named in memo
  // and payee, 0 when there is no hint.
  int NeedReverse(const TTextRecognition& words) const;

  void SetTouched() { FTouched = true; }
  void SetNotTouched() { FTouched = false; }
  bool isTouched() const { return FTouched; }
  bool HasCategory() const { return FHasCategory; }
  bool HasMemo() const { return FHasMemo; }
  bool HasAmount() const { return FHasAmount; }
  bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

// Flags are bits, read by value.
#define KESTROW_FLAG(Name)                         \
  bool Name() const { return F##Name; }            \
  void Set##Name(bool v) {                         \
    F##Name = v;                                   \
    FTouched = true;                               \
  }
#define KESTROW_PLAIN(Type, Name)                  \
  const Type& Name() const { return F##Name; }     \
  void Set##Name(const Type& v) {                  \
    F##Name = v;                                   \
    FTouched = true;                               \
  }
// Texts are shared (see TText): a text set from another field's text is
// the same block, one set from a view is copied.
#define KESTROW_PLAIN_TEXT(Name)                   \
  const TText& Name() const { return F##Name; }    \
  void Set##Name(UStringView v) {                  \
    F##Name = TText(v);                            \
    FTouched = true;                               \
  }                                                \
  void Set##Name(const TText& v) {                 \
    F##Name = v;                                   \
    FTouched = true;                               \
  }
// Cleaned texts pass through CleanText; a shared text that needs no
// cleaning stays shared.
#define KESTROW_CLEANED(Name)                      \
  const TText& Name() const { return F##Name; }    \
  void Set##Name(UStringView v);                   \
  void Set##Name(const TText& v);
// Fields most statements never fill live out of line (see TRare).
#define KESTROW_RARE(Type, Name)                                          \
  const Type& Name() const { return FRare ? FRare->Name : RareDefaults().Name; } \
  void Set##Name(const Type& v) {                                         \
    Rare().Name = v;                                                      \
    FTouched = true;                                                      \
  }
// Texts few statements fill live further out of line (see TRareTexts).
// Take##Name keeps v itself: a long text read from a field is kept without
// a copy beside it.
#define KESTROW_RARE_TEXT(Name)                                           \
  const UString& Name() const { return RareText(TRareTexts::k##Name); }  \
  void Set##Name(UStringView v) {                                         \
    RareTextSlot(TRareTexts::k##Name).assign(v);                          \
    FTouched = true;                                                      \
  }                                                                       \
  void Take##Name(UString&& v) {                                          \
    RareTextSlot(TRareTexts::k##Name) = std::move(v);                     \
    FTouched = true;                                                      \
  }
#define KESTROW_RARE_CLEANED(Name)                                        \
  const UString& Name() const { return RareText(TRareTexts::k##Name); }  \
  void Set##Name(UStringView v);

  KESTROW_PLAIN(int32_t, Row)
  KESTROW_RARE(int32_t, Id)
  KESTROW_PLAIN_TEXT(RawDate)
  KESTROW_RARE(TDate, SettleDate)
  KESTROW_RARE(TDate, TradeDate)
  KESTROW_PLAIN(TDate, InitiatedDate)
  KESTROW_PLAIN(int32_t, TransactionType)
  KESTROW_RARE(double, Rate)
  KESTROW_RARE(int32_t, Category)
  KESTROW_RARE_TEXT(RawClass)
  KESTROW_RARE_TEXT(ParentClass)
  KESTROW_RARE_TEXT(IIFType)
  KESTROW_RARE_TEXT(InvItem)
  KESTROW_RARE_TEXT(MappedCategory)
  KESTROW_RARE(int32_t, AlreadyAdded)
  KESTROW_PLAIN_TEXT(TransType)
  KESTROW_RARE_TEXT(OptionSellType)
  KESTROW_RARE_TEXT(OptionBuyType)
  KESTROW_RARE_TEXT(Entry)
  KESTROW_FLAG(IsAdjustment)
  KESTROW_FLAG(Billable)
  KESTROW_RARE_TEXT(Cleared)
  KESTROW_RARE_TEXT(Reimbursed)
  KESTROW_RARE_TEXT(InvestmentAction)
  KESTROW_RARE_TEXT(SecurityID)
  KESTROW_RARE_TEXT(Ticker)
  KESTROW_RARE_TEXT(SecurityType)
  KESTROW_RARE(double, Quantity)
  KESTROW_RARE(double, Commission)
  KESTROW_RARE(double, AmountTransferred)
  KESTROW_FLAG(SplitPart)
  KESTROW_FLAG(SplitParent)
  KESTROW_RARE(double, Fees)
  KESTROW_RARE(double, Markup)

  KESTROW_CLEANED(Payee)
  // The payee unless a mapped payee was set apart from it.
  const TText& MappedPayee() const { return FRare && FRare->OwnMappedPayee ? FRare->MappedPayee : FPayee; }
  void SetMappedPayee(UStringView v);
  KESTROW_CLEANED(RawName)
  KESTROW_RARE_CLEANED(NameType)
  // The memo; while it equals the raw memo (as it mostly does once payees
  // and memos are filled) it is not stored a second time.
  const TText& Memo() const { return FMemoIsRaw ? FRawMemo : FMemo; }
  void SetMemo(UStringView v);
  void SetMemo(const TText& v);
  KESTROW_CLEANED(RawMemo)
  // Banks that fill a reference fill it on every row: held like the memo,
  // not among the texts few rows fill.
  KESTROW_CLEANED(Reference)
  KESTROW_RARE_CLEANED(Reference2)
  KESTROW_CLEANED(CheckNum)
  KESTROW_RARE_CLEANED(Address)
  KESTROW_RARE_CLEANED(Address2)
  KESTROW_RARE_CLEANED(RawTag)

#undef KESTROW_PLAIN
#undef KESTROW_FLAG
#undef KESTROW_PLAIN_TEXT
#undef KESTROW_RARE_TEXT
#undef KESTROW_CLEANED
#undef KESTROW_RARE
#undef KESTROW_RARE_CLEANED

  // The security's name, shared with the statement set's registry of
  // securities (see TSecurityRegistry): a long name is one block however
  // many rows and entries hold it.
  const TText& SecurityName() const { return FRare ? FRare->SecurityName : RareDefaults().SecurityName; }
  void SetSecurityName(UStringView v) { SetSecurityName(TText(v)); }
  void SetSecurityName(const TText& v) {
    Rare().SecurityName = v;
    FTouched = true;
  }

  // Stores the value without marking the transaction touched.
  const UString& RawInvestmentAction() const { return RareText(TRareTexts::kRawInvestmentAction); }
  void SetRawInvestmentAction(const UString& v) { RareTextSlot(TRareTexts::kRawInvestmentAction) = v; }

  TDate Date() const { return FDate; }
  void SetDate(TDate v);

  double AmountIn() const { return FAmountIn; }
  double AmountOut() const { return FAmountOut; }
  void SetAmountIn(double v);
  void SetAmountOut(double v);
  // The signed amount: positive is money in, anything else money out.
  double Amount() const { return FAmountIn - FAmountOut; }
  void SetAmount(double v);

  const TText& RawJustCategory() const { return FRawJustCategory; }
  UString RawCategory() const;
  void SetRawCategory(UStringView v);
  void SetRawCategory(const TText& v);

  UString Currency() const;
  void SetCurrency(UStringView v);

  double Price() const;
  void SetPrice(double v) {
    Rare().Price = v;
    FTouched = true;
  }

  double SplitAmount() const;
  void SetSplitAmount(double v) {
    Rare().SplitAmount = v;
    FTouched = true;
  }
  double OutputAmount() const { return FSplitPart ? SplitAmount() : Amount(); }

  double Balance() const { return FBalance; }
  void SetBalance(double v) { FBalance = v; FTouched = true; }

  const UString& ClassTag() const { return RawClass().empty() ? RawTag() : RawClass(); }
  const TText& Description() const { return FPayee.empty() ? Memo() : FPayee; }
  const TText& DescriptionOriginal() const { return Description(); }
  UString Notes() const;
  UString NotesWithoutCategory() const;

  // The split parts, in the order they were added.
  const std::vector<std::unique_ptr<TParsedTransaction>>& Split() const {
    return FRare ? FRare->Split : RareDefaults().Split;
  }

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
  friend class TParsedTransactionList;

  // What a statement row fills, ordered by size so that no padding is
  // wasted: a statement of a million rows holds a million of these.
  TText FRawDate;
  TText FRawJustCategory;
  TText FRawMemo;
  TText FMemo;
  TText FPayee;
  TText FRawName;
  TText FCheckNum;
  TText FTransType;
  TText FReference;
  TDate FDate = 0;
  TDate FInitiatedDate = 0;
  double FAmountIn = 0;
  double FAmountOut = 0;
  double FBalance = 0;
  TParsedAccount* FAccount = nullptr;
  int32_t FRow = 0;
  int32_t FTransactionType = 0;
  // Where the transaction sits in its account's list; -1 when not listed.
  int FAccountSlot = -1;
  // Made in its list's own storage (see TParsedTransactionList::AddNew).
  bool FInListStorage : 1 = false;
  bool FTouched : 1 = false;
  bool FSplitPart : 1 = false;
  bool FSplitParent : 1 = false;
  bool FIsAdjustment : 1 = false;
  bool FBillable : 1 = false;
  bool FHasCategory : 1 = false;
  bool FHasMemo : 1 = false;
  bool FMemoIsRaw : 1 = false;
  bool FHasAmount : 1 = false;

  // The texts few rows fill, each kept once it is written: a row that fills
  // one of them (a class or a tag column) carries that text alone, not room
  // for all of them. A text stays where it was made until the row goes, so
  // a reference to it stays valid.
  class TRareTexts {
   public:
    enum Field : uint8_t {
      kRawClass, kParentClass, kIIFType, kInvItem,
      kMappedCategory, kOptionSellType, kOptionBuyType, kEntry,
      kCleared, kReimbursed, kInvestmentAction,
      kSecurityID, kTicker, kSecurityType, kNameType,
      kReference2, kAddress, kAddress2, kRawTag,
      kRawInvestmentAction, kCurrency
    };
    struct TNode {
      Field field = kRawClass;
      UString text;
      std::unique_ptr<TNode> next;
    };
    // The text in the list that starts at first, or nullptr while none was
    // written.
    static const UString* Find(const TNode* first, Field field) {
      for (const TNode* n = first; n != nullptr; n = n->next.get())
        if (n->field == field) return &n->text;
      return nullptr;
    }
    const UString* Find(Field field) const { return Find(FFirst.get(), field); }
    // The text to write, made empty on first use.
    UString& Slot(Field field) {
      for (TNode* n = FFirst.get(); n != nullptr; n = n->next.get())
        if (n->field == field) return n->text;
      auto node = std::make_unique<TNode>();
      node->field = field;
      node->next = std::move(FFirst);
      FFirst = std::move(node);
      return FFirst->text;
    }
    std::unique_ptr<TNode> FFirst;
  };
  // The other fields few rows fill (split parts and their parents fill
  // some), allocated on the first write of one of them: a statement row
  // carries only what it uses.
  struct TRare {
    double Rate = 1.0;
    int32_t Id = 0;
    int32_t Category = 0;
    int32_t AlreadyAdded = 0;
    bool OwnMappedPayee = false;
    TDate SettleDate = 0;
    TDate TradeDate = 0;
    double SplitAmount = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double Fees = 0;
    double Markup = 0;
    double Price = 0;
    TText MappedPayee;
    TText SecurityName;
    std::vector<std::unique_ptr<TParsedTransaction>> Split;
    TRareTexts Texts;
  };
  static const TRare& RareDefaults();
  static const UString& NoText();
  // The rare fields: none, a TRare, or only rare texts. A row that fills a
  // text few rows fill (a class column) costs that text's node, not a whole
  // TRare: while no other rare field is written the holder keeps the texts'
  // first node itself, marked by the low bit, and a TRare takes them over
  // once one is. Tests as a pointer to the TRare, null while there is none.
  class TRareHolder {
   public:
    TRareHolder() = default;
    TRareHolder(const TRareHolder&) = delete;
    TRareHolder& operator=(const TRareHolder&) = delete;
    ~TRareHolder() {
      if (TextsAlone())
        delete Head();
      else
        delete get();
    }
    TRare* get() const { return TextsAlone() ? nullptr : reinterpret_cast<TRare*>(FBits); }
    explicit operator bool() const { return get() != nullptr; }
    TRare* operator->() const { return get(); }
    TRare& operator*() const { return *get(); }
    TRare& Make() {
      if (TRare* rare = get()) return *rare;
      auto rare = std::make_unique<TRare>();
      rare->Texts.FFirst.reset(Head());
      FBits = reinterpret_cast<uintptr_t>(rare.release());
      return *get();
    }
    const UString* FindText(TRareTexts::Field field) const {
      if (FBits == 0) return nullptr;
      return TRareTexts::Find(TextsAlone() ? Head() : get()->Texts.FFirst.get(), field);
    }
    UString& TextSlot(TRareTexts::Field field) {
      if (TRare* rare = get()) return rare->Texts.Slot(field);
      // The texts alone: the list is lent to a TRareTexts and taken back.
      TRareTexts texts;
      texts.FFirst.reset(Head());
      UString& slot = texts.Slot(field);
      FBits = reinterpret_cast<uintptr_t>(texts.FFirst.release()) | 1;
      return slot;
    }

   private:
    bool TextsAlone() const { return (FBits & 1) != 0; }
    TRareTexts::TNode* Head() const { return reinterpret_cast<TRareTexts::TNode*>(FBits & ~uintptr_t{1}); }
    uintptr_t FBits = 0;
  };
  TRare& Rare() { return FRare.Make(); }
  UString& RareTextSlot(TRareTexts::Field field) { return FRare.TextSlot(field); }
  const UString& RareText(TRareTexts::Field field) const {
    const UString* text = FRare.FindText(field);
    return text != nullptr ? *text : NoText();
  }
  TRareHolder FRare;
};

// A list that owns its transactions, in the order they were added.
class TParsedTransactionList {
 public:
  TParsedTransactionList() = default;
  ~TParsedTransactionList() { Clear(); }
  TParsedTransactionList(const TParsedTransactionList&) = delete;
  TParsedTransactionList& operator=(const TParsedTransactionList&) = delete;

  TParsedTransaction* Add(std::unique_ptr<TParsedTransaction> t);
  // Adds a new transaction made in the list's own storage: blocks of many
  // transactions, instead of a block of memory per row.
  TParsedTransaction* AddNew();
  // Room for this many more transactions in the list (not their storage).
  void Reserve(size_t more);
  // Storage for at least this many more transactions made by AddNew, in one
  // block when a new one is needed: a list that knows how many rows it will
  // make wastes no room on blocks that double.
  void ReserveStorage(size_t more);
  // Moves other's storage here and gives other's transactions, in order,
  // leaving other empty: each is then this list's, to add (AddTaken) or to
  // destroy (DestroyTaken). Rows made on another thread join a list so.
  std::vector<TParsedTransaction*> TakeFrom(TParsedTransactionList& other);
  TParsedTransaction* AddTaken(TParsedTransaction* t);
  void DestroyTaken(TParsedTransaction* t) { Destroy(t); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TParsedTransaction* operator[](int i) const { return FItems[static_cast<size_t>(i)]; }
  // Destroys the transaction at index i.
  void Delete(int i);
  // Destroys the transactions at the indexes given (ascending), closing the
  // gaps in one pass.
  void DeleteAt(const std::vector<int>& ascending);
  // Destroys every transaction, last first.
  void Clear();

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  void ReserveOne();
  // Destroys t and gives back its memory.
  void Destroy(TParsedTransaction* t);

  std::vector<TParsedTransaction*> FItems;
  // The list's storage: blocks of room for transactions, filled in order;
  // FStorageUsed counts the places of the last block that were handed out.
  struct TStorageBlock {
    void* Memory;
    size_t Capacity;
  };
  std::vector<TStorageBlock> FStorage;
  size_t FStorageUsed = 0;
};

}  // namespace kestrow
