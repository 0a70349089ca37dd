#include "workbook/model/FormulaValue.h"

#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <cmath>

namespace kestrow {

namespace {

const char16_t* const kKindNames[] = {u"Empty",   u"Number",     u"DateTime",    u"StringValue",
                                      u"Boolean", u"Error",      u"MissingArg",  u"CellAddress",
                                      u"CellRange", u"Range3D",  u"Average"};

[[noreturn]] void ThrowWrongKind(TFormulaValueType actual, TFormulaValueType asked) {
  throw EDazaDudCoreException(StringFormat(u"Formula value is of type {0} and should be of type {1}",
                                           {FormulaValueTypeName(actual), FormulaValueTypeName(asked)}),
                              0);
}

[[noreturn]] void ThrowNotSimple() { throw EGeneralException(u"Formula value is an array. Expecting simple type."); }

[[noreturn]] void ThrowBadDimension() { throw EGeneralException(u"Dimension must be 0 or 1"); }

// Nearest integer (halves to even) that never raises; error codes are small.
int32_t ErrorCodeOf(double number) {
  if (!(number >= -2147483648.0 && number <= 2147483647.0)) return 0;
  return static_cast<int32_t>(std::nearbyint(number));
}

UString ColumnLetters(int32_t col) {
  UString letters;
  while (col > 0) {
    int32_t digit = (col - 1) % 26;
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + digit));
    col = (col - 1) / 26;
  }
  return letters;
}

// Sheet names other than plain words go in apostrophes, inner ones doubled.
UString SheetPrefix(const UString& sheet) {
  bool plain = !sheet.empty() && !IsAsciiDigit(sheet[0]);
  for (char16_t c : sheet) {
    if (!(IsLetter(c) || IsAsciiDigit(c) || c == u'_' || c == u'.')) plain = false;
  }
  if (plain) return sheet + u"!";
  return u"'" + ReplaceAll(sheet, u"'", u"''") + u"'!";
}

UString JoinAddresses(const TAddressArray& addresses, bool pairs) {
  UString out;
  size_t step = pairs ? 2 : 1;
  for (size_t i = 0; i < addresses.size(); i += step) {
    if (i > 0) out += u", ";
    out += addresses[i].ToString();
    if (pairs && i + 1 < addresses.size()) out += u":" + addresses[i + 1].ToString();
  }
  return out;
}

}  // namespace

// ---- addresses ----

UString TAddress::CellText() const {
  if (Row < 1 || Col < 1) return u"#REF!";
  UString out;
  if (ColAbsolute) out += u'$';
  out += ColumnLetters(Col);
  if (RowAbsolute) out += u'$';
  out += IntToStr(Row);
  return out;
}

UString TAddress::ToString() const { return Sheet.empty() ? CellText() : SheetPrefix(Sheet) + CellText(); }

UString TAverageValue::ToString(const FormatSettings& settings) const {
  if (Count == 0) return TFormulaMessages::ErrString(static_cast<int>(TDzdFormulaErrorValue::ErrDiv0));
  return FloatToStr(Sum / Count, settings);
}

UString FormulaValueTypeName(TFormulaValueType type) {
  auto i = static_cast<int32_t>(type);
  if (i < 0 || i > static_cast<int32_t>(TFormulaValueType::Average)) return IntToStr(i);
  return kKindNames[i];
}

// ---- TSingleFormulaValue ----

TSingleFormulaValue::TSingleFormulaValue(const TAddress& address)
    : ValueType(TFormulaValueType::CellAddress), Addresses{address} {}

TSingleFormulaValue::TSingleFormulaValue(const TAddress& first, const TAddress& second, bool isRange)
    : ValueType(isRange ? TFormulaValueType::CellRange : TFormulaValueType::CellAddress), Addresses{first, second} {}

TSingleFormulaValue::TSingleFormulaValue(TAddressArray addresses, bool isRange)
    : ValueType(isRange ? TFormulaValueType::CellRange : TFormulaValueType::CellAddress),
      Addresses(std::move(addresses)) {}

TSingleFormulaValue::TSingleFormulaValue(const TXls3DRange& range)
    : ValueType(TFormulaValueType::Range3D),
      Addresses{TAddress(range.FirstSheet, range.Top, range.Left), TAddress(range.LastSheet, range.Bottom, range.Right)} {}

TSingleFormulaValue::TSingleFormulaValue(const TAverageValue& average)
    : ValueType(TFormulaValueType::Average), Number(average.Sum), Number2(average.Count) {}

