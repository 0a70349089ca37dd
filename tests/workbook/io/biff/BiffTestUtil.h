// Byte builders for record bodies and CONTINUE chains in the loader tests.
#pragma once

#include "workbook/model/Records.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kestrow {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Word(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// The characters of an ASCII text, one byte each.
inline Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A record of id with the first body and each further body as a CONTINUE
// record.
inline std::unique_ptr<TxBaseRecord> Chain(int32_t id, const std::vector<Bytes>& bodies) {
  auto head = std::make_unique<TxBaseRecord>(id, bodies.empty() ? Bytes{} : bodies[0]);
  TxBaseRecord* last = head.get();
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto next = std::make_unique<TContinueRecord>(0x3C, bodies[i]);
    TContinueRecord* raw = next.get();
    TContinueRecord::AddContinue(*last, std::move(next));
    last = raw;
  }
  return head;
}

}  // namespace kestrow
