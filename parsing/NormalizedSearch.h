// The statement parser's words found in a value as TMatchHelper normalises
// it, read where the value lies: a long field costs its characters once,
// whatever words it holds, and no normalised copy of it is made.
//
// A value is normalised by leaving out the characters that play no part in
// a comparison and the blanks, marking "payment s" (any letter case) as
// "PAYMENT_S", and upper-casing the rest. ReadNormalized is that rule, the
// only place it is written: NormalizeValue makes its copy through it and the
// searches read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <unicode/utf16.h>

#include "platform/KeywordAutomaton.h"
#include "platform/UString.h"

namespace kestrow {

// Which characters the rule reads as what: a value as it is, or a name
// upper-cased first (a character may upper-case to one that plays no
// part, as "\u00E2" does to "\u00C2").
enum class TNormalizing { Value, UpperFirst };

namespace normalized {

// What the rule makes of a UTF-16 unit.
enum Kind : uint8_t {
  kOther = 0,
  // 1-7: the letters of "PAYMENT" in either case, by place
  kS = 8,       // "s", "S" and the long s, which upper-cases to "S"
  kBlank = 9,   // left out, but ends "payment" and starts the wait for "s"
  kDropped = 10,  // left out, as if it were not there
  kKinds = 11,
};
// The kind of every UTF-16 unit, read as the rule reads it, by pages of
// 256 units: the pages of units of no kind but kOther share one.
struct TKinds {
  std::vector<uint8_t> pages;
  uint16_t pageOf[256] = {};
  uint8_t Of(char16_t c) const { return pages[(size_t{pageOf[c >> 8]} << 8) | (c & 0xFF)]; }
};
const TKinds& Kinds(TNormalizing how);

// How much of "PAYMENT S" the kept characters end with (0-8), or kMark
// right after the "S" of one, where "_" goes before the "S".
constexpr uint8_t kMark = 9;
struct TPaymentSteps {
  uint8_t next[10][kKinds] = {};
  constexpr TPaymentSteps() {
    for (int p = 0; p < 10; ++p) {
      const int from = p == kMark || p == 8 ? 0 : p;
      for (int k = 0; k < kKinds; ++k) {
        int to = 0;
        if (k == kDropped)
          to = p == kMark ? 0 : p;
        else if (k == kBlank)
          to = p == 7 ? 8 : 0;
        else if (k == kS)
          to = p == 8 ? kMark : 0;
        else if (k >= 1 && k <= 7)
          to = k == from + 1 ? from + 1 : (k == 1 ? 1 : 0);
        next[p][k] = static_cast<uint8_t>(to);
      }
    }
  }
};
inline constexpr TPaymentSteps kPaymentSteps;

}  // namespace normalized

// Gives take(c, kept, mark) every unit of t[0, n) in turn: kept is false
// for a unit the normalised form leaves out (a blank, or one that plays no
// part), and a "_" marking "payment s" comes before its "s" as a kept unit
// of its own (mark set). The kept units, upper-cased, are the normalised
// value. take answers whether to read on.
template <class C, class Take>
void ReadNormalized(TNormalizing how, const C* t, size_t n, Take&& take) {
  const normalized::TKinds& kinds = normalized::Kinds(how);
  uint8_t payment = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(t[i]));
    const uint8_t kind = kinds.Of(c);
    payment = normalized::kPaymentSteps.next[payment][kind];
    if (payment == normalized::kMark) [[unlikely]]
      if (!take(u'_', true, true)) return;
    if (!take(c, kind < normalized::kBlank, false)) return;
  }
}

// The words of a list, compared with values as TMatchHelper compares them:
// a word holds or starts a normalised value, or equals it. Each word has a
// tag (several lists read at once give each its own).
class TNormalizedSearch {
 public:
  // words are normalised words (as NormalizedWords gives them).
  TNormalizedSearch(const std::vector<UString>& words, const std::vector<uint8_t>& tags, TNormalizing how);
  // The units of the longest word.
  size_t Longest() const { return automaton_.Longest(); }

