// The running balance as the judge of the money columns.
#include "parsing/BalanceCheck.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

namespace {

using Kind = TMoneyReading::Kind;

// Readings from the simplest: a signed amount, a pair, a negated amount,
// magnitudes signed from elsewhere. Of two readings that explain as many
// rows, the simpler wins.
int Rank(Kind k) {
  switch (k) {
    case Kind::Signed: return 0;
    case Kind::Pair: return 1;
    case Kind::Negated: return 2;
    case Kind::Unsigned: return 3;
    default: return 4;
  }
}

// A reading explains nearly every row it reads (nine in ten of the rows
// where the balance moved and its columns hold an amount, and at least two),
// and reads most of the rows where the balance moved: a fee column beside
// the amount explains its few rows too, but reads too few.
bool NearlyEvery(uint32_t explained, uint32_t seen, uint32_t moved) {
  return explained >= 2 && uint64_t{explained} * 10 >= uint64_t{seen} * 9 && uint64_t{seen} * 2 > moved;
}

}  // namespace

bool SameReading(const TMoneyReading& a, const TMoneyReading& b) {
  return a.kind == b.kind && a.amount == b.amount && a.out == b.out && a.in == b.in;
}

TBalanceCheck::TBalanceCheck(size_t columns)
    : n_(std::min(columns, kColumns)), moves_(n_ * n_ * 2), moved_(n_, 0), prev_(n_, 0), prevPresent_(n_, false) {}

void TBalanceCheck::Break() {
  if (!haveFirst_) brokeFirst_ = true;
  seen_ = true;
  havePrev_ = false;
}

void TBalanceCheck::Step(const std::vector<int64_t>& prev, const std::vector<char>& prevPresent,
                         const std::vector<int64_t>& cents, const std::vector<char>& present, size_t n) {
  for (size_t b = 0; b < n; ++b) {
    if (!present[b] || !prevPresent[b]) continue;
    const int64_t d = cents[b] - prev[b];
    if (d == 0) continue;
    ++moved_[b];
    for (size_t c = 0; c < n; ++c) {
      if (c == b) continue;
      // File order: this row's amount moved the balance by d. Newest
      // first: the row above's amount moved it by -d.
      for (int dir = 0; dir < 2; ++dir) {
        const bool has = dir == 0 ? present[c] : prevPresent[c];
        if (!has) continue;
        const int64_t a = dir == 0 ? cents[c] : prev[c];
        // A zero ("0.00" in the empty side of a pair) moves nothing.
        if (a == 0) continue;
        const int64_t m = dir == 0 ? d : -d;
        Moves& mv = At(b, c, dir);
        ++mv.seen;
        mv.asWritten += a == m;
        mv.negated += a == -m;
        mv.up += m > 0 && (a == m || a == -m);
        mv.down += m < 0 && (a == m || a == -m);
      }
    }
  }
}

void TBalanceCheck::Row(const std::vector<int64_t>& cents, const std::vector<char>& present) {
  const size_t n = std::min({n_, cents.size(), present.size()});
  if (havePrev_) {
    // The row's values beside the previous one's, the columns past n absent.
    bool within = n == n_;
    if (within) {
      Step(prev_, prevPresent_, cents, present, n_);
    } else {
      std::vector<int64_t> cur(n_, 0);
      std::vector<char> curPresent(n_, false);
      for (size_t c = 0; c < n; ++c) {
        curPresent[c] = present[c];
        cur[c] = present[c] ? cents[c] : 0;
      }
      Step(prev_, prevPresent_, cur, curPresent, n_);
    }
  }
  for (size_t c = 0; c < n_; ++c) {
    const bool p = c < n && present[c];
    prevPresent_[c] = p;
    prev_[c] = p ? cents[c] : 0;
  }
  if (!haveFirst_) {
    first_ = prev_;
    firstPresent_ = prevPresent_;
    haveFirst_ = true;
  }
  havePrev_ = true;
  seen_ = true;
}

void TBalanceCheck::Merge(const TBalanceCheck& next) {
  if (next.n_ != n_) return;
  for (size_t k = 0; k < moves_.size(); ++k) {
    Moves& m = moves_[k];
    const Moves& o = next.moves_[k];
    m.seen += o.seen;
    m.asWritten += o.asWritten;
    m.negated += o.negated;
    m.up += o.up;
    m.down += o.down;
  }
  for (size_t b = 0; b < n_; ++b) moved_[b] += next.moved_[b];
  if (!next.seen_) return;
  if (havePrev_ && next.haveFirst_ && !next.brokeFirst_) Step(prev_, prevPresent_, next.first_, next.firstPresent_, n_);
  if (!seen_) {
    first_ = next.first_;
    firstPresent_ = next.firstPresent_;
    haveFirst_ = next.haveFirst_;
    brokeFirst_ = next.brokeFirst_;
  } else if (!haveFirst_ && next.haveFirst_) {
    // This part saw only breaks: the next part's first row has none above.
    first_ = next.first_;
    firstPresent_ = next.firstPresent_;
    haveFirst_ = true;
  }
  if (next.havePrev_ || next.haveFirst_ || next.brokeFirst_) {
    prev_ = next.prev_;
    prevPresent_ = next.prevPresent_;
    havePrev_ = next.havePrev_;
  }
  seen_ = true;
}

