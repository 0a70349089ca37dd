#include "parsing/MatchHelper.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <array>
#include <type_traits>

#include "platform/Latin1.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <unicode/uchar.h>

#include "parsing/TextLists.h"
#include "platform/KeyedHash.h"

namespace kestrow {

namespace {

// Characters that never take part in a comparison of values.
constexpr char16_t kIgnored[] = u"():/$\u20AC\u00A3\u00A5\u00C2\u2122\u00AE*&\\|.=-#'`";

bool IsIgnored(char16_t c) {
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
// scanned on several threads at once, hence the lock.
struct WordCache {
  std::mutex lock;
  TTextMap<std::unique_ptr<const std::vector<UString>>> lists;
};

WordCache& Cache() {
  static WordCache cache;
  return cache;
}

bool MatchWord(const UString& word, const UString& value, bool exact, bool startsWith) {
  if (exact) return word == value;
  if (word.empty()) return false;
  size_t p = value.find(word);
  if (p == UString::npos) return false;
  return !startsWith || p == 0;
}

bool HasPaymentAscii(UStringView v) {
  static constexpr char16_t kWord[] = u"payment";
  for (size_t i = 0; i + 7 <= v.size(); ++i) {
    size_t k = 0;
    while (k < 7 && (v[i + k] | 0x20) == kWord[k]) ++k;
    if (k == 7) return true;
  }
  return false;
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
  for (char16_t c : value)
    if (!IsIgnored(c)) v.push_back(c);
  // Only ASCII letters fold to the letters of "payment", so a text without
  // it in ASCII letters of any case needs no case-folding search.
  if (v.size() > 5 && HasPaymentAscii(v)) v = ReplaceAllText(v, u"payment s", u"payment_s");
  std::erase(v, u' ');
  return UpperCase(v);
}

namespace {
thread_local size_t sharedListLookups = 0;
}  // namespace

size_t TMatchHelper::SharedListLookups() { return sharedListLookups; }

const std::vector<UString>& TMatchHelper::NormalizedWords(UStringView words) {
  // A scan's threads ask for the same few lists for every row they check;
  // each thread keeps the lists it asked for last, so that a row costs no
  // turn at the shared lock (on a statement of many rows, the threads would
  // otherwise spend more time waiting for it than matching).
  struct TRecent {
    UString words;
    const std::vector<UString>* list = nullptr;
  };
  static constexpr size_t kRecent = 8;
  thread_local std::array<TRecent, kRecent> recent;
  thread_local size_t next = 0;
  for (const TRecent& r : recent)
    if (r.list != nullptr && r.words.size() == words.size() &&
        std::memcmp(r.words.data(), words.data(), words.size() * sizeof(char16_t)) == 0)
      return *r.list;
  const std::vector<UString>* list = nullptr;
  {
    WordCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    ++sharedListLookups;
    auto it = cache.lists.find(words);
    if (it != cache.lists.end()) {
      list = it->second.get();
    } else {
      auto made = std::make_unique<const std::vector<UString>>(BuildWords(words));
      list = cache.lists.emplace(UString(words), std::move(made)).first->second.get();
    }
  }
  recent[next] = TRecent{UString(words), list};
  next = (next + 1) % kRecent;
  return *list;
}

bool TMatchHelper::Match(UStringView value, UStringView words, bool exact, bool startsWith,
                         UStringView extra) {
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

// The characters some words use, each of a class of its own numbered from
// 1 as first met; every other character is of class 0.
struct TWordClasses {
  void AddClasses(UStringView word) {
    for (const char16_t c : word)
      if (ClassOf(c) == 0) {
        ++classes;
        if (c < 256)
          classOf[c] = static_cast<uint16_t>(classes);
        else
          wider.insert(std::upper_bound(wider.begin(), wider.end(), std::pair(c, uint16_t{0})),
                       {c, static_cast<uint16_t>(classes)});
      }
  }
  size_t ClassOf(char16_t c) const {
    if (c < 256) return classOf[c];
    const auto it = std::lower_bound(wider.begin(), wider.end(), std::pair(c, uint16_t{0}));
    return it != wider.end() && it->first == c ? it->second : 0;
  }

  uint16_t classOf[256] = {};
  std::vector<std::pair<char16_t, uint16_t>> wider;  // by character
  size_t classes = 0;
};

// Words as an Aho-Corasick automaton: a full table of transitions over the
// characters the words use (every other character leads back to the
// start), and for each state whether a word ends there.
struct TWordSearch : TWordClasses {
  explicit TWordSearch(const std::vector<UString>& words) {
    for (const UString& w : words) AddClasses(w);
    ++classes;  // class 0: characters of no word
    std::vector<int> edges(classes, -1);
    // Of each state, whether a word ends there, and its step by each class.
    std::vector<uint8_t> ends(1, 0);
    std::vector<uint32_t> next;
    for (const UString& w : words) {
      if (w.empty()) continue;
      size_t state = 0;
      for (const char16_t c : w) {
        const size_t at = state * classes + ClassOf(c);
        if (edges[at] < 0) {
          edges[at] = static_cast<int>(ends.size());
          ends.push_back(0);
          edges.resize(edges.size() + classes, -1);
        }
        state = static_cast<size_t>(edges[at]);
      }
      ends[state] = 1;
    }
    const size_t states = ends.size();
    next.assign(states * classes, 0);
    std::vector<uint32_t> fail(states, 0);
    std::vector<uint32_t> queue;
    for (size_t c = 0; c < classes; ++c)
      if (edges[c] > 0) {
        next[c] = static_cast<uint32_t>(edges[c]);
        queue.push_back(next[c]);
      }
    for (size_t head = 0; head < queue.size(); ++head) {
      const uint32_t state = queue[head];
      for (size_t c = 0; c < classes; ++c) {
        const int edge = edges[state * classes + c];
        const uint32_t viaFail = next[fail[state] * classes + c];
        if (edge < 0) {
          next[state * classes + c] = viaFail;
          continue;
        }
        const auto to = static_cast<uint32_t>(edge);
        next[state * classes + c] = to;
        fail[to] = viaFail;
        ends[to] = ends[to] | ends[viaFail];
        queue.push_back(to);
      }
    }
    // Only the table of steps made below is kept: what built it goes first.
    std::vector<int>().swap(edges);
    std::vector<uint32_t>().swap(fail);
    std::vector<uint32_t>().swap(queue);
    for (char16_t c = 0; c < 256; ++c) {
      ignored[c] = IsIgnored(c);
      upper[c] = UpperCase(UStringView(&c, 1))[0];
    }
    for (char16_t c = 0; c < 128; ++c) {
      const char16_t up = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
      restsAtStart[c] = ignored[c] || c == u' ' || ((c | 0x20) != u'p' && next[ClassOf(up)] == 0);
    }
    for (size_t c = 0; c < 256; ++c) classOfUpper[c] = static_cast<uint32_t>(ClassOf(upper[c]));
    const size_t stride = classes + 1;
    steps.resize(ends.size() * stride);
    for (size_t state = 0; state < ends.size(); ++state) {
      for (size_t c = 0; c < classes; ++c) {
        const uint32_t to = next[state * classes + c];
        steps[state * stride + c] = static_cast<uint32_t>(to * stride) | (ends[to] ? kEnds : 0);
      }
      steps[state * stride + classes] = static_cast<uint32_t>(state * stride) | (ends[state] ? kEnds : 0);
    }
    static constexpr char kPayment[] = "payment";
    for (char16_t c = 0; c < 128; ++c) {
      asciiClass[c] = ignored[c] || c == u' ' ? static_cast<uint32_t>(classes) : classOfUpper[c];
      const char16_t folded = c | 0x20;
      for (uint8_t p = 0; p < 7; ++p)
        paymentSteps[p][c] = ignored[c] ? p : folded == kPayment[p] ? p + 1 : (folded == u'p' ? 1 : 0);
    }
  }
  // The state after the character c (of its own class), from the one
  // before it: the next state's place in the table of steps, with kEnds set
  // where a word ends.
  uint32_t Step(uint32_t state, char16_t c) const { return steps[state + ClassOf(c)]; }

  // Of each 8-bit character: whether NormalizeValue drops it, and its
  // upper case (a character of its own, which may lie beyond 8 bits).
  bool ignored[256] = {};
  char16_t upper[256] = {};
  // Of each ASCII character: whether, read at the start state with no
  // "payment" begun, it leaves both so (dropped, a blank, or a character
  // that starts neither a word nor "payment").
  bool restsAtStart[128] = {};
  // The automaton as the long reads step it: a state stands for its place
  // in the table (state times the classes and one), and the table gives of
  // a place and a class the next state's place, with kEnds set where a word
  // ends. The one class more is that of the dropped characters and blanks,
  // which leave every state as it is. A step is then one load after
  // another.
  static constexpr uint32_t kEnds = 0x80000000u;
  std::vector<uint32_t> steps;
  // Of each 8-bit character, the class of its upper case; of each ASCII
  // one, its class in an ASCII value (a dropped one or a blank that of
  // their own); and how much of "payment" the kept characters end with,
  // after each ASCII character.
  uint32_t classOfUpper[256] = {};
  uint32_t asciiClass[128] = {};
  uint8_t paymentSteps[7][128] = {};
};

namespace {

// MatchLongAscii's answer for words that may stand anywhere: a step a
// character through tables, with no branch on what the character is but
// at the start state, where runs that leave the search there are passed
// over at once.
template <class Char>
int SearchLongAscii(const TWordSearch& search, const Char* value, size_t n) {
  using Unit = std::make_unsigned_t<Char>;
  uint32_t state = 0;
  uint32_t found = 0;
  uint32_t payment = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<Unit>(value[i]);
    if (c >= 128) return -2;
    if ((state | payment) == 0 && search.restsAtStart[c]) {
      while (i + 1 < n && static_cast<Unit>(value[i + 1]) < 128 && search.restsAtStart[static_cast<Unit>(value[i + 1])])
        ++i;
      continue;
    }
    payment = search.paymentSteps[payment][c];
    if (payment == 7) return -1;
    const uint32_t to = search.steps[state + search.asciiClass[c]];
    state = to & ~TWordSearch::kEnds;
    found |= to;
  }
  return (found & TWordSearch::kEnds) != 0 ? 1 : 0;
}

// What a word matcher of ASCII words answers for a long ASCII value (of
// chars or char16_ts), normalised as NormalizeValue would normalise it and
// read as it is normalised, with no copy of it: 1 a match, 0 none, -1 when
// the value holds "payment" (which NormalizeValue may mark) and takes the
// general way, -2 at a character beyond ASCII (only the search for words
// that may stand anywhere reads the value to its end). Words that may stand
// anywhere are searched for all at once (search); an equal word or one at
// the start needs only the normalised value's first characters, as many as
// the longest word and one more.
template <class Char>
int MatchLongAscii(const std::vector<std::string>& words, const TWordSearch* search, bool exact,
                   bool startsWith, const Char* value, size_t n) {
  static constexpr char kPayment[] = "payment";
  size_t longest = 0;
  for (const std::string& w : words) longest = std::max(longest, w.size());
  std::string start;  // the normalised value's first characters
  size_t normalised = 0;
  // How much of "payment" the kept characters end with; the word repeats
  // no letter of its start, so a miss starts again at its first letter.
  size_t payment = 0;
  // An equal word or one at the start is settled by the first characters:
  // a "payment s" that NormalizeValue marks further on changes none of
  // them, so the rest of the value is not read.
  const bool atStart = exact || startsWith || !search;
  static const auto ignored = [] {
    std::bitset<128> out;
    for (char16_t c = 0; c < 128; ++c) out[c] = IsIgnored(c);
    return out;
  }();
  if (!atStart) return SearchLongAscii(*search, value, n);
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(value[i]));
    if (ignored[c & 0x7F]) continue;
    const char16_t folded = c | 0x20;
    payment = folded == kPayment[payment] ? payment + 1 : (folded == u'p' ? 1 : 0);
    if (payment == 7) return -1;
    if (c == u' ') continue;
    const char upper = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    if (normalised > longest + 16) break;
    ++normalised;
    if (start.size() <= longest) start.push_back(upper);
  }
  for (const std::string& w : words) {
    if (exact) {
      if (w.size() == normalised && w == start) return 1;
      continue;
    }
    if (w.empty()) continue;
    if (start.compare(0, w.size(), w) == 0 && start.size() >= w.size()) return 1;
  }
  return 0;
}

// What a word matcher whose words may stand anywhere answers for a long
// value of 8-bit characters (of bytes or char16_ts, each U+00FF or below),
// read as NormalizeValue normalises it (characters dropped, blanks dropped,
// each upper-cased by itself), with no copy of it: 1 a match, 0 none, -1
// when the value holds "payment" (which NormalizeValue may mark) and takes
// the general way.
template <class Char>
int MatchLong8Bit(const TWordSearch& search, const Char* value, size_t n) {
  static constexpr char kPayment[] = "payment";
  uint32_t state = 0;  // by its place in the table of steps
  bool found = false;
  size_t payment = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(value[i]);
    if (search.ignored[c]) continue;
    const char16_t folded = c | 0x20;
    payment = folded == kPayment[payment] ? payment + 1 : (folded == u'p' ? 1 : 0);
    if (payment == 7) return -1;
    if (c == ' ' || found) continue;
    const uint32_t to = search.steps[state + search.classOfUpper[c]];
    state = to & ~TWordSearch::kEnds;
    found = (to & TWordSearch::kEnds) != 0;
  }
  return found ? 1 : 0;
}

// MatchLong8Bit for a long value of any UTF-16 characters: each kept
// character (blanks and the dropped ones go first, as NormalizeValue drops
// them) is upper-cased by itself, a surrogate pair as one code point, as
// UpperCase maps a text that is not all ASCII.
int MatchLongWide(const TWordSearch& search, const char16_t* value, size_t n) {
  static constexpr char kPayment[] = "payment";
  // Of every UTF-16 unit: its upper case, or 0 when NormalizeValue drops it.
  static const std::vector<char16_t> upper = [] {
    std::vector<char16_t> out(UpperCaseUnits(), UpperCaseUnits() + 0x10000);
    for (uint32_t c = 1; c < 0x10000; ++c)
      if (IsIgnored(static_cast<char16_t>(c))) out[c] = 0;
    return out;
  }();
  uint32_t state = 0;  // by its place in the table of steps
  size_t payment = 0;
  char16_t lead = 0;  // a lead surrogate waiting for the next kept character
  auto step = [&](char16_t c) {
    const uint32_t to = search.Step(state, c);
    state = to & ~TWordSearch::kEnds;
    return (to & TWordSearch::kEnds) != 0;
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = value[i];
    if (c != 0 && upper[c] == 0) continue;
    const char16_t folded = c | 0x20;
    payment = folded == kPayment[payment] ? payment + 1 : (folded == u'p' ? 1 : 0);
    if (payment == 7) return -1;
    if (c == u' ') continue;
    if (lead) {
      const char16_t first = lead;
      lead = 0;
      if (U16_IS_TRAIL(c)) {
        const UChar32 cp = u_toupper(U16_GET_SUPPLEMENTARY(first, c));
        const bool mapped = cp > 0xFFFF;
        if (step(mapped ? U16_LEAD(cp) : first) || step(mapped ? U16_TRAIL(cp) : c)) return 1;
        continue;
      }
      if (step(first)) return 1;
    }
    if (U16_IS_LEAD(c)) {
      lead = c;
      continue;
    }
    if (step(upper[c])) return 1;
  }
  return lead && step(lead) ? 1 : 0;
}

}  // namespace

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
  for (const UString& w : words_)
    if (IsAsciiText(w)) asciiSubset_.emplace_back(w.begin(), w.end());
  for (const UString& w : words_) maxWordLength_ = std::max(maxWordLength_, w.size());
  if (!exact_ && !startsWith_) wordSearch_ = std::make_shared<const TWordSearch>(words_);
}

