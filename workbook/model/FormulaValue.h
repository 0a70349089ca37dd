// Values of the formula language as the cell model carries them: the cached
// result of a formula cell (TSingleFormulaValue), the array form in which
// results are passed around (TFormulaValue), the block an array formula
// spans (TFormulaSpan) and a formula cell's content (TFormula).
//
// The loaders only store results of the kinds Empty to Error; references and
// averages exist so that a formula engine can hand its results back in the
// same types.
#pragma once

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/core/FormulaMessages.h"

#include <cstdint>
#include <vector>

namespace kestrow {

// One cell reference of the formula engine. Row and Col are 1-based; an
// empty Sheet means the sheet the formula is on.
struct TAddress {
  UString Sheet;
  int32_t Row = 1;
  int32_t Col = 1;
  bool RowAbsolute = false;
  bool ColAbsolute = false;

  TAddress() = default;
  TAddress(UString sheet, int32_t row, int32_t col, bool rowAbsolute = false, bool colAbsolute = false)
      : Sheet(std::move(sheet)), Row(row), Col(col), RowAbsolute(rowAbsolute), ColAbsolute(colAbsolute) {}

  // "B3", "$B$3"; "#REF!" for a row or column below 1.
  UString CellText() const;
  // CellText with the sheet in front when there is one: "Sheet1!B3",
  // "'My sheet'!$A$1".
  UString ToString() const;
  friend bool operator==(const TAddress&, const TAddress&) = default;
};

// A block of cells spanning sheets: FirstSheet:LastSheet!(Top,Left):(Bottom,Right).
struct TXls3DRange {
  UString FirstSheet;
  UString LastSheet;
  int32_t Top = 1;
  int32_t Left = 1;
  int32_t Bottom = 1;
  int32_t Right = 1;
  friend bool operator==(const TXls3DRange&, const TXls3DRange&) = default;
};

// A running average of the formula engine: the sum so far and the count.
struct TAverageValue {
  double Sum = 0;
  double Count = 0;
  // The average; "#DIV/0!" while the count is 0.
  UString ToString(const FormatSettings& settings) const;
  friend bool operator==(const TAverageValue&, const TAverageValue&) = default;
};

enum class TFormulaValueType : int32_t {
  Empty = 0,
  Number = 1,
  DateTime = 2,
  StringValue = 3,
  Boolean = 4,
  Error = 5,
  MissingArg = 6,
  CellAddress = 7,
  CellRange = 8,
  Range3D = 9,
  Average = 10,
};

// "Empty", "Number", ... as the conversion messages show the kinds.
UString FormulaValueTypeName(TFormulaValueType type);

using TAddressArray = std::vector<TAddress>;

// One value of the formula language. Only the fields of the current kind
// mean anything.
struct TSingleFormulaValue {
  TFormulaValueType ValueType = TFormulaValueType::Empty;
  double Number = 0;     // Number, DateTime, Boolean (1/0), Error (code), Average (sum)
  UString Text;          // StringValue
  TAddressArray Addresses;  // CellAddress, CellRange (pairs), Range3D (first and last corner)
  double Number2 = 0;    // Average (count)

  TSingleFormulaValue() = default;
  TSingleFormulaValue(double value) : ValueType(TFormulaValueType::Number), Number(value) {}
  TSingleFormulaValue(int32_t value) : ValueType(TFormulaValueType::Number), Number(value) {}
  TSingleFormulaValue(int64_t value) : ValueType(TFormulaValueType::Number), Number(static_cast<double>(value)) {}
  TSingleFormulaValue(bool value) : ValueType(TFormulaValueType::Boolean), Number(value ? 1.0 : 0.0) {}
  TSingleFormulaValue(TDzdFormulaErrorValue value)
      : ValueType(TFormulaValueType::Error), Number(static_cast<double>(value)) {}
  TSingleFormulaValue(UString text) : ValueType(TFormulaValueType::StringValue), Text(std::move(text)) {}
  TSingleFormulaValue(const char16_t* text) : TSingleFormulaValue(UString(text)) {}
  TSingleFormulaValue(const TAddress& address);
  // A range when isRange, else two separate addresses.
  TSingleFormulaValue(const TAddress& first, const TAddress& second, bool isRange);
  TSingleFormulaValue(TAddressArray addresses, bool isRange);
  TSingleFormulaValue(const TXls3DRange& range);
  TSingleFormulaValue(const TAverageValue& average);

