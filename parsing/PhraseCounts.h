// The occurrences of each bank phrase in a long text, counted in one pass
// and kept in step with the changes made around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "parsing/PhraseScan.h"

namespace kestrow::payee {

class PhraseCounts {
 public:
  PhraseCounts(const PhraseIndex& index, const PhraseScan& scan) : index_(index), scan_(scan) {}
  // Whether the counts are of the text as it stands.
  bool Counted() const { return counted_; }
  // The text changed in a way the counts did not follow.
  void Forget() { counted_ = false; }

  // The phrases the counts hold.
  PhraseIndex::Found Held() const {
    PhraseIndex::Found found;
    for (size_t k = 0; k < phraseCounts_.size(); ++k)
      if (phraseCounts_[k] > 0) found.bits[k / 64] |= uint64_t{1} << (k % 64);
    return found;
  }

  // The occurrences of each phrase in text, counted in one pass: each
  // quarter counts the occurrences that start in it. A long text is read
  // in pieces side by side, each counting on its own.
  template <class C>
  void CountAll(TextView<C> text) {
    counted_ = true;
    const size_t n = text.size();
    const size_t pieces = n >= PhraseScan::kPiecesFrom ? PhraseScan::kPieces : 1;
    // A row's phrases that end before its lane's end start in the lane: the
    // row's set is counted as one, and turned into counts of the phrases
    // at the end. Past the lane's end only those that start in it count.
    std::vector<std::vector<int64_t>> sets(pieces, std::vector<int64_t>(index_.MaskCount(), 0));
    std::vector<std::vector<int64_t>> counts(pieces, std::vector<int64_t>(index_.Count(), 0));
    auto read = [&](size_t piece, size_t begin, size_t end) {
      std::vector<int64_t>& mine = counts[piece];
      int64_t* mySets = sets[piece].data();
      auto countPast = [&](PhraseIndex::Row row, size_t p, size_t laneEnd) {
        const PhraseIndex::Found& mask = index_.PhrasesAt(row);
        for (size_t w = 0; w < 2; ++w)
          for (uint64_t bits = mask.bits[w]; bits != 0; bits &= bits - 1) {
            const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
            if (p + 1 - index_.LengthOf(k) < laneEnd) ++mine[k];
          }
      };
      scan_.ReadLanes(text, begin, end, [&](PhraseIndex::Row row, size_t p, size_t laneEnd) __attribute__((always_inline)) {
        if (index_.Reports(row)) [[unlikely]] {
          if (p < laneEnd)
            ++mySets[index_.MaskOf(row)];
          else
            countPast(row, p, laneEnd);
        }
      });
      for (size_t m = 1; m < sets[piece].size(); ++m) {
        if (sets[piece][m] == 0) continue;
        const PhraseIndex::Found& mask = index_.Mask(m);
        for (size_t k = 0; k < mine.size(); ++k)
          if (mask.Has(k)) mine[k] += sets[piece][m];
      }
    };
    if (pieces == 1)
      read(0, 0, n);
    else
      PhraseScan::InPieces(n, read);
    phraseCounts_ = std::move(counts[0]);
    for (size_t piece = 1; piece < pieces; ++piece)
      for (size_t k = 0; k < phraseCounts_.size(); ++k) phraseCounts_[k] += counts[piece][k];
  }

  // Adds sign to the count of every occurrence in text that overlaps the
  // characters [from, to) (any occurrence, when the range is empty, that
  // spans its place): the automaton reads from a phrase's length before
  // the range, so it finds exactly the occurrences that start there or
  // later, and on to a phrase's length after it.
  template <class C>
  void CountAround(TextView<C> text, size_t from, size_t to, int sign) {
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    const size_t lo = from > reach ? from - reach : 0;
    const size_t hi = std::min(text.size(), to + reach);
    index_.Walk().Along(text.data(), lo, hi, [&](PhraseIndex::Row row, size_t p) {
      if (!index_.Reports(row)) return;
      const PhraseIndex::Found& mask = index_.PhrasesAt(row);
      for (size_t w = 0; w < 2; ++w)
        for (uint64_t bits = mask.bits[w]; bits != 0; bits &= bits - 1) {
          const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
          const size_t start = p + 1 - index_.LengthOf(k);
          // Overlapping the range, or, for an empty range, spanning it.
          const bool overlaps = from < to ? start < to && p >= from : start < from && p >= from;
          if (overlaps || (from == 0 && to == text.size())) phraseCounts_[k] += sign;
        }
    });
  }

 private:
  const PhraseIndex& index_;
  const PhraseScan& scan_;
  bool counted_ = false;
  std::vector<int64_t> phraseCounts_;
};

}  // namespace kestrow::payee