TSingleFormulaValue TSingleFormulaValue::MissingArg() {
  TSingleFormulaValue v;
  v.ValueType = TFormulaValueType::MissingArg;
  return v;
}

TSingleFormulaValue TSingleFormulaValue::FromDateTime(TDateTime value) {
  TSingleFormulaValue v(value);
  v.ValueType = TFormulaValueType::DateTime;
  return v;
}

double TSingleFormulaValue::AsNumber() const {
  if (!IsNumber()) ThrowWrongKind(ValueType, TFormulaValueType::Number);
  return Number;
}

TDateTime TSingleFormulaValue::AsDateTime() const {
  if (!IsDateTime()) ThrowWrongKind(ValueType, TFormulaValueType::DateTime);
  return Number;
}

const UString& TSingleFormulaValue::AsString() const {
  if (!IsString()) ThrowWrongKind(ValueType, TFormulaValueType::StringValue);
  return Text;
}

bool TSingleFormulaValue::AsBoolean() const {
  if (!IsBoolean()) ThrowWrongKind(ValueType, TFormulaValueType::Boolean);
  return Number != 0;
}

TDzdFormulaErrorValue TSingleFormulaValue::AsError() const {
  if (!IsError()) ThrowWrongKind(ValueType, TFormulaValueType::Error);
  return static_cast<TDzdFormulaErrorValue>(ErrorCodeOf(Number));
}

const TAddressArray& TSingleFormulaValue::AsCellAddress() const {
  if (!IsCellAddress()) ThrowWrongKind(ValueType, TFormulaValueType::CellAddress);
  return Addresses;
}

const TAddressArray& TSingleFormulaValue::AsCellRange() const {
  if (!IsCellRange()) ThrowWrongKind(ValueType, TFormulaValueType::CellRange);
  return Addresses;
}

TXls3DRange TSingleFormulaValue::AsRange3D() const {
  if (!IsRange3D()) ThrowWrongKind(ValueType, TFormulaValueType::Range3D);
  TAddress first = Addresses.size() > 0 ? Addresses[0] : TAddress();
  TAddress last = Addresses.size() > 1 ? Addresses[1] : first;
  return TXls3DRange{first.Sheet, last.Sheet, first.Row, first.Col, last.Row, last.Col};
}

TAverageValue TSingleFormulaValue::AsAverage() const {
  if (!IsAverage()) ThrowWrongKind(ValueType, TFormulaValueType::Average);
  return TAverageValue{Number, Number2};
}

int64_t TSingleFormulaValue::AsInteger() const {
  double n = AsNumber();
  if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0)) throw EIntOverflow(u"Integer overflow");
  return static_cast<int64_t>(n);
}

UString TSingleFormulaValue::AsCellAddressString() const { return JoinAddresses(AsCellAddress(), false); }

UString TSingleFormulaValue::AsCellRangeString() const { return JoinAddresses(AsCellRange(), true); }

UString TSingleFormulaValue::AsRange3DString() const {
  TXls3DRange r = AsRange3D();
  return u"[" + r.FirstSheet + u":" + r.LastSheet + u"!" + TAddress(u"", r.Top, r.Left).CellText() + u":" +
         TAddress(u"", r.Bottom, r.Right).CellText();
}

UString TSingleFormulaValue::ToString() const { return ToString(TDazaDudFormatSettings::Current().Format()); }

UString TSingleFormulaValue::ToStringInvariant() const { return ToString(TDazaDudFormatSettings::Invariant().Format()); }

UString TSingleFormulaValue::ToString(const FormatSettings& settings) const {
  switch (ValueType) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg:
      return u"";
    case TFormulaValueType::Number:
      return FloatToStr(Number, settings);
    case TFormulaValueType::DateTime:
      // A serial number outside the calendar is shown as the number.
      try {
        return DateTimeToStr(Number, settings);
      } catch (const Exception&) {
        return FloatToStr(Number, settings);
      }
    case TFormulaValueType::StringValue:
      return Text;
    case TFormulaValueType::Boolean:
      return TFormulaMessages::TokenString(Number != 0 ? TFormulaToken::fmTrue : TFormulaToken::fmFalse);
    case TFormulaValueType::Error:
      return TFormulaMessages::ErrString(ErrorCodeOf(Number));
    case TFormulaValueType::CellAddress:
      return AsCellAddressString();
    case TFormulaValueType::CellRange:
      return AsCellRangeString();
    case TFormulaValueType::Range3D:
      return AsRange3DString();
    case TFormulaValueType::Average:
      return AsAverage().ToString(settings);
  }
  return u"ERROR";
}

bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b) {
  if (a.ValueType != b.ValueType) return false;
  switch (a.ValueType) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg:
      return true;
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
      return a.Number == b.Number;
    case TFormulaValueType::StringValue:
      return a.Text == b.Text;
    case TFormulaValueType::Boolean:
      return (a.Number != 0) == (b.Number != 0);
    case TFormulaValueType::Error:
      return ErrorCodeOf(a.Number) == ErrorCodeOf(b.Number);
    case TFormulaValueType::CellAddress:
    case TFormulaValueType::CellRange:
      return a.Addresses == b.Addresses;
    case TFormulaValueType::Range3D:
      return a.AsRange3D() == b.AsRange3D();
    case TFormulaValueType::Average:
      return a.AsAverage() == b.AsAverage();
  }
  return false;
}

// ---- arrays ----

TFormulaValueArray2 FormulaValueArrayCreate(int32_t rows, int32_t columns) {
  if (rows < 0 || columns < 0) throw ERangeError(u"Range check error");
  return TFormulaValueArray2(static_cast<size_t>(rows), std::vector<TSingleFormulaValue>(static_cast<size_t>(columns)));
}

int32_t GetArrayLength(const TFormulaValueArray2& values, int32_t dimension) {
  switch (dimension) {
    case 0:
      return std::max<int32_t>(1, static_cast<int32_t>(values.size()));
    case 1:
      return values.empty() ? 0 : static_cast<int32_t>(values[0].size());
  }
  ThrowBadDimension();
}

TFormulaValueArray2 FormulaValueArrayClone(const TFormulaValueArray2& values) {
  int32_t rows = GetArrayLength(values, 0);
  int32_t columns = GetArrayLength(values, 1);
  TFormulaValueArray2 copy = FormulaValueArrayCreate(rows, columns);
  for (size_t r = 0; r < values.size(); ++r) {
    for (size_t c = 0; c < values[r].size() && c < static_cast<size_t>(columns); ++c) copy[r][c] = values[r][c];
  }
  return copy;
}

// ---- TFormulaValue ----

TFormulaValue::TFormulaValue(const TSingleFormulaValue& value) {
  switch (value.ValueType) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
    case TFormulaValueType::Boolean:
    case TFormulaValueType::Error:
    case TFormulaValueType::MissingArg:
      FValueType = static_cast<int32_t>(value.ValueType);
      FNumber = value.Number;
      break;
    default:
      FValueType = kOneByOne;
      FValues = {{value}};
      break;
  }
}

TFormulaValue::TFormulaValue(TFormulaValueArray2 values) : FValueType(kArray), FValues(std::move(values)) {}

TFormulaValue::TFormulaValue(int32_t rows, int32_t columns)
    : FValueType(kArray), FValues(FormulaValueArrayCreate(rows, columns)) {}

TFormulaValue TFormulaValue::MissingArg() { return TFormulaValue(TSingleFormulaValue::MissingArg()); }

TFormulaValue TFormulaValue::FromDateTime(TDateTime value) { return TFormulaValue(TSingleFormulaValue::FromDateTime(value)); }

const TSingleFormulaValue& TFormulaValue::OneByOneElement() const {
  if (!IsOneByOne()) ThrowNotSimple();
  return FValues[0][0];
}

TFormulaValueType TFormulaValue::GetValueType() const {
  if (HeldDirectly()) return static_cast<TFormulaValueType>(FValueType);
  return OneByOneElement().ValueType;
}

bool TFormulaValue::HasKind(TFormulaValueType kind) const {
  if (HeldDirectly()) return FValueType == static_cast<int32_t>(kind);
  return IsOneByOne() && FValues[0][0].ValueType == kind;
}

double TFormulaValue::DirectNumber(TFormulaValueType kind) const {
  if (FValueType == kArray) {
    const TSingleFormulaValue& e = OneByOneElement();
    if (e.ValueType != kind) ThrowWrongKind(e.ValueType, kind);
    return e.Number;
  }
  if (FValueType != static_cast<int32_t>(kind)) throw EGeneralException(u"Wrong formula type.");
  return FNumber;
}

double TFormulaValue::AsNumber() const { return DirectNumber(TFormulaValueType::Number); }

TDateTime TFormulaValue::AsDateTime() const { return DirectNumber(TFormulaValueType::DateTime); }

bool TFormulaValue::AsBoolean() const { return DirectNumber(TFormulaValueType::Boolean) != 0; }