  static TSingleFormulaValue Empty() { return {}; }
  static TSingleFormulaValue MissingArg();
  static TSingleFormulaValue FromDateTime(TDateTime value);

  // Each raises EDazaDudCoreException "Formula value is of type {0} and
  // should be of type {1}" unless the value has the kind asked for.
  double AsNumber() const;
  TDateTime AsDateTime() const;
  const UString& AsString() const;
  bool AsBoolean() const;
  TDzdFormulaErrorValue AsError() const;  // the code rounded to the nearest integer
  const TAddressArray& AsCellAddress() const;
  const TAddressArray& AsCellRange() const;
  TXls3DRange AsRange3D() const;
  TAverageValue AsAverage() const;
  // The number truncated towards zero.
  int64_t AsInteger() const;

  // "B3, C4", "B3:C4, D1:D2" and "[S1:S2!A1:B2".
  UString AsCellAddressString() const;
  UString AsCellRangeString() const;
  UString AsRange3DString() const;

  bool IsEmpty() const { return ValueType == TFormulaValueType::Empty; }
  bool IsNumber() const { return ValueType == TFormulaValueType::Number; }
  bool IsDateTime() const { return ValueType == TFormulaValueType::DateTime; }
  bool IsString() const { return ValueType == TFormulaValueType::StringValue; }
  bool IsBoolean() const { return ValueType == TFormulaValueType::Boolean; }
  bool IsError() const { return ValueType == TFormulaValueType::Error; }
  bool IsMissingArg() const { return ValueType == TFormulaValueType::MissingArg; }
  bool IsCellAddress() const { return ValueType == TFormulaValueType::CellAddress; }
  bool IsCellRange() const { return ValueType == TFormulaValueType::CellRange; }
  bool IsRange3D() const { return ValueType == TFormulaValueType::Range3D; }
  bool IsAverage() const { return ValueType == TFormulaValueType::Average; }
  bool HasValue() const { return ValueType != TFormulaValueType::Empty; }

  void ClearValue() { *this = TSingleFormulaValue(); }

  // Text with the current settings, the invariant ones, or the given ones.
  // Never raises.
  UString ToString() const;
  UString ToStringInvariant() const;
  UString ToString(const FormatSettings& settings) const;

  friend bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b);
};

// Rows of values; every row is expected to have the length of the first.
using TFormulaValueArray2 = std::vector<std::vector<TSingleFormulaValue>>;

// A new array of rows x columns empty values.
TFormulaValueArray2 FormulaValueArrayCreate(int32_t rows, int32_t columns);
// Dimension 0: the number of rows, at least 1. Dimension 1: the length of the
// first row, 0 without rows. Any other dimension raises EGeneralException
// "Dimension must be 0 or 1".
int32_t GetArrayLength(const TFormulaValueArray2& values, int32_t dimension);
// An array of GetArrayLength(0) rows of GetArrayLength(1) copied values.
TFormulaValueArray2 FormulaValueArrayClone(const TFormulaValueArray2& values);

// A single value or an array of values.
//
// Empty, Number, DateTime, Boolean, Error and MissingArg are held directly
// (storage kind = their kind, payload in the number); a string, a reference
// or an average is held as a one-by-one array (storage kind 7); a real array
// has storage kind 8. The array is held by value: a copy of a TFormulaValue
// and the array AsArray gives are the caller's own.
class TFormulaValue {
 public:
  static constexpr int32_t kOneByOne = 7;
  static constexpr int32_t kArray = 8;

