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
// The same by zlib's tables alone, as it is computed without carry-less
// multiplication; the tests compare the two.
uint32_t Crc32Scalar(uint32_t crc, const uint8_t* data, size_t count);

}  // namespace kestrow
