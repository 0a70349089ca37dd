// Whole cell values through whole number formats, as the text export renders
// them: every value kind, hidden zeros, the section choice, the built-in
// formats on two machine locales, locale tags, dates in both date systems,
// and the section cache giving the same text as a fresh parse.
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include "../../core/Pinned.h"
#include "workbook/model/NumberFormatList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace kestrow {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const char kOverflow[] = "###################";

// 31 January 2024, 18:00 in the 1900 date system.
constexpr double kJan31Evening = 45322.75;

TCellValue Formula(TSingleFormulaValue result) { return TCellValue(TFormula(u"=A1", std::move(result), {})); }

struct Case {
  TCellValue value;
  UString format;
  const char* text;
};

void CheckAll(const std::string& locale, const std::vector<Case>& cases, const INumberFormatWorkbook* workbook = nullptr) {
  PinnedSettings pinned(locale);
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(TDzdNumberFormat::FormatValue(c.value, c.format, workbook)), c.text)
        << locale << ": " << ToUtf8(c.value.ToSimpleString()) << " with \"" << ToUtf8(c.format) << "\"";
}

TEST(NumberFormat, EachValueKind) {
  CheckAll("en_US", {
      {TCellValue::Empty(), u"0.00", ""},
      {TCellValue::Empty(), u"", ""},
      {TCellValue(1234.5), u"#,##0.00", "1,234.50"},
      {TCellValue(1234.5), u"", "1234.5"},
      {TCellValue::FromDateTime(kJan31Evening), u"yyyy-mm-dd hh:mm", "2024-01-31 18:00"},
      {TCellValue::FromDateTime(kJan31Evening), u"0.00", "45322.75"},
      {TCellValue(u"abc"), u"0.00", "abc"},
      {TCellValue(u"abc"), u"", "abc"},
      {TCellValue(u"abc"), u"0;0;0;\"<\"@\">\"", "<abc>"},
      {TCellValue(true), u"0.00", "TRUE"},
      {TCellValue(false), u"", "FALSE"},
      {TCellValue(TDzdFormulaErrorValue::ErrDiv0), u"0.00", "#DIV/0!"},
      {TCellValue(TDzdFormulaErrorValue::ErrNA), u"", "#N/A"},
      {TCellValue(TDzdFormulaErrorValue::ErrGettingData), u"0", "#GETTING_DATA"},
      // A formula shows its cached result, rendered as a value of its kind.
      {Formula(TSingleFormulaValue(-5.0)), u"0.00;(0.00)", "(5.00)"},
      {Formula(TSingleFormulaValue(u"text")), u"0.00;@\"!\"", "text!"},
      {Formula(TSingleFormulaValue(true)), u"0", "TRUE"},
      {Formula(TSingleFormulaValue(TDzdFormulaErrorValue::ErrRef)), u"0", "#REF!"},
      {Formula(TSingleFormulaValue::FromDateTime(kJan31Evening)), u"d-mmm-yy", "31-Jan-24"},
      {Formula(TSingleFormulaValue()), u"0.00", ""},
      // Not finite: "#NUM!", for numbers, date-times and formula results.
      {TCellValue(kNaN), u"0.00", "#NUM!"},
      {TCellValue(kInf), u"# ?/?", "#NUM!"},
      {TCellValue(-kInf), u"", "#NUM!"},
      {TCellValue(kNaN), u"dd/mm/yyyy", "#NUM!"},
      {TCellValue::FromDateTime(kNaN), u"dd/mm/yyyy", "#NUM!"},
      {Formula(TSingleFormulaValue(kInf)), u"0", "#NUM!"},
  });
}

TEST(NumberFormat, HiddenZeros) {
  TNumberFormatWorkbookInfo hides;
  hides.HideZeroValues = true;
  CheckAll("en_US", {
      {TCellValue(0.0), u"0.00", ""},
      {TCellValue(-0.0), u"0.00", ""},
      {TCellValue(0.0), u"", ""},
      {TCellValue(0.0), u"\"zero\"", ""},
      {Formula(TSingleFormulaValue(0.0)), u"0.00", ""},
      // Only numbers are hidden.
      {TCellValue(0.001), u"0.00", "0.00"},
      {TCellValue(false), u"0", "FALSE"},
      {TCellValue(u"0"), u"0", "0"},
      {TCellValue::FromDateTime(45292.0), u"0", "45292"},
  }, &hides);
  // The same zeros shown without that sheet option, or without a workbook.
  TNumberFormatWorkbookInfo shows;
  CheckAll("en_US", {{TCellValue(0.0), u"0.00", "0.00"}, {Formula(TSingleFormulaValue(0.0)), u"0", "0"}}, &shows);
  CheckAll("en_US", {{TCellValue(-0.0), u"0.00", "0.00"}});
}

// The frame's own examples of the section choice and the General format.
TEST(NumberFormat, SectionChoiceAndGeneral) {
  CheckAll("en_US", {
      {TCellValue(0.1 + 0.2), u"", "0.3"},
      {TCellValue(1e15), u"", "1E+15"},
      {TCellValue(9999999999.0), u"", "9999999999"},
      {TCellValue(99999999999.5), u"", "1E+11"},
      {TCellValue(1234567.891), u"", "1234567.891"},
      {TCellValue(12345678901.0), u"", "12345678901"},
      {TCellValue(123456789012.0), u"", "1.23457E+11"},
      {TCellValue(0.0001), u"", "0.0001"},
      {TCellValue(0.00001), u"", "1E-5"},
      {TCellValue(-2.5), u"", "-2.5"},
      {TCellValue(-5.0), u"0.00;(0.00)", "(5.00)"},
      {TCellValue(-5.0), u"0.00", "-5.00"},
      {TCellValue(-5.0), u"0;;0", ""},
      {TCellValue(0.0), u"0;-0;\"zero\"", "zero"},
      {TCellValue(-5.0), u"[>100]0.0;0", "-5"},
      {TCellValue(150.0), u"[>100]0.0;0", "150.0"},
      {TCellValue(-5.0), u"[<0]\"minus\";0", "minus"},
      {TCellValue(5.0), u"[>100]0.0", kOverflow},
      {TCellValue(3.5), u"@", "3.5"},
      {TCellValue(u"abc"), u"0.00;@", "abc"},
      {TCellValue(u"abc"), u"0.00", "abc"},
      {TCellValue(1234.5), u"General", "1234.5"},
      {TCellValue(-1234.5), u"0;General", "1234.5"},
      {TCellValue(-12345678901.25), u"0.0;General", "12345678901.25"},
  });
}

