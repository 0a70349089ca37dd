// Workbooks of many distinct number formats: tens of thousands of custom
// formats of 255 characters in a package, or thousands of 8,000 in an
// ".xls", each shown by some of 100,000 number cells (in turn, by a stride
// or at random), and the same file with every cell in the first format.
// A cell's cost is not to depend on how many formats the workbook holds.
// And formats of one shape made distinct by a number: padding marks, or
// empty literals (doubled quotes), around a five-digit literal.
#pragma once

#include "tests/support/HostileWorkbooks.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestrow::testing::hostile {

// What the formats' number sections ask of the renderer.
enum class FormatKind {
  Amount,   // a currency text and "#,##0.00": the shortest road
  Walk,     // a bracket and empty quotes before "#,##0.00": a prepared walk
  Date,     // a locale tag, a bracket and quotes around a date and a time
  Elapsed,  // "[h]:mm:ss" and quotes
  Mixed,    // the four above in turn
  Long,     // a literal of the whole length before "0.00": more text than
            // the cells justify, so the export is refused
  ElapsedRuns,  // "[h]m" repeated: elapsed hours, each with its minutes
  // Two elapsed hours, then ".[" repeated: every "." asks for the second
  // fractions after it across a "[" that takes the rest of the section
  // (Open) or that the one "]" at the end closes (Closed).
  ElapsedPointsOpen,
  ElapsedPointsClosed,
};
// Which format each cell takes.
enum class FormatOrder { RoundRobin, Stride, Random, First };

// Format k of kind, of about length characters, distinct from every other k.
inline std::string DistinctFormat(FormatKind kind, size_t k, size_t length) {
  if (kind == FormatKind::Mixed) kind = static_cast<FormatKind>(k % 4);
  const std::string id = std::to_string(k);
  std::string head, tail;
  switch (kind) {
    case FormatKind::Amount:
      // The number sections stay short; the text section takes the length.
      head = "[$k" + id + "]#,##0.00_);([$k" + id + "]#,##0.00);0.00;\"";
      tail = "\"@";
      break;
    case FormatKind::Walk:
      head = "[k" + id + "]";
      tail = "#,##0.00;(#,##0.00);0.00";
      break;
    case FormatKind::Date:
      head = "[$-409][k" + id + "]";
      tail = "d mmm yyyy h:mm";
      break;
    case FormatKind::Elapsed:
      head = "[h]:mm:ss[k" + id + "]";
      tail = "\\ AM/PM";
      break;
    case FormatKind::Long:
      head = "\"" + id;
      tail = "\"0.00";
      break;
    case FormatKind::ElapsedRuns: {
      // Every bracket asks what the section shows after it.
      std::string format = "[k" + id + "]";
      while (format.size() + 4 <= length) format += "[h]m";
      return format;
    }
    case FormatKind::ElapsedPointsOpen:
    case FormatKind::ElapsedPointsClosed: {
      const bool closed = kind == FormatKind::ElapsedPointsClosed;
      std::string format = "[k" + id + "][h] [h]";
      while (format.size() + 2 + (closed ? 1 : 0) <= length) format += ".[";
      return closed ? format + "]" : format;
    }
    case FormatKind::Mixed:
      break;
  }
  std::string format = head;
  // Empty quotes write nothing; the padding of the text section and of the
  // long literal is a letter.
  const bool quotes = kind != FormatKind::Amount && kind != FormatKind::Long;
  while (format.size() + tail.size() + (quotes ? 2 : 1) <= length) format += quotes ? "\"\"" : "q";
  return format + tail;
}

// count formats, format k made by format(k).
template <class Format>
std::vector<std::string> FormatsOf(size_t count, Format format) {
  std::vector<std::string> formats;
  formats.reserve(count);
  for (size_t k = 0; k < count; ++k) formats.push_back(format(k));
  return formats;
}

