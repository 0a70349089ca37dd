// Record bodies in the BIFF5/7 layouts, whose texts are bytes of a code
// page, and a small BIFF5 workbook stream built from them.
#pragma once

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/ByteBuilder.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow::test::biff5 {

namespace Id {
constexpr uint16_t Formula = 0x0006, Eof = 0x000A, Note = 0x001C, FilePass = 0x002F, Font = 0x0031,
                   Continue = 0x003C, Window1 = 0x003D, CodePage = 0x0042, BoundSheet = 0x0085, RString = 0x00D6,
                   XF = 0x00E0, Dimensions = 0x0200, Blank = 0x0201, Number = 0x0203, Label = 0x0204,
                   BoolErr = 0x0205, String = 0x0207, Window2 = 0x023E, RK = 0x027E, Style = 0x0293,
                   Format = 0x041E, ShrFmla = 0x04BC;
}

inline TBytes Bytes8(const std::string& s) { return TBytes(s.begin(), s.end()); }

inline TBytes Join(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A byte string with a one-byte or two-byte count.
inline TBytes Str8(const TBytes& bytes) { return Join(Body().B(static_cast<uint8_t>(bytes.size())), bytes); }
inline TBytes Str16(const TBytes& bytes) { return Join(Body().W(static_cast<uint16_t>(bytes.size())), bytes); }

inline TBytes Cell(uint16_t row, uint16_t col, uint16_t xf) { return Body().W(row).W(col).W(xf); }

inline TBytes Label(uint16_t row, uint16_t col, uint16_t xf, const TBytes& text) {
  return Join(Cell(row, col, xf), Str16(text));
}

// Runs of (first character, font index) bytes after a one-byte run count.
inline TBytes RString(uint16_t row, uint16_t col, uint16_t xf, const TBytes& text,
                      const std::vector<std::pair<uint8_t, uint8_t>>& runs) {
  Body b;
  b.B(static_cast<uint8_t>(runs.size()));
  for (const auto& [first, font] : runs) b.B(first).B(font);
  return Join(Label(row, col, xf, text), b);
}

inline TBytes Number(uint16_t row, uint16_t col, uint16_t xf, double value) {
  uint8_t raw[8];
  std::memcpy(raw, &value, 8);
  Body b = Body().W(row).W(col).W(xf);
  for (uint8_t v : raw) b.B(v);
  return b;
}

// FORMULA: result bytes, options, the chain word and no tokens.
inline TBytes Formula(uint16_t row, uint16_t col, uint16_t xf, const TBytes& result) {
  return Join(Join(Cell(row, col, xf), result), Body().W(0).D(0).W(0));
}
inline TBytes TextResult() { return Body().B(0).B(0).B(0).B(0).B(0).B(0).W(0xFFFF); }

// FONT: height, options, colour, weight, script, underline, family,
// character set, a reserved byte, the name.
inline TBytes Font(uint8_t charSet, const std::string& name = "Arial") {
  return Join(Body().W(200).W(0).W(0x7FFF).W(400).W(0).B(0).B(0).B(charSet).B(0), Str8(Bytes8(name)));
}

// 16-byte XF: font, format, type word (style bit 2, parent in bits 4-15).
inline TBytes XF(uint16_t font, uint16_t format, bool style) {
  Body b;
  b.W(font).W(format).W(style ? 0xFFF5 : 0x0001);
  for (int i = 0; i < 10; ++i) b.B(0);
  return b;
}

inline TBytes Format(uint16_t id, const std::string& text) { return Join(Body().W(id), Str8(Bytes8(text))); }

// NOTE: row, column, text length, text bytes.
inline TBytes Note(uint16_t row, uint16_t col, const TBytes& text) {
  return Join(Body().W(row).W(col).W(static_cast<uint16_t>(text.size())), text);
}

inline TBytes Window1(uint16_t active) {
  return Body().W(0).W(0).W(20000).W(10000).W(0x38).W(active).W(0).W(1).W(600);
}
inline TBytes Window2() { return Body().W(0x06B6).W(0).W(0).W(64).W(0); }

// BOUNDSHEET with offset 0; answers where the offset is, for Patch.
inline size_t BoundSheet(BiffStreamBuilder& b, const TBytes& name, uint16_t options = 0) {
  const size_t at = b.Bytes.size() + 4;
  b.Record(Id::BoundSheet, Join(Body().D(0).W(options), Str8(name)));
  return at;
}

// A BIFF5 workbook: fonts 0 (Arial, character set 0), 1, 2, 3 and 5 (font 4
// does not exist; font 5 has fontCharSet), a format 0xA4 "0.000", file XF
// 0 a style, 1 a cell format with font 0, 2 one with format 0xA4, 3 one with
// font 5. globalsExtra writes records into the globals (a CODEPAGE, ...);
// each sheet body writes the records of its sheet.
struct Book5 {
  std::vector<std::pair<TBytes, std::function<void(BiffStreamBuilder&)>>> Sheets;
  std::function<void(BiffStreamBuilder&)> GlobalsExtra;
  uint8_t FontCharSet = 0;
  uint16_t Active = 0;
  bool SheetEofs = true;

  TBytes Build() const {
    BiffStreamBuilder b;
    b.Bof(5, 0x0500);
    if (GlobalsExtra) GlobalsExtra(b);
    for (int i = 0; i < 4; ++i) b.Record(Id::Font, Font(0));
    b.Record(Id::Font, Font(FontCharSet, "Local"));
    b.Record(Id::Format, Format(0xA4, "0.000"));
    b.Record(Id::XF, XF(0, 0, true));
    b.Record(Id::XF, XF(0, 0, false));
    b.Record(Id::XF, XF(0, 0xA4, false));
    b.Record(Id::XF, XF(5, 0, false));
    b.Record(Id::Style, Body().W(0x8000).B(0).B(0xFF));
    b.Record(Id::Window1, Window1(Active));
    std::vector<size_t> at;
    for (const auto& sheet : Sheets) at.push_back(BoundSheet(b, sheet.first));
    b.Eof();
    for (size_t i = 0; i < Sheets.size(); ++i) {
      b.PatchHere(at[i]);
      b.Bof(0x10, 0x0500);
      if (Sheets[i].second) Sheets[i].second(b);
      b.Record(Id::Window2, Window2());
      if (SheetEofs || i + 1 < Sheets.size()) b.Eof();
    }
    return b.Bytes;
  }
};

}  // namespace kestrow::test::biff5
