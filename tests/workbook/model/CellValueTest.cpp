#include "workbook/model/CellValue.h"

#include "../core/Pinned.h"
#include "ValueTestUtil.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using K = TCellValueType;
using SFV = TSingleFormulaValue;

TDzdFont Font(const char16_t* name) {
  TDzdFont f = TDzdFont::Create();
  f.Name = name;
  return f;
}

const TRichString kRich(u"ab", TRTFRunList{TRTFRun(1, Font(u"Bold"))});
const TAddress kB3(u"", 3, 2);
const TAddress kC4(u"", 4, 3, true, true);

TCellValue Formula(const SFV& result, const char16_t* text = u"=A1+A2") {
  return TCellValue(TFormula(text, result, TFormulaSpan(2, 1, true)));
}

// An error value whose stored code is not a whole number.
TCellValue ErrorOf(double code) {
  SFV e;
  e.ValueType = TFormulaValueType::Error;
  e.Number = code;
  return TCellValue(e);
}

TEST(TCellValue, KindsPayloadsAndTexts) {
  PinnedSettings pin("en_US");
  struct Case {
    TCellValue value;
    K kind;
    double number;
    const char* text;
  };
  const Case cases[] = {
      {TCellValue(), K::Empty, 0, ""},
      {TCellValue::Empty(), K::Empty, 0, ""},
      {TCellValue(2.5), K::Number, 2.5, "2.5"},
      {TCellValue(1.25L), K::Number, 1.25, "1.25"},
      {TCellValue(int32_t{-7}), K::Number, -7, "-7"},
      {TCellValue(int64_t{1} << 40), K::Number, 1099511627776.0, "1099511627776"},
      {TCellValue::FromDateTime(45292.25), K::DateTime, 45292.25, "1/1/2024 6:00:00 AM"},
      {TCellValue(u"text"), K::StringValue, 0, "text"},
      {TCellValue(UString(u"text")), K::StringValue, 0, "text"},
      {TCellValue(kRich), K::StringValue, 0, "ab"},
      {TCellValue(true), K::Boolean, 1, "TRUE"},
      {TCellValue(false), K::Boolean, 0, "FALSE"},
      {TCellValue(TDzdFormulaErrorValue::ErrDiv0), K::Error, 7, "#DIV/0!"},
      {TCellValue(TDzdFormulaErrorValue::ErrNA), K::Error, 42, "#N/A"},
      {Formula(SFV(3)), K::Formula, 0, "3"},
      {Formula(SFV(u"res")), K::Formula, 0, "res"},
      {Formula(SFV()), K::Formula, 0, ""},
  };
  for (const Case& c : cases) {
    const TCellValue& v = c.value;
    EXPECT_EQ(v.ValueType(), c.kind) << c.text;
    EXPECT_EQ(v.Number(), c.number) << c.text;
    EXPECT_EQ(ToUtf8(v.ToSimpleString()), c.text);
    EXPECT_EQ(ToUtf8(v.ToString().Value()), c.text);
    EXPECT_EQ(v.HasValue(), c.kind != K::Empty);
    const bool tests[] = {v.IsEmpty(), v.IsNumber(), v.IsDateTime(), v.IsString(),
                          v.IsBoolean(), v.IsError(), v.IsFormula()};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(tests[k], k == static_cast<int>(c.kind)) << c.text << " test " << k;
  }
}

