// Whole-text readings of the bank phrases, with no rows kept: which
// phrases a text holds (a long one read in lanes and in pieces side by
// side), and every occurrence of one removed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "parsing/BankPhrases.h"
#include "parsing/PayeeText.h"
#include "platform/OrderedWork.h"

namespace kestrow::payee {

// The places of a text, left to right, where a phrase may start: whose
// character folds to the phrase's first (upper-case ASCII, see
// FoldedAscii) and, for a longer phrase, the one after it to its second,
// searched 16 bytes at a time. The text may change behind the place asked
// from, never at or after it.
template <class C>
class FoldedFinder {
 public:
  FoldedFinder(const C* t, size_t n, UStringView phrase) : t_(t), n_(n), pair_(phrase.size() > 1) {
    Folds(AsciiUpper(phrase[0]), first_);
    if (pair_) Folds(AsciiUpper(phrase[1]), second_);
  }
  // The first such place from i on, or the size.
  size_t From(size_t i) {
    if (i >= n_) return n_;
    return pair_ ? FindPairOf(t_, n_, i, first_, second_) : FindAnyOf(t_, n_, i, first_);
  }

 private:
  // Only UTF-16 text holds the long s and the Kelvin sign.
  static constexpr size_t kFolds = sizeof(C) > 1 ? 4 : 2;
  // The characters that fold to c.
  static void Folds(char16_t c, C (&set)[kFolds]) {
    const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    const char16_t longS = c == u'S' && sizeof(C) > 1 ? u'\u017F' : c;
    const char16_t kelvin = c == u'K' && sizeof(C) > 1 ? u'\u212A' : c;
    const C all[] = {C(c), C(lower), C(longS), C(kelvin)};
    std::copy(all, all + kFolds, set);
  }
  const C* t_;
  size_t n_;
  bool pair_;
  C first_[kFolds];
  C second_[kFolds];
};

class PhraseScan {
 public:
  explicit PhraseScan(const PhraseIndex& index) : index_(index) {}

  // A text of this many characters is read in kPieces pieces side by side:
  // a thread costs less than a tenth of its piece's reading.
  static constexpr size_t kPiecesFrom = size_t{4} << 20;
  static constexpr size_t kPieces = 4;
  // The characters a piece reads between looks at what it has met.
  static constexpr size_t kPieceStretch = 64 * 1024;

  // The phrases text holds, without rows: read as four quarters side by
  // side, each from the start row, and each read on past its end by the
  // longest phrase but one, so that a phrase across the end of a quarter is
  // found by the quarter it starts in. Every row reports only phrases that
  // stand in the text (its characters are a piece of the text). With
  // wanted, the phrases it holds of those, and perhaps others: a text longer
  // than a few phrases is read only until every wanted one is met.
  template <class C>
  PhraseIndex::Found Search(TextView<C> text, const PhraseIndex::Found* wanted = nullptr) const {
    if (text.size() >= kPiecesFrom) {
      // A long text is read in pieces side by side, a stretch at a time.
      // What the pieces have met is shared between stretches: once they
      // have met every wanted phrase between them, all stop (a piece that
      // looked only at its own would read to its end for a phrase another
      // piece holds).
      std::vector<PhraseIndex::Found> found(kPieces);
      std::atomic<uint64_t> met[2] = {0, 0};
      InPieces(text.size(), [&](size_t piece, size_t begin, size_t end) {
        PhraseIndex::Found& mine = found[piece];
        for (size_t at = begin; at < end; at += kPieceStretch) {
          if (wanted) {
            PhraseIndex::Found all;
            for (size_t w = 0; w < 2; ++w)
              all.bits[w] = met[w].fetch_or(mine.bits[w], std::memory_order_relaxed) | mine.bits[w];
            if (all.Covers(*wanted)) return;
          }
          ReadLanes(text, at, std::min(end, at + kPieceStretch),
                    [&](PhraseIndex::Row row, size_t, size_t) __attribute__((always_inline)) {
                      if (index_.Reports(row)) [[unlikely]]
                        mine.Add(index_.PhrasesAt(row));
                    });
        }
      });
      for (size_t piece = 1; piece < kPieces; ++piece) found[0].Add(found[piece]);
      return found[0];
    }
    constexpr size_t kLanes = 4;
    constexpr size_t kStretch = 4096;
    const size_t n = text.size();
    const size_t quarter = n / kLanes;
    const size_t overlap = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    if (quarter <= overlap) wanted = nullptr;
    const C* t = text.data();
    PhraseIndex::Found found;
    auto note = [&](PhraseIndex::Row row, size_t) __attribute__((always_inline)) {
      if (index_.Reports(row)) [[unlikely]]
        found.Add(index_.PhrasesAt(row));
    };
    auto all = [&] {
      return wanted && (wanted->bits[0] & ~found.bits[0]) == 0 && (wanted->bits[1] & ~found.bits[1]) == 0;
    };
    TKeywordWalk walks[kLanes] = {index_.Walk(), index_.Walk(), index_.Walk(), index_.Walk()};
    for (size_t at = 0; at < quarter; at += kStretch) {
      if (all()) return found;
      const size_t from[kLanes] = {at, quarter + at, 2 * quarter + at, 3 * quarter + at};
      TKeywordWalk::SideBySide(walks, t, from, std::min(quarter, at + kStretch) - at,
                               [&](size_t, PhraseIndex::Row row, size_t i) __attribute__((always_inline)) {
                                 note(row, i);
                               });
    }
    walks[kLanes - 1].Along(t, kLanes * quarter, n, note);
    for (size_t lane = 0; lane + 1 < kLanes; ++lane)
      walks[lane].Along(t, (lane + 1) * quarter, std::min(n, (lane + 1) * quarter + overlap), note);
    return found;
  }

