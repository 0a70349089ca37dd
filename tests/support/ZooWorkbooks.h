// Writes a grid of cells as the one sheet of an ".xlsx" package or of an
// ".xls" (a BIFF8 workbook stream in a compound file), the way spreadsheet
// programs store them: texts as shared strings (or inline), numbers and
// dates as numbers shown through their number formats, each distinct format
// stored once. Generated statements go through these to reach the workbook
// reader as a bank's export would.
#pragma once

#include "tests/support/OneSheetWorkbooks.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow::testing::zoo {

struct TZooCell {
  enum class Kind { Empty, Text, Number, Date };
  Kind kind = Kind::Empty;
  std::string text;    // UTF-8, for Text
  double number = 0;   // Number: the value; Date: serial day count since 1899-12-30 (fraction = time of day)
  std::string format;  // number format code for Number and Date; empty = General
};
using TZooGrid = std::vector<std::vector<TZooCell>>;  // rows of cells, row 0 first; rows may differ in length

struct TZooWorkbookOptions {
  bool sharedStrings = true;  // .xlsx: a shared-string table, or each text inline in its cell
};

namespace detail {

// The number formats every spreadsheet program knows by number, whatever
// the locale, and so stores without their text; -1 for any other.
inline int BuiltInFormat(const std::string& format) {
  static const std::map<std::string, int> builtIn = {
      {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4}, {"0%", 9}, {"0.00%", 10}, {"@", 49}};
  const auto it = builtIn.find(format);
  return it == builtIn.end() ? -1 : it->second;
}

// The number formats of a grid's number and date cells, each once: the cell
// format each shows (0 General, then one a distinct format in the order
// met), the number format of each cell format, and the texts of the custom
// formats (numbered from 164).
struct TFormats {
  std::vector<int> numberFormatOfXf = {0};
  std::vector<std::string> custom;
  std::map<std::string, int> xfOf;

  int Xf(const TZooCell& cell) {
    if (cell.format.empty()) return 0;
    const auto [it, added] = xfOf.emplace(cell.format, static_cast<int>(numberFormatOfXf.size()));
    if (added) {
      int id = BuiltInFormat(cell.format);
      if (id < 0) {
        id = 164 + static_cast<int>(custom.size());
        custom.push_back(cell.format);
      }
      numberFormatOfXf.push_back(id);
    }
    return it->second;
  }
};

inline bool IsValue(const TZooCell& cell) {
  return cell.kind == TZooCell::Kind::Number || cell.kind == TZooCell::Kind::Date;
}

// The shortest text that reads back as the same double.
inline std::string NumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::runtime_error("number text");
  return std::string(buffer, end);
}

inline std::string StylesPart(const TFormats& formats) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"" + kMain + "\">";
  if (!formats.custom.empty()) {
    s += "<numFmts count=\"" + std::to_string(formats.custom.size()) + "\">";
    for (size_t k = 0; k < formats.custom.size(); ++k)
      s += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"" + XmlEscaped(formats.custom[k]) +
           "\"/>";
    s += "</numFmts>";
  }
  s += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
       "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
       "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
       "borderId=\"0\"/></cellStyleXfs>";
  s += "<cellXfs count=\"" + std::to_string(formats.numberFormatOfXf.size()) + "\">";
  for (size_t i = 0; i < formats.numberFormatOfXf.size(); ++i) {
    s += "<xf numFmtId=\"" + std::to_string(formats.numberFormatOfXf[i]) +
         "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
    s += i == 0 ? "/>" : " applyNumberFormat=\"1\"/>";
  }
  return s + "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
             "</cellStyles></styleSheet>";
}

// A text as the content of a <t> element, its edge blanks kept.
inline std::string TextElement(const std::string& text) {
  const bool edges = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                       text.back() == '\t' || text.front() == '\n' || text.back() == '\n');
  return std::string(edges ? "<t xml:space=\"preserve\">" : "<t>") + XmlEscaped(text) + "</t>";
}

// The RK form of value (a 30-bit integer, or one of hundredths, or a double
// whose low 34 bits are zero) when it has one exactly.
inline bool RkValue(double value, uint32_t& rk) {
  const auto asInteger = [](double v, int64_t& n) {
    if (!(std::fabs(v) < 536870912.0)) return false;  // 2^29
    n = static_cast<int64_t>(v);
    return static_cast<double>(n) == v;
  };
  int64_t n = 0;
  if (asInteger(value, n)) {
    rk = static_cast<uint32_t>(n) << 2 | 2;
    return true;
  }
  if (asInteger(std::round(value * 100), n) && static_cast<double>(n) / 100 == value) {
    rk = static_cast<uint32_t>(n) << 2 | 3;
    return true;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  if ((bits & 0x3FFFFFFFFull) == 0) {
    rk = static_cast<uint32_t>(bits >> 32);
    return true;
  }
  return false;
}

}  // namespace detail

