#include "model/Securities.h"

#include "model/Transaction.h"
#include "platform/NumberFormat.h"

namespace kestrow {

// ------------------------------------------------------------------ securities

TSecurity* TSecurityRegistry::Find(const UString& key) const {
  auto it = FIndex.find(UpperCase(key));
  return it == FIndex.end() ? nullptr : FItems[it->second].second.get();
}

TSecurity* TSecurityRegistry::Add(const UString& key) {
  FIndex.emplace(UpperCase(key), FItems.size());
  FItems.emplace_back(key, std::make_unique<TSecurity>());
  return FItems.back().second.get();
}

void TParsedTransaction::RegisterSecurityByName(TSecurityRegistry& registry) {
  const UString key = Trim(UpperCase(SecurityName()));
  if (key.empty()) return;
  TSecurity* s = registry.Find(key);
  if (!s) {
    s = registry.Add(key);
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
  s->Name = Name;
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
  if (const TSecurity* s = registry.Find(Trim(UpperCase(SecurityName())))) {
    RareTextSlot(TRareTexts::kSecurityID) = s->ID;
    RareTextSlot(TRareTexts::kSecurityType) = s->TypeID;
    RareTextSlot(TRareTexts::kTicker) = s->Ticker;
  }
}

void TParsedTransaction::PopulateSecurityById(const TSecurityRegistry& registry) {
  if (registry.Count() == 0 || SecurityID().empty()) return;
  if (const TSecurity* s = registry.Find(SecurityType() + u":" + SecurityID())) {
    RareTextSlot(TRareTexts::kSecurityName) = s->Name;
    RareTextSlot(TRareTexts::kTicker) = s->Ticker;
  }
}

}  // namespace kestrow
