// The running balance as the judge of the money columns: the reading of
// the statement's amounts (which column, which sign, which side of a pair)
// that moves the balance from one row to the next in nearly every row, in
// file order or in reverse (newest first).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrow {

struct TMoneyReading {
  enum class Kind : unsigned char {
    None,       // no reading moves the balance in nearly every row
    Ambiguous,  // two readings that differ do so equally well
    Signed,     // amount: the column's amounts as written
    Negated,    // amount: the column's amounts with their signs turned
    Unsigned,   // amount: the column's magnitudes, signed from elsewhere (a flag)
    Pair,       // out and in: money out and money in, each written without sign
  };
  Kind kind = Kind::None;
  int amount = -1, out = -1, in = -1;
  // The rows run newest first.
  bool reversed = false;
  // Rows whose balance moved from its neighbour's, and how many of them the
  // reading explains.
  uint32_t moved = 0, explained = 0;
};

// Whether two readings take the same columns with the same signs.
bool SameReading(const TMoneyReading& a, const TMoneyReading& b);

// Counts, row after row, how each column's amounts move each other
// column's values, as if that column were the running balance. Only the
// first kColumns columns are judged. Cost per row: the square of the number
// of its cells that hold amounts.
class TBalanceCheck {
 public:
  static constexpr size_t kColumns = 16;

  explicit TBalanceCheck(size_t columns);

  // One body row, in file order: cents[c] is column c's amount in cents,
  // present[c] whether it holds one.
  void Row(const std::vector<int64_t>& cents, const std::vector<char>& present);
  // A row that holds no row of the statement's body: the next row has no
  // neighbour above.
  void Break();
  // Takes in the counts of next, made of the rows that follow this one's:
  // this one's last row and next's first are neighbours unless a break
  // stands between them.
  void Merge(const TBalanceCheck& next);

  // The reading of candidates that moves balance in nearly every row it
  // reads, reading most of the rows where the balance moves: None when no
  // reading does, Ambiguous when two readings that differ do so equally
  // well.
  TMoneyReading Judge(int balance, const std::vector<int>& candidates) const;
  // The column (among candidates) that some other candidate's amounts move
  // in nearly every row, and its reading: a running balance no name
  // announced. -1 for none, or where two columns are moved equally well by
  // readings that differ; of two moved alike by one reading (a running
  // total and a balance), the last.
  int FindBalance(const std::vector<int>& candidates, TMoneyReading* reading = nullptr) const;

  size_t Columns() const { return n_; }

 private:
  struct Moves {
    // Rows the balance moved where the column holds an amount; of them,
    // those its amount as written, negated, or by its magnitude upward or
    // downward explains.
    uint32_t seen = 0, asWritten = 0, negated = 0, up = 0, down = 0;
  };
  // Counts for balance b, amount column c and direction (0 file order, 1
  // reversed).
  Moves& At(size_t b, size_t c, int dir) { return moves_[(b * n_ + c) * 2 + static_cast<size_t>(dir)]; }
  const Moves& At(size_t b, size_t c, int dir) const { return moves_[(b * n_ + c) * 2 + static_cast<size_t>(dir)]; }

  // Counts the move from the row of prev to the row of cur.
  void Step(const std::vector<int64_t>& prev, const std::vector<char>& prevPresent, const std::vector<int64_t>& cur,
            const std::vector<char>& present, size_t n);

  size_t n_;
  std::vector<Moves> moves_;
  std::vector<uint32_t> moved_;  // per balance column: rows it moved
  std::vector<int64_t> prev_;
  std::vector<char> prevPresent_;
  bool havePrev_ = false;
  // The first row, and whether a break came before it; whether any row or
  // break was seen.
  std::vector<int64_t> first_;
  std::vector<char> firstPresent_;
  bool haveFirst_ = false, brokeFirst_ = false, seen_ = false;
};

// The judge over whole columns, for callers (and tests) that hold them:
// columns[c][row] is column c's amount in that row, if any.
TMoneyReading JudgeBalance(const std::vector<std::vector<std::optional<double>>>& columns, int balance,
                           const std::vector<int>& candidates);

}  // namespace kestrow
