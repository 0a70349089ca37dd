// The zoo's statements through the window's road, and the check of what
// comes out against the transactions each was written from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zoo/StatementZoo.h"

namespace kestrow::testing::zoo {

struct TZooVerdict {
  enum class Kind { Right, Refused, Wrong };
  Kind kind = Kind::Right;
  // The refusal's message, or the first difference.
  std::string message;
  // What differs, in a word or two: "rows", "date", "amount", "payee".
  std::string what;
};

// Converts the statement as the window does (decode, recognise, scan) and
// compares each transaction with the truth: its date, its signed amount in
// cents, and its payee. The payee check: every word of the merchant's name
// (a run of two or more ASCII letters and digits holding a letter) stands in
// the payee, upper-cased; where the statement has no payee column, in the
// payee or the memo. Letters outside ASCII are left out so that a file read
// with the wrong page is judged by its money and dates, not by its accents.
TZooVerdict ConvertAndCheck(const TZooStatement& statement);

// What a failure shows: the seed, the dimensions, the statement and the
// first difference.
std::string DescribeZooStatement(const TZooStatement& statement, const TZooVerdict& verdict);

// The verdicts of many seeds, told by dimension value.
struct TZooTally {
  int statements = 0;
  int refused = 0;
  int wrong = 0;
  std::vector<uint64_t> wrongSeeds;  // the first few
};

struct TZooRun {
  int statements = 0;
  int refused = 0;
  int wrong = 0;
  std::map<std::pair<std::string, std::string>, TZooTally> byDimension;
  // Every wrong seed with its verdict, and every refusal, by seed.
  std::map<uint64_t, TZooVerdict> wrongSeeds;
  std::map<uint64_t, std::string> wrongReasons;  // see KnownFailureReason
  std::map<uint64_t, std::string> refusedSeeds;
};

// Converts seeds [first, first + count) on threads threads (0: every core).
// With where, only the statements it accepts are converted and counted.
using TZooFilter = std::function<bool(const TZooStatement&)>;
TZooRun RunZoo(uint64_t first, uint64_t count, unsigned threads, const TZooSwitches& switches = {},
               const TZooFilter& where = {});
// Adds one statement's verdict to a run.
void Tally(TZooRun& run, const TZooStatement& statement, const TZooVerdict& verdict);

// The by-dimension table: statements, refusals and wrong results of each
// dimension value, with the first wrong seeds. onlyRefused leaves out the
// values nothing was refused for, and the wrong results.
std::string ZooTable(const TZooRun& run, bool onlyRefused = false);

// The list of known failures: seed and reason, one a line; lines starting
// with "#" are comments.
std::map<uint64_t, std::string> ReadKnownFailures(const std::filesystem::path& file);
void WriteKnownFailures(const std::filesystem::path& file, const TZooRun& run, uint64_t first, uint64_t count);

// The short reason a known-failures line gives: what differs, the
// convention and the money layout.
std::string KnownFailureReason(const TZooStatement& statement, const TZooVerdict& verdict);

}  // namespace kestrow::testing::zoo
