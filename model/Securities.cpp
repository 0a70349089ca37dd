#include "model/Securities.h"

#include <algorithm>
#include <string_view>

#include "model/Transaction.h"
#include "platform/Latin1.h"
#include "platform/NumberFormat.h"

namespace kestrow {

// ------------------------------------------------------------------ securities

// The text an entry is looked up by: the upper case of a key given, or of a
// name's key (its text upper-cased and trimmed), as Find upper-cases every
// key it is given; upper-casing an upper case changes nothing, and no
// character up to a blank has a case, so a name's is the upper case of its
// trimmed text. It is read a piece at a time, so that a long name is
// neither copied nor widened whole, and upper-cased as it is read; no piece
// ends between the halves of a surrogate pair, so the pieces' upper cases
// make the whole text's.
class TSecurityRegistry::TKeyText {
 public:
  explicit TKeyText(UStringView key) : FView(key), FSize(key.size()) {}
  explicit TKeyText(const TText& name) : FName(&name) {
    // Trim's ends, found where the name lies.
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && name[begin] <= u' ') ++begin;
    while (end > begin && name[end - 1] <= u' ') --end;
    FBegin = begin;
    FSize = end - begin;
  }
  bool empty() const { return FSize == 0; }

  uint64_t Hash() const {
    TKeyedHasher hasher;
    hasher.Add(FSize);
    UString scratch;
    for (size_t at = 0; at < FSize;) {
      const size_t end = PieceEnd(at);
      hasher.Add(Chars(at, end, scratch), TCaseMap::Upper);
      at = end;
    }
    return hasher.Finish();
  }
  // Whether both are looked up by the same text. The pieces are cut where
  // this text allows: where the other's would split a pair, the two texts
  // differ there anyway (an upper case keeps each half a half of its kind).
  bool Same(const TKeyText& other) const {
    if (FSize != other.FSize) return false;
    UString scratch, otherScratch;
    for (size_t at = 0; at < FSize;) {
      const size_t end = PieceEnd(at);
      if (!SameMappedCase(Chars(at, end, scratch), other.Chars(at, end, otherScratch), TCaseMap::Upper)) return false;
      at = end;
    }
    return true;
  }

 private:
  static constexpr size_t kPiece = 4096;

  char16_t At(size_t i) const { return FName ? (*FName)[FBegin + i] : FView[i]; }
  size_t PieceEnd(size_t from) const {
    size_t end = std::min(from + kPiece, FSize);
    if (end < FSize && IsLeadSurrogate(At(end - 1)) && IsTrailSurrogate(At(end))) --end;
    return end;
  }
  // The characters of [from, end): in place, or widened into scratch from a
  // name held a byte a character.
  UStringView Chars(size_t from, size_t end, UString& scratch) const {
    if (!FName) return FView.substr(from, end - from);
    const std::string_view bytes = FName->Latin1();
    if (bytes.empty()) return FName->View(scratch).substr(FBegin + from, end - from);  // UTF-16: in place
    scratch.resize(end - from);
    WidenLatin1(reinterpret_cast<const uint8_t*>(bytes.data()) + FBegin + from, end - from, scratch.data());
    return scratch;
  }
  static bool IsLeadSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
  static bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

  const TText* FName = nullptr;
  UStringView FView;
  size_t FBegin = 0;
  size_t FSize = 0;
};

UString TSecurityRegistry::Key(int i) const {
  const TEntry& entry = FItems[static_cast<size_t>(i)];
  return entry.ByName ? Trim(UpperCase(entry.KeyName.Str())) : entry.Key;
}

TSecurity* TSecurityRegistry::Find(const TKeyText& key, uint64_t hash) const {
  const auto [first, last] = FIndex.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const TEntry& entry = FItems[it->second];
    const bool same = entry.ByName ? key.Same(TKeyText(entry.KeyName)) : key.Same(TKeyText(entry.Key));
    if (same) return entry.Security.get();
  }
  return nullptr;
}

TSecurity* TSecurityRegistry::Append(TEntry entry, uint64_t hash) {
  entry.Security = std::make_unique<TSecurity>();
  FItems.push_back(std::move(entry));
  try {
    FIndex.emplace(hash, FItems.size() - 1);
  } catch (...) {
    FItems.pop_back();
    throw;
  }
  return FItems.back().Security.get();
}

TSecurity* TSecurityRegistry::Find(UStringView key) const {
  const TKeyText text(key);
  return Find(text, text.Hash());
}

TSecurity* TSecurityRegistry::FindName(const TText& name) const {
  const TKeyText text(name);
  return text.empty() ? nullptr : Find(text, text.Hash());
}

TSecurity* TSecurityRegistry::Add(UStringView key) {
  TEntry entry;
  entry.Key = key;
  return Append(std::move(entry), TKeyText(key).Hash());
}

TSecurity* TSecurityRegistry::FindOrAddName(const TText& name, bool& added) {
  added = false;
  const TKeyText text(name);
  if (text.empty()) return nullptr;
  const uint64_t hash = text.Hash();
  if (TSecurity* s = Find(text, hash)) return s;
  added = true;
  TEntry entry;
  entry.KeyName = name;
  entry.ByName = true;
  return Append(std::move(entry), hash);
}

void TParsedTransaction::RegisterSecurityByName(TSecurityRegistry& registry) {
  bool added = false;
  TSecurity* s = registry.FindOrAddName(SecurityName(), added);
  if (!s) return;
  if (added) {
    s->ID = IntToStr(registry.Count());
    s->TypeID = u"INTERNAL";
    s->Name = SecurityName();
    if (!Ticker().empty()) s->Ticker = Ticker();
  } else if (!Ticker().empty()) {
    s->Ticker = Ticker();
  } else {
    SetTicker(s->Ticker);
  }
  SetSecurityID(s->ID);
  SetSecurityType(s->TypeID);
}

void RegisterSecurityLookup(TSecurityRegistry& registry, const UString& ID, const UString& TypeID,
                            const UString& Name, const UString& Ticker) {
  const UString type = TypeID.empty() ? UString(u"INTERNAL") : TypeID;
  const UString key = UpperCase(type) + u":" + ID;
  TSecurity* s = registry.Find(key);
  if (!s) {
    s = registry.Add(key);
    s->ID = IntToStr(registry.Count() - 1);
    s->TypeID = type;
  }
  s->Name = TText(Name);
  s->Ticker = Ticker;
}

void TParsedTransaction::PopulateSecurityByName(const TSecurityRegistry& registry) {
  // Nothing is touched before anything was registered.
  if (registry.Count() == 0) return;
  if (SecurityName().empty()) {
    for (TRareTexts::Field field : {TRareTexts::kSecurityID, TRareTexts::kSecurityType})
      if (FRare.FindText(field) != nullptr) RareTextSlot(field).clear();
    return;
  }
  if (const TSecurity* s = registry.FindName(SecurityName())) {
    RareTextSlot(TRareTexts::kSecurityID) = s->ID;
    RareTextSlot(TRareTexts::kSecurityType) = s->TypeID;
    RareTextSlot(TRareTexts::kTicker) = s->Ticker;
  }
}

void TParsedTransaction::PopulateSecurityById(const TSecurityRegistry& registry) {
  if (registry.Count() == 0 || SecurityID().empty()) return;
  if (const TSecurity* s = registry.Find(SecurityType() + u":" + SecurityID())) {
    Rare().SecurityName = s->Name;
    RareTextSlot(TRareTexts::kTicker) = s->Ticker;
  }
}

}  // namespace kestrow
