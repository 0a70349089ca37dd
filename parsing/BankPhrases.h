// The bank wording the payee clean-up takes out of a memo, and the keyword
// automatons it finds it with.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "parsing/PayeeText.h"
#include "platform/KeywordAutomaton.h"
#include "platform/UString.h"

namespace kestrow::payee {

// Bank phrases followed by reference numbers, dates and times.
extern const char16_t* const kPhrasesA[84];
// Bank wording deleted wherever it stands.
extern const char16_t* const kPhrasesB[53];
// Lead-ins before the other party's name.
extern const char16_t* const kMemoLeadIns[11];

// Which phrases of a fixed list occur in a text, found in one pass instead of
// one search per phrase, through the keyword automaton of the phrases (ASCII,
// compared ignoring the case of ASCII letters): phrase k is tag k. The phrase
// searches of the clean-up skip a phrase only when the text as it stands does
// not hold it, and look again after every change, so they act exactly as one
// search per phrase would.
class PhraseIndex {
 public:
  using Found = TKeywordSet;
  using Row = TKeywordAutomaton::Row;

  template <size_t N>
  PhraseIndex(const char16_t* const (&phrases)[N], bool foldToAscii)
      : automaton_(Words(phrases), Tags(N), [foldToAscii](char16_t c) -> int32_t {
          // The long s and the Kelvin sign count as "S" and "K", as they do
          // for the case folding of PosText; without folding only ASCII
          // letters match, as for PosAsciiText.
          if (foldToAscii && (c == u'\u017F' || c == u'\u212A')) return FoldedAscii(c);
          return AsciiUpper(c);
        }) {
    static_assert(N <= TKeywordAutomaton::kMaxTags);
    for (const char16_t* phrase : phrases) lengths_.push_back(std::char_traits<char16_t>::length(phrase));
  }

  // A walk through the phrases from a row (0 at the start of a text).
  TKeywordWalk Walk(Row from = 0) const { return TKeywordWalk(automaton_, from); }
  bool Reports(Row row) const { return automaton_.Reports(row); }
  const Found& PhrasesAt(Row row) const { return automaton_.Holds(row); }
  // The rows that report phrases report one of these sets, by number
  // (1 to MaskCount() - 1).
  size_t MaskOf(Row row) const { return automaton_.MaskOf(row); }
  size_t MaskCount() const { return automaton_.MaskCount(); }
  const Found& Mask(size_t k) const { return automaton_.Mask(k); }
  // The characters of the longest phrase.
  size_t Longest() const { return automaton_.Longest(); }
  // The characters of phrase k.
  size_t LengthOf(size_t k) const { return lengths_[k]; }
  size_t Count() const { return lengths_.size(); }

 private:
  template <size_t N>
  static std::vector<UString> Words(const char16_t* const (&phrases)[N]) {
    std::vector<UString> words;
    for (const char16_t* phrase : phrases) {
      UString w;
      for (const char16_t* q = phrase; *q; ++q) {
        if (*q >= 128) throw std::logic_error("bank phrases are ASCII");
        w.push_back(AsciiUpper(*q));
      }
      if (w.empty()) throw std::logic_error("empty bank phrase");
      words.push_back(std::move(w));
    }
    return words;
  }
  static std::vector<uint8_t> Tags(size_t n) {
    std::vector<uint8_t> tags(n);
    for (size_t k = 0; k < n; ++k) tags[k] = static_cast<uint8_t>(k);
    return tags;
  }

  TKeywordAutomaton automaton_;
  std::vector<size_t> lengths_;
};

const PhraseIndex& LeadInIndex();
const PhraseIndex& PhraseIndexA();
const PhraseIndex& PhraseIndexB();

}  // namespace kestrow::payee
