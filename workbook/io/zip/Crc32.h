// The CRC-32 of zip entries (the reflected polynomial 0xEDB88320), as
// zlib's crc32 computes it: Crc32(Crc32(0, a), b) is the CRC of a then b.
// Long runs are folded with carry-less multiplication where the processor
// has it, several times faster than the table-driven loop; the result is
// the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrow {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t count);

}  // namespace kestrow
