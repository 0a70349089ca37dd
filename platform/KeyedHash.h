// The hash of every table whose keys come from a file or a statement.
//
// A fixed hash (FNV-1a, MurmurHash with a fixed seed, the standard library's
// std::hash) lets a file hold thousands of keys that share one hash value,
// and a table of them then takes quadratic time. These hashes are SipHash-1-3
// under a 128-bit key drawn from the system's random source once per
// process, which a file cannot learn, so it cannot choose such keys.
//
// Hash values differ from run to run: nothing may be ordered by them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

struct THashKey {
  uint64_t K0 = 0;
  uint64_t K1 = 0;
};

// size bytes from the system's random source. One system call where the
// system has one: the standard library's random device asks the processor
// what it can do each time one is made, which a virtual machine answers
// slowly (60% of the open of a package of 60,000 sheets, one device a
// sheet).
void FillRandom(void* out, size_t size);

// The key of this process: drawn the first time it is asked for (safely
// from any thread), never changed afterwards.
const THashKey& ProcessHashKey();

// SipHash of size bytes under key: SipHash-1-3 for the tables, and
// SipHash-2-4, whose published test values check the common code.
uint64_t SipHash13(const THashKey& key, const void* data, size_t size);
uint64_t SipHash24(const THashKey& key, const void* data, size_t size);

// A hash built from several values in turn, for keys made of fields. Each
// value counts with its position: (a, b) and (b, a) hash apart, and a text
// counts with its length, so that no two sequences of values run together.
class TKeyedHasher {
 public:
  TKeyedHasher() : TKeyedHasher(ProcessHashKey()) {}
  explicit TKeyedHasher(const THashKey& key);

  TKeyedHasher& Add(uint64_t value);
  // Add of each of n values in turn, in one call.
  TKeyedHasher& AddWords(const uint64_t* values, size_t n);
  TKeyedHasher& Add(UStringView text);
  TKeyedHasher& Add(const char16_t* text) { return Add(UStringView(text)); }
  // Add of the text map gives (see TCaseMap), without a copy of it.
  TKeyedHasher& Add(UStringView text, TCaseMap map);
  TKeyedHasher& Add(double value);  // 0 and -0 alike
  TKeyedHasher& Add(const void* pointer) { return Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer))); }
  template <std::integral T>
  TKeyedHasher& Add(T value) {
    return Add(static_cast<uint64_t>(value));
  }

  uint64_t Finish() const;

 private:
  // The length, then the words wordAt gives at every fourth unit.
  template <class WordAt>
  TKeyedHasher& AddWordsOf(size_t size, WordAt&& wordAt);
  uint64_t v_[4];
  uint64_t bytes_ = 0;
};

// The hash of a text's code units under the process key.
uint64_t KeyedHash(UStringView text);
uint64_t KeyedHash(const THashKey& key, UStringView text);
// The hash of the text as map gives it, without a copy: KeyedHash of
// UpperCase(text), say (see TCaseMap).
uint64_t KeyedHash(UStringView text, TCaseMap map);
uint64_t KeyedHash(const THashKey& key, UStringView text, TCaseMap map);

// A text looked up in a table whose keys are kept case-mapped (the upper
// case of each name, say) without a mapped copy of it: it hashes as its
// mapped copy would, and equals the key its mapped copy equals.
struct TMappedText {
  UStringView Text;
  TCaseMap Map = TCaseMap::Upper;
  friend bool operator==(const TMappedText& text, UStringView key) { return MapsTo(text.Text, key, text.Map); }
};

// The keyed hash as the standard unordered containers take it, for texts
// (looked up by UString or UStringView alike) and for integers.
//
// Its calls are deliberately not noexcept: the standard library then keeps
// each element's hash beside it instead of hashing elements again while it
// walks a bucket or grows the table.
struct TKeyedHash {
  using is_transparent = void;
  size_t operator()(UStringView text) const { return static_cast<size_t>(KeyedHash(text)); }
  size_t operator()(const UString& text) const { return static_cast<size_t>(KeyedHash(UStringView(text))); }
  size_t operator()(const char16_t* text) const { return static_cast<size_t>(KeyedHash(UStringView(text))); }
  size_t operator()(const TMappedText& text) const { return static_cast<size_t>(KeyedHash(text.Text, text.Map)); }
  template <std::integral T>
  size_t operator()(T value) const {
    return static_cast<size_t>(TKeyedHasher().Add(value).Finish());
  }
};

