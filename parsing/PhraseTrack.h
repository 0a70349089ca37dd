// The bank phrases a text holds while the payee clean-up changes it bit by
// bit: a short text keeps the automaton's row after each character, a long
// one the count of each phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parsing/PhraseCounts.h"

namespace kestrow::payee {

// The automaton's row after each character of a text that is changed bit by
// bit: after a change only the characters from it on are read again, and
// only until the automaton is back on the row it had there before, from
// where the old rows hold. Which phrases the text holds is then read off the
// rows, with no chain of table reads.
class PhraseTrack {
 public:
  explicit PhraseTrack(const PhraseIndex& index) : index_(index), scan_(index), occurrences_(index, scan_) {}
  PhraseTrack(const PhraseTrack&) = delete;
  PhraseTrack& operator=(const PhraseTrack&) = delete;

  // Replaced and RemoveAll follow a Start that found a phrase.
  // With counting (for Replace), a long text's occurrences are counted in
  // the pass that finds which phrases it holds.
  template <class C>
  PhraseIndex::Found Start(TextView<C> text, bool counting = false) {
    rowless_ = false;
    // A long text is first only searched: most hold no phrase, and then no
    // row is read again, so none is kept (they would take two bytes a
    // character).
    if (text.size() > kSearchFirst) return StartRowless(text, counting);
    return StartRows(text);
  }

  // Replaces the characters [from, from + removed) of the tracked text by
  // the insertion.
  template <class S>
  PhraseIndex::Found Replace(S& text, size_t from, size_t removed, TextView<CharOf<S>> insertion) {
    if (!rowless_) {
      text.replace(from, removed, insertion);
      return Replaced(ViewOf(text), from, removed, insertion.size());
    }
    if (!occurrences_.Counted()) occurrences_.CountAll(ViewOf(text));
    occurrences_.CountAround(ViewOf(text), from, from + removed, -1);
    text.replace(from, removed, insertion);
    occurrences_.CountAround(ViewOf(text), from, from + insertion.size(), 1);
    held_ = occurrences_.Held();
    return held_;
  }

  // text is the tracked text with the characters [from, from + removed)
  // replaced by inserted new ones.
  template <class C>
  PhraseIndex::Found Replaced(TextView<C> text, size_t from, size_t removed, size_t inserted) {
    const size_t oldSize = size_;
    for (size_t i = from; i < from + removed; ++i) Uncount(rows_[i]);
    if (inserted != removed) {
      if (inserted > removed) Resize(oldSize + inserted - removed);
      std::memmove(rows_ + from + inserted, rows_ + from + removed, (oldSize - from - removed) * sizeof(PhraseIndex::Row));
      if (inserted < removed) Resize(oldSize + inserted - removed);
    }
    Rescan(text, from, from + inserted, true);
    return Collect();
  }

  // Removes every occurrence of phrase from text, left to right and never
  // looking into what a removal joins (as ReplaceAllText does with an empty
  // replacement), and keeps the rows in step in the same pass: after a
  // removal the rows are read again until they meet the old ones. Between
  // removals, where the rows are in step, the text moves a run at a time up
  // to the next character that may start the phrase.
  // phrase is phrase k of the list.
  template <class S>
  PhraseIndex::Found RemoveAll(S& text, size_t k, UStringView phrase) {
    if (rowless_) return RemoveAllRowless(text, k, phrase);
    return RemoveAllWithRows(text, phrase);
  }

 private:
  // Start of a long text: searched, or its occurrences counted, and no
  // rows kept.
  template <class C>
  PhraseIndex::Found StartRowless(TextView<C> text, bool counting) {
    PhraseIndex::Found found;
    if (counting) {
      occurrences_.CountAll(text);
      found = occurrences_.Held();
    } else {
      found = scan_.Search(text);
    }
    Resize(0);
    if (!found.Any()) return found;
    // A long text keeps no rows at all: after a removal of every
    // occurrence of a phrase it is searched again, and a replacement
    // counts the occurrences it ends and makes in the few characters
    // around it.
    rowless_ = true;
    held_ = found;
    return found;
  }

  // Start of a short text: the row after each character.
  template <class C>
  PhraseIndex::Found StartRows(TextView<C> text) {
    const size_t n = text.size();
    Resize(n);
    // Each table read waits for the one before it, so the text is read as
    // four quarters side by side, each from the start row; a quarter then
    // takes the right rows from where the reading of the text before it
    // comes back in step, most often within a few characters.
    constexpr size_t kLanes = 4;
    const size_t quarter = n >= 16 ? n / kLanes : 0;
    const C* t = text.data();
    auto keep = [&](PhraseIndex::Row row, size_t i) __attribute__((always_inline)) { rows_[i] = row; };
    TKeywordWalk walks[kLanes] = {index_.Walk(), index_.Walk(), index_.Walk(), index_.Walk()};
    const size_t from[kLanes] = {0, quarter, 2 * quarter, 3 * quarter};
    TKeywordWalk::SideBySide(walks, t, from, quarter,
                             [&](size_t, PhraseIndex::Row row, size_t i) __attribute__((always_inline)) { keep(row, i); });
    walks[kLanes - 1].Along(t, kLanes * quarter, n, keep);
    size_t done = 0;
    for (size_t lane = 1; quarter > 0 && lane < kLanes; ++lane)
      if (lane * quarter >= done) done = Rescan(text, lane * quarter, lane * quarter, false);
    // The phrases a long text's rows report, counted by set: a change then
    // only counts the rows it changes, instead of reading every row again.
    counts_.clear();
    if (n > kCountFrom) {
      counts_.assign(index_.MaskCount(), 0);
      for (size_t i = 0; i < n; ++i)
        if (index_.Reports(rows_[i])) ++counts_[index_.MaskOf(rows_[i])];
    }
    return Collect();
  }

