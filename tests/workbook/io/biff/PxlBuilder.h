// Writes small Pocket Excel record streams for the tests: a one-byte id,
// the fixed part of the record (its size follows from the id and the file
// version), then the record's text or formula tokens. Version 1 writes text
// one byte per character, version 2 as UTF-16LE.
#pragma once

#include "workbook/core/Strings.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace kestrow::test {

class PxlBuilder {
 public:
  // Version 1 or 2: what Bof() writes and how texts and the version-dependent
  // records are laid out.
  explicit PxlBuilder(int version = 2) : FVersion(version) {}

  int Version() const { return FVersion; }

  // ---- sections
  // A BOF with this builder's version word (9, or 0x10F) and the type.
  PxlBuilder& Bof(uint16_t type = 5) { return BofWord(FVersion == 1 ? 0x0009 : 0x010F, type); }
  PxlBuilder& BofWord(uint16_t versionWord, uint16_t type) { return B(0x09).W(versionWord).W(type); }
  PxlBuilder& Eof() { return B(0x0A); }

  // ---- workbook globals
  PxlBuilder& CodePage(uint16_t codePage) { return B(0x42).W(codePage); }
  PxlBuilder& Country(uint16_t a = 1, uint16_t b = 1) { return B(0x8C).W(a).W(b); }
  PxlBuilder& Window1(uint16_t activeSheet) { return B(0x3D).W(0).W(activeSheet); }
  PxlBuilder& FilePass() { return B(0x2F).Zeros(14); }
  // height in twentieths of a point, colour byte, weight.
  PxlBuilder& Font(const std::u16string& name, uint16_t height = 200, uint8_t color = 0, uint16_t weight = 400) {
    B(0x31).W(height).W(0).B(color).B(0).W(weight).W(0).B(0).B(0).B(0).B(0);
    return B(static_cast<uint8_t>(name.size())).Text(name);
  }
  PxlBuilder& Format(const std::u16string& text) { return B(0x1E).B(static_cast<uint8_t>(text.size())).Text(text); }
  // An XF record: font, Pocket Excel format id, alignment byte, border
  // flags (bit 0 top, 1 left, 2 bottom, 3 right), fill colour (0xFF none)
  // and, in version 2, the border colours top, left, bottom, right.
  PxlBuilder& XF(uint16_t font, uint16_t formatId, uint8_t align = 0x20, uint8_t borders = 0, uint8_t fill = 0xFF,
                 uint8_t top = 0, uint8_t left = 0, uint8_t bottom = 0, uint8_t right = 0) {
    uint8_t d[22] = {};
    d[0] = static_cast<uint8_t>(font);
    d[1] = static_cast<uint8_t>(font >> 8);
    const int fmt = FVersion == 2 ? 2 : 4;
    d[fmt] = static_cast<uint8_t>(formatId);
    d[fmt + 1] = static_cast<uint8_t>(formatId >> 8);
    d[FVersion == 2 ? 10 : 12] = align;
    d[FVersion == 2 ? 11 : 13] = borders;
    d[14] = fill;
    if (FVersion == 2) {
      d[16] = top;
      d[17] = left;
      d[18] = bottom;
      d[19] = right;
    }
    B(0xE0);
    Bytes.insert(Bytes.end(), d, d + 22);
    return *this;
  }
  PxlBuilder& BoundSheet(const std::u16string& name) { return B(0x85).B(0).B(static_cast<uint8_t>(name.size())).Text(name); }
  PxlBuilder& Name(const std::u16string& name, const TBytes& tokens) {
    B(0x18);
    if (FVersion == 2) W(0);
    B(static_cast<uint8_t>(name.size())).W(static_cast<uint16_t>(tokens.size())).W(0);
    return Text(name).Raw(tokens);
  }