int TWordMatcher::MatchLongStart(const char16_t* wide, const char* narrow, size_t n) const {
  constexpr size_t kLong = 4096;
  if ((!exact_ && !startsWith_) || n <= kLong) return -1;
  // NormalizeValue maps each character by itself (dropped, or upper-cased a
  // code point at a time) but for "payment s", which its "_" joins: the
  // normalised prefix agrees with the normalised whole but for what comes
  // of the prefix's last few characters (a surrogate pair or a "payment s"
  // cut in two). Past a margin for those it is the whole's start, and once
  // that is longer than every word it settles both a match at the start
  // and an equal one. A prefix of dropped characters and blanks is doubled
  // up to a quarter of the value, then the whole takes the general way.
  constexpr size_t kMargin = 16;
  UString prefix;
  for (size_t take = 2 * (maxWordLength_ + kMargin); take <= n / 4; take *= 2) {
    if (wide)
      prefix.assign(wide, take);
    else
      AssignWidened(prefix, std::string_view(narrow, take));
    UString v = TMatchHelper::NormalizeValue(prefix);
    if (v.size() <= maxWordLength_ + kMargin) continue;
    if (exact_) return 0;
    v.resize(v.size() - kMargin);
    return MatchNormalized(v) ? 1 : 0;
  }
  return -1;
}

