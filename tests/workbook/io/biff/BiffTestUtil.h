// Byte builders for record bodies and CONTINUE chains in the loader tests.
#pragma once

#include "tests/workbook/model/ValueTestUtil.h"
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

}  // namespace kestrow
