#include "workbook/io/crypto/Rc4.h"

#include <utility>

namespace kestrow {

void TRc4::PrepareKey(TByteView key) {
  static const uint8_t kZero = 0;
  const uint8_t* k = key.empty() ? &kZero : key.data();
  const size_t n = key.empty() ? 1 : key.size();
  for (int i = 0; i < 256; ++i) FS[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  if (n == 16) {
    // The block keys of the workbook encryption: one per 1024 bytes read.
    for (int i = 0; i < 256; ++i) {
      j = static_cast<uint8_t>(j + FS[i] + k[i & 15]);
      std::swap(FS[i], FS[j]);
    }
  } else {
    size_t ki = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<uint8_t>(j + FS[i] + k[ki]);
      std::swap(FS[i], FS[j]);
      if (++ki == n) ki = 0;
    }
  }
  FI = 0;
  FJ = 0;
}

void TRc4::Crypt(uint8_t* data, int64_t count) {
  uint8_t i = FI, j = FJ;
  for (int64_t n = 0; n < count; ++n) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = FS[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = FS[j];
    FS[i] = sj;
    FS[j] = si;
    data[n] ^= FS[static_cast<uint8_t>(si + sj)];
  }
  FI = i;
  FJ = j;
}

void TRc4::Skip(int64_t count) {
  uint8_t i = FI, j = FJ;
  for (int64_t n = 0; n < count; ++n) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = FS[i];
    j = static_cast<uint8_t>(j + si);
    FS[i] = FS[j];
    FS[j] = si;
  }
  FI = i;
  FJ = j;
}

}  // namespace kestrow