bool TWordMatcher::Match(UStringView value) const {
  // An ASCII value normalises to some of its characters with ASCII letters
  // upper-cased, and "_" where "payment s" is marked: a word holding an
  // ASCII character beyond those neither occurs in it nor equals it. The
  // recognisers test every line of a statement, so most are answered here
  // without normalising them.
  constexpr size_t kShort = 256;
  // A long value whose words may stand anywhere is read once, by
  // MatchLongAscii, which stops at a character beyond ASCII; the others are
  // tested for ASCII first.
  const bool longSearch = wordSearch_ && value.size() > kShort;
  const int searched =
      longSearch ? MatchLongAscii(asciiSubset_, wordSearch_.get(), exact_, startsWith_, value.data(), value.size()) : -2;
  if (searched >= 0) return searched == 1;
  if (!longSearch && IsAsciiText(value)) {
    // The value normalised as NormalizeValue does, byte by byte and without
    // an allocation: its kept characters with ASCII letters upper-cased. A
    // "payment s" (marked by NormalizeValue) or a long value takes the
    // general way.
    if (value.size() <= kShort && !MayHoldAWord(value)) return false;
    if (!asciiWords_.empty() && value.size() <= kShort) {
      // First the kept characters with their blanks, where "payment" is
      // looked for as NormalizeValue looks for it.
      char16_t kept[kShort];
      size_t k = 0;
      for (char16_t c : value)
        if (!IsIgnored(c)) kept[k++] = c;
      if (k > 5 && HasPaymentAscii(UStringView(kept, k))) return MatchNormalized(TMatchHelper::NormalizeValue(value));
      char normal[kShort];
      size_t n = 0;
      for (size_t i = 0; i < k; ++i) {
        const char16_t c = kept[i];
        if (c != u' ') normal[n++] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
      }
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
    const int answer = MatchLongAscii(asciiSubset_, wordSearch_.get(), exact_, startsWith_, value.data(), value.size());
    if (answer >= 0) return answer == 1;
  }
  // A long value of 8-bit characters is read once, where it lies, when its
  // words may stand anywhere.
  if (wordSearch_ && value.size() > 256 && FitsLatin1(value)) {
    const int answer = MatchLong8Bit(*wordSearch_, value.data(), value.size());
    if (answer >= 0) return answer == 1;
  } else if (wordSearch_ && value.size() > 256) {
    // Any other long value so too, without a normalised copy of it.
    const int answer = MatchLongWide(*wordSearch_, value.data(), value.size());
    if (answer >= 0) return answer == 1;
  }
  const int start = MatchLongStart(value.data(), nullptr, value.size());
  if (start >= 0) return start == 1;
  return MatchNormalized(TMatchHelper::NormalizeValue(value));
}

namespace {

// Whether every byte of s is ASCII: sixteen at a time, a long text stopping
// at the first stretch that holds one beyond.
bool AllAsciiBytes(std::string_view s) {
  size_t i = 0;
  while (i + 16 <= s.size()) {
    __m128i any = _mm_setzero_si128();
    const size_t end = std::min(s.size() & ~size_t{15}, i + 4096);
    for (; i < end; i += 16) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
    if (_mm_movemask_epi8(any) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<uint8_t>(s[i]) >= 128) return false;
  return true;
}

}  // namespace

bool TWordMatcher::Match(std::string_view latin1) const {
  constexpr size_t kShort = 256;
  // Only a long value is read byte by byte, so only its characters are
  // checked: by MatchLongAscii itself when it reads the whole value (it
  // stops at a character beyond ASCII), before it otherwise.
  const bool longSearch = wordSearch_ && latin1.size() > kShort;
  int answer = longSearch ? MatchLongAscii(asciiSubset_, wordSearch_.get(), exact_, startsWith_, latin1.data(), latin1.size())
                          : -2;
  if (answer >= 0) return answer == 1;
  if (answer == -2 &&
      (longSearch || latin1.size() <= kShort ||
       !AllAsciiBytes(latin1))) {
    // A short value is widened on the stack, any other value beyond ASCII
    // into a copy.
    char16_t shortText[kShort];
    UString longText;
    char16_t* wide = shortText;
    if (latin1.size() > kShort) {
      if (wordSearch_) {
        const int eightBit = MatchLong8Bit(*wordSearch_, latin1.data(), latin1.size());
        if (eightBit >= 0) return eightBit == 1;
      }
      const int start = MatchLongStart(nullptr, latin1.data(), latin1.size());
      if (start >= 0) return start == 1;
      longText.resize(latin1.size());
      wide = longText.data();
    }
    WidenLatin1(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size(), wide);
    return Match(UStringView(wide, latin1.size()));
  }
  if (!longSearch) answer = MatchLongAscii(asciiSubset_, wordSearch_.get(), exact_, startsWith_, latin1.data(), latin1.size());
  if (answer >= 0) return answer == 1;
  UString wide;
  AssignWidened(wide, latin1);
  return MatchNormalized(TMatchHelper::NormalizeValue(wide));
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

bool SameUpperCase(UStringView a, UStringView b) {
  if (a.size() != b.size()) return false;
  // Unit by unit where the texts differ: two units that are no surrogates
  // map through the table as UpperCase maps them, and all before them is
  // alike or maps one to one, so their upper cases stand at one place. A
  // surrogate where they differ has its pair mapped with it, a piece at a
  // time. Stretches alike unit for unit, the usual case of repeated names,
  // are passed eight units at a time.
  const char16_t* upper = UpperCaseUnits();
  auto surrogate = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; };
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
      if (surrogate(x) || surrogate(y))
        return AllUpperPieces(a, b, [](UStringView p, UStringView q) { return p == q; });
      if (upper[x] != upper[y]) return false;
    }
  }
  return true;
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
      if (c != u' ' && !IsIgnored(c)) ++kept;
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
// SameText compares them character by character. Keyed, as the names are
// the file's.
uint64_t FoldedHash(UStringView name) {
  // Of a long name only the length and a start are hashed: names equal
  // ignoring case agree there too, and a long header cell is not read
  // whole for its hash (equal hashes are told apart by SameName).
  constexpr size_t kHashed = 4096;
  const size_t length = name.size();
  if (name.size() > 4 * kHashed) {
    size_t end = kHashed;
    while (end < name.size() && name[end - 1] >= 0xD800 && name[end - 1] <= 0xDBFF) ++end;
    name = name.substr(0, end);
  }
  // An ASCII character folds to its lower case (its upper case's).
  const uint64_t h = HashUpperUnits(
      name, [](uint64_t w) { return w | (AsciiRange(w, u'A', u'Z') >> 2); },
      [](char16_t c) -> char16_t {
        if (c < 128) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
      });
  return h ^ length;
}

// SameText(text, UpperCase(name)), a piece of the name at a time.
bool SameTextAsUpper(UStringView text, UStringView name) {
  if (text.size() != name.size()) return false;
  size_t at = 0;
  bool same = true;
  ForEachUpperPiece(name, [&](UStringView piece) {
    same = same && SameText(text.substr(at, piece.size()), piece);
    at += piece.size();
  });
  return same;
}

// Whether the prepared names equal each other ignoring case (SameText of
// their upper-cased forms).
bool SameName(const TMatchHelper::PreparedName& a, const TMatchHelper::PreparedName& b) {
  if (!a.FromSource() && !b.FromSource()) return SameText(a.upper, b.upper);
  const UStringView x = *a.source, y = *b.source;
  return x.size() == y.size() && AllUpperPieces(x, y, [](UStringView p, UStringView q) { return SameText(p, q); });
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

// The words of several lists (at most 64) as one Aho-Corasick automaton: a
// full table of transitions over the characters the words use, and for
// each state the lists with a word ending there (own) and with one ending
// there or at a suffix of it (holds). A state reached after i characters
// at depth i is the text read so far, so the words a text starts with are
// those of its states while that holds.
struct TListSearch : TWordClasses {
  // States are numbered in 16 bits, which keeps the table small beside the
  // header: lists past what that numbers are left out (and asked of forms
  // made anew).
  using State = uint16_t;
  static constexpr State kNone = 0xFFFF;
  explicit TListSearch(const std::vector<UStringView>& given) {
    std::vector<std::pair<UString, size_t>> words;
    size_t characters = 0;
    for (size_t k = 0; k < given.size() && k < 64; ++k) {
      const std::vector<UString>& list = TMatchHelper::NormalizedWords(given[k]);
      size_t more = 0;
      for (const UString& w : list) more += w.size();
      if (characters + more + 1 >= kNone) break;
      characters += more;
      lists.emplace_back(given[k]);
      for (const UString& w : list)
        if (!w.empty()) words.emplace_back(w, k);
    }
    for (const auto& [w, k] : words) {
      longest = std::max(longest, w.size());
      AddClasses(w);
    }
    ++classes;  // class 0: characters of no word
    // The trie's edges first, kNone where there is none; then, a state
    // after the ones nearer the start, each missing edge becomes the one
    // of the state's longest proper suffix, in place.
    next.assign(classes, kNone);
    own.assign(1, 0);
    depth.assign(1, 0);
    for (const auto& [w, k] : words) {
      size_t state = 0;
      for (const char16_t c : w) {
        const size_t at = state * classes + ClassOf(c);
        if (next[at] == kNone) {
          next[at] = static_cast<State>(own.size());
          own.push_back(0);
          depth.push_back(static_cast<uint16_t>(depth[state] + 1));
          next.resize(next.size() + classes, kNone);
        }
        state = next[at];
      }
      own[state] |= uint64_t{1} << k;
    }
    holds = own;
    std::vector<State> fail(own.size(), 0);
    std::vector<State> queue;
    for (size_t c = 0; c < classes; ++c) {
      if (next[c] == kNone)
        next[c] = 0;
      else
        queue.push_back(next[c]);
    }
    for (size_t head = 0; head < queue.size(); ++head) {
      const State state = queue[head];
      for (size_t c = 0; c < classes; ++c) {
        const State viaFail = next[fail[state] * classes + c];
        State& to = next[state * classes + c];
        if (to == kNone) {
          to = viaFail;
          continue;
        }
        fail[to] = viaFail;
        holds[to] |= holds[viaFail];
        queue.push_back(to);
      }
    }
  }
  // The index of a list given, or -1.
  int IndexOf(UStringView words) const {
    for (size_t k = 0; k < lists.size(); ++k)
      if (lists[k] == words) return static_cast<int>(k);
    return -1;
  }

  std::vector<UString> lists;
  size_t longest = 0;  // the longest word's length
  std::vector<State> next;
  std::vector<uint64_t> own, holds;
  std::vector<uint16_t> depth;
};

namespace {

// What a normalised form of a name holds of the lists' words.
struct TFormHits {
  uint64_t holds = 0, starts = 0;
  size_t length = 0;     // of the normalised form read
  bool bounded = false;  // past kLongestName: the hits are of its first characters
};

// SearchForm for a text that turns out ASCII, read in one pass with nothing
// copied: each unit upper-cases by itself and the kept ones are the
// normalised form. None when a unit beyond ASCII comes.
std::optional<TFormHits> SearchAsciiForm(const TListSearch& search, UStringView text, bool mayBound) {
  constexpr size_t kLongest = TMatchHelper::kLongestName;
  constexpr size_t kKept = kLongest + 16;
  static constexpr char16_t kPayment[] = u"PAYMENT";
  static const auto ignored = [] {
    std::array<bool, 128> out{};
    for (char16_t c = 0; c < 128; ++c) out[c] = IsIgnored(c);
    return out;
  }();
  // In locals, which the compiler keeps in registers.
  uint64_t holdsSeen = 0, startsSeen = 0;
  size_t length = 0;
  TFormHits atLongest;
  size_t state = 0;
  bool onPath = true;
  size_t counted = 0, payment = 0;
  bool pending = false;
  const size_t classes = search.classes;
  const uint16_t* classOf = search.classOf;
  const TListSearch::State* next = search.next.data();
  const uint64_t* holds = search.holds.data();
  const uint64_t* own = search.own.data();
  const uint16_t* depth = search.depth.data();
  auto step = [&](char16_t c) {
    state = next[state * classes + classOf[c]];
    holdsSeen |= holds[state];
    if (onPath) {
      onPath = depth[state] == length + 1;
      if (onPath) startsSeen |= own[state];
    }
    if (++length == kLongest) atLongest = TFormHits{holdsSeen, startsSeen, length, false};
  };
  for (char16_t c : text) {
    if (c >= 128) return std::nullopt;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (ignored[c]) continue;
    if (c == u' ') {
      pending = payment == 7;
      payment = 0;
      continue;
    }
    if (pending) {
      pending = false;
      if (c == u'S') step(u'_');
    }
    payment = payment < 7 && c == kPayment[payment] ? payment + 1 : (c == u'P' ? 1 : 0);
    step(c);
    if (mayBound && ++counted > kKept) {
      atLongest.bounded = true;
      return atLongest;
    }
  }
  return TFormHits{holdsSeen, startsSeen, length, false};
}

// The lists' words in NormalizeValue(UpperCase(text)), read a piece at a
// time with no copy of the text. With mayBound set, a text that keeps more
// than kLongestName characters and a margin is read only that far, as
// BoundedNormalized cuts it, and its hits are those of its first
// kLongestName normalised characters.
TFormHits SearchForm(const TListSearch& search, UStringView text, bool mayBound) {
  constexpr size_t kLongest = TMatchHelper::kLongestName;
  constexpr size_t kMargin = 16;
  constexpr size_t kPiece = 4096;
  static constexpr char16_t kPayment[] = u"PAYMENT";
  static const auto ignoredAscii = [] {
    std::bitset<128> out;
    for (char16_t c = 0; c < 128; ++c) out[c] = IsIgnored(c);
    return out;
  }();
  if (const std::optional<TFormHits> ascii = SearchAsciiForm(search, text, mayBound)) return *ascii;
  TFormHits out;
  TFormHits atLongest;  // the hits when kLongest characters were read
  TListSearch::State state = 0;
  bool onPath = true;
  // Second, NormalizeValue upper-cases what it kept: the kept characters
  // wait here, and go through the case table a piece at a time, never with
  // a lead surrogate cut from what follows it.
  char16_t kept[kPiece + 2];
  size_t waiting = 0;
  auto step = [&](char16_t c) {
    state = search.next[state * search.classes + search.ClassOf(c)];
    out.holds |= search.holds[state];
    if (onPath) {
      onPath = search.depth[state] == out.length + 1;
      if (onPath) out.starts |= search.own[state];
    }
    if (++out.length == kLongest) atLongest = out;
  };
  auto flush = [&](bool last) {
    size_t n = waiting;
    if (!last && n > 0 && U16_IS_LEAD(kept[n - 1])) --n;
    ForEachUpperPiece(UStringView(kept, n), [&](UStringView piece) {
      for (const char16_t c : piece) step(c);
    });
    if (n < waiting) kept[0] = kept[n];
    waiting -= n;
  };
  auto emit = [&](char16_t c) {
    kept[waiting++] = c;
    if (waiting >= kPiece) flush(false);
  };
  // First, the text upper-cased: its ignored characters and blanks go, but
  // a blank between "PAYMENT" and "S" is marked.
  size_t counted = 0;  // characters kept but blanks
  size_t payment = 0;  // how much of "PAYMENT" the kept characters end with
  bool pending = false;  // a blank after "PAYMENT"
  auto take = [&](char16_t c) {
    if (c < 128 ? ignoredAscii[c] : IsIgnored(c)) return true;
    if (c == u' ') {
      pending = payment == 7;
      payment = 0;
      return true;
    }
    if (pending) {
      pending = false;
      if (c == u'S') emit(u'_');
    }
    payment = payment < 7 && c == kPayment[payment] ? payment + 1 : (c == u'P' ? 1 : 0);
    emit(c);
    return !mayBound || ++counted <= kLongest + kMargin;
  };
  bool more = true;
  for (size_t i = 0; more && i < text.size();) {
    size_t end = std::min(text.size(), i + kPiece);
    while (end < text.size() && U16_IS_LEAD(text[end - 1])) ++end;
    ForEachUpperPiece(text.substr(i, end - i), [&](UStringView piece) {
      for (size_t k = 0; more && k < piece.size(); ++k) more = take(piece[k]);
    });
    i = end;
  }
  flush(true);
  if (!more) {
    atLongest.bounded = true;
    return atLongest;
  }
  return out;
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