  // RemoveAll of a long text without rows: removed, then searched again.
  template <class S>
  PhraseIndex::Found RemoveAllRowless(S& text, size_t k, UStringView phrase) {
    occurrences_.Forget();
    // Only the phrases the text held before, but for this one, may stand
    // in the text away from the places where a removal joined it; the
    // others stand there or nowhere. The search for them stops once it
    // has met them all.
    PhraseIndex::Found joined;
    PhraseIndex::Found others = held_;
    others.bits[k / 64] &= ~(uint64_t{1} << (k % 64));
    if (scan_.RemoveAllOf(text, phrase, &joined)) {
      joined.Add(scan_.Search(ViewOf(text), &others));
      held_ = joined;
    } else {
      held_ = scan_.Search(ViewOf(text));
    }
    return held_;
  }

  // RemoveAll of a text with rows: the rows follow the text in the same
  // pass.
  template <class S>
  PhraseIndex::Found RemoveAllWithRows(S& text, UStringView phrase) {
    using C = CharOf<S>;
    const size_t n = text.size();
    const size_t m = phrase.size();
    const char16_t first = AsciiUpper(phrase[0]);
    C* t = text.data();
    const TextView<C> view(t, n);
    FoldedFinder<C> next(t, n, phrase);
    size_t w = 0;
    bool inStep = true;
    for (size_t i = 0; i < n;) {
      if (inStep) {
        const size_t j = next.From(i);
        if (w != i) {
          std::memmove(t + w, t + i, (j - i) * sizeof(C));
          std::memmove(rows_ + w, rows_ + i, (j - i) * sizeof(PhraseIndex::Row));
        }
        w += j - i;
        i = j;
        if (i == n) break;
      }
      if (FoldedAscii(Wide(t[i])) == first && i + m <= n && FoldedAsciiAt(view, i, phrase)) {
        for (size_t k = i; k < i + m; ++k) Uncount(rows_[k]);
        i += m;
        inStep = false;
        continue;
      }
      const C c = t[i];
      PhraseIndex::Row row = rows_[i];
      if (!inStep) {
        TKeywordWalk walk = index_.Walk(w == 0 ? 0 : rows_[w - 1]);
        walk.Take(c);
        const PhraseIndex::Row now = walk.At();
        inStep = now == row;
        if (!inStep) {
          Uncount(row);
          Count(now);
        }
        row = now;
      }
      t[w] = c;
      rows_[w] = row;
      ++w;
      ++i;
    }
    text.resize(w);
    Resize(w);
    return Collect();
  }

  // Rows from `from` on are read again: those before `fresh` are new
  // characters, whose old row means nothing and is not counted. Answers
  // the first position whose row was already right; counted: whether the
  // counts follow the rows written.
  template <class C>
  size_t Rescan(TextView<C> text, size_t from, size_t fresh, bool counted) {
    size_t stop = text.size();
    index_.Walk(from == 0 ? 0 : rows_[from - 1]).Along(text.data(), from, text.size(), [&](PhraseIndex::Row row, size_t i) {
      if (i >= fresh && rows_[i] == row) {
        stop = i;
        return false;
      }
      if (counted) {
        if (i >= fresh) Uncount(rows_[i]);
        Count(row);
      }
      rows_[i] = row;
      return true;
    });
    return stop;
  }

  void Count(PhraseIndex::Row row) {
    if (!counts_.empty() && index_.Reports(row)) ++counts_[index_.MaskOf(row)];
  }
  void Uncount(PhraseIndex::Row row) {
    if (!counts_.empty() && index_.Reports(row)) --counts_[index_.MaskOf(row)];
  }

  // The phrases the rows report.
  PhraseIndex::Found Collect() const {
    PhraseIndex::Found found;
    if (counts_.empty()) {
      for (size_t i = 0; i < size_; ++i)
        if (index_.Reports(rows_[i])) found.Add(index_.PhrasesAt(rows_[i]));
      return found;
    }
    for (size_t k = 1; k < counts_.size(); ++k)
      if (counts_[k] > 0) found.Add(index_.Mask(k));
    return found;
  }

  void Resize(size_t size) {
    if (size > kInline && size > heap_.size()) {
      heap_.resize(size);
      if (rows_ == inline_) std::memcpy(heap_.data(), inline_, size_ * sizeof(PhraseIndex::Row));
      rows_ = heap_.data();
    }
    size_ = size;
  }

  static constexpr size_t kInline = 256;
  // Texts longer than this are searched before their rows are made.
  static constexpr size_t kSearchFirst = 64 * 1024;
  const PhraseIndex& index_;
  PhraseScan scan_;
  PhraseCounts occurrences_;
  // Texts longer than this count the rows that report each set of phrases
  // (counts_); a shorter one's rows are read again after each change.
  static constexpr size_t kCountFrom = 1024;
  std::vector<uint32_t> counts_;
  // A long text's: no rows, and the occurrences of each phrase, once they
  // are counted.
  bool rowless_ = false;
  // A long text's: the phrases it holds.
  PhraseIndex::Found held_;
  PhraseIndex::Row inline_[kInline];
  std::vector<PhraseIndex::Row> heap_;
  PhraseIndex::Row* rows_ = inline_;
  size_t size_ = 0;
};


}  // namespace kestrow::payee
