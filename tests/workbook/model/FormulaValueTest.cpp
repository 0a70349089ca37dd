#include "workbook/model/FormulaValue.h"

#include "../core/Pinned.h"
#include "ValueTestUtil.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using T = TFormulaValueType;
using SFV = TSingleFormulaValue;

const TAddress kB3(u"", 3, 2);
const TAddress kC4Abs(u"", 4, 3, true, true);

TEST(TAddress, WritesA1References) {
  struct Case {
    TAddress address;
    const char* text;
  };
  const Case cases[] = {
      {kB3, "B3"},
      {kC4Abs, "$C$4"},
      {TAddress(u"", 7, 27, true, false), "AA$7"},
      {TAddress(u"", 1, 702), "ZZ1"},
      {TAddress(u"", 1, 703), "AAA1"},
      {TAddress(u"", 1, 16384), "XFD1"},
      {TAddress(u"Sheet1", 3, 2), "Sheet1!B3"},
      {TAddress(u"My sheet", 1, 1, true, true), "'My sheet'!$A$1"},
      {TAddress(u"Bob's", 1, 1), "'Bob''s'!A1"},
      {TAddress(u"2024", 1, 1), "'2024'!A1"},
      {TAddress(u"", 0, 1), "#REF!"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.address.ToString()), c.text);
}

TEST(TSingleFormulaValue, TextOfEveryKind) {
  PinnedSettings pin("en_US");
  const TXls3DRange range{u"S1", u"S2", 1, 1, 2, 2};
  struct Case {
    SFV value;
    T kind;
    const char* text;
  };
  const Case cases[] = {
      {SFV(), T::Empty, ""},
      {SFV::MissingArg(), T::MissingArg, ""},
      {SFV(42), T::Number, "42"},
      {SFV(int64_t{1} << 40), T::Number, "1099511627776"},
      {SFV(-2.5), T::Number, "-2.5"},
      {SFV(u"x"), T::StringValue, "x"},
      {SFV(true), T::Boolean, "TRUE"},
      {SFV(false), T::Boolean, "FALSE"},
      {SFV(TDzdFormulaErrorValue::ErrDiv0), T::Error, "#DIV/0!"},
      {SFV(kB3), T::CellAddress, "B3"},
      {SFV(kB3, kC4Abs, false), T::CellAddress, "B3, $C$4"},
      {SFV(kB3, kC4Abs, true), T::CellRange, "B3:$C$4"},
      {SFV(TAddressArray{kB3, kC4Abs, kC4Abs, kB3}, true), T::CellRange, "B3:$C$4, $C$4:B3"},
      {SFV(range), T::Range3D, "[S1:S2!A1:B2"},
      {SFV(TAverageValue{6, 4}), T::Average, "1.5"},
      {SFV(TAverageValue{6, 0}), T::Average, "#DIV/0!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ValueType, c.kind) << c.text;
    EXPECT_EQ(ToUtf8(c.value.ToString()), c.text);
    EXPECT_EQ(c.value.HasValue(), c.kind != T::Empty) << c.text;
  }
  SFV bad;
  bad.ValueType = static_cast<T>(11);
  EXPECT_EQ(ToUtf8(bad.ToString()), "ERROR");
}

TEST(TSingleFormulaValue, NumbersAndDatesFollowTheSettings) {
  PinnedSettings pin("de_DE");
  EXPECT_EQ(ToUtf8(SFV(2.5).ToString()), "2,5");
  EXPECT_EQ(ToUtf8(SFV(2.5).ToStringInvariant()), "2.5");
  EXPECT_EQ(ToUtf8(SFV::FromDateTime(45292.25).ToStringInvariant()), "01/01/2024 06:00:00");
  EXPECT_EQ(ToUtf8(SFV::FromDateTime(45292.25).ToString()), "01.01.2024 06:00:00");
  // Not a date of the calendar: shown as the number, never raised.
  EXPECT_EQ(ToUtf8(SFV::FromDateTime(1e300).ToStringInvariant()), "1E300");
}

TEST(TSingleFormulaValue, ReadingsNeedTheirKind) {
  EXPECT_EQ(SFV(3.0).AsNumber(), 3.0);
  EXPECT_EQ(SFV(-3.9).AsInteger(), -3);
  EXPECT_EQ(SFV::FromDateTime(2.5).AsDateTime(), 2.5);
  EXPECT_TRUE(SFV(true).AsBoolean());
  SFV error;
  error.ValueType = T::Error;
  error.Number = 6.6;
  EXPECT_EQ(error.AsError(), TDzdFormulaErrorValue::ErrDiv0);
  const TXls3DRange range{u"A", u"B", 1, 2, 3, 4};
  EXPECT_EQ(SFV(range).AsRange3D(), range);
  EXPECT_EQ((SFV(TAverageValue{1, 2}).AsAverage()), (TAverageValue{1, 2}));
  EXPECT_EQ(SFV(kB3, kC4Abs, true).AsCellRange(), (TAddressArray{kB3, kC4Abs}));

  struct Case {
    std::function<void()> read;
    const char* message;
  };
  const Case cases[] = {
      {[] { SFV(u"1").AsNumber(); }, "Formula value is of type StringValue and should be of type Number"},
      {[] { SFV(1).AsDateTime(); }, "Formula value is of type Number and should be of type DateTime"},
      {[] { SFV().AsString(); }, "Formula value is of type Empty and should be of type StringValue"},
      {[] { SFV(1).AsBoolean(); }, "Formula value is of type Number and should be of type Boolean"},
      {[] { SFV(true).AsError(); }, "Formula value is of type Boolean and should be of type Error"},
      {[] { SFV(kB3, kB3, true).AsCellAddress(); }, "Formula value is of type CellRange and should be of type CellAddress"},
      {[] { SFV(kB3).AsCellRange(); }, "Formula value is of type CellAddress and should be of type CellRange"},
      {[] { SFV::MissingArg().AsRange3D(); }, "Formula value is of type MissingArg and should be of type Range3D"},
      {[] { SFV(1).AsAverage(); }, "Formula value is of type Number and should be of type Average"},
      {[] { SFV(u"1").AsInteger(); }, "Formula value is of type StringValue and should be of type Number"},
  };
  for (const Case& c : cases) ExpectThrowWith<EDazaDudCoreException>(c.read, c.message);
  try {
    SFV().AsNumber();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 0);
  }
}