TEST(TCellValue, TextsFollowTheirSettings) {
  PinnedSettings pin("de_DE");
  struct Case {
    TCellValue value;
    const char* current;
    const char* invariant;
  };
  const Case cases[] = {
      {TCellValue(2.5), "2,5", "2.5"},
      {TCellValue::FromDateTime(45292.25), "01.01.2024 06:00:00", "01/01/2024 06:00:00"},
      {Formula(SFV(2.5)), "2,5", "2.5"},
      {Formula(SFV::FromDateTime(1.5)), "31.12.1899 12:00:00", "12/31/1899 12:00:00"},
      {Formula(SFV(false)), "FALSE", "FALSE"},
      {Formula(SFV(TDzdFormulaErrorValue::ErrRef)), "#REF!", "#REF!"},
      {TCellValue(true), "TRUE", "TRUE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.value.ToString().Value()), c.current);
    EXPECT_EQ(ToUtf8(c.value.ToSimpleString()), c.current);
    EXPECT_EQ(ToUtf8(c.value.ToStringInvariant().Value()), c.invariant);
  }
  // Strings keep their runs in the rich texts only.
  EXPECT_EQ(TCellValue(kRich).ToString(), kRich);
  EXPECT_EQ(TCellValue(kRich).ToStringInvariant(), kRich);
  EXPECT_EQ(ToUtf8(TCellValue(kRich).ToSimpleString()), "ab");
}

TEST(TCellValue, FromFormulaValues) {
  PinnedSettings pin("en_US");
  struct Case {
    SFV source;
    K kind;
    const char* text;
  };
  const Case cases[] = {
      {SFV(), K::Empty, ""},
      {SFV(42), K::Number, "42"},
      {SFV::FromDateTime(1), K::DateTime, "12/31/1899"},
      {SFV(u"s"), K::StringValue, "s"},
      {SFV(true), K::Boolean, "TRUE"},
      {SFV(TDzdFormulaErrorValue::ErrNum), K::Error, "#NUM!"},
      {SFV::MissingArg(), K::Empty, ""},
      {SFV(kB3, kC4, false), K::StringValue, "B3, $C$4"},
      {SFV(kB3, kC4, true), K::Empty, ""},
      {SFV(TXls3DRange{u"A", u"B", 1, 1, 2, 2}), K::Empty, ""},
      {SFV(TAverageValue{4, 2}), K::Empty, ""},
  };
  for (const Case& c : cases) {
    const TCellValue fromSingle(c.source);
    EXPECT_EQ(fromSingle.ValueType(), c.kind) << c.text;
    EXPECT_EQ(ToUtf8(fromSingle.ToSimpleString()), c.text);
    EXPECT_EQ(TCellValue(TFormulaValue(c.source)), fromSingle) << c.text;
  }
  EXPECT_EQ(TCellValue(TFormulaValue(TFormulaValueArray2{{SFV(5)}})), TCellValue(5));
  ExpectThrowWith<EGeneralException>(
      [] { TCellValue(TFormulaValue(TFormulaValueArray2{{SFV(1), SFV(2)}})); },
      "Formula value is an array. Expecting simple type.");
}

TEST(TCellValue, Readings) {
  EXPECT_EQ(TCellValue(2.5).AsNumber(), 2.5);
  EXPECT_EQ(TCellValue::FromDateTime(3.5).AsDateTime(), 3.5);
  EXPECT_TRUE(TCellValue(true).AsBoolean());
  EXPECT_FALSE(TCellValue(false).AsBoolean());
  EXPECT_EQ(ErrorOf(7.0).AsError(), TDzdFormulaErrorValue::ErrDiv0);
  EXPECT_EQ(ErrorOf(6.7).AsError(), TDzdFormulaErrorValue::ErrDiv0);
  EXPECT_EQ(TCellValue(kRich).AsString(), kRich);
  EXPECT_EQ(ToUtf8(TCellValue(kRich).AsPlainString()), "ab");
  const TFormula formula = Formula(SFV(42)).AsFormula();
  EXPECT_EQ(ToUtf8(formula.Text), "=A1+A2");
  EXPECT_EQ(formula.Result, SFV(42));
  EXPECT_EQ(formula.Span, TFormulaSpan(2, 1, true));

  struct Case {
    std::function<void()> read;
    const char* message;
  };
  const Case cases[] = {
      {[] { TCellValue(u"1").AsNumber(); },
       "The TCellValue contains a StringValue and it can't be automatically converted to Number"},
      {[] { TCellValue(1).AsDateTime(); },
       "The TCellValue contains a Number and it can't be automatically converted to DateTime"},
      {[] { TCellValue().AsBoolean(); },
       "The TCellValue contains a Empty and it can't be automatically converted to Boolean"},
      {[] { TCellValue(true).AsError(); },
       "The TCellValue contains a Boolean and it can't be automatically converted to Error"},
      {[] { Formula(SFV(u"x")).AsString(); },
       "The TCellValue contains a Formula and it can't be automatically converted to StringValue"},
      {[] { TCellValue(TDzdFormulaErrorValue::ErrNA).AsPlainString(); },
       "The TCellValue contains a Error and it can't be automatically converted to StringValue"},
      {[] { TCellValue(u"=1").AsFormula(); },
       "The TCellValue contains a StringValue and it can't be automatically converted to Formula"},
      {[] { Formula(SFV(3)).AsNumber(); },
       "The TCellValue contains a Formula and it can't be automatically converted to Number"},
  };
  for (const Case& c : cases) ExpectThrowWith<EDazaDudCoreException>(c.read, c.message);
}

TEST(TCellValue, AsSingleFormulaValue) {
  struct Case {
    TCellValue value;
    SFV expected;
  };
  const Case cases[] = {
      {TCellValue(), SFV()},
      {TCellValue(4), SFV(4)},
      {TCellValue::FromDateTime(4), SFV::FromDateTime(4)},
      {TCellValue(kRich), SFV(u"ab")},
      {TCellValue(false), SFV(false)},
      {TCellValue(TDzdFormulaErrorValue::ErrName), SFV(TDzdFormulaErrorValue::ErrName)},
      {Formula(SFV(42)), SFV(42)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].value.AsSingleFormulaValue(), cases[i].expected) << i;
    EXPECT_EQ(cases[i].value.AsFormulaValue(), TFormulaValue(cases[i].expected)) << i;
  }
}