TDzdFormulaErrorValue TFormulaValue::AsError() const {
  return static_cast<TDzdFormulaErrorValue>(ErrorCodeOf(DirectNumber(TFormulaValueType::Error)));
}

UString TFormulaValue::AsString() const { return OneByOneElement().AsString(); }

TAddressArray TFormulaValue::AsCellAddress() const { return OneByOneElement().AsCellAddress(); }

TAddressArray TFormulaValue::AsCellRange() const { return OneByOneElement().AsCellRange(); }

TXls3DRange TFormulaValue::AsRange3D() const { return OneByOneElement().AsRange3D(); }

TAverageValue TFormulaValue::AsAverage() const { return OneByOneElement().AsAverage(); }

TSingleFormulaValue TFormulaValue::AsSingleValue() const {
  if (HeldDirectly()) {
    auto kind = static_cast<TFormulaValueType>(FValueType);
    if (kind == TFormulaValueType::StringValue) throw EGeneralException(u"Internal Error.");
    TSingleFormulaValue v;
    v.ValueType = kind;
    v.Number = FNumber;
    return v;
  }
  if (FValues.empty()) return {};
  return OneByOneElement();
}

TFormulaValueArray2 TFormulaValue::AsArray() const {
  if (FValueType == static_cast<int32_t>(TFormulaValueType::Empty)) return {};
  if (HeldDirectly()) return {{AsSingleValue()}};
  return FValues;
}

TFormulaValueArray2 TFormulaValue::TryAsArray() const { return IsArray() ? FValues : TFormulaValueArray2(); }

TSingleFormulaValue TFormulaValue::GetItems(int32_t row, int32_t column) const {
  if (HeldDirectly()) return AsSingleValue();
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= FValues.size() ||
      static_cast<size_t>(column) >= FValues[row].size())
    throw EArgumentOutOfRangeException();
  return FValues[row][column];
}

void TFormulaValue::SetItems(int32_t row, int32_t column, const TSingleFormulaValue& value) {
  if (!IsArray() && row == 0 && column == 0) {
    *this = TFormulaValue(value);
    return;
  }
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= FValues.size() ||
      static_cast<size_t>(column) >= FValues[row].size())
    throw EArgumentOutOfRangeException();
  FValues[row][column] = value;
}

int32_t TFormulaValue::GetLength(int32_t dimension) const {
  if (HeldDirectly()) return 1;
  switch (dimension) {
    case 0:
      return std::max<int32_t>(1, static_cast<int32_t>(FValues.size()));
    case 1:
      return FValues.empty() ? 1 : std::max<int32_t>(1, static_cast<int32_t>(FValues[0].size()));
  }
  ThrowBadDimension();
}

bool TFormulaValue::TryToDouble(double& value, bool allowArrays) const {
  value = 0;
  if (IsArray() && !allowArrays) return false;
  switch (GetValueType()) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg:
      return true;
    case TFormulaValueType::Number:
      value = AsNumber();
      return true;
    case TFormulaValueType::Boolean:
      value = AsBoolean() ? 1 : 0;
      return true;
    case TFormulaValueType::StringValue:
      return TryStrToFloatEx(AsString(), value, TDazaDudFormatSettings::Current().Format());
    default:
      return false;
  }
}

UString TFormulaValue::ToString() const {
  if (HeldDirectly() || IsOneByOne()) return AsSingleValue().ToString();
  UString out = u"{";
  for (size_t r = 0; r < FValues.size(); ++r) {
    if (r > 0) out += u", ";
    out += u"(";
    for (size_t c = 0; c < FValues[r].size(); ++c) {
      if (c > 0) out += u", ";
      out += FValues[r][c].ToString();
    }
    out += u")";
  }
  return out + u"}";
}

bool operator==(const TFormulaValue& a, const TFormulaValue& b) {
  if (a.HeldDirectly()) return a.FValueType == b.FValueType && a.FNumber == b.FNumber;
  // A side without an array matches one without an array or whose first
  // element is empty.
  if (a.FValues.empty() || b.FValues.empty()) {
    const TFormulaValueArray2& other = a.FValues.empty() ? b.FValues : a.FValues;
    return other.empty() || other[0].empty() || other[0][0].IsEmpty();
  }
  if (a.FValues.size() != b.FValues.size() || a.FValues[0].size() != b.FValues[0].size()) return false;
  for (size_t r = 0; r < a.FValues.size(); ++r) {
    if (a.FValues[r] != b.FValues[r]) return false;
  }
  return true;
}

}  // namespace kestrow
