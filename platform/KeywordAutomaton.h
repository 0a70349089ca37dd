// Keywords found in one pass over a text: the words of a list make an
// Aho-Corasick automaton held as a full table of steps over the characters
// the words use, so that a character costs one table read whatever words
// the text holds. Every recogniser that looks for fixed words in a text (the
// header and list words of the statement parser, the bank phrases of the
// payee clean-up, the account-type words, the month names of dates) builds
// its automaton here and walks it with TKeywordWalk, the one place its
// steps are read; how a text's characters fold onto the words' (letter
// case, characters left out) is the caller's policy, given as a map of
// every UTF-16 unit.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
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
  // The states an automaton may have: a state's number is read from a
  // 16-bit entry. The program's word lists are far below it, and a search
  // of many lists takes no more words than it holds.
  static constexpr size_t kMaxStates = 0x10000;
  // What a text's unit folds to: a unit of the words, or kStays for a unit
  // that is left out of the comparison (it leaves the automaton where it
  // is).
  static constexpr int32_t kStays = -1;

  // words[k] ends with tag tags[k] (below kMaxTags); the words are given as
  // the folded units they are compared in. Empty words are left out.
  // fold(c) gives what each UTF-16 unit c folds to. Throws
  // std::length_error past kMaxStates.
  template <class Fold>
    requires std::is_invocable_r_v<int32_t, const Fold&, char16_t>
  TKeywordAutomaton(const std::vector<UString>& words, const std::vector<uint8_t>& tags, Fold fold)
      : TKeywordAutomaton(
            words, tags, [](const void* f, char16_t c) -> int32_t { return (*static_cast<const Fold*>(f))(c); },
            &fold) {}

  // A state, by number: the start is 0. A walk (TKeywordWalk) moves from
  // row to row.
  using Row = uint16_t;
  // Whether a unit leaves every row as it is.
  bool Stays(char16_t c) const { return ColumnOf(c) == stayColumn_; }

  // Rows that report a tag come after every other, so that telling them
  // apart is one comparison.
  bool Reports(Row row) const { return row >= firstReporting_; }
  // The tags of the words that end at the row, or at a suffix of it.
  const TKeywordSet& Holds(Row row) const { return masks_[MaskOf(row)]; }
  // The tags of the words that end exactly at the row.
  const TKeywordSet& Owns(Row row) const { return masks_[next_[ownsColumn_ + row]]; }
  // How many units lead from the start to the row along the words.
  size_t Depth(Row row) const { return next_[depthColumn_ + row]; }
  // The sets of tags rows report, by number (0 the empty one): a row's
  // is MaskOf(row).
  size_t MaskOf(Row row) const { return next_[holdsColumn_ + row]; }
  size_t MaskCount() const { return masks_.size(); }
  const TKeywordSet& Mask(size_t k) const { return masks_[k]; }
  // The units of the longest word.
  size_t Longest() const { return longest_; }
  // Whether a word holds a surrogate (a unit that a fold of single units
  // may not treat as a text's characters are treated).
  bool HasSurrogates() const { return surrogates_; }
  // The states, and the bytes the tables hold.
  size_t States() const { return states_; }
  size_t TableBytes() const {
    return pages_.capacity() * sizeof(pages_[0]) + foldedClass_.capacity() * sizeof(foldedClass_[0]) +
           next_.capacity() * sizeof(next_[0]) + masks_.capacity() * sizeof(masks_[0]);
  }

 private:
  friend class TKeywordWalk;
  using FoldUnit = int32_t (*)(const void* fold, char16_t c);
  TKeywordAutomaton(const std::vector<UString>& words, const std::vector<uint8_t>& tags, FoldUnit unit,
                    const void* fold);
  // The row after a text's unit (a byte stands for U+0000-U+00FF).
  Row Step(Row row, char16_t c) const { return next_[ColumnOf(c) + row]; }
  Row Step(Row row, char c) const { return next_[pages_[static_cast<unsigned char>(c)] + row]; }
  // The row after a unit that is already folded (no kStays).
  Row StepFolded(Row row, char16_t folded) const { return next_[ClassOfFolded(folded) * states_ + row]; }
  size_t ClassOfFolded(char16_t c) const;
  size_t ColumnOf(char16_t c) const { return pages_[(size_t{pageOf_[c >> 8]} << 8) | (c & 0xFF)]; }

  size_t states_ = 0;
  // Where the columns that are no class begin in next_.
  size_t stayColumn_ = 0;
  size_t holdsColumn_ = 0;
  size_t ownsColumn_ = 0;
  size_t depthColumn_ = 0;
  Row firstReporting_ = 0;
  size_t longest_ = 0;
  bool surrogates_ = false;
  // Of every UTF-16 unit, where the column of what it folds to begins in
  // next_, by pages of 256 units: the pages whose units all fold to no
  // word's unit share one page (most pages), so that the table stays
  // small. Page 0 is the units U+0000-U+00FF, read directly for 8-bit
  // text.
  std::vector<uint32_t> pages_;
  uint16_t pageOf_[256] = {};
  // The folded units of the words by class, sorted.
  std::vector<std::pair<char16_t, uint16_t>> foldedClass_;
  // A column per class, each the next row of every row, in the order: the
  // units of no word (0), the words' units, the one that stays (every row
  // its own); then, by row, the number of the set of tags it holds, that
  // of the tags it owns (both in masks_) and its depth. A column's start
  // comes from the text's unit alone, so that a step is still one read at
  // the row after it, while an entry holds a state's number (16 bits)
  // rather than its place in a table of rows.
  std::vector<Row> next_;
  // Every set of tags a row holds or owns (0 the empty one).
  std::vector<TKeywordSet> masks_;
};