// Built-in formats 0 to 49 as the number-format table gives them, for one
// value each, on an English and a German machine.
TEST(NumberFormat, BuiltInFormatsOnTwoLocales) {
  constexpr double kDuration = 3725.0 / 86400;  // 1:02:05
  struct Row {
    int id;
    double value;
    const char* en;
    const char* de;
  };
  const Row rows[] = {
      {0, 1234.5, "1234.5", "1234,5"},
      {1, 1234.5, "1235", "1235"},
      {2, 1234.5, "1234.50", "1234,50"},
      {3, 1234.5, "1,235", "1.235"},
      {4, 1234.56, "1,234.56", "1.234,56"},
      {4, -1234.56, "-1,234.56", "-1.234,56"},
      {5, 1234.5, "1234.5", "1234,5"},
      {8, 0.25, "0.25", "0,25"},
      {9, 0.125, "13%", "13%"},
      {10, 0.125, "12.50%", "12,50%"},
      {11, 12345, "1.23E+04", "1,23E+04"},
      {12, 1234.5, "1234 1/2", "1234 1/2"},
      {13, 0.75, "  3/4 ", "  3/4 "},
      {14, kJan31Evening, "1/31/2024", "31.01.2024"},
      {15, kJan31Evening, "31-Jan-24", "31-Jan-24"},
      {16, kJan31Evening, "31-Jan", "31-Jan"},
      {17, kJan31Evening, "Jan-24", "Jan-24"},
      {18, kJan31Evening, "6:00 PM", "6:00 PM"},
      {19, kJan31Evening, "6:00:00 PM", "6:00:00 PM"},
      {20, kJan31Evening, "18:00", "18:00"},
      {21, kJan31Evening, "18:00:00", "18:00:00"},
      {22, kJan31Evening, "1/31/2024 18:00", "31.01.2024 18:00"},
      {23, 1.5, "1.5", "1,5"},
      {36, 1.5, "1.5", "1,5"},
      {37, 1234.5, "1,235  ", "1.235  "},
      {37, -1234.5, "-1,235  ", "-1.235  "},
      {38, -1234.5, "-1,235  ", "-1.235  "},
      {39, 1234.5, "1,234.50  ", "1.234,50  "},
      {40, -1234.5, "-1,234.50  ", "-1.234,50  "},
      {41, 1.5, "1.5", "1,5"},
      {44, 1.5, "1.5", "1,5"},
      {45, kDuration, "02:05", "02:05"},
      {46, kDuration + 2, "49:02:05", "49:02:05"},
      {47, kDuration + 0.5 / 86400, "02:05.5", "02:05,5"},
      {48, 12345, "12.3E+3", "12,3E+3"},
      {49, 1234.5, "1234.5", "1234,5"},
  };
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedSettings pinned(locale);
    const bool german = locale[0] == 'd';
    TFormatRecordList formats;
    for (const Row& row : rows) {
      const UString format = formats.Format(row.id);
      EXPECT_EQ(ToUtf8(TDzdNumberFormat::FormatValue(TCellValue(row.value), format, nullptr)), german ? row.de : row.en)
          << locale << ": id " << row.id << " \"" << ToUtf8(format) << "\" with " << row.value;
    }
    // Every id up to 49 renders a number and a date without raising, and
    // the ids without a text of their own are General.
    for (int id = 0; id <= TFormatRecordList::kLastBuiltInId; ++id) {
      const UString format = formats.Format(id);
      EXPECT_FALSE(TDzdNumberFormat::FormatValue(TCellValue(-1234.5), format, nullptr).empty()) << id;
      EXPECT_FALSE(TDzdNumberFormat::FormatValue(TCellValue::FromDateTime(kJan31Evening), format, nullptr).empty());
      if (format.empty()) {
        EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(0.5), format, nullptr), german ? u"0,5" : u"0.5") << id;
      }
    }
  }
  // Colours of the red built-ins.
  PinnedSettings pinned("en_US");
  TFormatRecordList formats;
  for (int id : {38, 40}) {
    TUIColor colour;
    TDzdNumberFormat::FormatValue(TCellValue(-1.0), formats.Format(id), colour, nullptr);
    EXPECT_EQ(colour, TUIColor::FromArgb(0xFFFF0000)) << id;
    TUIColor none;
    TDzdNumberFormat::FormatValue(TCellValue(1.0), formats.Format(id), none, nullptr);
    EXPECT_TRUE(none.IsEmpty()) << id;
  }
}

// Amounts of statements: currency texts, tags, accounting layouts and red
// negatives. Separators are always the machine's, whatever tag the format
// carries.
TEST(NumberFormat, CurrencyAndAccounting) {
  const std::vector<Case> cases = {
      {TCellValue(1234.5), u"[$€-407] #,##0.00", ""},
      {TCellValue(-1234.5), u"[$€-407] #,##0.00", ""},
      {TCellValue(1234.5), u"#,##0.00 [$€-407]", ""},
      {TCellValue(1234.5), u"[$-409]#,##0.00", ""},
      {TCellValue(5.0), u"[$USD] 0.00", ""},
      {TCellValue(-1234.5), u"$#,##0.00_);($#,##0.00)", ""},
      {TCellValue(1234.5), u"$#,##0.00_);($#,##0.00)", ""},
      {TCellValue(-1234.5), u"$#,##0.00_);[Red]($#,##0.00)", ""},
      {TCellValue(-5.0), u"$#,##0.00", ""},
      {TCellValue(1234.5), u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", ""},
      {TCellValue(-1234.5), u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", ""},
      {TCellValue(0.0), u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", ""},
      {TCellValue(u"n/a"), u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", ""},
      {TCellValue(1234.5), u"#,##0.00 \"EUR\"", ""},
      {TCellValue(1234.5), u"#,##0.00\\ \\€", ""},
  };
  const char* en[] = {"€ 1,234.50", "-€ 1,234.50", "1,234.50 €", "1,234.50", "USD 5.00", "($1,234.50)",
                      "$1,234.50 ", "($1,234.50)", "-$5.00", " $ 1,234.50 ", " $ (1,234.50)", " $ -   ",
                      " n/a ", "1,234.50 EUR", "1,234.50 €"};
  const char* de[] = {"€ 1.234,50", "-€ 1.234,50", "1.234,50 €", "1.234,50", "USD 5,00", "($1.234,50)",
                      "$1.234,50 ", "($1.234,50)", "-$5,00", " $ 1.234,50 ", " $ (1.234,50)", " $ -   ",
                      " n/a ", "1.234,50 EUR", "1.234,50 €"};
  for (const auto& [locale, expected] : {std::pair{"en_US", en}, std::pair{"de_DE", de}}) {
    std::vector<Case> table = cases;
    for (size_t i = 0; i < table.size(); ++i) table[i].text = expected[i];
    CheckAll(locale, table);
  }
  PinnedSettings pinned("en_US");
  TUIColor colour;
  TDzdNumberFormat::FormatValue(TCellValue(-1.0), u"$#,##0.00_);[Red]($#,##0.00)", colour, nullptr);
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFFFF0000));
}

// Issue requirement: the same cell on two machines.
TEST(NumberFormat, SameValuesOnTwoMachines) {
  TFormatRecordList formats;
  const double serial = 45322;  // 31 January 2024
  {
    PinnedSettings en("en_US");
    EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(1234.56), formats.Format(4), nullptr), u"1,234.56");
    EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(serial), formats.Format(14), nullptr), u"1/31/2024");
    EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue::FromDateTime(serial), formats.Format(14), nullptr),
              u"1/31/2024");
  }
  {
    PinnedSettings de("de_DE");
    EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(1234.56), formats.Format(4), nullptr), u"1.234,56");
    EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(serial), formats.Format(14), nullptr), u"31.01.2024");
  }
}