// A text with its keyed hash, worked out once: a caller that picks a shard
// of tables by the hash and then looks the text up in that table hashes a
// long text once, not twice. Equal texts have equal hashes.
struct THashedText {
  UStringView Text;
  uint64_t Hash = 0;
  explicit THashedText(UStringView text) : Text(text), Hash(KeyedHash(text)) {}
  THashedText(UStringView text, uint64_t hash) : Text(text), Hash(hash) {}
  bool operator==(const THashedText& other) const { return Hash == other.Hash && Text == other.Text; }
  // Not noexcept, as above: the table keeps each hash beside its element.
  struct Hasher {
    size_t operator()(const THashedText& key) const { return static_cast<size_t>(key.Hash); }
  };
};

// Tables keyed by text or by numbers read from files. A table whose keys
// are kept case-mapped is looked up by TMappedText.
template <class V>
using TTextMap = std::unordered_map<UString, V, TKeyedHash, std::equal_to<>>;
using TTextSet = std::unordered_set<UString, TKeyedHash, std::equal_to<>>;
template <class K, class V>
using TNumberMap = std::unordered_map<K, V, TKeyedHash>;
template <class K>
using TNumberSet = std::unordered_set<K, TKeyedHash>;

// A table from numbers read from a file (format ids, cell format indexes) to
// small values, all in one array: a look-up reads one slot instead of a
// bucket and a node elsewhere on the heap, which tens of thousands of keys
// met in file order would each take from memory. Open addressing, at most
// half full; the slot of a key starts at its keyed hash, mixed so that
// tables sharded by that hash's low bits spread their keys as well. A key
// is never removed. A value stays where it is until the next insertion,
// which may move every slot.
template <class V>
class TNumberTable {
 public:
  // The value of key, or null.
  V* Find(int64_t key) { return FindAt(key, Hash(key)); }
  const V* Find(int64_t key) const { return const_cast<TNumberTable*>(this)->FindAt(key, Hash(key)); }
  // The value of key, inserted value-initialised when absent.
  V& operator[](int64_t key) {
    const uint64_t hash = Hash(key);
    if (V* found = FindAt(key, hash)) return *found;
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    ++FCount;
    TSlot& slot = FSlots[FreeAt(hash)];
    slot = TSlot{key, V{}, true};
    return slot.Value;
  }
  size_t size() const { return FCount; }
  void clear() {
    FSlots.clear();
    FCount = 0;
  }

 private:
  struct TSlot {
    int64_t Key = 0;
    V Value{};
    bool Used = false;
  };
  static uint64_t Hash(int64_t key) { return TKeyedHasher().Add(key).Finish(); }
  size_t Start(uint64_t hash) const {
    // Fibonacci mixing: the high bits of the product depend on every bit
    // of the hash.
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  V* FindAt(int64_t key, uint64_t hash) {
    if (FSlots.empty()) return nullptr;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Start(hash); FSlots[i].Used; i = (i + 1) & mask)
      if (FSlots[i].Key == key) return &FSlots[i].Value;
    return nullptr;
  }
  size_t FreeAt(uint64_t hash) const {
    const size_t mask = FSlots.size() - 1;
    size_t i = Start(hash);
    while (FSlots[i].Used) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<TSlot> old(FSlots.empty() ? 16 : FSlots.size() * 2);
    old.swap(FSlots);
    FShift = 64;
    for (size_t n = FSlots.size(); n > 1; n >>= 1) --FShift;
    for (const TSlot& slot : old)
      if (slot.Used) FSlots[FreeAt(Hash(slot.Key))] = slot;
  }

  std::vector<TSlot> FSlots;  // a power of two of them, or none
  size_t FCount = 0;
  unsigned FShift = 64;
};

}  // namespace kestrow
