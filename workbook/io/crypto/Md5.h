// MD5 (RFC 1321), the hash the RC4 encryption of BIFF8 workbooks derives its
// keys with. Only that reader uses it; it is no general-purpose crypto.
#pragma once

#include "workbook/model/Records.h"

#include <array>
#include <cstdint>

namespace kestrow {

using TMd5Digest = std::array<uint8_t, 16>;

class TMd5 {
 public:
  TMd5() { Reset(); }
  void Reset();
  // Adds bytes to the message.
  void Update(TByteView data);
  // The digest of everything added since the last Reset; the object must be
  // reset before it takes another message.
  TMd5Digest Final();

  static TMd5Digest Hash(TByteView data);

 private:
  void Compress(const uint8_t* block);

  uint32_t FState[4];
  uint8_t FBlock[64];
  size_t FFill;      // bytes in FBlock
  uint64_t FLength;  // message bytes so far
};

}  // namespace kestrow