TEST(NumberFormat, LocaleTagsChangeNamesOnly) {
  CheckAll("de_DE", {
      {TCellValue(45292.0), u"[$-409]mmmm d, yyyy", "January 1, 2024"},
      {TCellValue(45292.0), u"[$-409]dd/mm/yyyy", "01.01.2024"},
      {TCellValue(45292.0), u"mmmm", "Januar"},
      {TCellValue(45292.0), u"[$-1010409]dddd", "Monday"},
      {TCellValue(45292.0), u"[$-xyz]mmmm", "Januar"},
      {TCellValue(45292.0), u"[$-9999]mmmm", "Januar"},
      {TCellValue(45292.0), u"[$-0C0A]mmmm", "enero"},
      {TCellValue(45292.0), u"[$-040A]mmmm", "enero"},
      {TCellValue(45292.5), u"[$-409]h AM/PM", "12 PM"},
  });
  CheckAll("en_US", {
      {TCellValue(45292.0), u"[$-407]mmmm", "Januar"},
      // Too short to be a tag: a bracketed block, passed over.
      {TCellValue(5.0), u"0[$]", "5"},
      // The tag of one value never reaches the next.
      {TCellValue(45292.0), u"mmmm", "January"},
  });
}

TEST(NumberFormat, DatesInBothSystems) {
  TNumberFormatWorkbookInfo w1900;
  TNumberFormatWorkbookInfo w1904;
  w1904.Dates1904 = true;
  CheckAll("en_US", {
      {TCellValue(45292.0), u"dd/mm/yyyy", "01/01/2024"},
      {TCellValue(45292.0), u"d-mmm-yy", "1-Jan-24"},
      {TCellValue(45292.5), u"yyyy-mm-dd", "2024-01-01"},
      {TCellValue(45292.0), u"dddd", "Monday"},
      {TCellValue(0.0), u"dd/mm/yyyy", "31/12/1899"},
      {TCellValue(-1.0), u"dd/mm/yyyy", kOverflow},
      {TCellValue(2958466.0), u"dd/mm/yyyy", kOverflow},
      {TCellValue(1e300), u"dd/mm/yyyy hh:mm", kOverflow},
      {TCellValue(-1e300), u"yyyy", kOverflow},
      {TCellValue::FromDateTime(-700000), u"dd/mm/yyyy", kOverflow},
      {TCellValue::FromDateTime(-1), u"dd/mm/yyyy", kOverflow},  // before the 1900 system starts
      {TCellValue(1.0), u"[$-F800]", "Monday, January 1, 1900"},
      {TCellValue(-1.0), u"[$-F800]", "Saturday, December 30, 1899"},
      {TCellValue(-700000.0), u"[$-F800]", kOverflow},
      {TCellValue::FromDateTime(-700000), u"[$-F800]", kOverflow},
      {TCellValue(0.75), u"[$-F400]", "6:00:00 PM"},
  }, &w1900);
  CheckAll("en_US", {
      {TCellValue(0.0), u"dd/mm/yyyy", "01/01/1904"},
      {TCellValue(45292.0 - 1462), u"dd/mm/yyyy", "01/01/2024"},
      {TCellValue(-1.0), u"dd/mm/yyyy", "-02/01/1904"},
      {TCellValue::FromDateTime(45292.0), u"dd/mm/yyyy", "01/01/2024"},
      // A date-time one day before the system's start: "-" and serial 1.
      {TCellValue::FromDateTime(1461.0), u"yyyy-mm-dd", "-1904-01-02"},
      {TCellValue::FromDateTime(1461.0), u"0.00", "-1.00"},
      {TCellValue(-1e300), u"yyyy", kOverflow},
      {TCellValue(-0.5), u"[h]", "-12"},
  }, &w1904);
}

TEST(NumberFormat, TimesElapsedTimesAndAmPm) {
  CheckAll("en_US", {
      {TCellValue(0.75), u"h:mm AM/PM", "6:00 PM"},
      {TCellValue(0.25), u"h:mm am/pm", "6:00 AM"},
      {TCellValue(0.75), u"h:mm A/P", "6:00 P"},
      {TCellValue(0.5), u"hh:mm:ss AM/PM", "12:00:00 PM"},
      {TCellValue(0.0), u"h AM/PM", "12 AM"},
      {TCellValue(1.5), u"[h]:mm:ss", "36:00:00"},
      {TCellValue(1.0 / 24), u"[mm]:ss", "60:00"},
      {TCellValue(-0.5), u"[h]", "-12"},
      {TCellValue(1.5 / 86400), u"mm:ss.0", "00:01.5"},
      {TCellValue(1.5 / 86400), u"[ss].00", "01.50"},
      // Fractions rounding up carry into the elapsed count too.
      {TCellValue(7199.96 / 86400), u"[h]:mm:ss.0", "2:00:00.0"},
      {TCellValue(3599.96 / 86400), u"[mm]:ss.0", "60:00.0"},
      {TCellValue::FromDateTime(7199.96 / 86400), u"[h]:mm:ss.0", "2:00:00.0"},
      // Half a tenth exactly: the count and the clock after it round alike.
      {TCellValue((60.0 - 0.05) / 86400), u"[mm]:ss.0", "01:00.0"},
      {TCellValue((3600.0 - 0.05) / 86400), u"[h]:mm:ss.0", "1:00:00.0"},
      {TCellValue((39600.0 - 0.05) / 86400), u"[h]:mm:ss.0", "10:59:59.9"},
      {TCellValue(100000.25), u"[h]:mm", "2400006:00"},
      {TCellValue(1e20), u"[h]:mm:ss", kOverflow},
      {TCellValue(-1e20), u"[s]", kOverflow},
  });
  CheckAll("de_DE", {
      {TCellValue(0.75), u"hh:mm:ss", "18:00:00"},
      {TCellValue(1.5 / 86400), u"mm:ss.0", "00:01,5"},
  });
}

TEST(NumberFormat, FractionsScientificTextAndConditions) {
  CheckAll("en_US", {
      {TCellValue(0.5), u"# ?/?", " 1/2"},
      {TCellValue(5.0), u"# ?/?", "5  "},
      {TCellValue(-1.25), u"# ?/4", "-1 1/4"},
      {TCellValue(3.14159), u"?/???", "355/113"},
      {TCellValue(0.3333), u"# ?\?/100", " 33/100"},
      {TCellValue(kNaN), u"# " + UString(300, u'?') + u"/" + UString(300, u'?'), "#NUM!"},
      {TCellValue(12345.0), u"0.00E+00", "1.23E+04"},
      {TCellValue(0.000123), u"0.00E+00", "1.23E-04"},
      {TCellValue(9.999), u"0.00E+00", "1.00E+01"},
      {TCellValue(12345.0), u"##0.0E+0", "12.3E+3"},
      {TCellValue(12345.0), u"0.00E-00", "1.23E04"},
      {TCellValue(0.0), u"0.00E+00", "0.00E+00"},
      {TCellValue(u"abc"), u"@", "abc"},
      {TCellValue(u"abc"), u"\"[\"@\"]\"", "[abc]"},
      {TCellValue(u"abc"), u"0;-0;0;", ""},
      {TCellValue(u"abc"), u"0;0;0;\"n/a\"", "n/a"},
      {TCellValue(5.0), u"0;0;0;@", "5"},
      {TCellValue(150.0), u"[>=100]\"big\";[<0]\"neg\";0.0", "big"},
      {TCellValue(-3.0), u"[>=100]\"big\";[<0]\"neg\";0.0", "neg"},
      {TCellValue(5.0), u"[>=100]\"big\";[<0]\"neg\";0.0", "5.0"},
      {TCellValue(1.5), u"[=1.5]\"one and a half\";0", "one and a half"},
      {TCellValue(0.6), u"[>50%]\"over half\";0%", "over half"},
      {TCellValue(1.005), u"0.00", "1.01"},
      {TCellValue(5.0), u"[Red", "5"},
  });
}