TEST(TSingleFormulaValue, Equality) {
  SFV error7;
  error7.ValueType = T::Error;
  error7.Number = 7.2;
  SFV true2(true);
  true2.Number = 2;
  struct Case {
    SFV a, b;
    bool equal;
  };
  const Case cases[] = {
      {SFV(), SFV(), true},
      {SFV::MissingArg(), SFV::MissingArg(), true},
      {SFV(), SFV::MissingArg(), false},
      {SFV(1.5), SFV(1.5), true},
      {SFV(1.0), SFV(1.0 + 1e-15), false},
      {SFV(1.0), SFV::FromDateTime(1.0), false},
      {SFV(u"a"), SFV(u"a"), true},
      {SFV(u"a"), SFV(u"A"), false},
      {SFV(true), true2, true},
      {SFV(true), SFV(false), false},
      {SFV(TDzdFormulaErrorValue::ErrDiv0), error7, true},
      {SFV(kB3, kC4Abs, false), SFV(TAddressArray{kB3, kC4Abs}, false), true},
      {SFV(kB3, kC4Abs, false), SFV(kB3, kC4Abs, true), false},
      {SFV(kB3, kC4Abs, false), SFV(kB3), false},
      {SFV(kB3, kC4Abs, false), SFV(kC4Abs, kB3, false), false},
      {SFV(TXls3DRange{u"A", u"B", 1, 1, 2, 2}), SFV(TXls3DRange{u"A", u"B", 1, 1, 2, 2}), true},
      {SFV(TXls3DRange{u"A", u"B", 1, 1, 2, 2}), SFV(TXls3DRange{u"A", u"C", 1, 1, 2, 2}), false},
      {SFV(TAverageValue{1, 2}), SFV(TAverageValue{1, 3}), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
    EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << i;
  }
}

TEST(TFormulaSpan, StoresOffsets) {
  struct Case {
    TFormulaSpan span;
    int rows, cols;
    bool topLeft, oneCell;
  };
  const Case cases[] = {
      {TFormulaSpan(), 1, 1, true, true},
      {TFormulaSpan::Create(), 1, 1, true, true},
      {TFormulaSpan(3, 2, false), 3, 2, false, false},
      {TFormulaSpan(1, 2, true), 1, 2, true, false},
      {TFormulaSpan(0, 0, false), 0, 0, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.span.RowSpan(), c.rows);
    EXPECT_EQ(c.span.ColSpan(), c.cols);
    EXPECT_EQ(c.span.IsTopLeft(), c.topLeft);
    EXPECT_EQ(c.span.IsOneCell(), c.oneCell);
  }
  EXPECT_EQ(TFormulaSpan(), TFormulaSpan(1, 1, true));
  EXPECT_FALSE(TFormulaSpan(3, 2, true) == TFormulaSpan(3, 2, false));
}

TEST(TFormula, EqualByTextAndSpanOnly) {
  const TFormula f(u"=A1+1", SFV(42), TFormulaSpan(2, 2, true));
  EXPECT_EQ(f, TFormula(u"=A1+1", SFV(u"other"), TFormulaSpan(2, 2, true)));
  EXPECT_FALSE(f == TFormula(u"=A1+1", SFV(42), TFormulaSpan(2, 2, false)));
  EXPECT_FALSE(f == TFormula(u"=a1+1", SFV(42), TFormulaSpan(2, 2, true)));
  const TFormula defaults = TFormula::Create(u"=1");
  EXPECT_TRUE(defaults.Result.IsEmpty());
  EXPECT_EQ(defaults.Span, TFormulaSpan(1, 1, true));
  TFormula null = TFormula::Null();
  EXPECT_TRUE(null.Text.empty());
  null.Set_Text(u"=2");
  EXPECT_EQ(ToUtf8(null.Text), "=2");
}

TFormulaValue Array2x2() {
  return TFormulaValue(TFormulaValueArray2{{SFV(1), SFV(2)}, {SFV(3), SFV(4)}});
}

TEST(TFormulaValue, StorageAndVisibleKinds) {
  struct Case {
    TFormulaValue value;
    int storage;
    T kind;
    bool isArray, single;
  };
  const Case cases[] = {
      {TFormulaValue(), 0, T::Empty, false, true},
      {TFormulaValue(2.5), 1, T::Number, false, true},
      {TFormulaValue::FromDateTime(2.5), 2, T::DateTime, false, true},
      {TFormulaValue(u"x"), 7, T::StringValue, false, true},
      {TFormulaValue(true), 4, T::Boolean, false, true},
      {TFormulaValue(TDzdFormulaErrorValue::ErrNA), 5, T::Error, false, true},
      {TFormulaValue::MissingArg(), 6, T::MissingArg, false, true},
      {TFormulaValue(kB3), 7, T::CellAddress, false, true},
      {TFormulaValue(kB3, kC4Abs, true), 7, T::CellRange, false, true},
      {TFormulaValue(TXls3DRange{}), 7, T::Range3D, false, true},
      {TFormulaValue(TAverageValue{1, 1}), 7, T::Average, false, true},
      {TFormulaValue(SFV(u"y")), 7, T::StringValue, false, true},
      {TFormulaValue(TFormulaValueArray2{{SFV(1)}}), 8, T::Number, true, true},
      {TFormulaValue(1, 1), 8, T::Empty, true, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.value.StorageKind(), c.storage) << i;
    EXPECT_EQ(c.value.GetValueType(), c.kind) << i;
    EXPECT_EQ(c.value.IsArray(), c.isArray) << i;
    EXPECT_EQ(c.value.IsSingleValue(), c.single) << i;
    EXPECT_EQ(c.value.HasValue(), c.kind != T::Empty) << i;
    const bool tests[] = {c.value.IsEmpty(),      c.value.IsNumber(),    c.value.IsDateTime(),
                          c.value.IsString(),     c.value.IsBoolean(),   c.value.IsError(),
                          c.value.IsMissingArg(), c.value.IsCellAddress(), c.value.IsCellRange(),
                          c.value.IsRange3D(),    c.value.IsAverage()};
    for (int k = 0; k < 11; ++k) EXPECT_EQ(tests[k], k == static_cast<int>(c.kind)) << i << " test " << k;
  }
  const TFormulaValue big = Array2x2();
  EXPECT_TRUE(big.IsArray());
  EXPECT_FALSE(big.IsSingleValue());
  EXPECT_FALSE(big.IsNumber());
  EXPECT_TRUE(big.HasValue());
  ExpectThrowWith<EGeneralException>([&] { big.GetValueType(); }, "Formula value is an array. Expecting simple type.");
}

TEST(TFormulaValue, Readings) {
  EXPECT_EQ(TFormulaValue(2.5).AsNumber(), 2.5);
  EXPECT_EQ(TFormulaValue::FromDateTime(3).AsDateTime(), 3);
  EXPECT_TRUE(TFormulaValue(true).AsBoolean());
  EXPECT_EQ(TFormulaValue(TDzdFormulaErrorValue::ErrNA).AsError(), TDzdFormulaErrorValue::ErrNA);
  EXPECT_EQ(ToUtf8(TFormulaValue(u"x").AsString()), "x");
  EXPECT_EQ(TFormulaValue(kB3).AsCellAddress(), TAddressArray{kB3});
  EXPECT_EQ(TFormulaValue(kB3, kC4Abs, true).AsCellRange(), (TAddressArray{kB3, kC4Abs}));
  EXPECT_EQ((TFormulaValue(TAverageValue{2, 1}).AsAverage()), (TAverageValue{2, 1}));
  EXPECT_EQ(TFormulaValue(TFormulaValueArray2{{SFV(7)}}).AsNumber(), 7);
  EXPECT_EQ(TFormulaValue(TFormulaValueArray2{{SFV(true)}}).AsBoolean(), true);

  const std::string notSimple = "Formula value is an array. Expecting simple type.";
  struct Case {
    std::function<void()> read;
    bool general;  // EGeneralException, else the single value's error
    std::string message;
  };
  const Case cases[] = {
      {[] { TFormulaValue(u"x").AsNumber(); }, true, "Wrong formula type."},
      {[] { TFormulaValue(1).AsBoolean(); }, true, "Wrong formula type."},
      {[] { TFormulaValue(kB3).AsError(); }, true, "Wrong formula type."},
      {[] { TFormulaValue().AsDateTime(); }, true, "Wrong formula type."},
      {[] { TFormulaValue(1).AsString(); }, true, notSimple},
      {[] { TFormulaValue(1).AsCellAddress(); }, true, notSimple},
      {[] { Array2x2().AsNumber(); }, true, notSimple},
      {[] { Array2x2().AsString(); }, true, notSimple},
      {[] { Array2x2().AsSingleValue(); }, true, notSimple},
      {[] { TFormulaValue(TFormulaValueArray2{{SFV(u"s")}}).AsNumber(); }, false,
       "Formula value is of type StringValue and should be of type Number"},
      {[] { TFormulaValue(u"x").AsCellRange(); }, false,
       "Formula value is of type StringValue and should be of type CellRange"},
  };
  for (const Case& c : cases) {
    if (c.general) ExpectThrowWith<EGeneralException>(c.read, c.message);
    else ExpectThrowWith<EDazaDudCoreException>(c.read, c.message);
  }
}

TEST(TFormulaValue, SingleValuesAndArrays) {
  EXPECT_EQ(TFormulaValue(u"x").AsSingleValue(), SFV(u"x"));
  EXPECT_EQ(TFormulaValue(true).AsSingleValue(), SFV(true));
  EXPECT_TRUE(TFormulaValue(TFormulaValueArray2{}).AsSingleValue().IsEmpty());

  EXPECT_TRUE(TFormulaValue().AsArray().empty());
  EXPECT_EQ(TFormulaValue(5).AsArray(), (TFormulaValueArray2{{SFV(5)}}));
  EXPECT_EQ(TFormulaValue(u"x").AsArray(), (TFormulaValueArray2{{SFV(u"x")}}));
  EXPECT_EQ(Array2x2().AsArray().size(), 2u);
  EXPECT_TRUE(TFormulaValue(u"x").TryAsArray().empty());
  EXPECT_EQ(Array2x2().TryAsArray(), Array2x2().Values());

  TFormulaValue v(5);
  EXPECT_EQ(v.GetItems(3, 4), SFV(5));
  v.SetItems(0, 0, SFV(u"s"));
  EXPECT_EQ(v.StorageKind(), 7);
  v.SetItems(0, 0, SFV(6));  // a one-by-one string is no array: replaced whole
  EXPECT_EQ(v.StorageKind(), 1);
  EXPECT_THROW(v.SetItems(1, 0, SFV(1)), EArgumentOutOfRangeException);

  TFormulaValue a = Array2x2();
  a.SetItems(1, 0, SFV(u"z"));
  EXPECT_EQ(a.GetItems(1, 0), SFV(u"z"));
  a.SetItems(0, 0, SFV(9));
  EXPECT_EQ(a.StorageKind(), 8);
  EXPECT_EQ(a.GetItems(0, 0), SFV(9));
  EXPECT_THROW(a.GetItems(2, 0), EArgumentOutOfRangeException);
  EXPECT_THROW(a.SetItems(0, 2, SFV(1)), EArgumentOutOfRangeException);
}

TEST(TFormulaValue, Lengths) {
  const std::string bad = "Dimension must be 0 or 1";
  EXPECT_EQ(TFormulaValue(3).GetLength(0), 1);
  EXPECT_EQ(TFormulaValue(3).GetLength(1), 1);
  const TFormulaValue wide(TFormulaValueArray2{{SFV(1), SFV(2), SFV(3)}});
  EXPECT_EQ(wide.GetLength(0), 1);
  EXPECT_EQ(wide.GetLength(1), 3);
  EXPECT_EQ(TFormulaValue(TFormulaValueArray2{}).GetLength(1), 1);
  EXPECT_EQ(TFormulaValue(TFormulaValueArray2{{}, {}}).GetLength(0), 2);
  EXPECT_EQ(TFormulaValue(TFormulaValueArray2{{}, {}}).GetLength(1), 1);
  ExpectThrowWith<EGeneralException>([&] { wide.GetLength(2); }, bad);

  EXPECT_EQ(GetArrayLength(TFormulaValueArray2{}, 0), 1);
  EXPECT_EQ(GetArrayLength(TFormulaValueArray2{}, 1), 0);
  EXPECT_EQ(GetArrayLength(FormulaValueArrayCreate(3, 2), 0), 3);
  EXPECT_EQ(GetArrayLength(FormulaValueArrayCreate(3, 2), 1), 2);
  ExpectThrowWith<EGeneralException>([] { GetArrayLength(TFormulaValueArray2{}, -1); }, bad);

  TFormulaValueArray2 source = Array2x2().Values();
  TFormulaValueArray2 clone = FormulaValueArrayClone(source);
  EXPECT_EQ(clone, source);
  clone[0][0] = SFV(u"changed");
  EXPECT_EQ(source[0][0], SFV(1));
  // No rows: one row of no values.
  EXPECT_EQ(FormulaValueArrayClone({}), TFormulaValueArray2(1));
  EXPECT_TRUE(FormulaValueArrayCreate(2, 3)[1][2].IsEmpty());
}

TEST(TFormulaValue, TryToDouble) {
  PinnedSettings pin("en_US");
  struct Case {
    TFormulaValue value;
    bool allowArrays;
    bool ok;
    double number;
  };
  const Case cases[] = {
      {TFormulaValue(), false, true, 0},
      {TFormulaValue::MissingArg(), false, true, 0},
      {TFormulaValue(4.5), false, true, 4.5},
      {TFormulaValue(true), false, true, 1},
      {TFormulaValue(false), false, true, 0},
      {TFormulaValue(u"2.5"), false, true, 2.5},
      {TFormulaValue(u"abc"), false, false, 0},
      {TFormulaValue::FromDateTime(2), false, false, 0},
      {TFormulaValue(TDzdFormulaErrorValue::ErrNA), false, false, 0},
      {TFormulaValue(kB3), false, false, 0},
      {TFormulaValue(TFormulaValueArray2{{SFV(3)}}), false, false, 0},
      {TFormulaValue(TFormulaValueArray2{{SFV(3)}}), true, true, 3},
      {TFormulaValue(TFormulaValueArray2{{SFV(u"1.5")}}), true, true, 1.5},
      {Array2x2(), false, false, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    double n = -1;
    EXPECT_EQ(cases[i].value.TryToDouble(n, cases[i].allowArrays), cases[i].ok) << i;
    if (cases[i].ok) {
      EXPECT_EQ(n, cases[i].number) << i;
    }
  }
  double n = 0;
  EXPECT_THROW(Array2x2().TryToDouble(n, true), EGeneralException);
  PinnedSettings de("de_DE");
  EXPECT_TRUE(TFormulaValue(u"2,5").TryToDouble(n, false));
  EXPECT_EQ(n, 2.5);
}

TEST(TFormulaValue, Text) {
  PinnedSettings pin("en_US");
  EXPECT_EQ(ToUtf8(Array2x2().ToString()), "{(1, 2), (3, 4)}");
  EXPECT_EQ(ToUtf8(TFormulaValue(TFormulaValueArray2{}).ToString()), "{}");
  EXPECT_EQ(ToUtf8(TFormulaValue(TFormulaValueArray2{{SFV(u"a"), SFV(true)}}).ToString()), "{(a, TRUE)}");
  EXPECT_EQ(ToUtf8(TFormulaValue(TFormulaValueArray2{{SFV(u"a")}}).ToString()), "a");
  EXPECT_EQ(ToUtf8(TFormulaValue(0.5).ToString()), "0.5");
  EXPECT_EQ(ToUtf8(TFormulaValue(kB3, kC4Abs, true).ToString()), "B3:$C$4");
}

TEST(TFormulaValue, Equality) {
  struct Case {
    TFormulaValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {TFormulaValue(1), TFormulaValue(1), true},
      {TFormulaValue(1), TFormulaValue(2), false},
      {TFormulaValue(1), TFormulaValue::FromDateTime(1), false},
      {TFormulaValue(), TFormulaValue(), true},
      // Held directly on the left: the storage kinds must agree.
      {TFormulaValue(1), TFormulaValue(TFormulaValueArray2{{SFV(1)}}), false},
      {TFormulaValue(TFormulaValueArray2{{SFV(1)}}), TFormulaValue(TFormulaValueArray2{{SFV(1)}}), true},
      {TFormulaValue(u"x"), TFormulaValue(u"x"), true},
      {TFormulaValue(u"x"), TFormulaValue(u"y"), false},
      {Array2x2(), Array2x2(), true},
      {Array2x2(), TFormulaValue(TFormulaValueArray2{{SFV(1), SFV(2)}}), false},
      {Array2x2(), TFormulaValue(TFormulaValueArray2{{SFV(1), SFV(2)}, {SFV(3), SFV(5)}}), false},
      // Without an array on one side: equal to no array or an empty first element.
      {TFormulaValue(TFormulaValueArray2{}), TFormulaValue(TFormulaValueArray2{}), true},
      {TFormulaValue(1, 1), TFormulaValue(), true},
      {TFormulaValue(TFormulaValueArray2{{SFV(1)}}), TFormulaValue(), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
}

}  // namespace
}  // namespace kestrow
