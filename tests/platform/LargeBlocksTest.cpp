#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/LargeBlocks.h"
#include "platform/LineStore.h"
#include "platform/UString.h"
#include "tests/support/ResidentPages.h"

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

// Zeroed blocks read as zeros on either side of the large-page size, also
// where the allocator hands back memory it held before.
TEST(LargeBlocks, ZeroedBlocksReadAsZeros) {
  for (size_t size : {size_t{1}, size_t{4096}, kLargePage - 1, kLargePage, 2 * kLargePage + 7}) {
    void* dirty = AllocateLargeBlock(size);
    std::memset(dirty, 0x5A, size);
    FreeLargeBlock(dirty, size);
    auto* bytes = static_cast<unsigned char*>(AllocateZeroedLargeBlock(size));
    size_t nonZero = 0;
    for (size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u) << size;
    FreeLargeBlock(bytes, size);
  }
}

// A store read front to back gives back the lines it has passed (their
// characters, 8-bit and wide, and their places, each over several large
// pages); the lines from there on read as they were, 8-bit and wide lines
// mixed, up to the last line, and a long run of lines of one kind only
// delays the release of the other kind's characters.
TEST(LargeBlocks, LinesGiveBackWhatWasReadAndKeepTheRest) {
  // Wide lines now and then with a run of them in the middle, or the
  // other way round.
  for (const bool mostlyWide : {false, true}) {
    auto line = [&](size_t i) {
      UString s = u"row " + IntToStr(static_cast<int64_t>(i)) + u",";
      s.append(40 + i % 70, static_cast<char16_t>(u'a' + i % 26));
      const bool wide = i % 997 == 0 || (i >= 300000 && i < 300200);
      if (wide != mostlyWide) s += u"\u20AC";
      return s;
    };
    const size_t count = 600000;
    TLineStore store;
    store.reserve(0, count * 90);
    for (size_t i = 0; i < count; ++i) store.push_back(line(i));
    UString scratch;
    for (size_t at : {size_t{0}, size_t{5}, size_t{20000}, size_t{300001}, size_t{300150}, size_t{540000},
                      count - 1, count}) {
      store.ReleaseBefore(at);
      for (size_t i = at; i < count; i += 1 + i % 37)
        ASSERT_EQ(store.View(i, scratch), UStringView(line(i))) << mostlyWide << " " << at << " " << i;
      if (at < count) {
        ASSERT_EQ(store.View(count - 1, scratch), UStringView(line(count - 1)));
      }
    }
    EXPECT_EQ(store.size(), count);
  }
}

using testing::ResidentPages;

// Lines dropped (the store replaced, cleared or destroyed) leave none of
// their large buffers' pages resident, also where the allocator keeps large
// freed blocks in its heap (as it does once large blocks have come and
// gone): a statement's lines replaced by their repaired records would
// otherwise stay resident beside them. The first and last large page of
// each buffer are not looked at: the allocator may write there.
TEST(LargeBlocks, DroppedLinesLeaveNoPageResident) {
  // Large blocks from the heap, as after large blocks came and went.
  // A checking allocator (the sanitizers') takes no such setting and hands
  // out large blocks its own way: there is nothing to look at then.
  if (mallopt(M_MMAP_THRESHOLD, 64 << 20) != 1) GTEST_SKIP() << "the allocator takes no mmap threshold";
  const size_t chars = 12 * kLargePage;
  const std::string narrow(chars, 'a');
  UString wide(chars / 2, u'b');
  wide += u"\u20AC";
  for (const char* way : {"replaced", "cleared", "destroyed"}) {
    SCOPED_TRACE(way);
    auto store = std::make_unique<TLineStore>();
    store->PushNarrow(narrow);
    store->push_back(wide);
    ASSERT_TRUE(store->IsNarrow(0));
    ASSERT_FALSE(store->IsNarrow(1));
    const char* bytes = store->Latin1(0).data();
    UString scratch;
    const char16_t* units = store->View(1, scratch).data();
    auto inner = [](const void* at, size_t size) {
      return ResidentPages(static_cast<const char*>(at) + kLargePage, size - 2 * kLargePage);
    };
    ASSERT_GT(inner(bytes, chars), 0u);
    ASSERT_GT(inner(units, wide.size() * 2), 0u);
    if (std::string_view(way) == "replaced")
      *store = TLineStore{u"x"};
    else if (std::string_view(way) == "cleared")
      store->clear();
    else
      store.reset();
    EXPECT_EQ(inner(bytes, chars), 0u);
    EXPECT_EQ(inner(units, wide.size() * 2), 0u);
  }
}


// A block that only starts its last large page (a text a few bytes over a
// page size) has there only the small pages it writes, not a whole large
// page of them; the large pages it fills are written as ever.
TEST(LargeBlocks, ALastLargePageBarelyUsedHoldsOnlyWhatIsWritten) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t over : {size_t{1}, size_t{12}, page + 1}) {
    const size_t bytes = 3 * kLargePage + over;
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
    std::memset(block, 0x5A, bytes);
    // Resident pages of the last large page's room, whether or not the
    // block's address lets it be a large page.
    const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
    const uintptr_t lastFrom = (end - over) & ~(page - 1);
    EXPECT_LE(ResidentPages(reinterpret_cast<const void*>(lastFrom), kLargePage), (over + page - 1) / page + 1)
        << over;
    EXPECT_EQ(block[bytes - 1], 0x5A);
    EXPECT_EQ(block[0], 0x5A);
    FreeLargeBlock(block, bytes);
  }
}
}  // namespace
}  // namespace kestrow
