// The RC4 stream cipher, as the RC4 encryption of BIFF8 workbooks uses it:
// keyed anew for every 1024-byte block of the stream. Only that reader uses
// it; it is no general-purpose crypto.
#pragma once

#include "workbook/model/Records.h"

#include <cstdint>

namespace kestrow {

class TRc4 {
 public:
  // The key schedule over the key bytes repeated; an empty key counts as one
  // zero byte.
  void PrepareKey(TByteView key);
  // XORs count bytes with the generator's next output bytes.
  void Crypt(uint8_t* data, int64_t count);
  // Advances the generator by count bytes; nothing for count 0 or less.
  void Skip(int64_t count);

 private:
  uint8_t FS[256] = {};
  uint8_t FI = 0;
  uint8_t FJ = 0;
};

}  // namespace kestrow
