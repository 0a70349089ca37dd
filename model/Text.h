// The texts of a transaction: immutable, and shared by every copy.
//
// A statement repeats its texts row after row (the same dates, memos and
// payees), and a transaction copies one text into another (the payee from
// the name, the memo from the raw memo). A shared text is one block of
// memory however many fields hold it, and a copy is a count, not a copy of
// the characters. The count is not atomic: a statement set belongs to one
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/KeyedHash.h"
#include "platform/Latin1.h"
#include "platform/UString.h"

namespace kestrow {

class TTextArena;

class TText {
 public:
  TText() = default;
  // A text holding s's characters.
  explicit TText(UStringView s);
  // A text of s's characters each passed through map (char16_t to
  // char16_t), made in one step without a copy of s first; held a byte a
  // character when every mapped character fits, as every text is.
  template <class Map>
  static TText Mapped(UStringView s, Map map);
  // A text written in place by a step that only ever shortens what it
  // starts from: room for capacity characters (a byte each when narrow, else
  // UTF-16), written through NarrowRoom or WideRoom and then cut to its
  // size with Shorten, all before the text is copied. Empty for a capacity
  // of 0. The caller keeps the narrow form for every text that fits it.
  static TText WithRoom(size_t capacity, bool narrow);
  uint8_t* NarrowRoom() { return block()->Bytes(); }
  char16_t* WideRoom() { return block()->Data(); }
  // The size of a text made WithRoom, at most its room; 0 leaves an empty
  // text. The room past the size stays with the block.
  void Shorten(size_t size);
  // A copy only counts (a block whose count would overflow is copied); a
  // text of an arena is not counted at all.
  TText(const TText& other) : bits_(other.bits_) {
    if (Counted()) Retain();
  }
  TText(TText&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TText& operator=(const TText& other) {
    TText copy(other);
    std::swap(bits_, copy.bits_);
    return *this;
  }
  TText& operator=(TText&& other) noexcept {
    std::swap(bits_, other.bits_);
    return *this;
  }
  ~TText() {
    if (Counted()) Release();
  }

  // The characters as UTF-16: a view into the block, or, for a text held a
  // byte a character, into scratch (which the view then depends on).
  UStringView View(UString& scratch) const {
    const Block* b = block();
    if (!b) return UStringView();
    if (!b->narrow()) return UStringView(b->Data(), b->size());
    scratch.resize(b->size());
    WidenLatin1(b->Bytes(), b->size(), scratch.data());
    return UStringView(scratch);
  }
  // A copy of the characters, for code that keeps a text of its own.
  operator UString() const { return Str(); }
  UString Str() const {
    UString s;
    const UStringView chars = View(s);  // a narrow text is widened into s
    if (chars.data() != s.data()) s.assign(chars);
    return s;
  }
  bool empty() const { return bits_ == 0; }
  size_t size() const { return bits_ ? block()->size() : 0; }
  char16_t operator[](size_t i) const {
    const Block* b = block();
    return b->narrow() ? b->Bytes()[i] : b->Data()[i];
  }
  // Whether the characters are s's.
  bool Equals(UStringView s) const {
    const Block* b = block();
    if (!b) return s.empty();
    if (b->size() != s.size()) return false;
    if (!b->narrow()) return std::memcmp(b->Data(), s.data(), s.size() * sizeof(char16_t)) == 0;
    return SameLatin1(b->Bytes(), s);
  }
  // The characters a byte each (U+0000-U+00FF) when the text is held so;
  // empty for an empty text or one held in UTF-16.
  std::string_view Latin1() const {
    const Block* b = block();
    return b && b->narrow() ? std::string_view(reinterpret_cast<const char*>(b->Bytes()), b->size())
                            : std::string_view();
  }
  // The block's address: the same for every holder of one block, and never
  // that of another block while one holder lives.
  const void* Id() const { return block(); }
  // Whether both hold the same block (so the same characters).
  bool SameBlock(const TText& other) const { return bits_ == other.bits_; }
  // Whether the characters are known to need no clean-up (see CleanText):
  // a property of the characters, so it holds for every holder of the block.
  bool KnownClean() const { return !bits_ || block()->clean(); }
  void MarkClean() const {
    if (bits_) block()->MarkClean();
  }

  friend bool operator==(const TText& a, const TText& b);
  friend bool operator==(const TText& a, UStringView b) { return a.Equals(b); }
  friend bool operator==(const TText& a, const UString& b) { return a.Equals(b); }
  friend bool operator==(const TText& a, const char16_t* b) { return a.Equals(b); }
  friend UString operator+(const TText& a, UStringView b) {
    UString s = a.Str();
    s += b;
    return s;
  }
  friend UString operator+(UStringView a, const TText& b) {
    UString s(a);
    s += b.Str();
    return s;
  }
  // For test failure messages.
  friend std::ostream& operator<<(std::ostream& os, const TText& t) { return os << ToUtf8(t.Str()); }

 private:
  friend class TTextArena;
  // Eight bytes before the characters: a statement holds millions of
  // these. The size's top bit tells a narrow block, fixed when it is made;
  // the count's top bit tells that the characters are known clean.
  //
  // A text whose characters all fit in 8 bits (U+0000-U+00FF: most texts
  // of most statements) is held a byte a character, half of what UTF-16
  // takes; any other in UTF-16. Every way of making a text takes the narrow
  // form when it can, so equal texts are held alike.
  struct Block {
    static constexpr uint32_t kTop = uint32_t{1} << 31;
    static constexpr uint32_t kLongest = kTop - 1;  // characters, and holders counted
    uint32_t sizeWord;
    uint32_t countWord;
    uint32_t size() const { return sizeWord & ~kTop; }
    bool narrow() const { return (sizeWord & kTop) != 0; }
    uint32_t refs() const { return countWord & ~kTop; }
    bool clean() const { return (countWord & kTop) != 0; }
    void MarkClean() { countWord |= kTop; }
    char16_t* Data() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* Data() const { return reinterpret_cast<const char16_t*>(this + 1); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    size_t CharBytes() const { return size_t{size()} * (narrow() ? 1 : sizeof(char16_t)); }
    // The bytes a block for s takes, and whether it is narrow.
    static size_t BytesFor(UStringView s, bool& narrow);
    // Writes s's characters and the header (uncounted, not known clean).
    void Fill(UStringView s, bool narrow);
    // The same for s's characters passed through map.
    template <class Map>
    static size_t BytesForMapped(UStringView s, bool& narrow, Map map);
    template <class Map>
    void FillMapped(UStringView s, bool narrow, Map map);
  };
  static_assert(sizeof(Block) == 8);
  static_assert(sizeof(Block) % alignof(char16_t) == 0);
  static_assert(alignof(Block) >= 2);
  // The lowest bit of the address marks a block of an arena, which lives as
  // long as its arena: holders neither count it nor free it, so letting go
  // of one never reads the block.
  static constexpr uintptr_t kArenaBit = 1;

  // Raises an error for a text longer than a block holds.
  static void CheckLength(size_t size);

  bool Counted() const { return bits_ != 0 && (bits_ & kArenaBit) == 0; }
  Block* block() const { return reinterpret_cast<Block*>(bits_ & ~kArenaBit); }
  void Retain();
  void Release();

  uintptr_t bits_ = 0;
};

// The memory of many texts in a few large blocks, given back all at once
// when the arena is cleared or destroyed: making a text costs no allocation
// of its own, and letting the texts go walks none of them. Every text made
// here must be let go of before its arena is cleared; the owner of the
// arena (a statement set) owns everything that holds them.
class TTextArena {
 public:
  TTextArena() = default;
  TTextArena(const TTextArena&) = delete;
  TTextArena& operator=(const TTextArena&) = delete;
  ~TTextArena() { Clear(); }

  // A text holding s's characters, in the arena.
  TText Make(UStringView s);
  // TText::Mapped, in the arena.
  template <class Map>
  TText MakeMapped(UStringView s, Map map);
  // Room for a text of size characters (a byte each when narrow, else
  // UTF-16), written through NarrowRoom or WideRoom before it is read or
  // copied: a long text made a piece at a time from what it replaces. The
  // caller keeps the narrow form for every text that fits it.
  TText MakeRoom(size_t size, bool narrow);
  // A hint that about this many characters will be made, so that the
  // blocks are sized for them from the start.
  void Expect(size_t chars);
  // Gives back every block; the texts made here must all be gone.
  void Clear();
  // Takes over other's blocks, whose texts then live as long as this arena;
  // other is left empty.
  void Absorb(TTextArena& other);

 private:
  void* Allocate(size_t bytes);

  struct Chunk {
    void* memory;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  size_t nextChunk_ = 0;
};

template <class Map>
size_t TText::Block::BytesForMapped(UStringView s, bool& narrow, Map map) {
  CheckLength(s.size());
  char16_t widest = 0;
  for (char16_t c : s) widest |= map(c);
  narrow = widest <= 0xFF;
  return sizeof(Block) + s.size() * (narrow ? 1 : sizeof(char16_t));
}

template <class Map>
void TText::Block::FillMapped(UStringView s, bool isNarrow, Map map) {
  sizeWord = static_cast<uint32_t>(s.size()) | (isNarrow ? kTop : 0);
  countWord = 0;
  if (isNarrow) {
    uint8_t* out = Bytes();
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<uint8_t>(map(s[i]));
  } else {
    char16_t* out = Data();
    for (size_t i = 0; i < s.size(); ++i) out[i] = map(s[i]);
  }
}

template <class Map>
TText TText::Mapped(UStringView s, Map map) {
  TText text;
  if (s.empty()) return text;
  bool narrow = false;
  Block* b = static_cast<Block*>(::operator new(Block::BytesForMapped(s, narrow, map)));
  b->FillMapped(s, narrow, map);
  b->countWord = 1;
  text.bits_ = reinterpret_cast<uintptr_t>(b);
  return text;
}

template <class Map>
TText TTextArena::MakeMapped(UStringView s, Map map) {
  TText text;
  if (s.empty()) return text;
  bool narrow = false;
  auto* b = static_cast<TText::Block*>(Allocate(TText::Block::BytesForMapped(s, narrow, map)));
  b->FillMapped(s, narrow, map);
  text.bits_ = reinterpret_cast<uintptr_t>(b) | TText::kArenaBit;
  return text;
}

// The texts made from recent views, in a table of bounded size keyed by the
// view's characters and a kind (what the text was made for): a view met
// again gives the same shared text without making it again. Makers must
// give the same text for the same view and kind every time. The text given
// is valid until the next call.
//
// A kind whose views are rarely met again (a column of memos that differ row
// by row) gains nothing from the table and pays a hash and a miss for every
// view: such a kind is made without the table for a while, and then tried
// again, so that a statement whose texts start repeating gets the table back.
class TRecentTexts {
 public:
  template <class Make>
  const TText& Get(uint32_t kind, UStringView key, Make&& make) {
    if (Skipped(kind)) return MadeAlone(make(key));
    return Counted(kind, Lookup(kind, key, nullptr, make));
  }

  // The same for a key that is a shared text: a text met again as the same
  // block is found by its address, without reading its characters.
  template <class Make>
  const TText& Get(uint32_t kind, const TText& key, Make&& make) {
    if (Skipped(kind)) return MadeAlone(make(key.View(keyScratch_)));
    if (key.empty()) return Counted(kind, Lookup(kind, UStringView(), nullptr, make));
    if (!byBlock_) byBlock_ = std::make_unique<BlockSlot[]>(kBlockSlots);
    const uintptr_t address = reinterpret_cast<uintptr_t>(key.Id());
    const size_t at = ((address >> 4) * 0x9E3779B97F4A7C15ull + kind) >> 52 & (kBlockSlots - 1);
    BlockSlot& slot = byBlock_[at];
    // The slot holds its key, so no other block can have that address.
    if (slot.kind == kind && slot.key.SameBlock(key)) {
      lastHit_ = true;
      return Counted(kind, slot.value);
    }
    slot.value = Lookup(kind, key.View(keyScratch_), &key, make);
    slot.key = key;
    slot.kind = kind;
    return Counted(kind, slot.value);
  }

 private:
  // keyText, when there is one, holds key's characters: a slot keeps it
  // instead of a copy of them.
  template <class Make>
  const TText& Lookup(uint32_t kind, UStringView key, const TText* keyText, Make&& make) {
    if (!slots_ || (misses_ > 2 * slotCount_ && slotCount_ < kSlots)) Grow();
    const size_t hash = Hash(key) ^ (size_t{kind} * 0x9E3779B97F4A7C15ull);
    // Two places per key, the one used longer ago taken for a new text.
    Slot* pair = &slots_[hash & (slotCount_ - 2)];
    for (int k = 0; k < 2; ++k) {
      Slot& slot = pair[k];
      if (slot.filled && slot.hash == hash && slot.kind == kind && slot.key.Equals(key)) {
        pair[0].recent = k == 0;
        lastHit_ = true;
        return slot.value;
      }
    }
    lastHit_ = false;
    ++misses_;
    Slot& slot = pair[pair[0].recent ? 1 : 0];
    pair[0].recent = &slot == &pair[0];
    slot.value = make(key);
    slot.key = slot.value.Equals(key) ? slot.value : keyText ? *keyText : TText(key);
    slot.hash = hash;
    slot.kind = kind;
    slot.filled = true;
    return slot.value;
  }

  // How the table has served each of the first few kinds lately: over a
  // window of lookups, and, when too few of them were met again, how many
  // views are made without it before the table is tried again.
  static constexpr uint32_t kTrackedKinds = 8;
  static constexpr uint32_t kWindow = 4096;
  static constexpr uint32_t kSkipped = 15 * kWindow;
  struct KindUse {
    uint32_t lookups = 0;
    uint32_t hits = 0;
    uint32_t skipLeft = 0;
  };
  bool Skipped(uint32_t kind) {
    if (kind >= kTrackedKinds || use_[kind].skipLeft == 0) return false;
    --use_[kind].skipLeft;
    return true;
  }
  const TText& Counted(uint32_t kind, const TText& text) {
    if (kind >= kTrackedKinds) return text;
    KindUse& use = use_[kind];
    use.hits += lastHit_ ? 1 : 0;
    if (++use.lookups == kWindow) {
      // Fewer than one in eight met again.
      if (use.hits < kWindow / 8) use.skipLeft = kSkipped;
      use.lookups = use.hits = 0;
    }
    return text;
  }
  const TText& MadeAlone(TText text) {
    alone_ = std::move(text);
    return alone_;
  }

  struct Slot {
    size_t hash = 0;
    TText key;
    TText value;
    uint32_t kind = 0;
    bool filled = false;
    // In the first place of a pair: whether it was used last.
    bool recent = false;
  };
  // The table starts small, so that a short statement (or a scan whose
  // texts all repeat) pays little for it, and grows while texts keep
  // missing it, keeping the texts it holds.
  static constexpr size_t kFirstSlots = 1024;
  static constexpr size_t kSlots = 16384;
  void Grow();
  size_t slotCount_ = 0;
  size_t misses_ = 0;
  // Keyed, so that a statement cannot make its texts all meet in one pair
  // of places; a meeting would only cost texts made again, never a wrong
  // text.
  static size_t Hash(UStringView s) { return static_cast<size_t>(KeyedHash(s)); }
  std::unique_ptr<Slot[]> slots_;
  struct BlockSlot {
    TText key;
    TText value;
    uint32_t kind = 0;
  };
  static constexpr size_t kBlockSlots = 4096;
  std::unique_ptr<BlockSlot[]> byBlock_;
  KindUse use_[kTrackedKinds];
  bool lastHit_ = false;
  TText alone_;
  // The characters of a text key held a byte a character, while it is
  // looked up and made (a maker asks another table, never this one).
  UString keyScratch_;
};

}  // namespace kestrow
