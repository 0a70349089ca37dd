// Pieces made by several threads and used in order on the calling one.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/OrderedWork.h"

namespace kestrow {
namespace {

// Every piece is used once, in order, after it was made, and never more
// than `ahead` pieces wait made beyond the last one used; for any number of
// threads, more than pieces included.
TEST(OrderedWork, PiecesAreUsedInOrderWithABoundedNumberMadeAhead) {
  for (unsigned threads : {1u, 2u, 3u, 8u, 40u})
    for (size_t ahead : {1u, 3u, 100u}) {
      constexpr size_t kPieces = 37;
      std::vector<std::atomic<int>> made(kPieces);
      std::atomic<size_t> madeCount{0};
      std::vector<size_t> used;
      size_t mostAhead = 0;
      RunOrdered(
          kPieces, threads, ahead,
          [&](unsigned worker, size_t p) {
            EXPECT_LT(worker, threads);
            made[p]++;
            madeCount++;
          },
          [&](size_t p) {
            EXPECT_EQ(made[p].load(), 1);
            used.push_back(p);
            mostAhead = std::max(mostAhead, madeCount.load() - used.size());
          });
      ASSERT_EQ(used.size(), kPieces);
      for (size_t p = 0; p < kPieces; ++p) EXPECT_EQ(used[p], p);
      EXPECT_LE(mostAhead, ahead) << threads << " " << ahead;
    }
}

// A piece that fails to be made raises its error where it would be used,
// after every earlier piece was used; a use that fails ends the work there.
TEST(OrderedWork, FailuresAreRaisedInOrder) {
  for (unsigned threads : {1u, 4u}) {
    std::vector<size_t> used;
    EXPECT_THROW(RunOrdered(
                     20, threads, 4,
                     [](unsigned, size_t p) {
                       if (p == 7 || p == 12) throw std::runtime_error("bad piece");
                     },
                     [&](size_t p) { used.push_back(p); }),
                 std::runtime_error);
    EXPECT_EQ(used, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6})) << threads;

    used.clear();
    EXPECT_THROW(RunOrdered(
                     20, threads, 4, [](unsigned, size_t) {},
                     [&](size_t p) {
                       if (p == 3) throw std::logic_error("bad use");
                       used.push_back(p);
                     }),
                 std::logic_error);
    EXPECT_EQ(used, (std::vector<size_t>{0, 1, 2})) << threads;
  }
}

}  // namespace
}  // namespace kestrow