TEST(NumberFormat, RichTextKeepsItsRunsUnlessReformatted) {
  PinnedSettings pinned("en_US");
  TRTFRunList runs;
  runs.push_back(TRTFRun{1, {}});
  const TRichString rich(u"abc", runs);
  TUIColor colour;
  TRichString kept = TDzdNumberFormat::FormatValue(TCellValue(rich), u"@", colour, nullptr);
  EXPECT_EQ(kept.Value(), u"abc");
  EXPECT_EQ(kept.RTFRunCount(), 1);
  TRichString general = TDzdNumberFormat::FormatValue(TCellValue(rich), u"0.00", colour, nullptr);
  EXPECT_EQ(general.RTFRunCount(), 1);
  TRichString reformatted = TDzdNumberFormat::FormatValue(TCellValue(rich), u"@\" kg\"", colour, nullptr);
  EXPECT_EQ(reformatted.Value(), u"abc kg");
  EXPECT_EQ(reformatted.RTFRunCount(), 0);
}

TEST(NumberFormat, ColoursFlagsAndWorkbookPalette) {
  PinnedSettings pinned("en_US");
  TNumberFormatWorkbookInfo workbook;
  workbook.Palette[9] = 0xFF123456;  // entry 10
  TUIColor colour = TUIColor::FromArgb(0xFF000001);
  // No colour in the format: the caller's colour stays.
  TDzdNumberFormat::FormatValue(TCellValue(5.0), u"0", colour, &workbook);
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFF000001));
  TDzdNumberFormat::FormatValue(TCellValue(5.0), u"[COLOR10]0", colour, &workbook);
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFF123456));
  // Without a workbook a numbered colour is no colour.
  TUIColor none;
  EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(5.0), u"[COLOR5]0", none, nullptr).Value(), u"5");
  EXPECT_TRUE(none.IsEmpty());
  // A text takes the colour of a first section that is only a colour.
  TDzdNumberFormat::FormatValue(TCellValue(u"abc"), u"[Blue]General", colour, nullptr);
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFF0000FF));

  struct Flags {
    const char16_t* format;
    bool date, time;
  };
  for (const Flags& f : {Flags{u"dd/mm/yyyy", true, false}, Flags{u"h:mm", false, true},
                         Flags{u"yyyy-mm-dd hh:mm", true, true}, Flags{u"[h]:mm", false, true},
                         Flags{u"0.00", false, false}, Flags{u"[$-F800]", true, false},
                         Flags{u"[$-F400]", false, true}, Flags{u"", false, false}, Flags{u"\"dd\"0", false, false}}) {
    bool hasDate = true, hasTime = true;
    TDzdNumberFormat::FormatValue(TCellValue(45292.25), f.format, colour, nullptr, hasDate, hasTime);
    EXPECT_EQ(hasDate, f.date) << ToUtf8(f.format);
    EXPECT_EQ(hasTime, f.time) << ToUtf8(f.format);
    EXPECT_EQ(TDzdNumberFormat::HasDateOrTime(f.format), f.date || f.time) << ToUtf8(f.format);
  }
}

// A bracketed block after the start of a section (a colour, a condition, a
// locale tag or any other text, after a condition, a colour, a tag, digits
// or a literal) is passed over where it stands, a tag writing its currency
// text: a format shows what its twin with the block first shows, walked and
// planned, and no "[" it does not quote or escape. Only a colour at the very
// start colours.
// A format, its twin with a block moved or written otherwise, a value and
// the text both show.
struct Twin {
  const char16_t* format;
  const char16_t* twin;
  TCellValue value;
  const char* text;
};

// Each case's format and twin give its text, rendered alone and through a
// renderer that plans its sections at once or after some walks; a block
// after the start of a section is no colour.
void ExpectTwinsAlike(const std::vector<Twin>& cases, const INumberFormatWorkbook& workbook) {
  for (const int walks : {0, TFormatShelf::kWalksBeforePlans}) {
    TDzdNumberFormatter formatter(&workbook, nullptr, walks);
    for (int round = 0; round < 3; ++round) {
      for (const Twin& c : cases) {
        const std::string where = ToUtf8(c.value.ToSimpleString()) + " with " + ToUtf8(c.format);
        TUIColor colour, twinColour;
        EXPECT_EQ(ToUtf8(TDzdNumberFormat::FormatValue(c.value, c.format, colour, &workbook).Value()), c.text) << where;
        EXPECT_EQ(ToUtf8(TDzdNumberFormat::FormatValue(c.value, c.twin, twinColour, &workbook).Value()), c.text)
            << where;
        EXPECT_EQ(ToUtf8(formatter.FormatPlain(c.value, c.format)), c.text) << where;
        EXPECT_EQ(ToUtf8(formatter.FormatPlain(c.value, c.twin)), c.text) << where;
        if (c.format[0] != u'[') { EXPECT_TRUE(colour.IsEmpty()) << where; }
      }
    }
  }
}

