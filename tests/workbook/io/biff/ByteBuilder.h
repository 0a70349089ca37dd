// Little-endian record bodies for the loader tests.
#pragma once

#include "workbook/core/Strings.h"

#include <cstdint>
#include <initializer_list>

namespace kestrow {

struct Body {
  TBytes b;
  Body& B(uint8_t v) { b.push_back(v); return *this; }
  Body& W(uint16_t v) { return B(static_cast<uint8_t>(v)).B(static_cast<uint8_t>(v >> 8)); }
  Body& D(uint32_t v) { return W(static_cast<uint16_t>(v)).W(static_cast<uint16_t>(v >> 16)); }
  Body& Bytes(std::initializer_list<uint8_t> v) { b.insert(b.end(), v); return *this; }
  // Only the first n bytes.
  Body& Cut(size_t n) { if (b.size() > n) b.resize(n); return *this; }
  operator TBytes() const { return b; }
};

}  // namespace kestrow
