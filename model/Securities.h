// The securities that investment rows name, registered by name or by
// identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/Text.h"
#include "platform/KeyedHash.h"
#include "platform/UString.h"

namespace kestrow {

// A security registered by name or by identifier.
struct TSecurity {
  UString ID;
  UString TypeID;
  // Shared with the rows that gave it (see TText): a long name is one block
  // however many rows and entries hold it.
  TText Name;
  UString Ticker;
};

// The securities of a statement set: keys in the order they were added,
// looked up ignoring letter case. A key is a text given, or a name's text
// upper-cased and trimmed; an entry keyed by a name holds the name itself,
// not a key made of it, so that a long name is never copied whole.
class TSecurityRegistry {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // The key entry i was added with (a copy, made for the asking).
  UString Key(int i) const;
  TSecurity* operator[](int i) const { return FItems[static_cast<size_t>(i)].Security.get(); }
  TSecurity* Find(UStringView key) const;
  // Find for the key made of name: its text upper-cased and trimmed; none
  // for a name that trims to nothing.
  TSecurity* FindName(const TText& name) const;
  // Appends a new entry (the key must not exist yet).
  TSecurity* Add(UStringView key);
  // The entry keyed by name (see FindName), appended when there is none
  // (added tells); none for a name that trims to nothing. The entry holds
  // name's block, the first spelling of the security met.
  TSecurity* FindOrAddName(const TText& name, bool& added);
  void Clear() {
    FItems.clear();
    FIndex.clear();
  }

 private:
  struct TEntry {
    UString Key;  // for an entry keyed by a text given
    TText KeyName;  // for an entry keyed by a name
    bool ByName = false;
    std::unique_ptr<TSecurity> Security;
  };
  class TKeyText;
  TSecurity* Find(const TKeyText& key, uint64_t hash) const;
  TSecurity* Append(TEntry entry, uint64_t hash);

  std::vector<TEntry> FItems;
  // The keyed hash of each entry's upper-cased key -> its position.
  std::unordered_multimap<uint64_t, size_t, TKeyedHash> FIndex;
};

void RegisterSecurityLookup(TSecurityRegistry& registry, const UString& ID, const UString& TypeID,
                            const UString& Name, const UString& Ticker);

}  // namespace kestrow
