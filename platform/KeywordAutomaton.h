// Keywords found in one pass over a text: the words of a list make an
// Aho-Corasick automaton held as a full table of steps over the characters
// the words use, so that a character costs one table read whatever words
// the text holds. Every recogniser that looks for fixed words in a text (the
// header and list words of the statement parser, the bank phrases of the
// payee clean-up, the account-type words) builds its automaton here and
// steps it here; how a text's characters fold onto the words' (letter case,
// characters left out) is the caller's policy, given as a map of every
// UTF-16 unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// A set of keyword tags (0-127).
struct TKeywordSet {
  uint64_t bits[2] = {0, 0};
  bool Has(size_t k) const { return (bits[k / 64] >> (k % 64)) & 1; }
  bool Any() const { return (bits[0] | bits[1]) != 0; }
  void Set(size_t k) { bits[k / 64] |= uint64_t{1} << (k % 64); }
  void Clear(size_t k) { bits[k / 64] &= ~(uint64_t{1} << (k % 64)); }
  void Add(const TKeywordSet& other) {
    bits[0] |= other.bits[0];
    bits[1] |= other.bits[1];
  }
  // Whether every tag of wanted is in this set.
  bool Covers(const TKeywordSet& wanted) const {
    return (wanted.bits[0] & ~bits[0]) == 0 && (wanted.bits[1] & ~bits[1]) == 0;
  }
  bool operator==(const TKeywordSet&) const = default;
};

class TKeywordAutomaton {
 public:
  static constexpr size_t kMaxTags = 128;
  // What a text's unit folds to: a unit of the words, or kStays for a unit
  // that is left out of the comparison (it leaves the automaton where it
  // is).
  static constexpr int32_t kStays = -1;
  using Fold = std::function<int32_t(char16_t)>;

  // words[k] ends with tag tags[k] (below kMaxTags); the words are given as
  // the folded units they are compared in. Empty words are left out.
  TKeywordAutomaton(const std::vector<UString>& words, const std::vector<uint8_t>& tags, const Fold& fold);

  // A state, as its place in the table: the start is 0.
  using Row = uint32_t;
  // The row after a text's unit (a byte stands for U+0000-U+00FF).
  Row Step(Row row, char16_t c) const { return next_[row + ClassOf(c)]; }
  Row Step(Row row, char c) const { return next_[row + pages_[static_cast<unsigned char>(c)]]; }
  // The row after a unit that is already folded (no kStays).
  Row StepFolded(Row row, char16_t folded) const { return next_[row + ClassOfFolded(folded)]; }
  // Whether a unit leaves every row as it is.
  bool Stays(char16_t c) const { return ClassOf(c) == stayClass_; }

  // Rows that report a tag come after every other, so that telling them
  // apart is one comparison.
  bool Reports(Row row) const { return row >= firstReporting_; }
  // The tags of the words that end at the row, or at a suffix of it.
  const TKeywordSet& Holds(Row row) const { return masks_[MaskOf(row)]; }
  // The tags of the words that end exactly at the row.
  const TKeywordSet& Owns(Row row) const { return masks_[next_[row + classes_ + 1]]; }
  // How many units lead from the start to the row along the words.
  size_t Depth(Row row) const { return next_[row + classes_ + 2]; }
  // The sets of tags rows report, by number (0 the empty one): a row's
  // is MaskOf(row).
  size_t MaskOf(Row row) const { return next_[row + classes_]; }
  size_t MaskCount() const { return masks_.size(); }
  const TKeywordSet& Mask(size_t k) const { return masks_[k]; }
  // The units of the longest word.
  size_t Longest() const { return longest_; }
  // Whether a word holds a surrogate (a unit that a fold of single units
  // may not treat as a text's characters are treated).
  bool HasSurrogates() const { return surrogates_; }

 private:
  size_t ClassOfFolded(char16_t c) const;
  size_t ClassOf(char16_t c) const { return pages_[(size_t{pageOf_[c >> 8]} << 8) | (c & 0xFF)]; }

  size_t classes_ = 0;  // with the class of units of no word (0) and the one that stays
  size_t stayClass_ = 0;
  size_t stride_ = 0;
  Row firstReporting_ = 0;
  size_t longest_ = 0;
  bool surrogates_ = false;
  // Of every UTF-16 unit, the class of what it folds to, by pages of 256
  // units: the pages whose units all fold to no word's unit share one page
  // (most pages), so that the table stays small. Page 0 is the units
  // U+0000-U+00FF, read directly for 8-bit text.
  std::vector<uint16_t> pages_;
  uint16_t pageOf_[256] = {};
  // The folded units of the words by class, sorted.
  std::vector<std::pair<char16_t, uint16_t>> foldedClass_;
  // A row per state: the next rows' places by class, then the number of
  // the tags it holds, that of the tags it owns (both in masks_) and its
  // depth, so that what a row tells is read beside its steps.
  std::vector<Row> next_;
  // Every set of tags a row holds or owns (0 the empty one).
  std::vector<TKeywordSet> masks_;
};

// The tags that a text holds: those of every row the text leads through,
// read from the start.
template <class C>
TKeywordSet FindKeywords(const TKeywordAutomaton& a, const C* t, size_t n) {
  TKeywordAutomaton::Row row = 0;
  TKeywordSet found;
  for (size_t i = 0; i < n; ++i) {
    row = a.Step(row, t[i]);
    if (a.Reports(row)) [[unlikely]]
      found.Add(a.Holds(row));
  }
  return found;
}

}  // namespace kestrow