  TFormulaValue() = default;
  TFormulaValue(double value) : FValueType(static_cast<int32_t>(TFormulaValueType::Number)), FNumber(value) {}
  TFormulaValue(int32_t value) : TFormulaValue(static_cast<double>(value)) {}
  TFormulaValue(int64_t value) : TFormulaValue(static_cast<double>(value)) {}
  TFormulaValue(bool value) : FValueType(static_cast<int32_t>(TFormulaValueType::Boolean)), FNumber(value ? 1 : 0) {}
  TFormulaValue(TDzdFormulaErrorValue value)
      : FValueType(static_cast<int32_t>(TFormulaValueType::Error)), FNumber(static_cast<double>(value)) {}
  TFormulaValue(UString text) : TFormulaValue(TSingleFormulaValue(std::move(text))) {}
  TFormulaValue(const char16_t* text) : TFormulaValue(UString(text)) {}
  TFormulaValue(const TAddress& address) : TFormulaValue(TSingleFormulaValue(address)) {}
  TFormulaValue(const TAddress& first, const TAddress& second, bool isRange)
      : TFormulaValue(TSingleFormulaValue(first, second, isRange)) {}
  TFormulaValue(TAddressArray addresses, bool isRange)
      : TFormulaValue(TSingleFormulaValue(std::move(addresses), isRange)) {}
  TFormulaValue(const TXls3DRange& range) : TFormulaValue(TSingleFormulaValue(range)) {}
  TFormulaValue(const TAverageValue& average) : TFormulaValue(TSingleFormulaValue(average)) {}
  TFormulaValue(const TSingleFormulaValue& value);
  // Storage kind 8 with the given rows.
  TFormulaValue(TFormulaValueArray2 values);
  // Storage kind 8 with rows x columns empty values.
  TFormulaValue(int32_t rows, int32_t columns);

  static TFormulaValue Empty() { return {}; }
  static TFormulaValue MissingArg();
  static TFormulaValue FromDateTime(TDateTime value);

  int32_t StorageKind() const { return FValueType; }
  // The kind a caller sees; for an array it must be one-by-one (else
  // EGeneralException "Formula value is an array. Expecting simple type.").
  TFormulaValueType GetValueType() const;
  bool HasValue() const { return !IsEmpty(); }
  bool IsEmpty() const { return HasKind(TFormulaValueType::Empty); }
  bool IsNumber() const { return HasKind(TFormulaValueType::Number); }
  bool IsDateTime() const { return HasKind(TFormulaValueType::DateTime); }
  bool IsString() const { return HasKind(TFormulaValueType::StringValue); }
  bool IsBoolean() const { return HasKind(TFormulaValueType::Boolean); }
  bool IsError() const { return HasKind(TFormulaValueType::Error); }
  bool IsMissingArg() const { return HasKind(TFormulaValueType::MissingArg); }
  bool IsCellAddress() const { return HasKind(TFormulaValueType::CellAddress); }
  bool IsCellRange() const { return HasKind(TFormulaValueType::CellRange); }
  bool IsRange3D() const { return HasKind(TFormulaValueType::Range3D); }
  bool IsAverage() const { return HasKind(TFormulaValueType::Average); }
  bool IsArray() const { return FValueType == kArray && !FValues.empty(); }
  bool IsSingleValue() const { return FValues.empty() || IsOneByOne(); }

  // A value held directly must have the kind asked for ("Wrong formula
  // type." otherwise); an array must be one-by-one with an element of that
  // kind.
  double AsNumber() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  TDzdFormulaErrorValue AsError() const;
  // These need a one-by-one array and read its element.
  UString AsString() const;
  TAddressArray AsCellAddress() const;
  TAddressArray AsCellRange() const;
  TXls3DRange AsRange3D() const;
  TAverageValue AsAverage() const;
  // The single value; an array larger than one-by-one raises.
  TSingleFormulaValue AsSingleValue() const;