inline std::vector<std::string> DistinctFormats(FormatKind kind, size_t count, size_t length) {
  return FormatsOf(count, [&](size_t k) { return DistinctFormat(kind, k, length); });
}

// The format (0-based) of each of cells cells.
inline std::vector<uint32_t> FormatOfCells(FormatOrder order, size_t formats, size_t cells) {
  std::vector<uint32_t> of(cells, 0);
  std::mt19937_64 random(20261214);
  // A stride prime to every count below 65,536 but its own multiples.
  const size_t stride = 7919;
  for (size_t i = 0; i < cells; ++i) {
    switch (order) {
      case FormatOrder::RoundRobin: of[i] = static_cast<uint32_t>(i % formats); break;
      case FormatOrder::Stride: of[i] = static_cast<uint32_t>((i * stride) % formats); break;
      case FormatOrder::Random: of[i] = static_cast<uint32_t>(random() % formats); break;
      case FormatOrder::First: break;
    }
  }
  return of;
}

// rows rows of cols cells, all value, cell i in custom format of[i] (cell
// format of[i] + 1, number format 164 + of[i]).
inline Bytes DistinctFormatsXlsx(const std::vector<std::string>& formats, size_t rows, size_t cols,
                                 const std::string& value, FormatOrder order) {
  TXlsxParts p;
  p.styles = CustomFormatStyles(formats);
  const std::vector<uint32_t> of = FormatOfCells(order, formats.size(), rows * cols);
  p.sheetData.clear();
  size_t i = 0;
  for (size_t r = 0; r < rows; ++r) {
    p.sheetData += "<row>";
    for (size_t c = 0; c < cols; ++c)
      p.sheetData += "<c s=\"" + std::to_string(1 + of[i++]) + "\"><v>" + value + "</v></c>";
    p.sheetData += "</row>";
  }
  return Xlsx(p);
}

// The same as an ".xls": FORMAT records of 8-bit characters (up to about
// 8,200 each), rows at most 65,536.
inline Bytes DistinctFormatsXls(const std::vector<std::string>& formats, size_t rows, size_t cols, double value,
                                FormatOrder order) {
  kestrow::test::BiffStreamBuilder w;
  // Cell format i shows number format 163 + i, custom format i - 1.
  const size_t sheetAt = NumberFormatGlobals(w, formats, 1, formats.size(), [](size_t i) { return 163 + i; });
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  const std::vector<uint32_t> of = FormatOfCells(order, formats.size(), rows * cols);
  size_t i = 0;
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c)
      w.Record(0x0203, kestrow::test::NumberBody(static_cast<uint16_t>(r), static_cast<uint16_t>(c),
                                                 static_cast<uint16_t>(1 + of[i++]), value));
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

}  // namespace kestrow::testing::hostile

namespace kestrow::testing::hostile {

// The shapes of the numbered formats: a number, then padding marks ("_)",
// each the width of a parenthesis) up to the length, then the literal; or
// empty literals ("", "&quot;&quot;" in a styles part) up to the length,
// then the literal and a number.
enum class NumberedShape { Padding, EmptyQuotes };

// Format k of about length characters (at least 20) in the shape, its
// number k (below 100,000) a literal of five digits:
// 0.00_)_)..._)"00042", or """"..."""00042"0.00.
inline std::string NumberedFormat(NumberedShape shape, size_t k, size_t length) {
  const std::string digits = std::to_string(k % 100000);
  const std::string literal = "\"" + std::string(5 - digits.size(), '0') + digits + "\"";
  const bool padding = shape == NumberedShape::Padding;
  std::string format = padding ? "0.00" : "";
  const std::string end = padding ? literal : literal + "0.00";
  while (format.size() + end.size() + 2 <= length) format += padding ? "_)" : "\"\"";
  return format + end;
}

inline std::vector<std::string> NumberedFormats(NumberedShape shape, size_t count, size_t length) {
  return FormatsOf(count, [&](size_t k) { return NumberedFormat(shape, k, length); });
}

}  // namespace kestrow::testing::hostile