TEST(TCellValue, ClearValue) {
  for (TCellValue v : {TCellValue(3), TCellValue(kRich), Formula(SFV(1))}) {
    v.ClearValue();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.Number(), 0);
    EXPECT_TRUE(v.RichText().IsEmpty());
    EXPECT_TRUE(v.FormulaResult().IsEmpty());
    EXPECT_EQ(v.FormulaSpan().RowSpan(), 0);
    EXPECT_EQ(v.FormulaSpan().ColSpan(), 0);
    EXPECT_FALSE(v.FormulaSpan().IsTopLeft());
  }
  EXPECT_EQ(TCellValue().FormulaSpan(), TFormulaSpan());
}

TEST(TCellValue, EqualityAndHash) {
  const TCellValue otherRuns(TRichString(u"ab", TRTFRunList{TRTFRun(0, Font(u"Bold"))}));
  struct Case {
    TCellValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {TCellValue(), TCellValue::Empty(), true},
      {TCellValue(1.5), TCellValue(1.5), true},
      {TCellValue(0.0), TCellValue(-0.0), true},
      {TCellValue(1.0), TCellValue(1.0 + 1e-15), false},
      {TCellValue(1.0), TCellValue::FromDateTime(1.0), false},
      {TCellValue::FromDateTime(2), TCellValue::FromDateTime(2), true},
      {TCellValue(kRich), TCellValue(kRich), true},
      {TCellValue(kRich), otherRuns, false},
      {TCellValue(u"ab"), TCellValue(u"AB"), false},
      {TCellValue(true), TCellValue(true), true},
      {TCellValue(true), TCellValue(false), false},
      {TCellValue(true), TCellValue(1), false},
      {TCellValue(TDzdFormulaErrorValue::ErrDiv0), ErrorOf(7.3), true},
      {TCellValue(TDzdFormulaErrorValue::ErrDiv0), TCellValue(TDzdFormulaErrorValue::ErrNA), false},
      {Formula(SFV(1)), Formula(SFV(2)), true},  // cached results are not compared
      {Formula(SFV(1)), Formula(SFV(1), u"=B1"), false},
      {Formula(SFV(1)), TCellValue(TFormula(u"=A1+A2", SFV(1))), false},  // other span
      {TCellValue(u"=A1+A2"), Formula(SFV(1)), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.a == c.b, c.equal) << i;
    EXPECT_EQ(c.b == c.a, c.equal) << i;
    if (c.equal) {
      EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode()) << i;
    }
  }
  EXPECT_EQ(TCellValue().GetHashCode(), 17u);
  EXPECT_EQ(TCellValue(kRich).GetHashCode(), otherRuns.GetHashCode());
  EXPECT_EQ(std::hash<TCellValue>()(TCellValue(kRich)), TCellValue(u"ab").GetHashCode());
}