TEST(NumberFormat, BracketsAfterTheStartOfASectionArePassedOver) {
  const std::vector<Twin> cases = {
      {u"[>=0][Blue]#,##0.00;[<0][Red]-#,##0.00", u"[Blue][>=0]#,##0.00;[Red][<0]-#,##0.00", TCellValue(1234.567),
       "1,234.57"},
      {u"[>=0][Blue]#,##0.00;[<0][Red]-#,##0.00", u"[Blue][>=0]#,##0.00;[Red][<0]-#,##0.00", TCellValue(-1234.567),
       "-1,234.57"},
      {u"[>=0][Blue]#,##0.00;[<0][Red]-#,##0.00", u"[Blue][>=0]#,##0.00;[Red][<0]-#,##0.00", TCellValue(0.0), "0.00"},
      {u"[<0][COLOR10]-0.00;0.00", u"[COLOR10][<0]-0.00;0.00", TCellValue(-1234.567), "-1234.57"},
      {u"[>0][Green]#,##0.00;[Red]-#,##0.00", u"[Green][>0]#,##0.00;[Red]-#,##0.00", TCellValue(1234.567), "1,234.57"},
      {u"[<0]-#,##0.00[Red];#,##0.00", u"[Red][<0]-#,##0.00;#,##0.00", TCellValue(-1234.567), "-1,234.57"},
      {u"0[Red]", u"[Red]0", TCellValue(5.0), "5"},
      {u"#,##0.00[Blue]", u"[Blue]#,##0.00", TCellValue(0.0), "0.00"},
      // After a literal, a tag, another block; inside the number part.
      {u"\"Due \"[Red]#,##0.00", u"[Red]\"Due \"#,##0.00", TCellValue(-5.0), "-Due 5.00"},
      {u"[$USD-409][Red] 0.00", u"[Red][$USD-409] 0.00", TCellValue(5.0), "USD 5.00"},
      {u"0.00 [Red][$€-407]", u"[Red]0.00 [$€-407]", TCellValue(5.0), "5.00 €"},
      {u"[Red][Blue][x]0", u"[Red]0", TCellValue(5.0), "5"},
      {u"#,##0[Red].00", u"[Red]#,##0.00", TCellValue(1234.5), "1,234.50"},
      {u"0.00[Red]E+00", u"[Red]0.00E+00", TCellValue(12345.0), "1.23E+04"},
      {u"0.00E[Red]+00", u"[Red]0.00E+00", TCellValue(12345.0), "1.23E+04"},
      {u"0E[Red]", u"[Red]0E", TCellValue(5.0), "5"},
      {u"# ?[Red]/?", u"[Red]# ?/?", TCellValue(2.5), "2 1/2"},
      {u"0[Red]%", u"[Red]0%", TCellValue(0.125), "13%"},
      {u"General[Red]", u"[Red]General", TCellValue(-5.0), "-5"},
      {u"[>=0][Red]General", u"[Red][>=0]General", TCellValue(5.0), "5"},
      // Dates, times and elapsed times: a block inside a run or after an
      // elapsed-hours bracket changes nothing of them.
      {u"dd/mm[Red]/yyyy", u"[Red]dd/mm/yyyy", TCellValue(45292.0), "01/01/2024"},
      {u"h[Red]:mm", u"[Red]h:mm", TCellValue(0.75), "18:00"},
      {u"mm[Red]:ss", u"[Red]mm:ss", TCellValue(0.5 / 24), "30:00"},
      {u"[h][Red]:mm:ss", u"[Red][h]:mm:ss", TCellValue(1.5), "36:00:00"},
      {u"[>0][h]:mm:ss.00", u"[h]:mm:ss.00", TCellValue(1.5), "36:00:00.00"},
      {u"yyyy-mm-dd[Blue] h[x][y]:mm", u"[Blue]yyyy-mm-dd h:mm", TCellValue::FromDateTime(kJan31Evening),
       "2024-01-31 18:00"},
      // Texts, through the text section and without one.
      {u"0;0;0;@[Red]\" x\"", u"0;0;0;[Red]@\" x\"", TCellValue(u"abc"), "abc x"},
      {u"0[Red];0", u"[Red]0;0", TCellValue(u"abc"), "abc"},
      // A "[" without "]" after a number part passes over the rest.
      {u"0.00 [Red", u"0.00 ", TCellValue(5.0), "5.00 "},
      {u"0[$]", u"0", TCellValue(5.0), "5"},
  };
  PinnedSettings pinned("en_US");
  TNumberFormatWorkbookInfo workbook;
  workbook.Palette[9] = 0xFF123456;
  ExpectTwinsAlike(cases, workbook);
  TUIColor colour;
  TDzdNumberFormat::FormatValue(TCellValue(-5.0), u"[<0][COLOR10]-0.00;0.00", colour, &workbook);
  EXPECT_TRUE(colour.IsEmpty());
  TDzdNumberFormat::FormatValue(TCellValue(-5.0), u"[COLOR10][<0]-0.00;0.00", colour, &workbook);
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFF123456));
}

// A block inside a run of date or time letters, of "AM/PM", of second
// fractions, of fraction digits or of an exponent passes over as it does at
// a section's start, and the run goes on; a tag's currency text is written
// where the tag stands, as a quoted text would be; the minutes-or-month look
// reads past any block. Each format shows what its twin, the block moved
// out of the run (or its currency text quoted), shows.
TEST(NumberFormat, BlocksInsideRunsArePassedOver) {
  const double halfPastMidnight = 0.5 / 24;
  const double fivePastSix = (18 * 60 + 5) / 1440.0;
  const double secondFractions = (18 * 3600 + 12.34) / 86400;
  const std::vector<Twin> cases = {
      {u"mm[$-409]:ss", u"[$-409]mm:ss", TCellValue(halfPastMidnight), "30:00"},
      {u"mm[$USD-409]:ss", u"[$-409]mm\"USD\":ss", TCellValue(halfPastMidnight), "30USD:00"},
      {u"h:m[Red]m", u"[Red]h:mm", TCellValue(fivePastSix), "18:05"},
      {u"m[Red]m:ss", u"[Red]mm:ss", TCellValue(halfPastMidnight), "30:00"},
      {u"h:mm:ss.[Red]00", u"[Red]h:mm:ss.00", TCellValue(secondFractions), "18:00:12.34"},
      {u"hh:mm AM[Red]/PM", u"[Red]hh:mm AM/PM", TCellValue(fivePastSix), "06:05 PM"},
      {u"?/1234567[Red]8", u"[Red]?/12345678", TCellValue(0.5), "6172839/12345678"},
      {u"# ?/1[Red]6", u"[Red]# ?/16", TCellValue(2.5), "2 8/16"},
      // More runs of each kind, and tags inside them.
      {u"m[$-407]mmm", u"[$-407]mmmm", TCellValue(45292.0), "Januar"},
      {u"d[x]d/m[>0]m/y[Blue]yyy", u"[Blue]dd/mm/yyyy", TCellValue(45292.0), "01/01/2024"},
      {u"m[$USD]m", u"m\"USD\"m", TCellValue(45292.0), "1USD1"},
      {u"h:mm a[Red]/p", u"h:mm a/p", TCellValue(fivePastSix), "6:05 P"},
      {u"h:mm A[x]M[y]/[z]P[$-409]M", u"[$-409]h:mm AM/PM", TCellValue(fivePastSix), "6:05 PM"},
      {u"[h]:mm:ss.[Red]0[x]0", u"[Red][h]:mm:ss.00", TCellValue(1.5 + 12.34 / 86400), "36:00:12.34"},
      {u"# ?[Red]?/?[x]?", u"[Red]# ?\?/??", TCellValue(3.14159), "3  1/7 "},
      {u"?/2[$-409]5", u"[$-409]?/25", TCellValue(0.52), "13/25"},
      {u"0.00E[$-409]+00", u"[$-409]0.00E+00", TCellValue(12345.0), "1.23E+04"},
      {u"0.00E+0[Red]0", u"[Red]0.00E+00", TCellValue(12345.0), "1.23E+04"},
      // Dots before blocks that take the rest, or that one "]" closes, after
      // two elapsed brackets: each "." reads past them for its digits. A
      // "[" without "]" ends the walk with the plain number.
      {u"[h] [h].[.[.[", u"[h] [h].[", TCellValue(1.5 + 12.34 / 86400), "1.50014282407407"},
      {u"[h] [h].[.[.[]", u"[h] [h].", TCellValue(1.5 + 12.34 / 86400), "36 36."},
      {u"[h] [h].[.[.[]0", u"[Red][h] [h].0", TCellValue(1.5 + 12.34 / 86400), "36 36.3"},
      {u"[h] [h].[.[.[]00[Red]0", u"[Red][h] [h].000", TCellValue(1.5 + 12.34 / 86400), "36 36.340"},
  };
  PinnedSettings pinned("en_US");
  TNumberFormatWorkbookInfo workbook;
  ExpectTwinsAlike(cases, workbook);
}

