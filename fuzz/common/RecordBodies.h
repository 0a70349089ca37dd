// Fuzz input as BIFF record bodies, shared by the targets that read records
// and their CONTINUE chains.
#pragma once

#include "workbook/model/Records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

// The input cut into record bodies: a length byte pair, then that many bytes
// (fewer at the end of the input). There is always at least one body.
inline std::vector<TBytes> RecordBodies(const uint8_t* data, size_t size) {
  std::vector<TBytes> bodies;
  size_t pos = 0;
  while (pos < size || bodies.empty()) {
    size_t length = 0;
    if (pos + 2 <= size) {
      length = data[pos] | (data[pos + 1] << 8);
      pos += 2;
    } else {
      pos = size;
    }
    length = std::min(length, size - pos);
    bodies.emplace_back(data + pos, data + pos + length);
    pos += length;
  }
  return bodies;
}

// The bodies after the first as a chain of CONTINUE records, built from its
// end so that no link is walked twice; null when there is only one body. The
// caller owns the chain (a record takes it over).
inline TContinueRecord* ContinueChain(const std::vector<TBytes>& bodies) {
  TContinueRecord* chain = nullptr;
  for (size_t i = bodies.size(); i-- > 1;) {
    auto* c = new TContinueRecord(0x3C, bodies[i]);
    if (chain != nullptr) TContinueRecord::AddContinue(*c, std::unique_ptr<TContinueRecord>(chain));
    chain = c;
  }
  return chain;
}

}  // namespace kestrow
