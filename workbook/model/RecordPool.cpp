#include "workbook/model/RecordPool.h"

#include <algorithm>

namespace kestrow {

namespace {
// Blocks start small and double up to the largest: a workbook may hold
// thousands of sheets of a record or two, and a large block each would
// make them cost far more than their file.
constexpr size_t kFirstBlockSize = 512;
constexpr size_t kBlockSize = 64 * 1024;
// Once a pool holds this much (a sheet of tens of thousands of rows or
// text cells), its blocks are whole large pages: a page fault per 2 MiB of
// records instead of per 4 KiB.
constexpr size_t kLargeBlocksFrom = 1 << 20;
}

void* TRecordPool::Allocate(size_t size, size_t align) {
  if (!FBlocks.empty()) {
    Block& last = FBlocks.back();
    const size_t start = (FUsed + align - 1) / align * align;
    if (start + size <= last.Size) {
      FUsed = start + size;
      return last.Bytes.get() + start;
    }
  }
  const size_t next = FBlocks.empty()               ? kFirstBlockSize
                      : FReserved >= kLargeBlocksFrom ? kLargePage
                                                      : std::min(FBlocks.back().Size * 2, kBlockSize);
  const size_t blockSize = std::max(size + align, next);
  Block b;
  // Aligned for max_align_t, as operator new would be.
  b.Bytes = std::unique_ptr<std::byte, BlockDeleter>(static_cast<std::byte*>(AllocateLargeBlock(blockSize)),
                                                      BlockDeleter{blockSize});
  b.Size = blockSize;
  FReserved += blockSize;
  FBlocks.push_back(std::move(b));
  FUsed = size;
  return FBlocks.back().Bytes.get();
}

void TRecordPool::TakeOver(TRecordPool& other) {
  if (other.FBlocks.empty()) return;
  // Keep this pool's partly used last block as the one to fill.
  std::vector<Block> merged = std::move(other.FBlocks);
  const size_t otherUsed = other.FUsed;
  if (FBlocks.empty()) {
    FBlocks = std::move(merged);
    FUsed = otherUsed;
  } else {
    Block mine = std::move(FBlocks.back());
    FBlocks.pop_back();
    for (auto& b : merged) FBlocks.push_back(std::move(b));
    FBlocks.push_back(std::move(mine));
  }
  FReserved += other.FReserved;
  other.FBlocks.clear();
  other.FUsed = 0;
  other.FReserved = 0;
}

}  // namespace kestrow