TEST(CompareCellValues, SortOrder) {
  PinnedSettings pin("en_US");
  const TCellValue five(5), str(u"a"), yes(true), na(TDzdFormulaErrorValue::ErrNA), empty;
  const TCellValue date = TCellValue::FromDateTime(5);
  struct Case {
    TCellValue a, b;
    int sign;
  };
  const Case cases[] = {
      // numbers, strings, booleans, errors, empty
      {five, str, -1}, {str, yes, -1}, {yes, na, -1}, {na, empty, -1},
      {str, five, 1},  {yes, str, 1},  {na, yes, 1},  {empty, na, 1},
      {five, empty, -1}, {empty, five, 1}, {empty, empty, 0},
      {TCellValue(1.0), TCellValue(1.0 + 1e-15), 0},
      {TCellValue(1.0), TCellValue(1.001), -1},
      {TCellValue(2), TCellValue(-3), 1},
      {TCellValue(TDzdFormulaErrorValue::ErrDiv0), na, -1},
      {na, na, 0},
      {TCellValue(u"apple"), TCellValue(u"Banana"), -1},
      {TCellValue(u"ABC"), TCellValue(u"abc"), 0},
      {TCellValue(false), yes, -1},
      {yes, yes, 0},
      {yes, five, 1},
      // date-times are placed only against errors and empty values
      {date, str, 0}, {str, date, -1}, {date, five, 0}, {five, date, -1},
      {date, yes, 0}, {yes, date, 0}, {date, na, -1}, {date, empty, -1}, {empty, date, 1},
      // formulas take part with their cached result
      {Formula(SFV(3)), TCellValue(4), -1},
      {Formula(SFV(u"a")), TCellValue(3), 1},
      {Formula(SFV()), TCellValue(), 0},
      {Formula(SFV(kB3, kC4, true)), TCellValue(1), 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    int r = CompareCellValues(cases[i].a, cases[i].b);
    EXPECT_EQ((r > 0) - (r < 0), cases[i].sign) << i;
  }
  // One control character against one character: the difference of the codes.
  EXPECT_EQ(CompareCellValues(TCellValue(u"\x01"), TCellValue(u"\x05")), -4);
  EXPECT_EQ(CompareCellValues(TCellValue(u"\x1F"), TCellValue(u"a")), 0x1F - 0x61);
}

TEST(TCellValue, ArrayLengths) {
  const TCellValueArray2 none;
  const TCellValueArray2 grid(3, std::vector<TCellValue>(2));
  EXPECT_EQ(GetArrayLength(none, 0), 0);
  EXPECT_EQ(GetArrayLength(none, 1), 0);
  EXPECT_EQ(GetArrayLength(grid, 0), 3);
  EXPECT_EQ(GetArrayLength(grid, 1), 2);
  EXPECT_EQ(GetArrayLength(grid, 2), 0);
  EXPECT_EQ(GetArrayLength(grid, -1), 0);
}

}  // namespace
}  // namespace kestrow