  struct Hits {
    TKeywordSet holds;   // tags of words that occur in the value
    TKeywordSet starts;  // tags of words the value starts with
    TKeywordSet equals;  // tags of words the whole value equals
    size_t length = 0;   // of the normalised value read
    // Read only as far as a limit: the hits are of the value's first
    // characters.
    bool bounded = false;
  };
  // What the value holds. With a limit, a value of more than limit and
  // margin kept characters ("_" marks not counted) is read only that far,
  // and its hits are those of its first limit normalised units.
  template <class C>
  Hits Read(const C* t, size_t n, size_t limit = 0, size_t margin = 0) const {
    Hits out;
    Hits atLimit;
    TKeywordWalk walk(automaton_);
    bool onPath = true;
    size_t counted = 0;
    bool bounded = false;
    ReadUnits(t, n, [&](char16_t u, bool folded) {
      Step(walk, u, folded, onPath, out);
      if (out.length == limit) atLimit = out;
      return true;
    }, [&](bool kept, bool mark) {
      if (limit > 0 && kept && !mark && ++counted > limit + margin) {
        bounded = true;
        return false;
      }
      return true;
    });
    if (bounded) {
      atLimit.bounded = true;
      atLimit.equals = TKeywordSet();
      return atLimit;
    }
    Finish(walk, onPath, out);
    return out;
  }
  // Whether a word occurs in the value, starts it (startsWith) or equals it
  // (exact): read only as far as that can tell.
  template <class C>
  bool Matches(const C* t, size_t n, bool exact, bool startsWith) const {
    TKeywordWalk walk(automaton_);
    auto on = [](bool, bool) { return true; };
    if (!exact && !startsWith) {
      bool found = false;
      ReadUnits(t, n, [&](char16_t u, bool folded) {
        found = folded ? walk.TakeFolded(u) : walk.Take(u);
        return !found;
      }, on);
      return found;
    }
    Hits out;
    bool onPath = true;
    ReadUnits(t, n, [&](char16_t u, bool folded) {
      Step(walk, u, folded, onPath, out);
      // Off the words' paths nothing more starts or equals the value.
      return onPath && !(startsWith && out.starts.Any());
    }, on);
    if (startsWith) return out.starts.Any();
    Finish(walk, onPath, out);
    return out.equals.Any();
  }

 private:
  // Gives step(u, folded) every unit of the normalised value in turn: a
  // unit as the text holds it, which the automaton folds, or (folded set)
  // one already upper-cased. after(kept, mark) follows each unit of the
  // text. Either answers whether to read on. Words with surrogates need a
  // pair's code point upper-cased, which a fold of single units cannot: a
  // lead surrogate then waits for what comes after it, as the normalised
  // form joins them (a value's kept units pair, a name's pair as they
  // stand, its upper case made first).
  template <class C, class StepF, class After>
  void ReadUnits(const C* t, size_t n, StepF&& step, After&& after) const {
    if (!automaton_.HasSurrogates()) {
      ReadNormalized(how_, t, n, [&](char16_t c, bool kept, bool mark) {
        if (kept && !step(c, false)) return false;
        return after(kept, mark);
      });
      return;
    }
    char16_t lead = 0;
    bool more = true;
    // A unit but a pair's folds through the table as the words' units do.
    auto unit = [&](char16_t c) { return step(c, false); };
    ReadNormalized(how_, t, n, [&](char16_t c, bool kept, bool mark) {
      if (lead != 0 && (kept || how_ == TNormalizing::UpperFirst)) {
        const char16_t first = lead;
        lead = 0;
        if (U16_IS_TRAIL(c)) {
          const UChar32 cp = UpperCodePoint(U16_GET_SUPPLEMENTARY(first, c));
          more = cp > 0xFFFF ? step(static_cast<char16_t>(U16_LEAD(cp)), true) &&
                                   step(static_cast<char16_t>(U16_TRAIL(cp)), true)
                             : step(static_cast<char16_t>(cp), true);
          return more && after(kept, mark);
        }
        if (!(more = unit(first))) return false;
      }
      if (kept) {
        if (U16_IS_LEAD(c))
          lead = c;
        else if (!(more = unit(c)))
          return false;
      }
      return after(kept, mark);
    });
    if (more && lead != 0) unit(lead);
  }
  static int32_t UpperCodePoint(int32_t c);

  void Step(TKeywordWalk& walk, char16_t u, bool folded, bool& onPath, Hits& out) const {
    ++out.length;
    if (folded ? walk.TakeFolded(u) : walk.Take(u)) out.holds.Add(walk.Holds());
    if (onPath) {
      onPath = walk.Depth() == out.length;
      if (onPath) out.starts.Add(walk.Owns());
    }
  }
  void Finish(const TKeywordWalk& walk, bool onPath, Hits& out) const {
    if (!onPath) return;
    out.equals = out.length == 0 ? emptyWords_ : walk.Owns();
  }

  TNormalizing how_;
  TKeywordAutomaton automaton_;
  // Tags of the empty words: they equal an empty value.
  TKeywordSet emptyWords_;
};

}  // namespace kestrow