// The character of a fill or a padding mark is no letter, as an escaped one
// is none, and a padding mark takes a surrogate pair whole: the
// minutes-or-month look and the date run read the format as its twin.
TEST(NumberFormat, TheCharacterOfAMarkIsNoLetter) {
  const double halfPastMidnight = 0.5 / 24;
  const std::vector<Twin> cases = {
      {u"mm*s", u"mm\\s", TCellValue(halfPastMidnight), "12s"},
      {u"hh:mm*'", u"hh:mm\\'", TCellValue(halfPastMidnight), "00:30'"},
      {u"h*h:mm", u"h\\h:mm", TCellValue(halfPastMidnight), "0h:30"},
      {u"hh:mm*\"ss", u"hh:mm\\\"ss", TCellValue(halfPastMidnight), "00:3000"},
      {u"mm_s", u"mm_x", TCellValue(halfPastMidnight), "12 "},
      {u"mm_s:ss", u"mm_x:ss", TCellValue(halfPastMidnight), "30 :00"},
      {u"hh_\U0001F600mm", u"hh_xmm", TCellValue(halfPastMidnight), "00 30"},
      {u"dd*\U0001F600", u"dd*\U0001F600", TCellValue(45292.0), "01\U0001F600"},
  };
  PinnedSettings pinned("en_US");
  TNumberFormatWorkbookInfo workbook;
  ExpectTwinsAlike(cases, workbook);
}

// Brackets the format quotes or escapes are its text, wherever they stand.
TEST(NumberFormat, QuotedAndEscapedBracketsShow) {
  CheckAll("en_US", {
      {TCellValue(5.0), u"0\"[Red]\"", "5[Red]"},
      {TCellValue(5.0), u"\\[0\\]", "[5]"},
      {TCellValue(5.0), u"\"[\"0\"]\"[Red]", "[5]"},
      {TCellValue(5.0), u"0*[", "5["},
      {TCellValue(45292.0), u"dd\\[mm\\][Red]", "01[01]"},
      {TCellValue(5.0), u"[$[-409]0", "[5"},
  });
}

// The character after an exponent's "E" is its sign and is not written: a
// "-" drops the "+", any other plain character just goes, both halves of a
// surrogate pair (half of one would be no text). A character that
// begins a token of its own is no sign: the escape, quote, fill or padding
// it begins is read whole, as where no "E" stands before it.
TEST(NumberFormat, AnExponentTakesNoTokenAsItsSign) {
  CheckAll("en_US", {
      {TCellValue(12345.0), u"0.00Ex00", "1.23E+04"},
      {TCellValue(12345.0), u"0.00E\U0001F600" u"00", "1.23E+04"},
      {TCellValue(12345.0), u"0.00E[Red]\U0001F600" u"00", "1.23E+04"},
      {TCellValue(12345.0), u"0.00E\\x00", "1.23E+x04"},
      {TCellValue(12345.0), u"0.00E\"x\"00", "1.23E+x04"},
      {TCellValue(12345.0), u"0.00E*x00", "1.23E+x04"},
      {TCellValue(12345.0), u"0.00E_x00", "1.23E+ 04"},
      {TCellValue(12345.0), u"0.00E\\[00", "1.23E+[04"},
      {TCellValue(12345.0), u"0.00E\\-00", "1.23E+-04"},
  });
}

// Every format of the other tests, rendered once per call and through one
// renderer whose caches fill up as it goes: the same text, colour and flags.
TEST(NumberFormat, CachedRendererGivesTheSameText) {
  const std::vector<const char16_t*> formats = {
      u"", u"General", u"0.00", u"#,##0.00", u"$#,##0.00_);[Red]($#,##0.00)", u"[$€-407] #,##0.00",
      u"[$-409]mmmm d, yyyy", u"[$-407]mmmm", u"[$-0C0A]dddd", u"dd.mm.yyyy", u"d-mmm-yy", u"h:mm AM/PM",
      u"[h]:mm:ss", u"# ?/?", u"0.00E+00", u"@", u"0;0;0;\"<\"@\">\"", u"[>=100]\"big\";[<0]\"neg\";0.0",
      u"[$-F800]", u"[COLOR10]0", u"0%", u"[Red", u"[$-409]h AM/PM;@",
  };
  const std::vector<TCellValue> values = {
      TCellValue(0.0), TCellValue(-1234.5), TCellValue(45292.75), TCellValue(1e300), TCellValue(kNaN),
      TCellValue::FromDateTime(45292.5), TCellValue(u"abc"), TCellValue(true),
      TCellValue(TDzdFormulaErrorValue::ErrValue), Formula(TSingleFormulaValue(-2.5)),
      TCellValue(TRichString(u"rich", TRTFRunList{TRTFRun(1, TDzdFont::Create())})),
      Formula(TSingleFormulaValue(UString(u"text"))),
  };
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedSettings pinned(locale);
    TNumberFormatWorkbookInfo workbook;
    workbook.Palette[9] = 0xFF00FF00;
    // Both roads: numbers planned from the first on, and walked first.
    for (const int walks : {0, TFormatShelf::kWalksBeforePlans}) {
      TDzdNumberFormatter formatter(&workbook, nullptr, walks);
      for (int round = 0; round < 2; ++round) {
        for (const char16_t* format : formats) {
          for (const TCellValue& value : values) {
            TUIColor fresh, cached;
            bool d1 = false, t1 = false, d2 = false, t2 = false;
            TAdaptativeFormats a1, a2;
            TRichString expected = TDzdNumberFormat::FormatValue(value, format, fresh, &workbook, d1, t1, a1);
            TRichString actual = formatter.FormatValue(value, format, cached, d2, t2, a2);
            EXPECT_EQ(ToUtf8(actual.Value()), ToUtf8(expected.Value())) << locale << " " << ToUtf8(format);
            EXPECT_EQ(ToUtf8(formatter.FormatPlain(value, format)), ToUtf8(expected.Value())) << locale << " " << ToUtf8(format);
            EXPECT_EQ(cached, fresh);
            EXPECT_EQ(d2, d1);
            EXPECT_EQ(t2, t1);
            EXPECT_EQ(a2.FillPosition, a1.FillPosition);
            EXPECT_EQ(a2.Separators.size(), a1.Separators.size());
          }
        }
      }
      EXPECT_EQ(formatter.FormatCount(), formats.size());
      EXPECT_EQ(formatter.FormatPlain(TCellValue(1234.5), u"#,##0.00"), std::string(locale) == "en_US" ? u"1,234.50" : u"1.234,50");
    }
  }
}

