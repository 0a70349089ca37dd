#include "parsing/MatchHelper.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "parsing/NormalizedSearch.h"
#include "parsing/TextLists.h"
#include "platform/KeyedHash.h"

namespace kestrow {

// Characters that never take part in a comparison of values: ():/$€£¥Â™®*&\|.=-#'`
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
  switch (c) {
    case u'\u20AC': case u'\u00A3': case u'\u00A5': case u'\u00C2': case u'\u2122': case u'\u00AE':
      return true;
    default:
      return false;
  }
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

// A vocabulary as the matching reads it: its normalised words and their
// searches, each made when a value or a name first comes to be matched
// against the list that way (values are read as they are, header names
// upper-cased first).
struct TWordList {
  explicit TWordList(UStringView text) : text(text), words(BuildWords(text)) {}
  UString text;
  std::vector<UString> words;
  const TNormalizedSearch& Search(TNormalizing how) {
    const size_t k = how == TNormalizing::Value ? 0 : 1;
    std::call_once(made[k], [&] {
      searches[k] = std::make_unique<const TNormalizedSearch>(words, std::vector<uint8_t>(words.size(), 0), how);
    });
    return *searches[k];
  }

 private:
  std::once_flag made[2];
  std::unique_ptr<const TNormalizedSearch> searches[2];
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

// The search of an extra word that a list does not hold, as the value
// rule reads it (upper-cased, not normalised); none when there is no such
// word.
std::unique_ptr<const TNormalizedSearch> ExtraSearch(const TWordList& list, UStringView extra, TNormalizing how) {
  if (extra.empty()) return nullptr;
  UString e = UpperCase(extra);
  if (ContainsName(list.words, e)) return nullptr;
  return std::make_unique<const TNormalizedSearch>(std::vector<UString>{std::move(e)}, std::vector<uint8_t>{0}, how);
}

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

const std::vector<UString>& TMatchHelper::NormalizedWords(UStringView words) { return WordListOf(words).words; }

bool TMatchHelper::Match(UStringView value, UStringView words, bool exact, bool startsWith,
                         UStringView extra) {
  // The value is read once, where it lies, through the list's search, and
  // only as far as the answer needs.
  TWordList& list = WordListOf(words);
  if (list.Search(TNormalizing::Value).Matches(value.data(), value.size(), exact, startsWith)) return true;
  const auto more = ExtraSearch(list, extra, TNormalizing::Value);
  return more && more->Matches(value.data(), value.size(), exact, startsWith);
}

TWordMatcher::TWordMatcher(UStringView words, bool exact, bool startsWith)
    : exact_(exact), startsWith_(startsWith), search_(&WordListOf(words).Search(TNormalizing::Value)) {}

bool TWordMatcher::Match(UStringView value) const {
  return search_->Matches(value.data(), value.size(), exact_, startsWith_);
}

bool TWordMatcher::Match(std::string_view latin1) const {
  return search_->Matches(latin1.data(), latin1.size(), exact_, startsWith_);
}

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
// upper case (UpperCase), four units a word, read where s lies. Whole words
// of ASCII go by ascii4, which gives the four units' values at once.
template <class Ascii4, class Unit>
uint64_t HashUpperUnits(UStringView s, Ascii4 ascii4, Unit unit) {
  TKeyedHasher h;
  h.Add(static_cast<uint64_t>(s.size()));
  uint64_t word = 0;
  int units = 0;
  const char16_t* upper = UpperCaseUnits();
  auto feed = [&](char16_t c) {
    word |= static_cast<uint64_t>(unit(c)) << (16 * units);
    if (++units == 4) {
      h.Add(word);
      word = 0;
      units = 0;
    }
  };
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    if constexpr (std::endian::native == std::endian::little) {
      if (units == 0) {
        // Words of four ASCII units, hashed a batch at a time.
        uint64_t batch[64];
        size_t held = 0;
        for (; i + 4 <= n; i += 4) {
          uint64_t w;
          std::memcpy(&w, s.data() + i, sizeof w);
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
    // Any other unit alone, upper-cased where it lies.
    if (i < n) feed(UpperAt(s, i++, upper));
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
  for (const UString& e : exclude)
    if (SameTextAsUpper(e, *name.source)) return true;
  return false;
}

// What a name's two normalised forms hold of a search's words: the whole
// form (for the negative lists) and the form tested, which leaves out a
// "#n" suffix.
struct TNameForms {
  TNormalizedSearch::Hits whole, tested;
};

// A name read through a search of words (of names, upper-cased first):
// the whole normalised form, and, unless that is past kLongestName, the
// trimmed form before a "#" that an integer follows. A whole form of more
// than kLongestName units and a margin for a "payment s" cut in two is read
// only that far, and its hits are those of its first kLongestName units;
// a "#n" suffix at its end then plays no part. Nothing is copied.
TNameForms ReadForms(const TNormalizedSearch& search, UStringView name) {
  constexpr size_t kMargin = 16;
  TNameForms forms;
  forms.whole = search.Read(name.data(), name.size(), TMatchHelper::kLongestName, kMargin);
  forms.tested = forms.whole;
  if (forms.whole.bounded) return forms;
  const size_t hash = name.find(u'#');
  int32_t number = 0;
  // An integer reads alike upper-cased: case maps no other character to
  // a digit, a sign or a blank.
  if (hash != UStringView::npos && TryStrToInt(name.substr(hash + 1), number)) {
    const UStringView tested = TrimToView(name.substr(0, hash));
    forms.tested = search.Read(tested.data(), tested.size());
  }
  return forms;
}

}  // namespace

// The words of several lists (at most 64, each once) read at once, each
// list's words tagged with its index, for header names: a name is read
// once for all of them.
struct TListSearch {
  explicit TListSearch(const std::vector<UStringView>& given)
      : search(Words(given, lists, tags), tags, TNormalizing::UpperFirst) {}
  // The index of a list given, or -1.
  int IndexOf(UStringView words) const {
    for (size_t k = 0; k < lists.size(); ++k)
      if (lists[k] == words) return static_cast<int>(k);
    return -1;
  }

  std::vector<UString> lists;
  std::vector<uint8_t> tags;
  TNormalizedSearch search;

 private:
  // Lists past what a table of a reasonable size holds are left out (and
  // their names read through their own searches).
  static constexpr size_t kListCharacters = 0xFFFF;
  static std::vector<UString> Words(const std::vector<UStringView>& given, std::vector<UString>& lists,
                                    std::vector<uint8_t>& tags) {
    std::vector<UString> words;
    size_t characters = 0;
    for (const UStringView list : given) {
      if (lists.size() == 64) break;
      if (std::find(lists.begin(), lists.end(), list) != lists.end()) continue;
      const std::vector<UString>& more = TMatchHelper::NormalizedWords(list);
      size_t added = 0;
      for (const UString& w : more) added += w.size();
      if (characters + added + 1 >= kListCharacters) break;
      characters += added;
      for (const UString& w : more) {
        words.push_back(w);
        tags.push_back(static_cast<uint8_t>(lists.size()));
      }
      lists.emplace_back(list);
    }
    return words;
  }
};

namespace {

// The search of a set of lists. The role guess asks every header for the
// same lists, texts of the program: the searches of the first few sets met
// are kept for good, as the lists' own are, so that a header costs no
// making of a search.
std::shared_ptr<const TListSearch> ListSearchOf(const std::vector<UStringView>& lists) {
  struct TKept {
    std::vector<UString> lists;
    std::shared_ptr<const TListSearch> search;
  };
  static constexpr size_t kKeptSets = 8;
  static std::mutex lock;
  static std::vector<TKept> kept;
  std::lock_guard<std::mutex> hold(lock);
  for (const TKept& k : kept)
    if (std::equal(k.lists.begin(), k.lists.end(), lists.begin(), lists.end())) return k.search;
  auto search = std::make_shared<const TListSearch>(lists);
  if (kept.size() < kKeptSets) kept.push_back({std::vector<UString>(lists.begin(), lists.end()), search});
  return search;
}

}  // namespace

std::vector<TMatchHelper::PreparedName> TMatchHelper::PrepareNames(const std::vector<UString>& names,
                                                                   const std::vector<UStringView>& lists) {
  std::vector<PreparedName> out;
  out.reserve(names.size());
  const std::shared_ptr<const TListSearch> search = lists.empty() ? nullptr : ListSearchOf(lists);
  // The names met so far by their hash, for finding each one's first equal.
  std::unordered_map<uint64_t, std::vector<size_t>> byHash;
  for (const UString& n : names) {
    PreparedName p;
    p.source = &n;
    if (search) {
      const TNameForms forms = ReadForms(search->search, n);
      p.search = search;
      p.bounded = forms.whole.bounded;
      p.wholeHolds = forms.whole.holds.bits[0];
      p.wholeStarts = forms.whole.starts.bits[0];
      p.testedHolds = forms.tested.holds.bits[0];
      p.testedStarts = forms.tested.starts.bits[0];
      p.testedEquals = forms.tested.equals.bits[0];
    }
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

// Whether the hits of a form tell that a word of list k (a bit) equals it
// (exact), starts it (startsWith) or occurs in it.
bool Has(uint64_t equals, uint64_t starts, uint64_t holds, uint64_t bit, bool exact, bool startsWith) {
  return ((exact ? equals : startsWith ? starts : holds) & bit) != 0;
}
bool Has(const TNormalizedSearch::Hits& hits, bool exact, bool startsWith) {
  return Has(hits.equals.bits[0], hits.starts.bits[0], hits.holds.bits[0], 1, exact, startsWith);
}

// The first name, not excluded, that matches the list and not the negative
// one; -1 for none. Only the first match counts and the tests have no side
// effects, so the walk stops there. A name read through the lists asked
// answers from its hits; any other is read anew through the lists' own
// searches, and through the extra word's when the list does not match.
template <class Excluded>
int FirstMatch(const std::vector<TMatchHelper::PreparedName>& names, UStringView words, bool exact,
               bool startsWith, UStringView extra, UStringView negativeWords, bool negativeStartsWith,
               const Excluded& excluded) {
  // The lists' places in the search of the names read through it.
  const TListSearch* known = nullptr;
  int wordsAt = -1, negativeAt = -1;
  TWordList& list = WordListOf(words);
  const TNormalizedSearch* own = nullptr;
  const TNormalizedSearch* negative = nullptr;
  const auto more = ExtraSearch(list, extra, TNormalizing::UpperFirst);
  for (size_t i = 0; i < names.size(); ++i) {
    const TMatchHelper::PreparedName& name = names[i];
    if (excluded(name)) continue;
    if (name.search && name.search.get() != known) {
      known = name.search.get();
      wordsAt = known->IndexOf(words);
      negativeAt = negativeWords.empty() ? 0 : known->IndexOf(negativeWords);
    }
    if (name.search && wordsAt >= 0 && negativeAt >= 0 && !more) {
      if (!negativeWords.empty() &&
          Has(0, name.wholeStarts, name.wholeHolds, uint64_t{1} << negativeAt, false, negativeStartsWith))
        continue;
      if (Has(name.testedEquals, name.testedStarts, name.testedHolds, uint64_t{1} << wordsAt, exact, startsWith))
        return static_cast<int>(i);
      continue;
    }
    if (!negativeWords.empty()) {
      if (!negative) negative = &WordListOf(negativeWords).Search(TNormalizing::UpperFirst);
      if (Has(ReadForms(*negative, *name.source).whole, false, negativeStartsWith)) continue;
    }
    if (!own) own = &list.Search(TNormalizing::UpperFirst);
    if (Has(ReadForms(*own, *name.source).tested, exact, startsWith)) return static_cast<int>(i);
    if (more && Has(ReadForms(*more, *name.source).tested, exact, startsWith)) return static_cast<int>(i);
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
  if (found >= 0 && exclude && !names[static_cast<size_t>(found)].Empty() && !dryRun)
    exclude->push_back(UpperCase(*names[static_cast<size_t>(found)].source));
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
