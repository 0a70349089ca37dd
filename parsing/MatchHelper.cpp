#include "parsing/MatchHelper.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "parsing/NormalizedSearch.h"
#include "parsing/TextLists.h"
#include "platform/KeyedHash.h"
#include "platform/Latin1.h"

namespace kestrow {

namespace {

// Characters that never take part in a comparison of values.
constexpr char16_t kIgnored[] = u"():/$\u20AC\u00A3\u00A5\u00C2\u2122\u00AE*&\\|.=-#'`";

}  // namespace

bool TMatchHelper::IsIgnored(char16_t c) {
  if (c < 128) {
    switch (c) {
      case u'(': case u')': case u':': case u'/': case u'$': case u'*': case u'&':
      case u'\\': case u'|': case u'.': case u'=': case u'-': case u'#': case u'\'': case u'`':
        return true;
      default:
        return false;
    }
  }
  for (const char16_t* p = kIgnored; *p; ++p)
    if (*p == c) return true;
  return false;
}

namespace {

std::vector<UString> BuildWords(UStringView words) {
  UString text = UpperCase(words);
  UString packed;
  packed.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ' && c != u'.') packed.push_back(c);
  return SplitCommaText(packed);
}

// Vocabularies are fixed texts of the program (a few dozen lists), so their
// parsed form is kept, and kept for good: callers hold on to the lists, so
// dropping one would leave them a dangling reference. Statements may be

// A vocabulary as the matching reads it: its normalised words and, made
// when a long value first comes to be matched against it, their search.
struct TWordList {
  explicit TWordList(UStringView text) : text(text), words(BuildWords(text)) {}
  UString text;
  std::vector<UString> words;
  std::once_flag searchMade;
  std::unique_ptr<const TNormalizedSearch> search;
  const TNormalizedSearch& Search() {
    std::call_once(searchMade, [&] {
      search = std::make_unique<const TNormalizedSearch>(words, std::vector<uint8_t>(words.size(), 0),
                                                         TNormalizing::Value);
    });
    return *search;
  }
};

// Vocabularies are fixed texts of the program (a few dozen lists), so their
// parsed form is kept, and kept for good: callers hold on to the lists, so
// dropping one would leave them a dangling reference. Statements may be
// scanned on several threads at once, and a scan's threads ask for the same
// few lists for every row they check: the lists made are read through a
// table of slots that are only ever filled (once each), without a lock, so
// that a row costs no turn at the lock the making takes (on a statement of
// many rows, the threads would otherwise spend more time waiting for it
// than matching).
struct WordCache {
  static constexpr size_t kSlots = 256;
  std::array<std::atomic<TWordList*>, kSlots> slots{};
  std::mutex lock;
  TTextMap<std::unique_ptr<TWordList>> lists;
  // How many times the lock was taken for a lookup.
  size_t lookups = 0;
};

WordCache& Cache() {
  static WordCache cache;
  return cache;
}

// The first slot a list text is looked for in: from its length and a few of
// its characters (the texts are the program's own).
size_t FirstSlot(UStringView words) {
  uint64_t h = words.size() * 0x9E3779B97F4A7C15ull;
  for (size_t k = 0; k < 8 && !words.empty(); ++k) h = (h ^ words[k * (words.size() - 1) / 7]) * 0x100000001B3ull;
  return static_cast<size_t>(h >> 32) % WordCache::kSlots;
}

bool MatchWord(const UString& word, const UString& value, bool exact, bool startsWith) {
  if (exact) return word == value;
  if (word.empty()) return false;
  size_t p = value.find(word);
  if (p == UString::npos) return false;
  return !startsWith || p == 0;
}

// A value longer than this is read where it lies, through a search of the
// words, instead of being normalised into a copy.
constexpr size_t kShortValue = 256;

}  // namespace

bool ContainsName(const std::vector<UString>& list, UStringView text) {
  for (const UString& s : list)
    if (SameText(s, text)) return true;
  return false;
}

UString TMatchHelper::NormalizeValue(UStringView value) {
  UString v;
  v.reserve(value.size());
  ReadNormalized(TNormalizing::Value, value.data(), value.size(), [&](char16_t c, bool kept, bool) {
    if (kept) v.push_back(c);
    return true;
  });
  return UpperCase(v);
}

size_t TMatchHelper::SharedListLookups() {
  WordCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.lookups;
}

namespace {

// The vocabulary of a list text, from the shared cache.
TWordList& WordListOf(UStringView words) {
  WordCache& cache = Cache();
  const size_t first = FirstSlot(words);
  for (size_t k = 0; k < WordCache::kSlots; ++k) {
    TWordList* list = cache.slots[(first + k) % WordCache::kSlots].load(std::memory_order_acquire);
    if (list == nullptr) break;
    if (list->text == words) return *list;
  }
  std::lock_guard<std::mutex> hold(cache.lock);
  ++cache.lookups;
  auto it = cache.lists.find(words);
  if (it != cache.lists.end()) return *it->second;
  TWordList* list = cache.lists.emplace(UString(words), std::make_unique<TWordList>(words)).first->second.get();
  // Into the first empty slot of its run; past a full table only the map
  // holds it.
  for (size_t k = 0; k < WordCache::kSlots; ++k) {
    std::atomic<TWordList*>& slot = cache.slots[(first + k) % WordCache::kSlots];
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(list, std::memory_order_release);
      break;
    }
  }
  return *list;
}

}  // namespace