// The formats of both independent tables and shapes at the edges of what
// the renderer prepares ahead (amounts, percentages, General, plain dates
// and times) against the walk, on both machines and in both date systems:
// the same text, colour, flags and width record for numbers and date-times
// of every size, sign and rounding edge.
TEST(NumberFormat, PreparedSectionsGiveTheWalksText) {
  std::vector<UString> formats = {
      u"General", u"general;-General", u"0", u"0.00", u"#,##0.00", u"#,##0", u"0%", u"0.0%%", u"#,##0,,",
      u"00000", u"#,##0.000", u"0.", u"#.", u"#,###", u"0,000.0", u"#0#.0", u"##,##,#0.00", u"0.000000000000000000",
      u"#,##0.00,", u"$#,##0.00_);($#,##0.00)", u"$#,##0.00_);[Red]($#,##0.00)", u"[$€-407] #,##0.00",
      u"[$€-407]#,##0.00;-[$€-407]#,##0.00", u"[$$-409]#,##0.00", u"[$-409]#,##0.00", u"[$CHF] 0.00",
      u"[$€-xyz]0.00", u"[$[$-F800]0.00", u"[$[$-F400]-409]0", u"[$€-407", u"[$€]", u"+0.00", u"-0.00", u"(0.00)", u"_(0.00_)", u"__0", u"_d0", u"0_d", u"# ??", u"???.???",
      u"0.00€", u"€ 0.00", u"0.00 ſ", u"#,##0.00;-#,##0.00;\"-\"", u"0.00;0.00;0.00;@", u"#.##", u".00", u"#",
      u"m/d/yyyy", u"dd.mm.yyyy", u"d-mmm-yy", u"h:mm AM/PM", u"h:mm a/p", u"hh:mm:ss", u"mm:ss", u"yyyy-mm-dd hh:mm",
      u"dddd, mmmm d, yyyy", u"ddd d mmm", u"h.mm", u"hh.mm.ss", u"d.m.yy h:mm", u"d. mmmm yyyy", u"yyyy.", u"yyyy. ,",
      u"dd./mm", u"h AM/PM mm", u"AM/PM h", u"AM/PM", u"mmmmm", u"m", u"mm", u"y", u"yyy", u"ss.0", u"HH:MM", u"d/m",
      u"/d", u"- d", u"d -", u"d:m:y", u"m/d/yyyy;@", u"[h]:mm", u"hh:mm:ss AM/PM", u"h:mm:ss A/P", u"dd ampm",
  };
  for (const char* table : {"/numfmt/expected.tsv", "/numfmt/date_formats_libreoffice.tsv"}) {
    std::ifstream in(std::string(KESTROW_TEST_DATA) + table, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const size_t a = line.find('\t');
      const size_t b = line.find('\t', a + 1);
      if (line.empty() || line[0] == '#' || a == std::string::npos || b == std::string::npos) continue;
      formats.push_back(FromUtf8(line.substr(a + 1, b - a - 1)));
    }
  }
  const std::vector<double> numbers = {
      0.0, -0.0, 1.0, -1.0, 0.5, 1.005, -1234.5678, 1234567.891, 0.0001, 0.00009999, 1e-300, 5e-324, 0.1 + 0.2,
      1.0 / 3, 999999999999999.0, 1e15, -1e15, 123456789012345.6, 1e300, -1e300, 9.995, 0.994999, 1e20,
      45292.0, 45322.75, 45292.99999999, 45292.9999999999, 60.0, 61.5, 1.0 / 86400, 2958465.0, 2958465.99999999,
      2958466.0, 0.999999999, 36.25, kNaN, kInf, -kInf,
  };
  std::vector<TCellValue> values;
  for (double x : numbers) {
    values.emplace_back(x);
    values.push_back(TCellValue::FromDateTime(x));
  }
  values.push_back(TCellValue(u"abc"));
  values.push_back(Formula(TSingleFormulaValue(-2.5)));
  formats.push_back(UString());
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedSettings pinned(locale);
    for (const bool dates1904 : {false, true}) {
      TNumberFormatWorkbookInfo workbook;
      workbook.Dates1904 = dates1904;
      // Planned at once, walked first, and walked first on a shelf shared
      // as an export's threads share it.
      for (const int road : {0, 1, 2}) {
        const int walks = road == 0 ? 0 : TFormatShelf::kWalksBeforePlans;
        TFormatShelf shared(walks);
        TDzdNumberFormatter formatter(&workbook, road == 2 ? &shared : nullptr, walks);
        for (int round = 0; round < 2; ++round) {
          for (const UString& format : formats) {
            for (const TCellValue& value : values) {
              TUIColor fresh, cached;
              bool d1 = false, t1 = false, d2 = false, t2 = false;
              TAdaptativeFormats a1, a2;
              const TRichString expected = TDzdNumberFormat::FormatValue(value, format, fresh, &workbook, d1, t1, a1);
              const TRichString actual = formatter.FormatValue(value, format, cached, d2, t2, a2);
              const std::string where =
                  std::string(locale) + (dates1904 ? " 1904 " : " ") + ToUtf8(value.ToSimpleString()) + " with " + ToUtf8(format);
              EXPECT_EQ(ToUtf8(actual.Value()), ToUtf8(expected.Value())) << where;
              EXPECT_EQ(cached, fresh) << where;
              EXPECT_EQ(d2, d1) << where;
              EXPECT_EQ(t2, t1) << where;
              EXPECT_EQ(a2.FillPosition, a1.FillPosition) << where;
              EXPECT_EQ(a2.Separators, a1.Separators) << where;
            }
          }
        }
        // A format text that lies nowhere is the empty format.
        EXPECT_EQ(formatter.FormatPlain(TCellValue(2.0), UStringView()), u"2");
      }
    }
  }
}

