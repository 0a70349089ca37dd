#include "workbook/model/CellValue.h"

#include "platform/NumberFormat.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/core/Strings.h"

#include <cmath>

namespace kestrow {

namespace {

const char16_t* const kKindNames[] = {u"Empty",   u"Number", u"DateTime", u"StringValue",
                                      u"Boolean", u"Error",  u"Formula"};

[[noreturn]] void ThrowWrongKind(TCellValueType actual, TCellValueType asked) {
  throw EDazaDudCoreException(
      StringFormat(u"The TCellValue contains a {0} and it can't be automatically converted to {1}",
                   {CellValueTypeName(actual), CellValueTypeName(asked)}),
      0);
}

// Nearest integer (halves to even) that never raises; error codes are small.
int64_t ErrorCodeOf(double number) {
  if (!(number >= -9.2e18 && number <= 9.2e18)) return 0;
  return static_cast<int64_t>(std::nearbyint(number));
}

const TSingleFormulaValue& NoResult() {
  static const TSingleFormulaValue empty;
  return empty;
}

}  // namespace

UString CellValueTypeName(TCellValueType type) {
  auto i = static_cast<int32_t>(type);
  if (i < 0 || i > static_cast<int32_t>(TCellValueType::Formula)) return IntToStr(i);
  return kKindNames[i];
}

TCellValue TCellValue::FromDateTime(TDateTime value) {
  TCellValue v(value);
  v.FValueType = TCellValueType::DateTime;
  return v;
}

TCellValue::TCellValue(const TFormula& formula)
    : FValueType(TCellValueType::Formula),
      FFormulaSpan(formula.Span),
      FRichText(formula.Text),
      FFormulaResult(std::make_shared<const TSingleFormulaValue>(formula.Result)) {}

TCellValue::TCellValue(const TSingleFormulaValue& value) {
  switch (value.ValueType) {
    case TFormulaValueType::Number:
      *this = TCellValue(value.Number);
      break;
    case TFormulaValueType::DateTime:
      *this = FromDateTime(value.Number);
      break;
    case TFormulaValueType::StringValue:
      *this = TCellValue(value.Text);
      break;
    case TFormulaValueType::Boolean:
      *this = TCellValue(value.Number != 0);
      break;
    case TFormulaValueType::Error:
      FValueType = TCellValueType::Error;
      FNumber = value.Number;
      break;
    case TFormulaValueType::CellAddress:
      *this = TCellValue(value.AsCellAddressString());
      break;
    default:  // Empty, MissingArg, ranges and averages
      break;
  }
}

TCellValue::TCellValue(const TFormulaValue& value) : TCellValue(value.AsSingleValue()) {}

const TSingleFormulaValue& TCellValue::FormulaResult() const { return FFormulaResult ? *FFormulaResult : NoResult(); }

double TCellValue::AsNumber() const {
  if (!IsNumber()) ThrowWrongKind(FValueType, TCellValueType::Number);
  return FNumber;
}

TDateTime TCellValue::AsDateTime() const {
  if (!IsDateTime()) ThrowWrongKind(FValueType, TCellValueType::DateTime);
  return FNumber;
}

bool TCellValue::AsBoolean() const {
  if (!IsBoolean()) ThrowWrongKind(FValueType, TCellValueType::Boolean);
  return FNumber != 0;
}

TDzdFormulaErrorValue TCellValue::AsError() const {
  if (!IsError()) ThrowWrongKind(FValueType, TCellValueType::Error);
  return static_cast<TDzdFormulaErrorValue>(ErrorCodeOf(FNumber));
}

TRichString TCellValue::AsString() const {
  if (!IsString()) ThrowWrongKind(FValueType, TCellValueType::StringValue);
  return FRichText;
}

const UString& TCellValue::AsPlainString() const {
  if (!IsString()) ThrowWrongKind(FValueType, TCellValueType::StringValue);
  return FRichText.Value();
}

TFormula TCellValue::AsFormula() const {
  if (!IsFormula()) ThrowWrongKind(FValueType, TCellValueType::Formula);
  return TFormula(FRichText.Value(), FormulaResult(), FFormulaSpan);
}

TSingleFormulaValue TCellValue::AsSingleFormulaValue() const {
  switch (FValueType) {
    case TCellValueType::Number:
      return TSingleFormulaValue(FNumber);
    case TCellValueType::DateTime:
      return TSingleFormulaValue::FromDateTime(FNumber);
    case TCellValueType::StringValue:
      return TSingleFormulaValue(FRichText.Value());
    case TCellValueType::Boolean:
      return TSingleFormulaValue(FNumber != 0);
    case TCellValueType::Error: {
      TSingleFormulaValue v;
      v.ValueType = TFormulaValueType::Error;
      v.Number = FNumber;
      return v;
    }
    case TCellValueType::Formula:
      return FormulaResult();
    default:
      return {};
  }
}

void TCellValue::ClearValue() {
  FValueType = TCellValueType::Empty;
  FNumber = 0;
  FRichText.Clear();
  FFormulaResult.reset();
  FFormulaSpan = TFormulaSpan(0, 0, false);
}

TRichString TCellValue::TextOf(const FormatSettings& settings, bool invariant) const {
  switch (FValueType) {
    case TCellValueType::Empty:
      return {};
    case TCellValueType::Number:
      return TSingleFormulaValue(FNumber).ToString(settings);
    case TCellValueType::DateTime:
      return TSingleFormulaValue::FromDateTime(FNumber).ToString(settings);
    case TCellValueType::StringValue:
      return FRichText;
    case TCellValueType::Boolean:
    case TCellValueType::Error:
      return AsSingleFormulaValue().ToString(settings);
    case TCellValueType::Formula:
      return invariant ? FormulaResult().ToStringInvariant() : FormulaResult().ToString();
  }
  return TRichString(u"ERROR");
}

TRichString TCellValue::ToString() const { return TextOf(TDazaDudFormatSettings::Current().Format(), false); }

TRichString TCellValue::ToStringInvariant() const {
  return TextOf(TDazaDudFormatSettings::Invariant().Format(), true);
}

UString TCellValue::ToSimpleString() const {
  if (IsString()) return FRichText.Value();
  return ToString().Value();
}

bool operator==(const TCellValue& a, const TCellValue& b) {
  if (a.FValueType != b.FValueType) return false;
  switch (a.FValueType) {
    case TCellValueType::Empty:
      return true;
    case TCellValueType::Number:
    case TCellValueType::DateTime:
      return a.FNumber == b.FNumber;
    case TCellValueType::StringValue:
      return a.FRichText == b.FRichText;
    case TCellValueType::Boolean:
      return (a.FNumber != 0) == (b.FNumber != 0);
    case TCellValueType::Error:
      return ErrorCodeOf(a.FNumber) == ErrorCodeOf(b.FNumber);
    case TCellValueType::Formula:
      return a.FFormulaSpan == b.FFormulaSpan && a.FRichText.Value() == b.FRichText.Value();
  }
  return false;
}

size_t TCellValue::GetHashCode() const {
  switch (FValueType) {
    case TCellValueType::Empty:
      return 17;
    case TCellValueType::Number:
    case TCellValueType::DateTime:
      return std::hash<double>()(FNumber == 0 ? 0.0 : FNumber);  // -0 equals 0
    case TCellValueType::StringValue:
    case TCellValueType::Formula:
      return std::hash<UString>()(FRichText.Value());
    case TCellValueType::Boolean:
      return std::hash<bool>()(FNumber != 0);
    case TCellValueType::Error:
      return std::hash<int64_t>()(ErrorCodeOf(FNumber));
  }
  return 0;
}

int CompareCellValues(const TCellValue& first, const TCellValue& second) {
  const TCellValue a = first.IsFormula() ? TCellValue(first.FormulaResult()) : first;
  const TCellValue b = second.IsFormula() ? TCellValue(second.FormulaResult()) : second;

  if (a.IsEmpty()) return b.IsEmpty() ? 0 : 1;
  if (b.IsEmpty()) return -1;

  if (a.IsError()) {
    if (!b.IsError()) return 1;
    int64_t x = ErrorCodeOf(a.Number()), y = ErrorCodeOf(b.Number());
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (b.IsError()) return -1;

  if (a.IsNumber()) return b.IsNumber() ? CompareToValues(a.Number(), b.Number()) : -1;

  if (a.IsString()) {
    if (b.IsString()) {
      const UString& x = a.RichText().Value();
      const UString& y = b.RichText().Value();
      if (x.size() == 1 && y.size() == 1 && x[0] < 0x20) return static_cast<int>(x[0]) - static_cast<int>(y[0]);
      return String_Compare(x, y, StringComparison::InvariantCultureIgnoreCase);
    }
    return b.IsNumber() ? 1 : -1;
  }

  if (a.IsBoolean()) {
    if (b.IsBoolean()) return static_cast<int>(a.AsBoolean()) - static_cast<int>(b.AsBoolean());
    return (b.IsNumber() || b.IsString()) ? 1 : 0;
  }
  return 0;
}

int32_t GetArrayLength(const TCellValueArray2& values, int32_t dimension) {
  switch (dimension) {
    case 0:
      return static_cast<int32_t>(values.size());
    case 1:
      return values.empty() ? 0 : static_cast<int32_t>(values[0].size());
  }
  return 0;
}

}  // namespace kestrow