const std::vector<UString>& TMatchHelper::NormalizedWords(UStringView words) { return WordListOf(words).words; }

bool TMatchHelper::Match(UStringView value, UStringView words, bool exact, bool startsWith,
                         UStringView extra) {
  if (value.size() > kShortValue) {
    // A long value is read once through the words, and the extra word,
    // when there is one, through a search of its own.
    TWordList& list = WordListOf(words);
    if (exact || startsWith) {
      // Only the normalised value's first units can equal or start a word:
      // as many as the longest word and one more (a unit more tells a value
      // longer than every word), the rest is not read.
      size_t longest = extra.size();
      for (const UString& w : list.words) longest = std::max(longest, w.size());
      UString start;
      ReadNormalized(TNormalizing::Value, value.data(), value.size(), [&](char16_t c, bool kept, bool) {
        if (!kept) return true;
        start.push_back(c);
        return start.size() <= longest;
      });
      return MatchNormalized(UpperCase(start), words, exact, startsWith, extra);
    }
    const TNormalizedSearch& search = list.Search();
    if (search.Matches(value.data(), value.size(), exact, startsWith)) return true;
    if (extra.empty()) return false;
    const UString e = UpperCase(extra);
    if (ContainsName(list.words, e)) return false;
    return TNormalizedSearch({e}, {0}, TNormalizing::Value).Matches(value.data(), value.size(), exact, startsWith);
  }
  return MatchNormalized(NormalizeValue(value), words, exact, startsWith, extra);
}

namespace {
bool MatchList_(const UString& v, const std::vector<UString>& list, bool exact, bool startsWith,
                const std::bitset<128>* present = nullptr);

// The ASCII characters of v.
std::bitset<128> AsciiChars(const UString& v) {
  std::bitset<128> present;
  for (char16_t c : v)
    if (c < 128) present.set(c);
  return present;
}

// MatchNormalized with the ASCII characters of v given, when known.
bool MatchNormalizedWith(const UString& v, const std::bitset<128>* present, UStringView words, bool exact,
                         bool startsWith, UStringView extra) {
  const std::vector<UString>& list = TMatchHelper::NormalizedWords(words);
  if (MatchList_(v, list, exact, startsWith, present)) return true;
  if (!extra.empty()) {
    UString e = UpperCase(extra);
    if (!ContainsName(list, e) && MatchWord(e, v, exact, startsWith)) return true;
  }
  return false;
}
}  // namespace

bool TMatchHelper::MatchNormalized(const UString& v, UStringView words, bool exact,
                                   bool startsWith, UStringView extra) {
  return MatchNormalizedWith(v, nullptr, words, exact, startsWith, extra);
}


