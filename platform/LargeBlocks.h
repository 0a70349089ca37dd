// Memory for stores that fill large blocks front to back (the texts and the
// transactions of a statement). A block of at least kLargePage bytes is
// taken from the system in whole large pages where the system offers them:
// a store of hundreds of megabytes then costs a few hundred page faults
// instead of one per 4 KiB, and a block goes back to the system at once.
#pragma once

#include <cstddef>

namespace kestrow {

inline constexpr size_t kLargePage = size_t{2} << 20;

// A block of bytes bytes (more than 0), aligned for any object; raises
// std::bad_alloc when there is no memory.
void* AllocateLargeBlock(size_t bytes);
// The same with every byte 0: a block taken from the system comes zeroed,
// so only a smaller one is cleared (and a large one's pages are touched
// only as they are written).
void* AllocateZeroedLargeBlock(size_t bytes);
// Gives back a block of AllocateLargeBlock, with the size it was asked for.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

// Asks that the large-page-aligned part of bytes at memory (a buffer just
// reserved and not yet written, as a large vector's) be backed by large
// pages. Only a hint: nothing changes where the system declines.
void AdviseLargePages(const void* memory, size_t bytes) noexcept;

// Gives the whole large pages inside bytes at memory back to the system: the
// memory stays the caller's, but what it held is gone (it reads as zeros).
// For a buffer whose front will not be read again.
void ReleasePages(void* memory, size_t bytes) noexcept;

}  // namespace kestrow
