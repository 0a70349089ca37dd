// A generated statement and the transactions it was written from. The
// generator decides every row itself, so what a right conversion gives is
// known before any reader sees the bytes: nothing here reads an amount or a
// date back.
//
// The pieces: ZooTables (the words and conventions drawn from),
// ZooExceptions (where the truth follows the converter's documented rules),
// ZooEncodings, and ZooRoad (the conversion through the window's road and
// the check). Running it:
//   ctest -R StatementZoo                        the fixed seeds, against
//                                                tests/data/zoo/known_failures.txt
//   KESTROW_ZOO_COUNT=N KESTROW_ZOO_FIRST_SEED=S statement_zoo_road_tests
//                                                other seeds, through the test
//   statement_zoo --count 100000                 many seeds on every core, a table
//                                                by dimension value
//   statement_zoo --show SEED                    one statement, its truth and verdict
//   statement_zoo --first 1 --count 400 --write-known tests/data/zoo/known_failures.txt
//                                                the known failures again
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ZooWorkbooks.h"

namespace kestrow::testing::zoo {

struct TZooDate {
  int year = 1899;
  int month = 12;
  int day = 30;
  friend bool operator==(const TZooDate&, const TZooDate&) = default;
};

// One transaction a right conversion gives: its date, its signed amount in
// cents, and the merchant's name as written (UTF-8; empty when the row has no
// description).
struct TZooTransaction {
  TZooDate date;
  int64_t cents = 0;
  std::string merchant;
};

// The machine the statement is read on.
enum class TZooLocale { Us, German };

// The window's choices the statement converts with.
struct TZooOptions {
  std::string encodingItem = "Western (ANSI)";
  int dateOrderIndex = 0;  // 0 M/D/Y, 1 D/M/Y, 2 Y/M/D
  int defaultYear = 0;     // the "Year is:" box; 0 for today's year
  TZooLocale locale = TZooLocale::Us;
};

// The year the zoo's conversions take as today's: two-digit years are read
// against it, and dates without a year take it unless the statement sets one.
inline constexpr int kZooTodayYear = 2025;

struct TZooStatement {
  uint64_t seed = 0;
  // "zoo.csv", "zoo.txt", "zoo.xlsx" or "zoo.xls": the road tells the kind
  // from it.
  std::string fileName;
  // What the file holds.
  std::vector<uint8_t> bytes;
  // The statement as UTF-8 text before its encoding, or a workbook's grid as
  // text: what a failure shows.
  std::string text;
  // A workbook's cells (empty for delimited text).
  TZooGrid grid;
  TZooOptions options;
  // Every row that is a transaction, in file order.
  std::vector<TZooTransaction> truth;
  // Whether the merchant stands in a column of its own (a payee column)
  // rather than only in the description.
  bool payeeColumn = false;
  // Whether the payee is left unchecked: the payee column's name is one no
  // list holds (see the exceptions table).
  bool payeeUnchecked = false;
  // The lines that are no transactions, as (kind, text): "preamble",
  // "balance", "footer" or "figure", and the label or phrase the line
  // holds. A failure names the kind of a line that became a transaction.
  std::vector<std::pair<std::string, std::string>> notTransactions;
  // What was drawn, as (dimension, value): the by-dimension report and the
  // failure message show them.
  std::vector<std::pair<std::string, std::string>> dimensions;
};

// What to draw.
struct TZooSwitches {
  // Whether a share of the statements are workbooks.
  bool workbooks = true;
};

// The statement of a seed: the same seed gives the same statement.
TZooStatement MakeZooStatement(uint64_t seed, const TZooSwitches& switches = {});

}  // namespace kestrow::testing::zoo