TWordMatcher::TWordMatcher(UStringView words, bool exact, bool startsWith)
    : words_(TMatchHelper::NormalizedWords(words)), exact_(exact), startsWith_(startsWith) {
  for (const UString& w : words_) {
    std::bitset<128> chars;
    if (IsAsciiText(w))
      for (char16_t c : w) chars.set(c);
    wordChars_.push_back(chars);
  }
  bool allAscii = true;
  for (const UString& w : words_) allAscii = allAscii && IsAsciiText(w);
  if (allAscii)
    for (const UString& w : words_) asciiWords_.emplace_back(w.begin(), w.end());
  search_ = std::make_shared<const TNormalizedSearch>(words_, std::vector<uint8_t>(words_.size(), 0),
                                                      TNormalizing::Value);
}

bool TWordMatcher::Match(UStringView value) const {
  // A long value is read once, where it lies, through the search of the
  // words.
  if (value.size() > kShortValue && search_) return search_->Matches(value.data(), value.size(), exact_, startsWith_);
  // An ASCII value normalises to some of its characters with ASCII letters
  // upper-cased, and "_" where "payment s" is marked: a word holding an
  // ASCII character beyond those neither occurs in it nor equals it. The
  // recognisers test every line of a statement, so most are answered here
  // without normalising them.
  if (value.size() <= kShortValue && IsAsciiText(value)) {
    if (!MayHoldAWord(value)) return false;
    if (!asciiWords_.empty()) {
      // The value normalised on the stack, as NormalizeValue normalises it:
      // ASCII upper-cases to ASCII by itself.
      char normal[2 * kShortValue];
      size_t n = 0;
      ReadNormalized(TNormalizing::Value, value.data(), value.size(), [&](char16_t c, bool kept, bool) {
        if (kept) normal[n++] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
        return true;
      });
      const std::string_view v(normal, n);
      for (const std::string& w : asciiWords_) {
        if (exact_) {
          if (w == v) return true;
          continue;
        }
        if (w.empty()) continue;
        const size_t p = v.find(w);
        if (p != std::string_view::npos && (!startsWith_ || p == 0)) return true;
      }
      return false;
    }
  }
  return MatchNormalized(TMatchHelper::NormalizeValue(value));
}

bool TWordMatcher::Match(std::string_view latin1) const {
  if (latin1.size() > kShortValue && search_) return search_->Matches(latin1.data(), latin1.size(), exact_, startsWith_);
  // A short value is widened on the stack, any other into a copy.
  char16_t shortText[kShortValue];
  UString longText;
  char16_t* wide = shortText;
  if (latin1.size() > kShortValue) {
    longText.resize(latin1.size());
    wide = longText.data();
  }
  WidenLatin1(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size(), wide);
  return Match(UStringView(wide, latin1.size()));
}

bool TWordMatcher::MatchNormalized(const UString& v) const {
  return MatchList_(v, words_, exact_, startsWith_);
}

namespace {
bool MatchList_(const UString& v, const std::vector<UString>& list, bool exact, bool startsWith,
                const std::bitset<128>* known) {
  if (!exact && v.size() > 64) {
    // Long values (a megabyte header cell): a word holding an ASCII character
    // that the value lacks cannot occur in it, which spares the search.
    const std::bitset<128> present = known ? *known : AsciiChars(v);
    for (const UString& w : list) {
      bool possible = true;
      for (char16_t c : w)
        if (c < 128 && !present.test(c)) {
          possible = false;
          break;
        }
      if (possible && MatchWord(w, v, exact, startsWith)) return true;
    }
  } else {
    for (const UString& w : list)
      if (MatchWord(w, v, exact, startsWith)) return true;
  }
  return false;
}
}  // namespace

const char16_t* UpperCaseUnits() {
  static const std::vector<char16_t> units = [] {
    std::vector<char16_t> out(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c) {
      const auto unit = static_cast<char16_t>(c);
      out[c] = c >= 0xD800 && c <= 0xDFFF ? unit : UpCase(unit);
    }
    return out;
  }();
  return units.data();
}

namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The unit at i of UpperCase(s), read where s lies: a unit that is no
// surrogate maps through the table; a surrogate pair maps as its code point,
// and stays as it is when that upper-cases out of the supplementary planes;
// a lone surrogate stays.
char16_t UpperAt(UStringView s, size_t i, const char16_t* upper) {
  const char16_t c = s[i];
  if (!IsSurrogate(c)) return upper[c];
  if (U16_IS_LEAD(c)) {
    if (i + 1 == s.size() || !U16_IS_TRAIL(s[i + 1])) return c;
    const UChar32 cp = u_toupper(U16_GET_SUPPLEMENTARY(c, s[i + 1]));
    return cp > 0xFFFF ? static_cast<char16_t>(U16_LEAD(cp)) : c;
  }
  if (i == 0 || !U16_IS_LEAD(s[i - 1])) return c;
  const UChar32 cp = u_toupper(U16_GET_SUPPLEMENTARY(s[i - 1], c));
  return cp > 0xFFFF ? static_cast<char16_t>(U16_TRAIL(cp)) : c;
}

// Whether UpperCase(a) and UpperCase(b) are alike unit by unit, as
// alike(x, y) tells of two upper-cased units, read where the texts lie.
// Stretches alike unit for unit, the usual case of repeated names, are
// passed eight units at a time. Where the texts differ, two units that are
// no surrogates map through the table by themselves; a surrogate maps with
// its pair, so the units beside it are compared upper-cased too (a unit
// that is no surrogate maps alone, whatever stands beside it).
template <class Alike>
bool UpperCasesAlike(UStringView a, UStringView b, Alike&& alike) {
  if (a.size() != b.size()) return false;
  const char16_t* upper = UpperCaseUnits();
  const size_t n = a.size();
  for (size_t i = 0; i < n;) {
    if (n - i >= 8 && std::memcmp(a.data() + i, b.data() + i, 8 * sizeof(char16_t)) == 0) {
      i += 8;
      continue;
    }
    for (const size_t end = std::min(n, i + 8); i < end; ++i) {
      const char16_t x = a[i];
      const char16_t y = b[i];
      if (x == y) continue;
      if (!IsSurrogate(x) && !IsSurrogate(y)) {
        if (!alike(upper[x], upper[y])) return false;
        continue;
      }
      for (size_t k = i > 0 ? i - 1 : i; k <= i + 1 && k < n; ++k)
        if (!alike(UpperAt(a, k, upper), UpperAt(b, k, upper))) return false;
    }
  }
  return true;
}

// Whether two units are alike as SameText compares them.
bool SameUnit(char16_t x, char16_t y) { return x == y || SameText(UStringView(&x, 1), UStringView(&y, 1)); }

}  // namespace

bool SameUpperCase(UStringView a, UStringView b) {
  return UpperCasesAlike(a, b, [](char16_t x, char16_t y) { return x == y; });
}

