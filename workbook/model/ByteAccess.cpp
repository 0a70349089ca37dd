/*
 * Bounds-checked little-endian access to byte buffers, plus comparisons and a growable list of
 * 32-bit values read from such buffers. Each getter and setter passes its span through CheckRange
 * first, so a read or write outside the buffer raises ErrorReadingRecord instead of touching
 * memory. The comparison helpers report a mismatch rather than raising.
 */
#include "workbook/model/ByteAccess.h"

#include "workbook/core/Messages.h"

#include <algorithm>
#include <cstring>
#include "workbook/core/RuntimeErrors.h"

namespace kestrow {

void BitOps::CheckRange(size_t size, int64_t pos, int64_t count) {
  // The test is done in unsigned terms as count against size minus pos, so pos plus count never
  // has to be formed and cannot overflow; with size 10, pos 8 passes for count 2 and fails for
  // count 3.
  if (pos < 0 || count < 0 || static_cast<uint64_t>(pos) > size || static_cast<uint64_t>(count) > size - static_cast<uint64_t>(pos))
    XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
}

uint8_t BitOps::GetByte(const uint8_t* data, size_t size, int64_t pos) {
  CheckRange(size, pos, 1);
  return data[pos];
}

uint16_t BitOps::GetWord(const uint8_t* data, size_t size, int64_t pos) {
  CheckRange(size, pos, 2);
  return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
}

void BitOps::SetWord(TBytes& data, int64_t pos, uint16_t value) {
  CheckRange(data.size(), pos, 2);
  data[pos] = static_cast<uint8_t>(value);
  data[pos + 1] = static_cast<uint8_t>(value >> 8);
}

int64_t BitOps::GetCardinal(const uint8_t* data, size_t size, int64_t pos) {
  CheckRange(size, pos, 4);
  return static_cast<int64_t>(static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
                              (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24));
}

void BitOps::SetCardinal(TBytes& data, int64_t pos, int64_t value) {
  CheckRange(data.size(), pos, 4);
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) data[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

void BitOps::IncCardinal(TBytes& data, int64_t pos, int64_t delta) {
  SetCardinal(data, pos, GetCardinal(data, pos) + delta);
}

int32_t BitOps::GetInt32(const uint8_t* data, size_t size, int64_t pos) {
  // Only the low 32 bits are reinterpreted as signed: bytes FF FF FF FF give 4294967295 as a
  // cardinal and -1 here.
  return static_cast<int32_t>(static_cast<uint32_t>(GetCardinal(data, size, pos)));
}

double BitOps::GetDouble(const uint8_t* data, size_t size, int64_t pos) {
  CheckRange(size, pos, 8);
  uint64_t bits = 0;
  // Bytes are taken from the last to the first, so the byte at pos ends up lowest, giving a
  // little-endian value whatever the host's byte order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | data[pos + i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

int64_t BitOps::GetIncMaxMin(int64_t value, int64_t delta, int64_t max, int64_t min) {
  int64_t r = value + delta;
  // The upper bound is applied before the lower one, so when max is below min the result is min;
  // value 5 with delta 10, max 12 and min 0 gives 12.
  if (r > max) r = max;
  if (r < min) r = min;
  return r;
}

uint32_t BitOps::GetBool(const TBytes& flags, int highIndex) {
  uint32_t r = 0;
  // Bit i is set when byte i is nonzero, and at most 32 bytes are looked at.
  for (int i = 0; i <= highIndex && i < 32; ++i)
    if (GetByte(flags, i) != 0) r |= 1u << i;
  return r;
}

bool BitOps::CompareMem(const TBytes& a, const TBytes& b) { return a == b; }

bool BitOps::CompareMem(const TBytes& a, const TBytes& b, int64_t bOffset) {
  // A that does not fit inside b at this offset is a mismatch, not an error; an empty a matches at
  // any offset up to b's size.
  if (bOffset < 0 || static_cast<uint64_t>(bOffset) > b.size() || a.size() > b.size() - static_cast<uint64_t>(bOffset))
    return false;
  return a.empty() || std::memcmp(a.data(), b.data() + bOffset, a.size()) == 0;
}

bool BitOps::CompareMem(const uint8_t* p1, int64_t size1, const uint8_t* p2, int64_t size2) {
  if (size1 != size2) return false;
  if (size1 == 0) return true;
  // With equal nonzero sizes, a null pointer is equal only to another null pointer.
  if (p1 == nullptr || p2 == nullptr) return p1 == p2;
  return std::memcmp(p1, p2, static_cast<size_t>(size1)) == 0;
}

int BitOps::CompareMemOrdinal(const uint8_t* a, int64_t lenA, const uint8_t* b, int64_t lenB) {
  const bool hasA = a != nullptr && lenA > 0;
  const bool hasB = b != nullptr && lenB > 0;
  if (!hasA) return hasB ? -1 : 0;
  if (!hasB) return 1;
  // Length decides first, so any shorter block sorts before any longer one whatever its bytes; a
  // null pointer counts as empty.
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  const int c = std::memcmp(a, b, static_cast<size_t>(lenA));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void UInt32List::AddFromBytes(const uint8_t* data, size_t size, int64_t pos, int64_t count) {
  if (count < 0) XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
  BitOps::CheckRange(size, pos, count * 4);
  // Room for what comes, growing by at least half: a table read a sector
  // at a time (a compound file's sector table) would otherwise be copied
  // whole for each sector, a cost that grew with the square of the file.
  const size_t needed = FItems.size() + static_cast<size_t>(count);
  if (needed > FItems.capacity()) FItems.reserve(std::max(needed, FItems.capacity() + FItems.capacity() / 2));
  for (int64_t i = 0; i < count; ++i) FItems.push_back(static_cast<uint32_t>(BitOps::GetCardinal(data, size, pos + 4 * i)));
}

void UInt32List::SetCapacity(size_t n) {
  if (n > FItems.capacity()) FItems.reserve(n);
  else if (n < FItems.capacity() && n >= FItems.size()) {
    std::vector<uint32_t> copy;
    copy.reserve(n);
    copy.assign(FItems.begin(), FItems.end());
    FItems.swap(copy);
  }
}

uint32_t UInt32List::Get(int64_t index) const {
  if (index < 0 || index >= Count()) throw EArgumentOutOfRangeException();
  return FItems[static_cast<size_t>(index)];
}

void UInt32List::Set(int64_t index, uint32_t value) {
  if (index < 0 || index >= Count()) throw EArgumentOutOfRangeException();
  FItems[static_cast<size_t>(index)] = value;
}

int ConvertZLibCompressionLevel(int level) {
  switch (level) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 3;
    // Levels other than 1, 2 and 3, including 0 and negative ones, all map to 2.
    default: return 2;
  }
}

}  // namespace kestrow