// The grid as the one sheet of a package: a styles part always, texts in a
// shared-string table (each distinct text once) or inline in their cells.
inline std::vector<uint8_t> ZooXlsx(const TZooGrid& grid, const TZooWorkbookOptions& options = {}) {
  detail::TFormats formats;
  std::map<std::string, size_t> stringIndex;
  std::vector<const std::string*> strings;
  size_t references = 0;
  TXlsxParts p;
  p.sheetData.clear();
  for (size_t r = 0; r < grid.size(); ++r) {
    const std::string row = std::to_string(r + 1);
    std::string cells;
    for (size_t c = 0; c < grid[r].size(); ++c) {
      const TZooCell& cell = grid[r][c];
      if (cell.kind == TZooCell::Kind::Empty) continue;
      cells += "<c r=\"" + ColumnLetters(static_cast<uint32_t>(c)) + row + "\"";
      if (detail::IsValue(cell)) {
        const int xf = formats.Xf(cell);
        if (xf != 0) cells += " s=\"" + std::to_string(xf) + "\"";
        cells += "><v>" + detail::NumberText(cell.number) + "</v></c>";
      } else if (options.sharedStrings) {
        const auto [it, added] = stringIndex.emplace(cell.text, strings.size());
        if (added) strings.push_back(&it->first);
        ++references;
        cells += " t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
      } else {
        cells += " t=\"inlineStr\"><is>" + detail::TextElement(cell.text) + "</is></c>";
      }
    }
    if (!cells.empty()) p.sheetData += "<row r=\"" + row + "\">" + cells + "</row>";
  }
  if (!strings.empty()) {
    p.sharedStrings = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + kMain +
                      "\" count=\"" + std::to_string(references) + "\" uniqueCount=\"" +
                      std::to_string(strings.size()) + "\">";
    for (const std::string* s : strings) p.sharedStrings += "<si>" + detail::TextElement(*s) + "</si>";
    p.sharedStrings += "</sst>";
  }
  p.styles = detail::StylesPart(formats);
  return Xlsx(p);
}

// The grid as the one sheet of a BIFF8 workbook (at most 65,536 rows of 256
// cells): texts in the shared-string table, numbers as RK records where
// they have an exact RK form and NUMBER records otherwise.
inline std::vector<uint8_t> ZooXls(const TZooGrid& grid) {
  if (grid.size() > 65536) throw std::length_error("an .xls sheet holds 65,536 rows");
  detail::TFormats formats;
  std::map<std::string, uint32_t> stringIndex;
  std::vector<UString> strings;
  uint32_t references = 0;
  kestrow::test::BiffStreamBuilder cells;
  for (size_t r = 0; r < grid.size(); ++r) {
    if (grid[r].size() > 256) throw std::length_error("an .xls row holds 256 cells");
    for (size_t c = 0; c < grid[r].size(); ++c) {
      const TZooCell& cell = grid[r][c];
      const auto row = static_cast<uint16_t>(r);
      const auto col = static_cast<uint16_t>(c);
      if (cell.kind == TZooCell::Kind::Empty) continue;
      if (detail::IsValue(cell)) {
        const auto xf = static_cast<uint16_t>(1 + formats.Xf(cell));
        uint32_t rk = 0;
        if (detail::RkValue(cell.number, rk))
          cells.Record(0x027E, kestrow::Body().W(row).W(col).W(xf).D(rk));
        else
          cells.Record(0x0203, kestrow::test::NumberBody(row, col, xf, cell.number));
      } else {
        const auto [it, added] = stringIndex.emplace(cell.text, static_cast<uint32_t>(strings.size()));
        if (added) strings.push_back(FromUtf8(cell.text));
        ++references;
        cells.Record(0x00FD, kestrow::test::LabelSstBody(row, col, 1, it->second));
      }
    }
  }
  std::vector<UString> custom;
  for (const std::string& f : formats.custom) custom.push_back(FromUtf8(f));
  kestrow::test::BiffStreamBuilder w;
  // Cell format 0 is the default style's; cells show cell format 1 (General)
  // and after it one a number format.
  const size_t sheetAt = FormatGlobals(w, custom, 1, formats.numberFormatOfXf.size(),
                                       [&](size_t xf) { return formats.numberFormatOfXf[xf - 1]; });
  WriteSst(w, strings, references);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  w.Raw(cells.Bytes);
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

}  // namespace kestrow::testing::zoo