namespace {

// Four UTF-16 units read as one word, the first in the low bits.
constexpr uint64_t kLanes = 0x0001000100010001ull;
// Set in a word of four units when one of them is not ASCII.
constexpr uint64_t kNotAscii = 0xFF80FF80FF80FF80ull;

// Of a word of four ASCII units, the bit 0x80 of each unit from lo to hi.
constexpr uint64_t AsciiRange(uint64_t w, char16_t lo, char16_t hi) {
  return (w + (0x80 - lo) * kLanes) & ~(w + (0x80 - hi - 1) * kLanes) & (0x80 * kLanes);
}
static_assert(AsciiRange(0x0061'007A'0060'007Bull, u'a', u'z') == 0x0080'0080'0000'0000ull);

// A keyed hash of the length of s and of unit(c) for every unit c of its
// upper case (UpperCase), four units a word, carried across pieces so
// that where the pieces are cut does not count. Whole words of ASCII go
// by ascii4, which gives the four units' values at once.
template <class Ascii4, class Unit>
uint64_t HashUpperUnits(UStringView s, Ascii4 ascii4, Unit unit) {
  TKeyedHasher h;
  h.Add(static_cast<uint64_t>(s.size()));
  uint64_t word = 0;
  int units = 0;
  auto feed = [&](UStringView piece) {
    for (const char16_t c : piece) {
      word |= static_cast<uint64_t>(unit(c)) << (16 * units);
      if (++units == 4) {
        h.Add(word);
        word = 0;
        units = 0;
      }
    }
  };
  constexpr size_t kPiece = 4096;
  for (size_t i = 0; i < s.size();) {
    size_t end = std::min(s.size(), i + kPiece);
    while (end < s.size() && s[end - 1] >= 0xD800 && s[end - 1] <= 0xDBFF) ++end;
    size_t k = i;
    if constexpr (std::endian::native == std::endian::little) {
      if (units == 0) {
        // Hashed a batch of words at a time.
        uint64_t batch[64];
        size_t held = 0;
        for (; k + 4 <= end; k += 4) {
          uint64_t w;
          std::memcpy(&w, s.data() + k, sizeof w);
          if ((w & kNotAscii) != 0) break;
          batch[held++] = ascii4(w);
          if (held == std::size(batch)) {
            h.AddWords(batch, held);
            held = 0;
          }
        }
        h.AddWords(batch, held);
      }
    }
    // The rest of the piece starts after ASCII, so no pair is cut there.
    if (k < end) ForEachUpperPiece(s.substr(k, end - k), feed);
    i = end;
  }
  if (units > 0) h.Add(word);
  return h.Finish();
}

}  // namespace

uint64_t UpperCaseHash(UStringView s) {
  // Keyed, as the texts hashed are the file's.
  return HashUpperUnits(
      s, [](uint64_t w) { return w - (AsciiRange(w, u'a', u'z') >> 2); }, [](char16_t c) { return c; });
}

namespace {

// The normalised form of a long name, upper-cased, cut to kLongestName
// characters, made from a prefix of the name only; empty when the whole
// name normalises within that length. NormalizeValue maps each character by
// itself but for "payment s", which it joins: past a margin for one cut in
// two, the normalised prefix is the whole's start.
UString BoundedNormalized(UStringView name) {
  constexpr size_t kLongest = TMatchHelper::kLongestName;
  constexpr size_t kMargin = 16;
  constexpr size_t kPiece = 4096;
  size_t kept = 0;
  size_t take = 0;
  while (take < name.size() && kept <= kLongest + kMargin) {
    size_t end = std::min(name.size(), take + kPiece);
    while (end < name.size() && name[end - 1] >= 0xD800 && name[end - 1] <= 0xDBFF) ++end;
    const UString upper = UpperCase(name.substr(take, end - take));
    for (const char16_t c : upper) {
      ++take;
      if (c != u' ' && !TMatchHelper::IsIgnored(c)) ++kept;
      if (kept > kLongest + kMargin) break;
    }
  }
  if (kept <= kLongest + kMargin) return UString();
  // Not cut inside a surrogate pair.
  while (take < name.size() && name[take - 1] >= 0xD800 && name[take - 1] <= 0xDBFF) ++take;
  UString v = TMatchHelper::NormalizeValue(UpperCase(name.substr(0, take)));
  v.resize(std::min(v.size(), kLongest));
  return v;
}

// A hash of an upper-cased name that names equal ignoring case share, as
// SameText compares them character by character: of every unit of it, as
// names that differ anywhere must hash apart. Keyed, as the names are the
// file's.
uint64_t FoldedHash(UStringView name) {
  // An ASCII character folds to its lower case (its upper case's).
  return HashUpperUnits(
      name, [](uint64_t w) { return w | (AsciiRange(w, u'A', u'Z') >> 2); },
      [](char16_t c) -> char16_t {
        if (c < 128) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
      });
}

// SameText(text, UpperCase(name)), read where both lie.
bool SameTextAsUpper(UStringView text, UStringView name) {
  if (text.size() != name.size()) return false;
  const char16_t* upper = UpperCaseUnits();
  for (size_t i = 0; i < name.size(); ++i)
    if (!SameUnit(text[i], UpperAt(name, i, upper))) return false;
  return true;
}

// Whether the prepared names equal each other ignoring case (SameText of
// their upper-cased forms).
bool SameName(const TMatchHelper::PreparedName& a, const TMatchHelper::PreparedName& b) {
  return UpperCasesAlike(*a.source, *b.source, SameUnit);
}

// Whether exclude holds the prepared name, ignoring case.
bool Excludes(const std::vector<UString>& exclude, const TMatchHelper::PreparedName& name) {
  if (!name.FromSource()) return ContainsName(exclude, name.upper);
  for (const UString& e : exclude)
    if (SameTextAsUpper(e, *name.source)) return true;
  return false;
}

}  // namespace

namespace {

// A name as MatchPrepared tests it, its normalised forms made whole (or,
// for a name past kLongestName, from its start).
TMatchHelper::PreparedName PrepareForms(const UString& n) {
  TMatchHelper::PreparedName p;
  p.source = &n;
  // A long name is matched by its start, and no copy of it is kept.
  p.normalizedUpper = BoundedNormalized(n);
  p.bounded = !p.normalizedUpper.empty();
  if (p.bounded) {
    // Only the first characters are tested, so a "#n" suffix at the end
    // plays no part.
    p.testedIsUpper = true;
    p.upperChars = AsciiChars(p.normalizedUpper);
    return p;
  }
  // An ASCII name upper-cases once (UpperCase of it is UpperCaseAscii).
  p.upper = IsAsciiText(n) ? UpperCaseAscii(n) : UpperCaseAscii(UpperCase(n));
  p.normalizedUpper = TMatchHelper::NormalizeValue(p.upper);
  // Most names have no "#n" suffix and are tested as they are, without a
  // copy of their own.
  int hash = Pos(u"#", p.upper);
  int32_t number = 0;
  p.testedIsUpper = true;
  if (hash > 0 && TryStrToInt(CopyFrom(p.upper, hash + 1), number)) {
    const UString tested = Trim(Copy(p.upper, 1, hash - 1));
    p.testedIsUpper = tested == p.upper;
    if (!p.testedIsUpper) p.normalizedTested = TMatchHelper::NormalizeValue(tested);
  }
  if (p.normalizedUpper.size() > 64) p.upperChars = AsciiChars(p.normalizedUpper);
  if (p.normalizedTested.size() > 64) p.testedChars = AsciiChars(p.normalizedTested);
  return p;
}

// A name longer than this is read through TListSearch when the lists are
// known; a shorter one is cheap to prepare whole.
constexpr size_t kSearchedName = 256;

}  // namespace
// The words of several lists (at most 64) read at once, each list's words
// tagged with its index, for long header names.
struct TListSearch {
  explicit TListSearch(const std::vector<UStringView>& given) : search(Words(given, lists), Tags(given, lists), TNormalizing::UpperFirst) {
    longest = search.Longest();
  }
  // The index of a list given, or -1.
  int IndexOf(UStringView words) const {
    for (size_t k = 0; k < lists.size(); ++k)
      if (lists[k] == words) return static_cast<int>(k);
    return -1;
  }

