// Reading back the cells a loader test loaded, as short texts the tables of
// cases compare.
#pragma once

#include "platform/UString.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/model/CellValue.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrow::test {

// The value of a cell as text: numbers with %g, texts quoted (UTF-8),
// formulas by their cached result.
inline std::string Describe(const TCellValue& v) {
  char buf[64];
  auto number = [&](double d) {
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return std::string(buf);
  };
  if (v.IsEmpty()) return "empty";
  if (v.IsFormula()) {
    const TSingleFormulaValue& r = v.FormulaResult();
    switch (r.ValueType) {
      case TFormulaValueType::Number: return "=" + number(r.Number);
      case TFormulaValueType::StringValue: return "='" + ToUtf8(r.Text) + "'";
      case TFormulaValueType::Boolean: return r.Number != 0 ? "=TRUE" : "=FALSE";
      case TFormulaValueType::Error: return "=#" + number(r.Number);
      case TFormulaValueType::Empty: return "=empty";
      default: return "=?";
    }
  }
  if (v.IsNumber()) return number(v.Number());
  if (v.IsBoolean()) return v.AsBoolean() ? "TRUE" : "FALSE";
  if (v.IsError()) return "#" + number(static_cast<double>(v.AsError()));
  return "'" + ToUtf8(v.AsPlainString()) + "'";
}

// The cell at row and col (from 0) described; "empty" past the sheet's
// rows (xf then untouched). xf receives the cell's format.
inline std::string CellAt(const TSheet& sheet, int32_t row, int32_t col, int32_t* xf = nullptr) {
  if (row >= sheet.Cells().Get_Count()) return "empty";
  TCellValue v;
  int32_t x = -1;
  sheet.Cells().GetValue(row, col, -1, v, x);
  if (xf != nullptr) *xf = x;
  return Describe(v);
}

}  // namespace kestrow::test
