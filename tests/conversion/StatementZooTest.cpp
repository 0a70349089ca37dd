// The statement zoo: generated statements in the shapes banks, card issuers
// and payment apps export, each converted through the window's road and
// compared with the transactions it was written from. A refusal is no
// failure; a silent wrong result is, unless its seed stands in the list of
// known failures, and a listed seed that converts right fails too, so the
// list only shrinks.
//
// KESTROW_ZOO_COUNT and KESTROW_ZOO_FIRST_SEED run other seeds (deep runs);
// KESTROW_ZOO_WRITE_KNOWN=FILE writes the known failures of the fixed set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/zoo/StatementZoo.h"
#include "tests/support/zoo/ZooRoad.h"

namespace kestrow::testing::zoo {
namespace {

constexpr uint64_t kFirstSeed = 1;
constexpr uint64_t kSeedCount = 400;
constexpr int kShards = 8;
constexpr int kShownInFull = 20;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

TZooSwitches Switches() { return {}; }

const std::map<uint64_t, std::string>& Known() {
  static const std::map<uint64_t, std::string> known =
      ReadKnownFailures(std::filesystem::path(KESTROW_TEST_DATA) / "zoo" / "known_failures.txt");
  return known;
}

// The seeds whose remainder by kShards is shard: ctest runs the shards side
// by side.
void RunShard(int shard) {
  const uint64_t first = EnvNumber("KESTROW_ZOO_FIRST_SEED", kFirstSeed);
  const uint64_t count = EnvNumber("KESTROW_ZOO_COUNT", kSeedCount);
  TZooRun run;
  int unlisted = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    if (static_cast<int>(seed % kShards) != shard) continue;
    const TZooStatement zoo = MakeZooStatement(seed, Switches());
    const TZooVerdict verdict = ConvertAndCheck(zoo);
    Tally(run, zoo, verdict);
    const auto listed = Known().find(seed);
    const bool wrong = verdict.kind == TZooVerdict::Kind::Wrong;
    // A deep run may fail thousands of times: the first few show their
    // statements, the rest a line each.
    if (wrong && listed == Known().end() && ++unlisted <= kShownInFull)
      ADD_FAILURE() << "A statement converts wrong without a message:\n" << DescribeZooStatement(zoo, verdict);
    else if (wrong && listed == Known().end())
      ADD_FAILURE() << "seed " << seed << " converts wrong: " << KnownFailureReason(zoo, verdict) << ": "
                    << verdict.message;
    if (!wrong && listed != Known().end())
      ADD_FAILURE() << "Seed " << seed << " is listed as a known failure (" << listed->second << ") but now "
                    << (verdict.kind == TZooVerdict::Kind::Right ? "converts right" : "is refused")
                    << ": delete its line from tests/data/zoo/known_failures.txt.";
  }
  std::cout << "shard " << shard << ": " << run.statements << " statements, " << run.refused << " refused, "
            << run.wrong << " wrong\n";
  if (run.refused > 0) {
    std::cout << "refusals by dimension:\n" << ZooTable(run, true);
    for (const auto& [seed, message] : run.refusedSeeds) std::cout << "  seed " << seed << ": " << message << "\n";
  }
}

#define KESTROW_ZOO_SHARD(n) \
  TEST(StatementZoo, Shard##n) { RunShard(n); }
KESTROW_ZOO_SHARD(0)
KESTROW_ZOO_SHARD(1)
KESTROW_ZOO_SHARD(2)
KESTROW_ZOO_SHARD(3)
KESTROW_ZOO_SHARD(4)
KESTROW_ZOO_SHARD(5)
KESTROW_ZOO_SHARD(6)
KESTROW_ZOO_SHARD(7)
static_assert(kShards == 8, "one test a shard");

// The same seed draws the same statement.
TEST(StatementZoo, SeedsAreRepeatable) {
  for (uint64_t seed : {1ull, 77ull, 123456789ull}) {
    const TZooStatement a = MakeZooStatement(seed, Switches());
    const TZooStatement b = MakeZooStatement(seed, Switches());
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.truth.size(), b.truth.size());
  }
}

// Writes the known failures of the fixed set when asked.
TEST(StatementZoo, WriteKnownFailures) {
  const char* path = std::getenv("KESTROW_ZOO_WRITE_KNOWN");
  if (!path || !*path) GTEST_SKIP() << "set KESTROW_ZOO_WRITE_KNOWN=FILE to write the list";
  const TZooRun run = RunZoo(kFirstSeed, kSeedCount, 0, Switches());
  WriteKnownFailures(path, run, kFirstSeed, kSeedCount);
  std::cout << ZooTable(run);
}

}  // namespace
}  // namespace kestrow::testing::zoo