// Long and hostile formats show what their short forms show: a run of
// 60,000 literals, a denominator of 60,000 digits, thousands of bracketed
// blocks. (What they cost as they lengthen is measured in the benchmarks.)
TEST(NumberFormat, LongFormatsShowWhatShortOnesShow) {
  PinnedSettings pinned("en_US");
  const UString literals(60000, u'$');
  // Compared without gtest printing 60,000 characters on a failure.
  auto renders = [](double x, const UString& format, const UString& expected) {
    UString text = TDzdNumberFormat::FormatValue(TCellValue(x), format, nullptr);
    return text == expected ? std::string("ok") : ToUtf8(text.substr(0, 20)) + "... of " + std::to_string(text.size());
  };
  EXPECT_EQ(renders(5.0, literals + u"0", literals + u"5"), "ok");
  EXPECT_EQ(renders(5.0, literals + u"\"d\"[Red]", literals + u"d"), "ok");
  EXPECT_EQ(renders(0.5, u"[h]" + literals + u"[Red]", u"12" + literals), "ok");
  // A fixed denominator of 60,000 digits, shown as written.
  const UString den = u"1" + UString(59999, u'0');
  EXPECT_EQ(renders(2.75, u"# ?/" + den + u"\"!\"", u"2 75" + UString(59997, u'0') + u"/" + den + u"!"), "ok");
  // Thousands of bracketed blocks, each passed over once: before, inside
  // and after a number part, inside a date run, after an elapsed time and
  // an exponent's "E"; and thousands of "[" without "]".
  auto blocks = [](const char16_t* block) {
    UString text;
    for (int i = 0; i < 20000; ++i) text += block;
    return text;
  };
  EXPECT_EQ(renders(5.0, u"0" + blocks(u"[Red]"), u"5"), "ok");
  EXPECT_EQ(renders(1234.5, u"[>0]" + blocks(u"[x]") + u"#,##0" + blocks(u"[y]") + u".00", u"1,234.50"), "ok");
  EXPECT_EQ(renders(0.75, u"h" + blocks(u"[x]") + u":mm", u"18:00"), "ok");
  EXPECT_EQ(renders(1.5, u"[h]" + blocks(u"[x]") + u":mm", u"36:00"), "ok");
  EXPECT_EQ(renders(12345.0, u"0.00E" + blocks(u"[x]") + u"+00", u"1.23E+04"), "ok");
  EXPECT_EQ(renders(5.0, u"0" + blocks(u"["), u"5"), "ok");
  EXPECT_EQ(renders(45292.0, blocks(u"d["), u"45292"), "ok");
  // Two elapsed brackets, then ".[" repeated: left open, or closed by one
  // "]" before the second fractions.
  const double hours = 1.5 + 12.34 / 86400;
  EXPECT_EQ(renders(hours, u"[h] [h]" + blocks(u".["), u"1.50014282407407"), "ok");
  EXPECT_EQ(renders(hours, u"[h] [h]" + blocks(u".[") + u"]", u"36 36."), "ok");
  EXPECT_EQ(renders(hours, u"[h] [h]" + blocks(u".[") + u"]00", u"36 36.34"), "ok");
  // One run: its months read as one token, as "mmm...md" does.
  EXPECT_EQ(renders(45292.0, blocks(u"m[x]") + u"d", u"January1"), "ok");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// A text section writes the same literals whatever the text and a copy of
// the text at each "@": the layout the export counts a text's field by,
// before it makes the field, gives the rendering's characters and its
// length, for a string cell and a formula's text result, for a short text
// and for a long one.
TEST(NumberFormat, TextSectionsLayOutTheirCopiesOfTheText) {
  struct TextCase {
    const char16_t* format;
    const char16_t* shown;  // of "ab"
    int copies;
  };
  const TextCase cases[] = {
      {u"", u"ab", 1},
      {u"0.00", u"ab", 1},
      {u"[Red]General", u"ab", 1},
      {u"@", u"ab", 1},
      {u"@@@", u"ababab", 3},
      {u"0;0;0;\"<\"@\">\"@", u"<ab>ab", 2},
      {u"0;0;0;[$USD] @@", u"USD abab", 2},
      {u"[Red]@*-@_)@", u"ab-ab ab", 3},
      {u"\\@\"@\"@", u"@@ab", 1},
      {u"0;0;0;\"n/a\"", u"n/a", 0},
      {u"0;0;0;", u"", 0},
      // A character the section cannot write, or a bracket left open: the
      // text as it is.
      {u"0;0;0;@x@", u"ab", 1},
      {u"0;0;0;@@[", u"ab", 1},
  };
  PinnedSettings pinned("en_US");
  TDzdNumberFormatter formatter;
  const UString longText(100000, u'x');
  for (const TextCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.format));
    const size_t literals = UStringView(c.shown).size() - 2 * static_cast<size_t>(c.copies);
    for (const UString& text : {UString(u"ab"), longText}) {
      for (const TCellValue& value : {TCellValue(text), Formula(TSingleFormulaValue(text))}) {
        UStringView source;
        const TTextLayout* layout = nullptr;
        ASSERT_TRUE(formatter.PlainText(value, c.format, source, layout));
        EXPECT_EQ(source, text);
        const UString shown = formatter.FormatPlain(value, c.format);
        EXPECT_EQ(layout->Length(static_cast<int64_t>(text.size())), static_cast<int64_t>(shown.size()));
        EXPECT_EQ(shown.size(), literals + c.copies * text.size());
        if (text.size() == 2) { EXPECT_EQ(ToUtf8(shown), ToUtf8(c.shown)); }
        EXPECT_EQ(shown, TDzdNumberFormat::FormatValue(value, c.format, nullptr));
      }
    }
  }
  // Only texts have a layout.
  UStringView source;
  const TTextLayout* layout = nullptr;
  for (const TCellValue& value : {TCellValue(1.5), TCellValue(true), Formula(TSingleFormulaValue(2.5))})
    EXPECT_FALSE(formatter.PlainText(value, u"@@", source, layout));
  // The "*" and "_" of a text section stand where the rendering has them,
  // after the copies before them.
  TUIColor colour;
  bool hasDate = false, hasTime = false;
  TAdaptativeFormats adaptive;
  EXPECT_EQ(TDzdNumberFormat::FormatValue(TCellValue(u"ab"), u"0;0;0;@@*-@_)", colour, nullptr, hasDate, hasTime,
                                          adaptive)
                .Value(),
            u"abab-ab ");
  EXPECT_EQ(adaptive.FillPosition, 4);
  ASSERT_EQ(adaptive.Separators.size(), 1u);
  EXPECT_EQ(adaptive.Separators[0], (TCharAndPos{7, u")"}));
}

// A number of 309 digits through a template as long as an .xls format
// may be (some 8,000 characters) of padding or placeholders: the digits
// and group separators go in before the template's rest, and every padding
// character keeps its place in the record, for a positive and a negative
// value, value after value through one renderer.
TEST(NumberFormat, LongTemplatesTakeTheirDigitsInOnePass) {
  PinnedSettings pinned("en_US");
  UString grouped = u"100";
  for (int i = 0; i < 102; ++i) grouped += u",000";  // 1E308
  UString padding;
  for (int i = 0; i < 4000; ++i) padding += u"_x";
  struct LongCase {
    const char* what;
    UString format;
    UString shown;  // of 1E308
    size_t paddings;
  };
  const LongCase cases[] = {
      {"grouped, then 4,000 paddings", u"#,##0" + padding, grouped + UString(4000, u' '), 4000},
      {"padding between every placeholder", u"#,##0_x" + UString(u"0_x0_x0_x"), u"", 4},
      {"8,000 zeros", UString(8000, u'0'), UString(7691, u'0') + u"1" + UString(308, u'0'), 0},
  };
  TDzdNumberFormatter formatter;
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.what);
    const UString positive = formatter.FormatPlain(TCellValue(1e308), c.format);
    if (!c.shown.empty()) { EXPECT_TRUE(positive == c.shown) << positive.size(); }
    for (int i = 0; i < 20; ++i) {
      const double x = i % 2 == 0 ? 1e308 : -1e308;
      TUIColor colour;
      bool hasDate = false, hasTime = false;
      TAdaptativeFormats adaptive;
      const UString text = formatter.FormatValue(TCellValue(x), c.format, colour, hasDate, hasTime, adaptive).Value();
      ASSERT_TRUE(text == (x < 0 ? u"-" + positive : positive));
      ASSERT_EQ(adaptive.Separators.size(), c.paddings);
      for (const TCharAndPos& s : adaptive.Separators) ASSERT_EQ(text[static_cast<size_t>(s.Position)], u' ');
    }
  }
}

}  // namespace
}  // namespace kestrow