  // Empty: no rows; held directly: a new one-by-one array; else the array.
  TFormulaValueArray2 AsArray() const;
  // The array for IsArray, else no rows.
  TFormulaValueArray2 TryAsArray() const;
  const TFormulaValueArray2& Values() const { return FValues; }

  // A value held directly answers itself at every position. Writing (0, 0)
  // of a value that is no array replaces the whole value; other positions
  // must exist (EArgumentOutOfRangeException otherwise).
  TSingleFormulaValue GetItems(int32_t row, int32_t column) const;
  void SetItems(int32_t row, int32_t column, const TSingleFormulaValue& value);

  // 1 for a value held directly; else rows (dimension 0) or the first row's
  // length (dimension 1), each at least 1. Other dimensions raise
  // "Dimension must be 0 or 1".
  int32_t GetLength(int32_t dimension) const;

  // The value as a number: Empty and MissingArg 0, Boolean 1 or 0, a string
  // parsed with the current settings. False for dates, errors and
  // references, and for an array unless allowArrays.
  bool TryToDouble(double& value, bool allowArrays) const;

  // As a single value; a larger array as "{(1, 2), (3, 4)}".
  UString ToString() const;

  // When a is held directly: same storage kind and number. Otherwise
  // element by element (see the implementation for arrays without rows).
  friend bool operator==(const TFormulaValue& a, const TFormulaValue& b);

 private:
  bool HeldDirectly() const { return FValueType < kOneByOne; }
  bool IsOneByOne() const { return FValues.size() == 1 && FValues[0].size() == 1; }
  bool HasKind(TFormulaValueType kind) const;
  const TSingleFormulaValue& OneByOneElement() const;
  double DirectNumber(TFormulaValueType kind) const;

  int32_t FValueType = 0;
  double FNumber = 0;
  TFormulaValueArray2 FValues;
};

// The block of cells an array formula spans, stored so that all zero means
// one top-left cell.
class TFormulaSpan {
 public:
  TFormulaSpan() = default;
  TFormulaSpan(int32_t rowSpan, int32_t colSpan, bool isTopLeft)
      : FRowOffset(rowSpan - 1), FColOffset(colSpan - 1), FNotTopLeft(!isTopLeft) {}
  static TFormulaSpan Create() { return {}; }
  static TFormulaSpan Create(int32_t rowSpan, int32_t colSpan, bool isTopLeft) { return {rowSpan, colSpan, isTopLeft}; }

  int32_t RowSpan() const { return FRowOffset + 1; }
  int32_t ColSpan() const { return FColOffset + 1; }
  bool IsTopLeft() const { return !FNotTopLeft; }
  bool IsOneCell() const { return RowSpan() <= 1 && ColSpan() <= 1; }
  friend bool operator==(const TFormulaSpan&, const TFormulaSpan&) = default;

 private:
  int32_t FRowOffset = 0;
  int32_t FColOffset = 0;
  bool FNotTopLeft = false;
};

// A formula cell's content: its text, the result stored with it and its
// span. Two formulas are equal when text and span are; the cached results
// are not compared.
struct TFormula {
  TSingleFormulaValue Result;
  UString Text;
  TFormulaSpan Span;

  TFormula() = default;
  explicit TFormula(UString text, TSingleFormulaValue result = {}, TFormulaSpan span = {})
      : Result(std::move(result)), Text(std::move(text)), Span(span) {}
  static TFormula Create() { return {}; }
  static TFormula Create(UString text, TSingleFormulaValue result = {}, TFormulaSpan span = {}) {
    return TFormula(std::move(text), std::move(result), span);
  }
  static TFormula Null() { return {}; }
  void Set_Text(UString text) { Text = std::move(text); }

  friend bool operator==(const TFormula& a, const TFormula& b) { return a.Span == b.Span && a.Text == b.Text; }
};

}  // namespace kestrow
