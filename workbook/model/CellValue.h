// The value of one cell as the workbook hands it out: empty, a number, a
// date-time, a string with its runs, a boolean, an error code, or a formula
// with the result stored with it in the file.
#pragma once

#include "platform/DateTime.h"
#include "platform/UString.h"
#include "workbook/core/FormulaMessages.h"
#include "workbook/model/FormulaValue.h"
#include "workbook/model/RichString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrow {

enum class TCellValueType : int32_t {
  Empty = 0,
  Number = 1,
  DateTime = 2,   // Number holds the serial date
  StringValue = 3,
  Boolean = 4,    // Number holds 1 or 0
  Error = 5,      // Number holds the TDzdFormulaErrorValue code
  Formula = 6,    // RichText holds the formula text
};

// "Empty", "Number", ... as the conversion messages show the kinds.
UString CellValueTypeName(TCellValueType type);

// A small tagged value, copied by value.
//
// Size and copies: the text is one string, its runs a shared immutable
// array, and a formula's cached result sits behind a shared immutable
// pointer, so a copy or move never copies runs or results. Only the fields
// of the current kind mean anything.
class TCellValue {
 public:
  TCellValue() = default;
  static TCellValue Empty() { return {}; }

  TCellValue(double value) : FValueType(TCellValueType::Number), FNumber(value) {}
  // Narrowed to a double.
  TCellValue(long double value) : TCellValue(static_cast<double>(value)) {}
  TCellValue(int32_t value) : TCellValue(static_cast<double>(value)) {}
  TCellValue(int64_t value) : TCellValue(static_cast<double>(value)) {}
  static TCellValue FromDateTime(TDateTime value);
  TCellValue(UString text) : FValueType(TCellValueType::StringValue), FRichText(std::move(text)) {}
  TCellValue(const char16_t* text) : TCellValue(UString(text)) {}
  TCellValue(TRichString text) : FValueType(TCellValueType::StringValue), FRichText(std::move(text)) {}
  TCellValue(bool value) : FValueType(TCellValueType::Boolean), FNumber(value ? 1.0 : 0.0) {}
  TCellValue(TDzdFormulaErrorValue value)
      : FValueType(TCellValueType::Error), FNumber(static_cast<double>(value)) {}
  TCellValue(const TFormula& formula);
  // Empty to Error carry over; MissingArg, ranges, 3-D references and
  // averages become Empty; a cell address becomes the string of its text.
  TCellValue(const TSingleFormulaValue& value);
  // Through its single value; an array larger than one-by-one raises.
  TCellValue(const TFormulaValue& value);

  TCellValueType ValueType() const { return FValueType; }
  // The raw fields: Number for Number, DateTime, Boolean and Error;
  // RichText for strings and the formula text; FormulaResult and FormulaSpan
  // for formulas.
  double Number() const { return FNumber; }
  const TRichString& RichText() const { return FRichText; }
  const TSingleFormulaValue& FormulaResult() const;
  const TFormulaSpan& FormulaSpan() const { return FFormulaSpan; }

  // Each raises EDazaDudCoreException "The TCellValue contains a {0} and it
  // can't be automatically converted to {1}" unless the kind matches.
  double AsNumber() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  TDzdFormulaErrorValue AsError() const;  // rounded to the nearest integer
  TRichString AsString() const;
  const UString& AsPlainString() const;   // the text of AsString
  TFormula AsFormula() const;
  // Never raises: strings drop their runs, formulas give their cached result.
  TSingleFormulaValue AsSingleFormulaValue() const;
  TFormulaValue AsFormulaValue() const { return TFormulaValue(AsSingleFormulaValue()); }

  bool IsEmpty() const { return FValueType == TCellValueType::Empty; }
  bool IsNumber() const { return FValueType == TCellValueType::Number; }
  bool IsDateTime() const { return FValueType == TCellValueType::DateTime; }
  bool IsString() const { return FValueType == TCellValueType::StringValue; }
  bool IsBoolean() const { return FValueType == TCellValueType::Boolean; }
  bool IsError() const { return FValueType == TCellValueType::Error; }
  bool IsFormula() const { return FValueType == TCellValueType::Formula; }
  bool HasValue() const { return FValueType != TCellValueType::Empty; }

  // Empty, number 0, no text, no result, and a span of 0 x 0 cells that is
  // not top-left.
  void ClearValue();

  // Text without a number format, never raising. A formula shows its cached
  // result, never its text. ToString and ToSimpleString use the current
  // settings, ToStringInvariant the invariant ones; ToSimpleString drops
  // the runs.
  TRichString ToString() const;
  TRichString ToStringInvariant() const;
  UString ToSimpleString() const;

  // Same kind and same payload; formulas by text and span.
  friend bool operator==(const TCellValue& a, const TCellValue& b);
  // Consistent with ==; a string hashes only its text.
  size_t GetHashCode() const;

 private:
  TRichString TextOf(const FormatSettings& settings, bool invariant) const;

  TCellValueType FValueType = TCellValueType::Empty;
  TFormulaSpan FFormulaSpan;
  double FNumber = 0;
  TRichString FRichText;
  std::shared_ptr<const TSingleFormulaValue> FFormulaResult;  // null: an empty result
};

// Sort order of two values: numbers, strings, booleans, errors, empty.
// Formulas take part with their cached result; date-times are only placed
// against empty values and errors (0 against everything else when first).
int CompareCellValues(const TCellValue& a, const TCellValue& b);

using TCellValueArray2 = std::vector<std::vector<TCellValue>>;
// Dimension 0: the rows; 1: the first row's length (0 without rows); any
// other: 0.
int32_t GetArrayLength(const TCellValueArray2& values, int32_t dimension);

}  // namespace kestrow

template <>
struct std::hash<kestrow::TCellValue> {
  size_t operator()(const kestrow::TCellValue& v) const { return v.GetHashCode(); }
};