// A walk through an automaton: the row it has reached, moved on a unit at
// a time (Take) or along a stretch of text (Along, or SideBySide for
// several stretches at once), and what that row tells.
class TKeywordWalk {
 public:
  using Row = TKeywordAutomaton::Row;
  explicit TKeywordWalk(const TKeywordAutomaton& automaton, Row from = 0) : a_(&automaton), row_(from) {}

  // The row reached.
  Row At() const { return row_; }
  // One unit more, as a text holds it (a byte stands for U+0000-U+00FF),
  // or folded already (no kStays): answers whether the row reached reports
  // tags.
  template <class C>
  bool Take(C c) {
    row_ = a_->Step(row_, c);
    return a_->Reports(row_);
  }
  bool TakeFolded(char16_t folded) {
    row_ = a_->StepFolded(row_, folded);
    return a_->Reports(row_);
  }

  // Along the units t[begin, end): visit(row, i) follows each unit i, row
  // being the walk's row after it; a visit that answers false ends the
  // walk after that unit (one that answers nothing walks to the end).
  // Answers the index after the last unit taken.
  template <class C, class Visit>
  size_t Along(const C* t, size_t begin, size_t end, Visit&& visit) {
    const TKeywordAutomaton& a = *a_;
    Row row = row_;
    size_t i = begin;
    for (; i < end; ++i) {
      row = a.Step(row, t[i]);
      if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Row, size_t>, bool>) {
        if (!visit(row, i)) {
          ++i;
          break;
        }
      } else {
        visit(row, i);
      }
    }
    row_ = row;
    return i;
  }

  // What the row reached tells (see TKeywordAutomaton).
  bool Reports() const { return a_->Reports(row_); }
  const TKeywordSet& Holds() const { return a_->Holds(row_); }
  const TKeywordSet& Owns() const { return a_->Owns(row_); }
  size_t Depth() const { return a_->Depth(row_); }

  // Walks side by side, a unit of each in turn: walk k along t[from[k],
  // from[k] + n), visit(k, row, i) following each unit i. A table read
  // waits for the one before it in its own walk only, so that the walks'
  // reads overlap.
  // The walks share one automaton. Each walk's row stays in a register:
  // the walks are spelt out one after the other for every unit.
  template <size_t L, class C, class Visit>
  static void SideBySide(TKeywordWalk (&walks)[L], const C* t, const size_t (&from)[L], size_t n, Visit&& visit) {
    const TKeywordAutomaton& a = *walks[0].a_;
    [&]<size_t... K>(std::index_sequence<K...>) __attribute__((always_inline)) {
      Row rows[L] = {walks[K].row_...};
      for (size_t j = 0; j < n; ++j)
        ((rows[K] = a.Step(rows[K], t[from[K] + j]), visit(K, rows[K], from[K] + j)), ...);
      ((walks[K].row_ = rows[K]), ...);
    }(std::make_index_sequence<L>{});
  }

 private:
  const TKeywordAutomaton* a_;
  Row row_;
};

// The tags that a text holds: those of every row the text leads through,
// read from the start. A longer text is read as four quarters walked side
// by side, each from the start row and on past its end by the longest word
// but one, so that a word that starts in a quarter is found by it; each
// table read then waits only for the one before it in its own quarter.
template <class C>
TKeywordSet FindKeywords(const TKeywordAutomaton& a, const C* t, size_t n) {
  TKeywordSet found;
  auto note = [&](TKeywordAutomaton::Row row, size_t) __attribute__((always_inline)) {
    if (a.Reports(row)) [[unlikely]]
      found.Add(a.Holds(row));
  };
  constexpr size_t kLanes = 4;
  const size_t reach = a.Longest() > 0 ? a.Longest() - 1 : 0;
  const size_t quarter = n / kLanes;
  if (quarter <= 4 * reach + 16) {
    TKeywordWalk(a).Along(t, 0, n, note);
    return found;
  }
  TKeywordWalk walks[kLanes] = {TKeywordWalk(a), TKeywordWalk(a), TKeywordWalk(a), TKeywordWalk(a)};
  const size_t from[kLanes] = {0, quarter, 2 * quarter, 3 * quarter};
  TKeywordWalk::SideBySide(walks, t, from, quarter,
                           [&](size_t, TKeywordAutomaton::Row row, size_t i) __attribute__((always_inline)) {
                             note(row, i);
                           });
  walks[kLanes - 1].Along(t, kLanes * quarter, n, note);
  for (size_t lane = 0; lane + 1 < kLanes; ++lane)
    walks[lane].Along(t, (lane + 1) * quarter, std::min(n, (lane + 1) * quarter + reach), note);
  return found;
}

}  // namespace kestrow
