#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/LargeBlocks.h"

namespace kestrow {
namespace {

// Blocks on either side of the large-page size hold every byte asked for,
// start aligned for any object, do not overlap while held together, and go
// back with the size they were asked for.
TEST(LargeBlocks, HoldEveryByteAskedForOnEitherSideOfTheLargePageSize) {
  const size_t sizes[] = {1, 4096, kLargePage - 1, kLargePage, kLargePage + 1, 3 * kLargePage + 12345};
  void* blocks[std::size(sizes)];
  for (size_t i = 0; i < std::size(sizes); ++i) {
    blocks[i] = AllocateLargeBlock(sizes[i]);
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u) << sizes[i];
    std::memset(blocks[i], static_cast<int>(i + 1), sizes[i]);
  }
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
    EXPECT_EQ(bytes[0], i + 1) << sizes[i];
    EXPECT_EQ(bytes[sizes[i] - 1], i + 1) << sizes[i];
    FreeLargeBlock(blocks[i], sizes[i]);
  }
  FreeLargeBlock(nullptr, kLargePage);
}

}  // namespace
}  // namespace kestrow
