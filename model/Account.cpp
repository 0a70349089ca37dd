#include "model/Account.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

#include "model/Securities.h"
#include "model/TextCleanup.h"
#include "platform/Clock.h"
#include "platform/KeyedHash.h"
#include "platform/KeywordAutomaton.h"
#include "platform/NumberFormat.h"

namespace kestrow {

const UString DefaultAccountLabel = u"Default";

const UString& TSparseText::None() {
  static const UString none;
  return none;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// -------------------------------------------------------------------- account

TParsedAccount::TParsedAccount(std::shared_ptr<const UString> AFileName) : FileName(std::move(AFileName)) {}

TParsedAccount* TParsedAccountList::Create(const UString& AFileName) {
  if (AFileName.empty())
    FLastFileName.reset();
  else if (!FLastFileName || *FLastFileName != AFileName)
    FLastFileName = std::make_shared<const UString>(AFileName);
  FItems.push_back(std::unique_ptr<TParsedAccount>(new TParsedAccount(FLastFileName)));
  TParsedAccount* account = FItems.back().get();
  if (FIndexed) FIndex[account] = FItems.size() - 1;
  account->FListPosition = Count();
  account->FListTick = GetTickCount();
  return account;
}

const UString& TParsedAccount::ListID() const {
  if (FListID.empty()) FListID = u"A" + IntToStr(FListPosition) + u"-" + IntToStr(static_cast<int64_t>(FListTick));
  return FListID;
}

TParsedAccount::~TParsedAccount() {
  // A parent is only referred to; don't leave children pointing at freed memory.
  if (FLinks) {
    for (TParsedAccount* child : FLinks->Children) {
      child->FParentAccount = nullptr;
      child->FChildSlot = -1;
    }
    FLinks->Children.clear();
  }
  LeaveParent();
  // The transactions belong to their owning list; they only lose their account.
  for (TParsedTransaction* t : FSlots) {
    if (!t) continue;
    t->FAccount = nullptr;
    t->FAccountSlot = -1;
  }
  if (FLinks)
    for (auto& notify : FLinks->Notifiers)
      if (notify) notify(this);
}

std::vector<TParsedTransaction*> TParsedAccount::Transactions() const {
  std::vector<TParsedTransaction*> out;
  out.reserve(static_cast<size_t>(FLiveCount));
  for (TParsedTransaction* t : FSlots)
    if (t) out.push_back(t);
  return out;
}

void TParsedAccount::Reserve(size_t more) {
  // New transactions go after the holes, if any; a compaction drops them.
  if (FSlots.size() + more > FCapacity) GrowOrCompact(static_cast<size_t>(FLiveCount) + more);
}

void TParsedAccount::GrowOrCompact(size_t atLeast) {
  if (static_cast<size_t>(FLiveCount) == FSlots.size() && (FSlots.size() >= FCapacity || atLeast > FCapacity) &&
      FCapacity >= 2) {
    // No holes: the slots keep their places and only get more room. The
    // leaves keep their blocks too (a leaf is a block of kDateBlock slots,
    // or, while there is one leaf, all of them), so only the inner nodes
    // over the new leaves are made.
    size_t capacity = size_t{FCapacity} * 2;
    while (capacity < atLeast) capacity *= 2;
    const size_t leaves = std::max<size_t>(1, capacity / kDateBlock);
    if (leaves != FTreeLeaves) {
      std::vector<double> nodes(4 * leaves, kInf);
      std::fill(nodes.begin() + static_cast<std::ptrdiff_t>(2 * leaves), nodes.end(), -kInf);
      double* minTree = nodes.data();
      double* maxTree = minTree + 2 * leaves;
      std::copy_n(MinTree() + FTreeLeaves, FTreeLeaves, minTree + leaves);
      std::copy_n(MaxTree() + FTreeLeaves, FTreeLeaves, maxTree + leaves);
      for (size_t i = leaves - 1; i >= 1; --i) {
        minTree[i] = std::min(minTree[2 * i], minTree[2 * i + 1]);
        maxTree[i] = std::max(maxTree[2 * i], maxTree[2 * i + 1]);
      }
      FTreeNodes = std::move(nodes);
      FTreeLeaves = leaves;
    }
    FCapacity = static_cast<uint32_t>(capacity);
    FSlots.reserve(capacity);
    return;
  }
  std::vector<TParsedTransaction*> live = Transactions();
  // Most accounts hold a handful of rows. Room for half as many again: a
  // compaction then comes only after a third of the slots have filled,
  // which keeps adding amortised O(1), while the trees stay within three
  // times the live count.
  size_t capacity = 2;
  while (capacity < std::max(live.size() + live.size() / 2 + 1, atLeast)) capacity *= 2;
  FCapacity = static_cast<uint32_t>(capacity);
  ResetTrees(std::max<size_t>(1, capacity / kDateBlock));
  FSlots.clear();
  FSlots.reserve(capacity);
  FZeroDateSlots.reset();
  FNegativeDateCount = 0;
  FLiveCount = 0;
  for (TParsedTransaction* t : live) {
    const size_t slot = FSlots.size();
    FSlots.push_back(t);
    t->FAccountSlot = static_cast<int>(slot);
    ++FLiveCount;
    if (t->FDate == 0) ZeroDateSlots().insert(slot);
    if (t->FDate < 0) ++FNegativeDateCount;
    double& lo = MinTree()[FTreeLeaves + slot / kDateBlock];
    double& hi = MaxTree()[FTreeLeaves + slot / kDateBlock];
    lo = std::min(lo, t->FDate);
    hi = std::max(hi, t->FDate);
  }
  double* minTree = MinTree();
  double* maxTree = MaxTree();
  for (size_t i = FTreeLeaves - 1; i >= 1; --i) {
    minTree[i] = std::min(minTree[2 * i], minTree[2 * i + 1]);
    maxTree[i] = std::max(maxTree[2 * i], maxTree[2 * i + 1]);
  }
}

void TParsedAccount::ResetTrees(size_t leaves) {
  FTreeLeaves = leaves;
  if (leaves == 1) {
    FTreeNodes = {};
    FRootNodes[1] = kInf;
    FRootNodes[3] = -kInf;
    return;
  }
  FTreeNodes.assign(4 * leaves, kInf);
  std::fill(FTreeNodes.begin() + static_cast<std::ptrdiff_t>(2 * leaves), FTreeNodes.end(), -kInf);
}

namespace {

void UpdateTrees(double* minTree, double* maxTree, size_t leaves, size_t leaf,
                 double minLeaf, double maxLeaf) {
  size_t i = leaves + leaf;
  minTree[i] = minLeaf;
  maxTree[i] = maxLeaf;
  for (i /= 2; i >= 1; i /= 2) {
    minTree[i] = std::min(minTree[2 * i], minTree[2 * i + 1]);
    maxTree[i] = std::max(maxTree[2 * i], maxTree[2 * i + 1]);
  }
}

}  // namespace

void TParsedAccount::RefreshDateBlock(size_t slot) {
  const size_t block = slot / kDateBlock;
  const size_t from = block * kDateBlock, to = std::min(FSlots.size(), from + kDateBlock);
  double lo = kInf, hi = -kInf;
  for (size_t s = from; s < to; ++s)
    if (FSlots[s]) {
      lo = std::min(lo, FSlots[s]->FDate);
      hi = std::max(hi, FSlots[s]->FDate);
    }
  UpdateTrees(MinTree(), MaxTree(), FTreeLeaves, block, lo, hi);
}

double TParsedAccount::RangeMin(size_t from) const {
  double result = kInf;
  const size_t n = FSlots.size();
  // The slots up to the next block one by one, the whole blocks after them
  // from the tree.
  for (; from < n && from % kDateBlock != 0; ++from)
    if (FSlots[from]) result = std::min(result, FSlots[from]->FDate);
  if (from >= n) return result;
  size_t lo = FTreeLeaves + from / kDateBlock;
  size_t hi = FTreeLeaves + (n + kDateBlock - 1) / kDateBlock;
  while (lo < hi) {
    if (lo & 1) result = std::min(result, MinTree()[lo++]);
    if (hi & 1) result = std::min(result, MinTree()[--hi]);
    lo /= 2;
    hi /= 2;
  }
  return result;
}

void TParsedAccount::AddTransaction(TParsedTransaction* T) {
  if (!T) return;
  if (T->FAccount == this && T->FAccountSlot >= 0) return;  // already listed
  // A transaction is listed in one account at a time.
  if (T->FAccount && T->FAccountSlot >= 0) T->FAccount->RemoveTransaction(T);
  if (FSlots.size() >= FCapacity) GrowOrCompact();
  const size_t slot = FSlots.size();
  FSlots.push_back(T);
  ++FLiveCount;
  if (T->FDate == 0) ZeroDateSlots().insert(slot);
  if (T->FDate < 0) ++FNegativeDateCount;
  WidenDateRanges(slot, T->FDate);
  T->FAccount = this;
  T->FAccountSlot = static_cast<int>(slot);
  UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::WidenDateRanges(size_t slot, TDate d) {
  // An added date can only widen the ranges: they grow upwards until one
  // already holds it.
  for (size_t i = FTreeLeaves + slot / kDateBlock; i >= 1; i /= 2) {
    bool widened = false;
    if (d < MinTree()[i]) {
      MinTree()[i] = d;
      widened = true;
    }
    if (d > MaxTree()[i]) {
      MaxTree()[i] = d;
      widened = true;
    }
    if (!widened) break;
  }
}

void TParsedAccount::ClearUsedRanges() {
  // Leaves [lo, hi) hold the used blocks; their ancestors on each level are
  // [lo / 2, (hi - 1) / 2].
  size_t lo = FTreeLeaves, hi = FTreeLeaves + (FSlots.size() + kDateBlock - 1) / kDateBlock;
  while (lo < hi) {
    std::fill(MinTree() + lo, MinTree() + hi, kInf);
    std::fill(MaxTree() + lo, MaxTree() + hi, -kInf);
    FRangeNodesCleared += hi - lo;
    if (lo == 1) break;
    lo /= 2;
    hi = (hi - 1) / 2 + 1;
  }
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* T) {
  if (T && T->FAccount == this && T->FAccountSlot >= 0) {
    const size_t slot = static_cast<size_t>(T->FAccountSlot);
    const double date = T->FDate;
    if (date == 0 && FZeroDateSlots) FZeroDateSlots->erase(slot);
    if (date < 0) --FNegativeDateCount;
    FSlots[slot] = nullptr;
    RefreshDateBlock(slot);
    --FLiveCount;
    T->FAccountSlot = -1;  // the account field itself stays, as callers expect
    if (FLiveCount == 0) {
      ClearUsedRanges();
      FSlots.clear();
    }
  }
  // An emptied account keeps its last date range.
  if (FLiveCount > 0) RefreshMinMaxDate();
}

void TParsedAccount::TransactionDateChanged(TParsedTransaction* T, TDate old) {
  if (T->FAccount != this || T->FAccountSlot < 0) return;
  // The same date again (a statement read again in the order it proved to
  // use gives most rows their dates back) leaves the sets and ranges as
  // they are.
  if (T->FDate == old) return;
  const size_t slot = static_cast<size_t>(T->FAccountSlot);
  if (old == 0 && FZeroDateSlots) FZeroDateSlots->erase(slot);
  if (old < 0) --FNegativeDateCount;
  if (T->FDate == 0) ZeroDateSlots().insert(slot);
  if (T->FDate < 0) ++FNegativeDateCount;
  // A date strictly inside its block's range was no end of it: the range
  // stays without it and only the new date can widen it. Otherwise the
  // block is read again.
  const size_t leaf = FTreeLeaves + slot / kDateBlock;
  if (MinTree()[leaf] < old && old < MaxTree()[leaf])
    WidenDateRanges(slot, T->FDate);
  else
    RefreshDateBlock(slot);
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T) {
  const TDate d = T->FDate;
  if (d < FMinDate || FMinDate == 0) FMinDate = d;
  if (d > FMaxDate) FMaxDate = d;
}

// Gives what applying UpdateMinMaxDateForTransaction to every listed
// transaction in order, from zero, gives: the maximum is never below 0, and a
// zero date resets the minimum so the next date sets it again, until a
// negative date pins it for good.
void TParsedAccount::RefreshMinMaxDate() {
  FMinDate = 0;
  FMaxDate = 0;
  if (FLiveCount == 0) return;
  FMaxDate = std::max(0.0, MaxTree()[1]);
  if (FNegativeDateCount > 0 || !FZeroDateSlots || FZeroDateSlots->empty()) {
    FMinDate = MinTree()[1];
    return;
  }
  const double after = RangeMin(*FZeroDateSlots->rbegin() + 1);
  FMinDate = after == kInf ? 0 : after;
}

UString TParsedAccount::GetAccountLabel(const UString& AName, const UString& AId, const UString& ARawType) {
  if (!AName.empty() && !AId.empty()) return AName + u":" + AId;
  if (!AId.empty()) return AId;
  if (!AName.empty()) return AName;
  if (!ARawType.empty()) return ARawType;
  return DefaultAccountLabel;
}

UString TParsedAccount::GetAccountID() const {
  if (AccountID.empty()) return SubAccountID;
  if (!SubAccountID.empty() && SubAccountID != AccountID) return AccountID.Str() + u"-" + SubAccountID.Str();
  return AccountID;
}

uint8_t TParsedAccount::GetAccountType(UStringView s) {
  struct Word {
    const char16_t* text;
    uint8_t code;
  };
  static const Word kWords[] = {
      {u"DEBIT", 1},      {u"BANK", 1},   {u"CREDITUNION", 1},      {u"CHECKING", 1},
      {u"CHEQUING", 1},   {u"CASH", 3},   {u"CREDITLINE", 7},       {u"SAVING", 8},
      {u"INVESTMENT", 4}, {u"INVST", 4},  {u"VISA", 2},             {u"MASTER", 2},
      {u"AMERICAN EXPRESS", 2}, {u"CREDITCARD", 2}, {u"CREDIT CARD", 2}, {u"CCARD", 2},
  };
  // The words as one keyword automaton over the text upper-cased a
  // character at a time (as UpperCase maps it): one pass finds every word
  // the text holds, and of those the first in the table's order decides,
  // as one search a word would find.
  static const TKeywordAutomaton automaton = [] {
    std::vector<UString> words;
    std::vector<uint8_t> tags;
    for (const Word& w : kWords) {
      words.emplace_back(w.text);
      tags.push_back(static_cast<uint8_t>(tags.size()));
    }
    return TKeywordAutomaton(words, tags, [](char16_t c) -> int32_t { return UpCase(c); });
  }();
  static_assert(std::size(kWords) <= 64);
  const TKeywordSet met = FindKeywords(automaton, s.data(), s.size());
  return met.Any() ? kWords[std::countr_zero(met.bits[0])].code : 0;
}

UString TParsedAccount::GetAccountRawType(uint8_t a) {
  static const char16_t* const kTexts[] = {u"UNKNOWN",  u"CHEQUING",  u"CREDITCARD", u"CASH",  u"INVESTMENT",
                                           u"ASSET",    u"LIABILITY", u"CREDITLINE", u"SAVING"};
  return a <= 8 ? kTexts[a] : kTexts[0];
}

const UString& TParsedAccount::FinalAccountName() const {
  return TargetAccountName.empty() ? AccountName : TargetAccountName;
}
const UString& TParsedAccount::FinalAccountID() const { return TargetAccountID.empty() ? AccountID : TargetAccountID; }
const UString& TParsedAccount::FinalAccountRawType() const {
  return TargetAccountRawType.empty() ? AccountRawType : TargetAccountRawType;
}
uint8_t TParsedAccount::FinalAccountType() const {
  return TargetAccountRawType.empty() ? AccountType : GetAccountType(TargetAccountRawType);
}

UString TParsedAccount::QBJAccountName() const {
  UString name;
  if (!AccountName.empty() && !AccountID.empty())
    name = AccountName + u"#" + AccountID.Str();
  else
    name = AccountName.empty() ? AccountID : AccountName;
  return UpperCase(name);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards, const FormatSettings& settings) {
  double raw = 0;
  if (TryStrToFloat(RawBalance, raw, settings)) Balance = raw;
  double running = Balance;
  std::vector<TParsedTransaction*> list = Transactions();
  if (FromBeginning) {
    for (TParsedTransaction* t : list) {
      t->SetBalance(running);
      const double change = t->Amount() * t->Rate();
      running = Backwards ? running - change : running + change;
    }
  } else {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      (*it)->SetBalance(running);
      const double change = (*it)->AmountIn() - (*it)->AmountOut();
      running = Backwards ? running + change : running - change;
    }
  }
}

TParsedAccount* TParsedAccount::AssignParentAccount(TParsedAccountList& accounts, const UString& anAccountLabel,
                                                    const UString& AFileName) {
  TParsedAccount* account = accounts.FindByLabel(anAccountLabel);
  if (!account) account = accounts.Create(AFileName);
  SetParentAccount(account);
  return account;
}

void TParsedAccount::LeaveParent() {
  if (!FParentAccount || FChildSlot < 0) return;
  // The last child takes this one's place.
  std::vector<TParsedAccount*>& siblings = FParentAccount->Links().Children;
  const size_t slot = static_cast<size_t>(FChildSlot);
  siblings[slot] = siblings.back();
  siblings[slot]->FChildSlot = static_cast<int>(slot);
  siblings.pop_back();
  FChildSlot = -1;
}

void TParsedAccount::SetParentAccount(TParsedAccount* parent) {
  if (parent == FParentAccount) return;
  LeaveParent();
  FParentAccount = parent;
  if (parent) {
    FChildSlot = static_cast<int>(parent->Links().Children.size());
    parent->Links().Children.push_back(this);
  }
}

void TParsedAccount::AddViewNotify(std::function<void(TParsedAccount*)> NotifyProc) {
  Links().Notifiers.push_back(std::move(NotifyProc));
}

void TParsedAccount::PopulateSecurities(const TSecurityRegistry& securities) {
  for (TParsedTransaction* t : FSlots)
    if (t) t->PopulateSecurityById(securities);
}

// --------------------------------------------------------------- account list

TParsedAccount* TParsedAccountList::FindByLabel(const UString& label) const {
  for (const auto& account : FItems)
    if (account && account->AccountLabel() == label) return account.get();
  return nullptr;
}

void TParsedAccountList::Free(TParsedAccount* account) {
  if (!FIndexed) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i]) FIndex[FItems[i].get()] = i;
    FIndexed = true;
  }
  const auto found = FIndex.find(account);
  if (found == FIndex.end()) return;
  std::unique_ptr<TParsedAccount> owned = std::move(FItems[found->second]);
  FIndex.erase(found);
  ++FHoles;
  // Holes at the end go at once (Clear frees last first, so it never leaves
  // any); others wait until they outnumber the accounts.
  while (!FItems.empty() && !FItems.back()) {
    FItems.pop_back();
    --FHoles;
  }
  if (FHoles > 16 && FHoles > FItems.size() / 2) Compact();
  owned.reset();  // clears the children's parent and notifies
}