  // ---- sheets
  PxlBuilder& Window2(uint16_t firstRow = 0, uint8_t firstCol = 0, uint8_t byte3 = 0, uint8_t byte4 = 0) {
    B(0x3E).W(firstRow).B(firstCol);
    if (FVersion == 2) B(byte3).B(byte4);
    return *this;
  }
  PxlBuilder& DefaultRowHeight(uint16_t flags, uint16_t height) { return B(0x25).W(flags).W(height); }
  PxlBuilder& DefColWidth(uint16_t width) { return B(0x55).W(width).Zeros(4); }
  PxlBuilder& ColInfo() { return B(0x7D).Zeros(FVersion == 2 ? 9 : 6); }
  PxlBuilder& Selection() { return B(0x1D).Zeros(9); }
  PxlBuilder& Pane() { return B(0x41).Zeros(9); }
  PxlBuilder& Row(uint16_t row, uint16_t height, bool hidden = false, uint16_t xf = 0) {
    return B(0x08).W(row).W(height).B(hidden ? 1 : 0).B(0).W(xf);
  }

  // ---- cells
  PxlBuilder& Blank(uint16_t row, uint8_t col, uint16_t xf = 0) { return B(0x01).Cell(row, col, xf); }
  PxlBuilder& Number(uint16_t row, uint8_t col, double value, uint16_t xf = 0) {
    return B(0x03).Cell(row, col, xf).Double(value);
  }
  PxlBuilder& Label(uint16_t row, uint8_t col, const std::u16string& text, uint16_t xf = 0) {
    return B(0x04).Cell(row, col, xf).W(static_cast<uint16_t>(text.size())).Text(text);
  }
  PxlBuilder& BoolErr(uint16_t row, uint8_t col, uint8_t value, bool isError, uint16_t xf = 0) {
    return B(0x05).Cell(row, col, xf).B(value).B(isError ? 1 : 0);
  }
  // A formula whose cached result is a number.
  PxlBuilder& Formula(uint16_t row, uint8_t col, double cached, const TBytes& tokens, uint16_t xf = 0) {
    B(0x06).Cell(row, col, xf).Double(cached);
    return B(0).W(static_cast<uint16_t>(tokens.size())).Raw(tokens);
  }
  // A formula whose text result follows in a STRING record.
  PxlBuilder& StringFormula(uint16_t row, uint8_t col, const TBytes& tokens, uint16_t xf = 0) {
    B(0x06).Cell(row, col, xf);
    B(0).Zeros(5).W(0xFFFF);  // result kind 0 (text) with the 0xFFFF mark
    return B(0).W(static_cast<uint16_t>(tokens.size())).Raw(tokens);
  }
  PxlBuilder& String(const std::u16string& text) {
    B(0x07);
    if (FVersion == 2) W(static_cast<uint16_t>(text.size()));
    else B(static_cast<uint8_t>(text.size())).B(0);
    return Text(text);
  }

  // ---- bytes
  PxlBuilder& B(uint8_t v) {
    Bytes.push_back(v);
    return *this;
  }
  PxlBuilder& W(uint16_t v) { return B(static_cast<uint8_t>(v)).B(static_cast<uint8_t>(v >> 8)); }
  PxlBuilder& Double(double v) {
    uint8_t d[8];
    std::memcpy(d, &v, 8);
    Bytes.insert(Bytes.end(), d, d + 8);
    return *this;
  }
  PxlBuilder& Zeros(size_t n) {
    Bytes.insert(Bytes.end(), n, 0);
    return *this;
  }
  PxlBuilder& Raw(const TBytes& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Characters in this version's form, without a count.
  PxlBuilder& Text(const std::u16string& text) {
    for (char16_t c : text) {
      if (FVersion == 2) W(static_cast<uint16_t>(c));
      else B(static_cast<uint8_t>(c));
    }
    return *this;
  }
  PxlBuilder& Cell(uint16_t row, uint8_t col, uint16_t xf) { return W(row).B(col).W(xf); }

  TBytes Bytes;

 private:
  int FVersion;
};

}  // namespace kestrow::test