  // Removes every occurrence of phrase, left to right, never looking into
  // what a removal joins: the text moves a run at a time. With joined, also
  // gives there the phrases that stand across a place where a removal
  // joined the text (every phrase that stands in the text but in none of
  // the pieces it was cut into), and answers whether it could: the places
  // are read on the way while they cost less than a search of the text.
  template <class S>
  bool RemoveAllOf(S& text, UStringView phrase, PhraseIndex::Found* joined) const {
    using C = CharOf<S>;
    const size_t n = text.size();
    const size_t m = phrase.size();
    C* t = text.data();
    const TextView<C> view(t, n);
    FoldedFinder<C> next(t, n, phrase);
    // A phrase across a join lies within its longest phrase but one on
    // either side; the places within reach of each other are read as one
    // stretch [from, to) once the text there is written.
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    size_t budget = joined ? n / 8 : 0;
    bool pending = false;
    size_t from = 0;
    size_t to = 0;
    auto read = [&](size_t end) {
      if (end - from > budget) {
        budget = 0;
        joined = nullptr;
        return;
      }
      budget -= end - from;
      index_.Walk().Along(t, from, end, [&](PhraseIndex::Row row, size_t) {
        if (index_.Reports(row)) joined->Add(index_.PhrasesAt(row));
      });
    };
    size_t w = 0;
    for (size_t i = 0; i < n;) {
      const size_t j = next.From(i);
      if (w != i) std::memmove(t + w, t + i, (j - i) * sizeof(C));
      w += j - i;
      i = j;
      if (i == n) break;
      if (i + m <= n && FoldedAsciiAt(view, i, phrase)) {
        i += m;
        if (joined) {
          const size_t low = w > reach ? w - reach : 0;
          if (pending && low <= to) {
            to = w + reach;
          } else {
            if (pending) read(to);
            pending = true;
            from = low;
            to = w + reach;
          }
        }
        continue;
      }
      t[w++] = t[i++];
    }
    if (joined && pending) read(std::min(to, w));
    text.resize(w);
    return joined != nullptr;
  }

  // Reads the characters [begin, end) of text as four quarters walked side
  // by side, each from the start row, and each on past its end by the
  // longest phrase but one (within the text), so that a phrase that starts
  // in a quarter is found by it. visit(row, p, end) follows character p,
  // row being its quarter's row after it, for a quarter that ends at end.
  template <class C, class Visit>
  void ReadLanes(TextView<C> text, size_t begin, size_t end, Visit&& visit) const {
    constexpr size_t kLanes = 4;
    const size_t n = text.size();
    const C* t = text.data();
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    const size_t quarter = (end - begin) / kLanes;
    if (quarter <= reach) {
      index_.Walk().Along(t, begin, std::min(n, end + reach),
                          [&](PhraseIndex::Row row, size_t p) __attribute__((always_inline)) { visit(row, p, end); });
      return;
    }
    size_t ends[kLanes];
    for (size_t lane = 0; lane + 1 < kLanes; ++lane) ends[lane] = begin + (lane + 1) * quarter;
    ends[kLanes - 1] = end;
    TKeywordWalk walks[kLanes] = {index_.Walk(), index_.Walk(), index_.Walk(), index_.Walk()};
    const size_t from[kLanes] = {begin, begin + quarter, begin + 2 * quarter, begin + 3 * quarter};
    TKeywordWalk::SideBySide(walks, t, from, quarter,
                             [&](size_t lane, PhraseIndex::Row row, size_t p) __attribute__((always_inline)) {
                               visit(row, p, ends[lane]);
                             });
    for (size_t lane = 0; lane < kLanes; ++lane) {
      // The last quarter first takes what a division by four left over.
      if (lane + 1 == kLanes)
        walks[lane].Along(t, begin + kLanes * quarter, end,
                          [&](PhraseIndex::Row row, size_t p) __attribute__((always_inline)) { visit(row, p, end); });
      walks[lane].Along(t, ends[lane], std::min(n, ends[lane] + reach),
                        [&](PhraseIndex::Row row, size_t p) __attribute__((always_inline)) {
                          visit(row, p, ends[lane]);
                        });
    }
  }

  // Runs read(piece, begin, end) for kPieces pieces of [0, n) side by side,
  // the calling thread among those reading: the pieces read nothing but the
  // text and the index, and each writes only what is its own.
  template <class Read>
  static void InPieces(size_t n, Read&& read) {
    auto bounds = [&](size_t piece) { return piece * (n / kPieces); };
    RunOrdered(
        kPieces, kPieces, kPieces,
        [&](unsigned, size_t piece) { read(piece, bounds(piece), piece + 1 == kPieces ? n : bounds(piece + 1)); },
        [](size_t) {});
  }

 private:
  const PhraseIndex& index_;
};

}  // namespace kestrow::payee
