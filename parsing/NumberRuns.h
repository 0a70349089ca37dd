// The number runs and blanks of a payee's tail tidied in one pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "parsing/PayeeText.h"
#include "platform/BlockMasks.h"
#include "platform/CharScan.h"

namespace kestrow::payee {

// What the number runs and blanks of the payee's tail make of a character.
enum class TailKind : uint8_t { Other, RunDigit, Break };

struct TailKinds {
  TailKind kind[128] = {};
  constexpr TailKinds() {
    for (char c = '0'; c <= '9'; ++c) kind[static_cast<unsigned char>(c)] = TailKind::RunDigit;
    kind[static_cast<unsigned char>('-')] = TailKind::RunDigit;
    kind[static_cast<unsigned char>('/')] = TailKind::RunDigit;
    kind[static_cast<unsigned char>(' ')] = TailKind::Break;
    kind[static_cast<unsigned char>(',')] = TailKind::Break;
  }
};
constexpr TailKinds kTailKinds;

template <class C>
TailKind TailKindOf(C c) {
  const char16_t w = Wide(c);
  return w < 128 ? kTailKinds.kind[w] : TailKind::Other;
}

// Number runs after the first word: reference numbers and dates go, short
// numbers inside the name stay. A run spans from its first to its last digit
// (letters between them included) and ends at a blank or comma; one that
// reaches the end of the text always goes. Then commas become blanks, and
// runs of blanks one blank. Made in one pass over the text from `from` on,
// written from its start: a run removed only moves the few letters after
// its last digit, and a blank or comma is written (as a blank, or not at
// all after one) once the word before it is final, so the blanks a removal
// brings together are made one as a pass after it would make them.
template <class C>
class NumberRunTidier {
 public:
  NumberRunTidier(C* t, size_t n) : t_(t), n_(n) {}

  // The length of the tidied text.
  size_t Tidy(size_t from) {
    static constexpr C kBreaks[] = {C(' '), C(',')};
    size_t i = FindAnyOf(t_, n_, from, kBreaks);
    if (from > 0) std::memmove(t_, t_ + from, (i - from) * sizeof(C));
    w_ = i - from;
    if (i < n_) {
      Blank();
      ++i;
    }
    i = Blocks(i);
    Tail(i);
    if (lastRun_) w_ = runStart_;
    return w_;
  }

 private:
  static constexpr size_t kNone = UString::npos;
  static constexpr size_t kBlock = 16;

  void Blank() {
    if (w_ == 0 || t_[w_ - 1] != C(' ')) t_[w_++] = C(' ');
  }

  // A word ends at a break: its run goes then, and the break is written.
  void EndWord() {
    if (runStart_ != kNone) {
      const size_t span = runEnd_ - runStart_ + 1;
      if (span >= 3) {
        std::copy(t_ + runEnd_ + 1, t_ + w_, t_ + runStart_);
        w_ -= span;
      }
      runStart_ = kNone;
    }
    Blank();
  }

  // Sixteen characters at a time from i while 32 are left: each block is
  // read, and the one after it, before any of it is written, and a piece of
  // a block is written as sixteen characters from the copy, so that a
  // write, which never starts ahead of the character read, only reaches
  // characters already copied. Answers where the blocks end.
  size_t Blocks(size_t i) {
    if (n_ - i < 2 * kBlock) return i;
    C copy[2 * kBlock];
    std::memcpy(copy + kBlock, t_ + i, kBlock * sizeof(C));
    for (; i + 2 * kBlock <= n_; i += kBlock) {
      std::memcpy(copy, copy + kBlock, kBlock * sizeof(C));
      std::memcpy(copy + kBlock, t_ + i + kBlock, kBlock * sizeof(C));
      const TRunMasks m = RunMasks(copy);
      lastRun_ = (m.digits >> (kBlock - 1)) & 1;
      // No run, comma or second blank: the block stays as it is.
      if (runStart_ == kNone && (m.digits | m.commas) == 0 && (m.breaks & (m.breaks << 1)) == 0 &&
          !((m.breaks & 1) && w_ > 0 && t_[w_ - 1] == C(' '))) {
        if (w_ != i) std::memcpy(t_ + w_, copy, kBlock * sizeof(C));
        w_ += kBlock;
        continue;
      }
      size_t start = 0;
      for (unsigned rest = m.breaks;; rest &= rest - 1) {
        const size_t end = rest ? static_cast<size_t>(__builtin_ctz(rest)) : kBlock;
        if (end > start) {
          std::memcpy(t_ + w_, copy + start, kBlock * sizeof(C));
          const unsigned piece = m.digits & ((1u << end) - 1) & ~((1u << start) - 1);
          if (piece) {
            if (runStart_ == kNone) runStart_ = w_ + static_cast<size_t>(__builtin_ctz(piece)) - start;
            runEnd_ = w_ + static_cast<size_t>(31 - __builtin_clz(piece)) - start;
          }
          w_ += end - start;
        }
        if (end == kBlock) break;
        EndWord();
        start = end + 1;
      }
    }
    // The writes may have reached the block the characters below start
    // with: it is put back from its copy, past every character written.
    std::memcpy(t_ + i, copy + kBlock, kBlock * sizeof(C));
    return i;
  }

  // The characters from i one at a time, never written ahead of i, so
  // every character is read before its place is written.
  void Tail(size_t i) {
    for (; i < n_; ++i) {
      const C c = t_[i];
      const TailKind kind = TailKindOf(c);
      if (kind == TailKind::Break) {
        EndWord();
        lastRun_ = false;
        continue;
      }
      lastRun_ = kind == TailKind::RunDigit;
      runStart_ = lastRun_ && runStart_ == kNone ? w_ : runStart_;
      runEnd_ = lastRun_ ? w_ : runEnd_;
      t_[w_++] = c;
    }
  }

  C* t_;
  size_t n_;
  size_t w_ = 0;
  size_t runStart_ = kNone;
  size_t runEnd_ = 0;
  bool lastRun_ = false;
};

template <class S>
void TidyNumberRuns(S& s, size_t from) {
  NumberRunTidier<CharOf<S>> tidier(s.data(), s.size());
  s.resize(tidier.Tidy(from));
}

}  // namespace kestrow::payee