void TParsedAccountList::Clear() {
  // Last first, as freeing one by one would, but the index goes in one step.
  FIndex.clear();
  while (!FItems.empty()) {
    std::unique_ptr<TParsedAccount> owned = std::move(FItems.back());
    FItems.pop_back();
    owned.reset();  // clears the children's parent and notifies
  }
  FHoles = 0;
}

void TParsedAccountList::Compact() const {
  if (FHoles == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (!FItems[i]) continue;
    if (FIndexed) FIndex[FItems[i].get()] = kept;
    if (i != kept) FItems[kept] = std::move(FItems[i]);
    ++kept;
  }
  FItems.resize(kept);
  FHoles = 0;
}

// -------------------------------------------------------------- label index

namespace {

// A label as the texts GetAccountLabel joins, without joining them.
struct TLabelPieces {
  UStringView part[3];
  size_t count = 0;
  size_t size = 0;
};

TLabelPieces LabelPieces(UStringView name, UStringView id, UStringView rawType) {
  TLabelPieces p;
  auto add = [&p](UStringView v) {
    p.part[p.count++] = v;
    p.size += v.size();
  };
  if (!name.empty() && !id.empty()) {
    add(name);
    add(u":");
    add(id);
  } else if (!id.empty()) {
    add(id);
  } else if (!name.empty()) {
    add(name);
  } else if (!rawType.empty()) {
    add(rawType);
  } else {
    add(DefaultAccountLabel);
  }
  return p;
}

// The keyed hash of the joined text: its length, then four code units to a
// word, the words running across the pieces.
uint64_t HashPieces(const TLabelPieces& p) {
  TKeyedHasher h;
  h.Add(static_cast<uint64_t>(p.size));
  uint64_t word = 0;
  unsigned k = 0;
  for (size_t i = 0; i < p.count; ++i)
    for (char16_t c : p.part[i]) {
      word |= static_cast<uint64_t>(c) << (16 * k);
      if (++k == 4) {
        h.Add(word);
        word = 0;
        k = 0;
      }
    }
  if (k != 0) h.Add(word);
  return h.Finish();
}

bool SamePieces(const TLabelPieces& a, const TLabelPieces& b) {
  if (a.size != b.size) return false;
  size_t ai = 0, bi = 0;  // the pieces
  size_t ao = 0, bo = 0;  // the places in them
  size_t left = a.size;
  while (left > 0) {
    while (ao == a.part[ai].size()) ++ai, ao = 0;
    while (bo == b.part[bi].size()) ++bi, bo = 0;
    const size_t n = std::min(a.part[ai].size() - ao, b.part[bi].size() - bo);
    if (a.part[ai].substr(ao, n) != b.part[bi].substr(bo, n)) return false;
    ao += n;
    bo += n;
    left -= n;
  }
  return true;
}

TLabelPieces PiecesOf(const TParsedAccount& a) { return LabelPieces(a.AccountName, a.AccountID, a.AccountRawType); }

}  // namespace