  std::vector<UString> lists;
  TNormalizedSearch search;
  size_t longest = 0;  // the longest word's length

 private:
  // Lists past what a table of a reasonable size holds are left out (and
  // asked of forms made anew, from a long name's first characters).
  static constexpr size_t kListCharacters = 0xFFFF;
  static size_t ListsTaken(const std::vector<UStringView>& given) {
    size_t characters = 0;
    size_t k = 0;
    for (; k < given.size() && k < 64; ++k) {
      size_t more = 0;
      for (const UString& w : TMatchHelper::NormalizedWords(given[k])) more += w.size();
      if (characters + more + 1 >= kListCharacters) break;
      characters += more;
    }
    return k;
  }
  static std::vector<UString> Words(const std::vector<UStringView>& given, std::vector<UString>& lists) {
    std::vector<UString> words;
    const size_t taken = ListsTaken(given);
    for (size_t k = 0; k < taken; ++k) {
      lists.emplace_back(given[k]);
      for (const UString& w : TMatchHelper::NormalizedWords(given[k]))
        if (!w.empty()) words.push_back(w);
    }
    return words;
  }
  static std::vector<uint8_t> Tags(const std::vector<UStringView>& given, const std::vector<UString>&) {
    std::vector<uint8_t> tags;
    const size_t taken = ListsTaken(given);
    for (size_t k = 0; k < taken; ++k)
      for (const UString& w : TMatchHelper::NormalizedWords(given[k]))
        if (!w.empty()) tags.push_back(static_cast<uint8_t>(k));
    return tags;
  }
};

namespace {

// What a normalised form of a name holds of the lists' words.
struct TFormHits {
  uint64_t holds = 0, starts = 0;
  size_t length = 0;     // of the normalised form read
  bool bounded = false;  // past kLongestName: the hits are of its first characters
};

// The lists' words in NormalizeValue(UpperCase(text)), read with no copy of
// the text. With mayBound set, a text that keeps more than kLongestName
// characters and a margin is read only that far, as BoundedNormalized cuts
// it, and its hits are those of its first kLongestName normalised
// characters.
TFormHits SearchForm(const TListSearch& search, UStringView text, bool mayBound) {
  constexpr size_t kMargin = 16;
  const TNormalizedSearch::Hits hits =
      search.search.Read(text.data(), text.size(), mayBound ? TMatchHelper::kLongestName : 0, kMargin);
  return TFormHits{hits.holds.bits[0], hits.starts.bits[0], hits.length, hits.bounded};
}

}  // namespace

std::vector<TMatchHelper::PreparedName> TMatchHelper::PrepareNames(const std::vector<UString>& names,
                                                                   const std::vector<UStringView>& lists) {
  std::vector<PreparedName> out;
  out.reserve(names.size());
  std::shared_ptr<const TListSearch> search;
  // The names met so far by their hash, for finding each one's first equal.
  std::unordered_map<uint64_t, std::vector<size_t>> byHash;
  for (const UString& n : names) {
    PreparedName p;
    p.source = &n;
    bool searched = false;
    if (!lists.empty() && n.size() > kSearchedName) {
      if (!search) search = std::make_shared<const TListSearch>(lists);
    }
    if (!lists.empty() && n.size() > kSearchedName) {
      // A long name is read for every list at once, its forms not kept: the
      // whole normalised form for the negative lists, and the one tested,
      // which leaves out a "#n" suffix.
      const TFormHits whole = SearchForm(*search, n, true);
      TFormHits tested = whole;
      if (!whole.bounded) {
        const size_t hash = n.find(u'#');
        int32_t number = 0;
        // The suffix is read upper-cased, as PrepareForms reads it.
        if (hash != UString::npos && TryStrToInt(UpperCase(UStringView(n).substr(hash + 1)), number))
          tested = SearchForm(*search, TrimToView(UStringView(n).substr(0, hash)), false);
      }
      // A name whose tested form is no longer than a word may equal one,
      // and is prepared whole.
      if (tested.bounded || tested.length > search->longest) {
        searched = true;
        p.search = search;
        p.bounded = whole.bounded;
        p.upperHolds = whole.holds;
        p.upperStarts = whole.starts;
        p.testedHolds = tested.holds;
        p.testedStarts = tested.starts;
      }
    }
    if (!searched) p = PrepareForms(n);
    p.sameAs = out.size();
    std::vector<size_t>& same = byHash[FoldedHash(n)];
    for (size_t j : same)
      if (SameName(out[j], p)) {
        p.sameAs = j;
        break;
      }
    if (p.sameAs == out.size()) same.push_back(out.size());
    out.push_back(std::move(p));
  }
  return out;
}

int TMatchHelper::MatchList(const std::vector<UString>& names, UStringView words, bool exact,
                            bool startsWith, UStringView extra, std::vector<UString>* exclude,
                            UStringView negativeWords, bool negativeStartsWith, bool dryRun) {
  return MatchPrepared(PrepareNames(names), words, exact, startsWith, extra, exclude, negativeWords,
                   negativeStartsWith, dryRun);
}

namespace {

// The first name, not excluded, that matches the list and not the negative
// one; -1 for none. Only the first match counts and the tests have no side
// effects, so the walk stops there.
// Whether a prepared name is taken by the negative list, and whether it
// matches the list; a name read through the lists answers from its hits.
bool MatchesNegative(const TMatchHelper::PreparedName& name, UStringView negativeWords, bool negativeStartsWith) {
  return MatchNormalizedWith(name.normalizedUpper, &name.upperChars, negativeWords, false, negativeStartsWith, {});
}

template <class Excluded>
int FirstMatch(const std::vector<TMatchHelper::PreparedName>& names, UStringView words, bool exact,
               bool startsWith, UStringView extra, UStringView negativeWords, bool negativeStartsWith,
               const Excluded& excluded) {
  // The lists' places in the search of the names read through it.
  const TListSearch* known = nullptr;
  int wordsAt = -1, negativeAt = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const TMatchHelper::PreparedName& name = names[i];
    if (excluded(name)) continue;
    if (name.search) {
      if (name.search.get() != known) {
        known = name.search.get();
        wordsAt = known->IndexOf(words);
        negativeAt = negativeWords.empty() ? 0 : known->IndexOf(negativeWords);
      }
      if (wordsAt >= 0 && negativeAt >= 0 && extra.empty()) {
        const uint64_t bit = uint64_t{1} << negativeAt;
        if (!negativeWords.empty() && ((negativeStartsWith ? name.upperStarts : name.upperHolds) & bit) != 0)
          continue;
        // A long name equals no word.
        if (exact) continue;
        if (((startsWith ? name.testedStarts : name.testedHolds) >> wordsAt) & 1) return static_cast<int>(i);
        continue;
      }
    }
    // A list the search does not hold is tested on forms made anew.
    TMatchHelper::PreparedName made;
    const TMatchHelper::PreparedName& forms = name.search ? (made = PrepareForms(*name.source), made) : name;
    if (!negativeWords.empty() && MatchesNegative(forms, negativeWords, negativeStartsWith)) continue;
    // A long name equals no word.
    if (exact && forms.bounded) continue;
    if (MatchNormalizedWith(forms.Tested(), &forms.TestedChars(), words, exact, startsWith, extra))
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int TMatchHelper::MatchPrepared(const std::vector<PreparedName>& names, UStringView words,
                            bool exact, bool startsWith, UStringView extra,
                            std::vector<UString>* exclude, UStringView negativeWords,
                            bool negativeStartsWith, bool dryRun) {
  const int found = FirstMatch(names, words, exact, startsWith, extra, negativeWords, negativeStartsWith,
                               [&](const PreparedName& name) { return exclude && Excludes(*exclude, name); });
  if (found >= 0 && exclude && !names[static_cast<size_t>(found)].Empty() && !dryRun) {
    const PreparedName& name = names[static_cast<size_t>(found)];
    exclude->push_back(name.FromSource() ? UpperCase(*name.source) : name.upper);
  }
  return found;
}

int TMatchHelper::MatchPreparedExcluding(const std::vector<PreparedName>& names, UStringView words, bool exact,
                                         bool startsWith, std::vector<bool>& excluded, UStringView negativeWords,
                                         bool negativeStartsWith) {
  excluded.resize(names.size());
  const int found = FirstMatch(names, words, exact, startsWith, {}, negativeWords, negativeStartsWith,
                               [&](const PreparedName& name) { return static_cast<bool>(excluded[name.sameAs]); });
  // An empty name never joins the excluded ones.
  if (found >= 0 && !names[static_cast<size_t>(found)].Empty())
    excluded[names[static_cast<size_t>(found)].sameAs] = true;
  return found;
}

}  // namespace kestrow
