// Record bodies for the workbook tests.
#pragma once

#include "tests/workbook/io/biff/ByteBuilder.h"

#include <cstring>
#include <string>

namespace kestrow::test {

inline TBytes NumberBody(uint16_t row, uint16_t col, uint16_t xf, double value) {
  Body b;
  b.W(row).W(col).W(xf);
  uint8_t raw[8];
  std::memcpy(raw, &value, 8);
  for (uint8_t v : raw) b.B(v);
  return b;
}

inline TBytes LabelSstBody(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
  return Body().W(row).W(col).W(xf).D(index);
}

// ROW: row, first and last column, height, two reserved words, option
// dword (bit 8 is always set by writers; bit 5 hides the row).
inline TBytes RowBody(uint16_t row, uint16_t height, uint32_t options = 0x0100) {
  return Body().W(row).W(0).W(1).W(height).W(0).W(0).D(options);
}

inline TBytes Window1Body(uint16_t active) {
  return Body().W(0).W(0).W(20000).W(10000).W(0x38).W(active).W(0).W(1).W(600);
}

inline TBytes DefRowHeightBody(uint16_t flags, uint16_t height) { return Body().W(flags).W(height); }

// 18 bytes, or 10 with shortForm.
inline TBytes Window2Body(uint16_t options, bool shortForm = false) {
  Body b;
  b.W(options).W(0).W(0).W(64).W(0);
  if (!shortForm) b.W(0).W(0).W(0).W(0);
  return b;
}

// SST of 8-bit strings.
inline TBytes SstBody(const std::vector<std::string>& strings) {
  Body b;
  b.D(static_cast<uint32_t>(strings.size())).D(static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) {
    b.W(static_cast<uint16_t>(s.size())).B(0);
    for (char c : s) b.B(static_cast<uint8_t>(c));
  }
  return b;
}

}  // namespace kestrow::test