TAccountLabelIndex::TAccountLabelIndex(const TParsedAccountList& accounts) : FList(&accounts) {
  size_t place = 0;
  for (const auto& a : accounts) {
    const TLabelPieces p = PiecesOf(*a);
    const uint64_t hash = HashPieces(p);
    const size_t at = Probe(hash, a->AccountName, a->AccountID, a->AccountRawType);
    if (FSlots.empty() || FSlots[at].place == 0) Insert(hash, place);
    ++place;
  }
}

size_t TAccountLabelIndex::Probe(uint64_t hash, UStringView name, UStringView id, UStringView rawType) const {
  if (FSlots.empty()) return 0;
  const TLabelPieces wanted = LabelPieces(name, id, rawType);
  const size_t mask = FSlots.size() - 1;
  const uint32_t low = static_cast<uint32_t>(hash);
  for (size_t i = Start(hash) & mask;; i = (i + 1) & mask) {
    const TSlot& s = FSlots[i];
    if (s.place == 0 || (s.hash == low && SamePieces(PiecesOf(*At(s)), wanted))) return i;
  }
}

void TAccountLabelIndex::Insert(uint64_t hash, size_t place) {
  if ((FCount + 1) * 4 > FSlots.size() * 3) {
    std::vector<TSlot> old(std::max<size_t>(16, FSlots.size() * 2));
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old) {
      if (s.place == 0) continue;
      size_t i = Start(s.hash) & mask;
      while (FSlots[i].place != 0) i = (i + 1) & mask;
      FSlots[i] = s;
    }
  }
  const size_t mask = FSlots.size() - 1;
  size_t i = Start(hash) & mask;
  while (FSlots[i].place != 0) i = (i + 1) & mask;
  FSlots[i] = {static_cast<uint32_t>(hash), static_cast<uint32_t>(place + 1)};
  ++FCount;
}

TParsedAccount* TAccountLabelIndex::FindOrCreate(TParsedAccountList& accounts, UStringView name, UStringView id,
                                                 UStringView rawType, const UString& fileName, UString* ownName) {
  const uint64_t hash = HashPieces(LabelPieces(name, id, rawType));
  const size_t at = Probe(hash, name, id, rawType);
  if (!FSlots.empty() && FSlots[at].place != 0) return At(FSlots[at]);
  TParsedAccount* a = accounts.Create(fileName);
  // The label the account answers to from now on.
  if (ownName && ownName->data() == name.data() && ownName->size() == name.size())
    a->AccountName = std::move(*ownName);
  else
    a->AccountName = name;
  a->AccountID = id;
  a->AccountRawType = rawType;
  Insert(hash, static_cast<size_t>(accounts.Count() - 1));
  return a;
}

}  // namespace kestrow