TMoneyReading TBalanceCheck::Judge(int balance, const std::vector<int>& candidates) const {
  TMoneyReading none;
  if (balance < 0 || static_cast<size_t>(balance) >= n_) return none;
  const auto b = static_cast<size_t>(balance);
  none.moved = moved_[b];
  std::vector<int> cols;
  for (int c : candidates)
    if (c >= 0 && static_cast<size_t>(c) < n_ && c != balance) cols.push_back(c);
  // The accepted readings of the best rank, the best of them first.
  TMoneyReading best;
  bool tie = false;
  auto offer = [&](Kind kind, int amount, int out, int in, int dir, uint32_t explained, uint32_t seen) {
    if (!NearlyEvery(explained, seen, moved_[b])) return;
    TMoneyReading r;
    r.kind = kind;
    r.amount = amount;
    r.out = out;
    r.in = in;
    r.reversed = dir == 1;
    r.moved = moved_[b];
    r.explained = explained;
    // The reading that explains the most rows; of two that explain as
    // many, the simpler.
    if (best.kind == Kind::None || explained > best.explained ||
        (explained == best.explained && Rank(kind) < Rank(best.kind))) {
      best = r;
      tie = false;
    } else if (explained == best.explained && Rank(kind) == Rank(best.kind) && !SameReading(r, best)) {
      tie = true;
    }
  };
  for (int dir = 0; dir < 2; ++dir)
    for (int c : cols) {
      const Moves& m = At(b, static_cast<size_t>(c), dir);
      offer(Kind::Signed, c, -1, -1, dir, m.asWritten, m.seen);
      offer(Kind::Negated, c, -1, -1, dir, m.negated, m.seen);
      offer(Kind::Unsigned, c, -1, -1, dir, m.up + m.down, m.seen);
      for (int i : cols) {
        if (i == c) continue;
        const Moves& in = At(b, static_cast<size_t>(i), dir);
        // Each side of a pair moves the balance its way at least once.
        if (m.down == 0 || in.up == 0) continue;
        offer(Kind::Pair, -1, c, i, dir, m.down + in.up, m.seen + in.seen);
      }
    }
  if (tie) {
    TMoneyReading ambiguous;
    ambiguous.kind = Kind::Ambiguous;
    ambiguous.moved = moved_[b];
    ambiguous.explained = best.explained;
    return ambiguous;
  }
  return best.kind == Kind::None ? none : best;
}

int TBalanceCheck::FindBalance(const std::vector<int>& candidates, TMoneyReading* reading) const {
  int found = -1;
  bool tie = false;
  TMoneyReading chosen;
  for (int b : candidates) {
    const TMoneyReading r = Judge(b, candidates);
    if (r.kind == Kind::None || r.kind == Kind::Ambiguous) continue;
    // The balance moved in more rows explains more: a column moved by
    // another in a few rows is no balance beside one moved in every row.
    if (found < 0 || r.explained > chosen.explained) {
      found = b;
      chosen = r;
      tie = false;
    } else if (r.explained == chosen.explained) {
      // Two running sums of the same money (a running total and the
      // balance right of it) read the money alike: only readings that
      // differ tie. A statement writes its balance last.
      if (!SameReading(r, chosen))
        tie = true;
      else if (b > found)
        found = b;
    }
  }
  if (found < 0 || tie) return -1;
  if (reading) *reading = chosen;
  return found;
}

TMoneyReading JudgeBalance(const std::vector<std::vector<std::optional<double>>>& columns, int balance,
                           const std::vector<int>& candidates) {
  TBalanceCheck check(columns.size());
  size_t rows = 0;
  for (const auto& col : columns) rows = std::max(rows, col.size());
  std::vector<int64_t> cents(columns.size(), 0);
  std::vector<char> present(columns.size(), false);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns.size(); ++c) {
      present[c] = r < columns[c].size() && columns[c][r].has_value();
      cents[c] = present[c] ? std::llround(*columns[c][r] * 100) : 0;
    }
    check.Row(cents, present);
  }
  return check.Judge(balance, candidates);
}

}  // namespace kestrow
