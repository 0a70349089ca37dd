// The securities that investment rows name, registered by name or by
// identifier.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/KeyedHash.h"
#include "platform/UString.h"

namespace kestrow {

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
  TTextMap<size_t> FIndex;  // upper-cased key -> position
};

void RegisterSecurityLookup(TSecurityRegistry& registry, const UString& ID, const UString& TypeID,
                            const UString& Name, const UString& Ticker);

}  // namespace kestrow
