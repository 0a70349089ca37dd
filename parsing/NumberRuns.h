// The number runs and blanks of a payee's tail tidied in one pass.
#pragma once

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
// runs of blanks one blank. Made in one pass over s from `from` on, written
// from its start: a run removed only moves the few letters after its last
// digit, and a blank or comma is written (as a blank, or not at all after
// one) once the word before it is final, so the blanks a removal brings
// together are made one as a pass after it would make them.
template <class S>
void TidyNumberRuns(S& s, size_t from) {
  using C = CharOf<S>;
  const size_t n = s.size();
  C* t = s.data();
  size_t w = 0;
  auto blank = [&] {
    if (w == 0 || t[w - 1] != C(' ')) t[w++] = C(' ');
  };
  static constexpr C kBreaks[] = {C(' '), C(',')};
  size_t i = FindAnyOf(t, n, from, kBreaks);
  if (from > 0) std::memmove(t, t + from, (i - from) * sizeof(C));
  w = i - from;
  if (i < n) {
    blank();
    ++i;
  }
  constexpr size_t kNone = UString::npos;
  size_t runStart = kNone;
  size_t runEnd = 0;
  bool lastRun = false;
  // A word ends at a break: its run goes then, and the break is written.
  auto endWord = [&] {
    if (runStart != kNone) {
      const size_t span = runEnd - runStart + 1;
      if (span >= 3) {
        std::copy(t + runEnd + 1, t + w, t + runStart);
        w -= span;
      }
      runStart = kNone;
    }
    blank();
  };
  // Sixteen characters at a time while 32 are left: each block is read, and
  // the one after it, before any of it is written, and a piece of a block
  // is written as sixteen characters from the copy, so that a write, which
  // never starts ahead of the character read, only reaches characters
  // already copied.
  constexpr size_t kBlock = 16;
  if (n - i >= 2 * kBlock) {
    C copy[2 * kBlock];
    std::memcpy(copy + kBlock, t + i, kBlock * sizeof(C));
    for (; i + 2 * kBlock <= n; i += kBlock) {
      std::memcpy(copy, copy + kBlock, kBlock * sizeof(C));
      std::memcpy(copy + kBlock, t + i + kBlock, kBlock * sizeof(C));
      const TRunMasks m = RunMasks(copy);
      lastRun = (m.digits >> (kBlock - 1)) & 1;
      // No run, comma or second blank: the block stays as it is.
      if (runStart == kNone && (m.digits | m.commas) == 0 && (m.breaks & (m.breaks << 1)) == 0 &&
          !((m.breaks & 1) && w > 0 && t[w - 1] == C(' '))) {
        if (w != i) std::memcpy(t + w, copy, kBlock * sizeof(C));
        w += kBlock;
        continue;
      }
      size_t start = 0;
      for (unsigned rest = m.breaks;; rest &= rest - 1) {
        const size_t end = rest ? static_cast<size_t>(__builtin_ctz(rest)) : kBlock;
        if (end > start) {
          std::memcpy(t + w, copy + start, kBlock * sizeof(C));
          const unsigned piece = m.digits & ((1u << end) - 1) & ~((1u << start) - 1);
          if (piece) {
            if (runStart == kNone) runStart = w + static_cast<size_t>(__builtin_ctz(piece)) - start;
            runEnd = w + static_cast<size_t>(31 - __builtin_clz(piece)) - start;
          }
          w += end - start;
        }
        if (end == kBlock) break;
        endWord();
        start = end + 1;
      }
    }
    // The writes may have reached the block the characters below start
    // with: it is put back from its copy, past every character written.
    std::memcpy(t + i, copy + kBlock, kBlock * sizeof(C));
  }
  // Never ahead of i, so every character is read before its place is
  // written.
  for (; i < n; ++i) {
    const C c = t[i];
    const TailKind kind = TailKindOf(c);
    if (kind == TailKind::Break) {
      endWord();
      lastRun = false;
      continue;
    }
    lastRun = kind == TailKind::RunDigit;
    runStart = lastRun && runStart == kNone ? w : runStart;
    runEnd = lastRun ? w : runEnd;
    t[w++] = c;
  }
  if (lastRun) w = runStart;
  s.resize(w);
}

}  // namespace kestrow::payee
