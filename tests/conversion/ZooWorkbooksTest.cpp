// Grids written as ".xlsx" (shared or inline strings) and ".xls" read back
// through the workbook road show what a spreadsheet program would show:
// texts as written, numbers and dates through their formats.
#include "tests/support/ZooWorkbooks.h"

#include "conversion/statement_road.h"
#include "tests/support/PinnedSettings.h"
#include "tests/workbook/core/Pinned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using testing::zoo::TZooCell;
using testing::zoo::TZooGrid;
using K = TZooCell::Kind;

TZooCell T(const std::string& text) { return {K::Text, text, 0, ""}; }
TZooCell N(double value, const std::string& format = "") { return {K::Number, "", value, format}; }
TZooCell D(double serial, const std::string& format) { return {K::Date, "", serial, format}; }
TZooCell E() { return {}; }

// The settings in force for the reader, on this thread and on the export's.
class TPinned {
 public:
  explicit TPinned(const FormatSettings& fs) : pinned_(fs) { TDazaDudFormatSettings::SetProcessOverride(&pinned_.Get()); }
  ~TPinned() { TDazaDudFormatSettings::SetProcessOverride(nullptr); }

 private:
  PinnedSettings pinned_;
};

// The three forms of a grid.
struct TForm {
  const char* name;
  std::vector<uint8_t> (*write)(const TZooGrid&);
};
const TForm kForms[] = {
    {"xlsx, shared strings", [](const TZooGrid& g) { return testing::zoo::ZooXlsx(g); }},
    {"xlsx, inline strings", [](const TZooGrid& g) { return testing::zoo::ZooXlsx(g, {.sharedStrings = false}); }},
    {"xls", [](const TZooGrid& g) { return testing::zoo::ZooXls(g); }},
};

// The sheet's text: its lines (a line break inside a quoted cell splits
// one) joined by line feeds.
std::string Exported(const std::vector<uint8_t>& bytes, char16_t separator) {
  TLines lines;
  DecodeWorkbookLines(bytes, separator, lines);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += ToUtf8(lines[i]) + "\n";
  return text;
}

struct TCase {
  const char* name;
  TZooGrid grid;
  std::string text;  // every row padded to the widest with separators
};

TEST(ZooWorkbooks, SmallGridsExportAsASpreadsheetShowsThem) {
  const TPinned pinned(testing::UsSettings());
  const std::string wide = [] {
    std::string s;
    for (int i = 0; i < 1500; ++i) s += "Kč€ ";
    return s + "end";
  }();
  // Thirty "h" cells, then a row whose only cell is in column AB.
  TZooGrid pastZ = {TZooGrid::value_type(30, T("h")), TZooGrid::value_type(27, E())};
  pastZ[1].push_back(T("AB"));
  std::string pastZText = "h";
  for (int c = 1; c < 30; ++c) pastZText += ",h";
  pastZText += "\n" + std::string(27, ',') + "AB,,\n";
  const std::vector<TCase> cases = {
      {"texts of any script",
       {{T("Café Müller"), T("Zażółć gęślą jaźń zł"), T("Kč 1 234,50")},
        {T("株式会社ABC 振込"), T("O’Brien’s “shop”"), T("1\u00A0234,50 €")}},
       "Café Müller,Zażółć gęślą jaźń zł,\"Kč 1 234,50\"\n株式会社ABC 振込,O’Brien’s “shop”,\"1\u00A0234,50 €\"\n"},
      {"the separator, quotes and a line break inside cells",
       {{T("a,b"), T("two\nlines"), T("say \"hi\"")}, {T("x"), T("<&>"), T("_x0041_ stays")}},
       "\"a,b\",\"two\nlines\",\"say \"\"hi\"\"\"\nx,<&>,_x0041_ stays\n"},
      {"an empty cell in the middle of a row and a shorter row",
       {{T("Date"), E(), T("Amount")}, {T("only")}, {}, {E(), E(), N(3)}},
       "Date,,Amount\nonly,,\n,,\n,,3\n"},
      {"numbers through their formats",
       {{N(12.5, "0.00"), N(1234.5, "#,##0.00"), N(-45.1, "#,##0.00"), N(42, "0"), N(12.5)},
        {N(1234.5, "#,##0.00 \"kr\""), N(0.125, "0.00%"), N(-0.1, "0.00"), N(1234567.891, "#,##0"), N(0.1)}},
       "12.50,\"1,234.50\",-45.10,42,12.5\n\"1,234.50 kr\",12.50%,-0.10,\"1,234,568\",0.1\n"},
      {"dates through their date formats",
       {{D(45292, "dd.mm.yyyy"), D(45292, "m/d/yyyy"), D(45322.75, "yyyy-mm-dd hh:mm")},
        {D(45657, "[$-407]dd.mm.yyyy"), D(45350, "dd/mm/yyyy"), D(45350.5, "d-mmm-yy")}},
       "01.01.2024,1/1/2024,2024-01-31 18:00\n31.12.2024,28/02/2024,28-Feb-24\n"},
      {"cells past column Z", pastZ, pastZText},
      {"a text longer than a record", {{T(wide)}, {T("after")}}, wide + "\nafter\n"},
  };
  for (const TCase& c : cases)
    for (const TForm& form : kForms) {
      SCOPED_TRACE(std::string(c.name) + ", " + form.name);
      EXPECT_EQ(Exported(form.write(c.grid), u','), c.text);
    }
}

// Under German settings numbers show "," for decimals and "." between
// thousands; a date format's "/" is the locale's date separator.
TEST(ZooWorkbooks, GermanSettingsShowTheirSeparators) {
  const TPinned pinned(testing::GermanSettings());
  const TZooGrid grid = {{N(1234.5, "#,##0.00"), N(12.5, "0.00"), N(12.5), D(45292, "dd.mm.yyyy"), D(45292, "m/d/yyyy"),
                          T("a;b")}};
  for (const TForm& form : kForms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(Exported(form.write(grid), u';'), "1.234,50;12,50;12,5;01.01.2024;1.1.2024;\"a;b\"\n");
  }
}

// A statement of 1,200 rows goes the road a window's load takes, by the
// name's extension: every row's date, description and amount come back.
TEST(ZooWorkbooks, LongStatementsGoTheWholeRoad) {
  const TPinned pinned(testing::UsSettings());
  constexpr int kRows = 1200;
  TZooGrid grid = {{T("Date"), T("Description"), T("Amount")}};
  std::vector<double> amounts;
  for (int i = 0; i < kRows; ++i) {
    amounts.push_back(-(i % 900) - 1.25 + (i % 7 == 0 ? 2500 : 0));
    grid.push_back({D(45292 + i % 366, "m/d/yyyy"),
                    T("PAYMENT " + std::to_string(i) + (i % 2 ? " €uro" : " Kč")), N(amounts.back(), "#,##0.00")});
  }
  TStatementOptions options;
  options.Settings = testing::UsSettings();
  options.TodayYear = 2025;
  const struct {
    const char16_t* name;
    std::vector<uint8_t> bytes;
  } files[] = {{u"zoo.xlsx", testing::zoo::ZooXlsx(grid)},
               {u"zoo.xlsx", testing::zoo::ZooXlsx(grid, {.sharedStrings = false})},
               {u"zoo.xls", testing::zoo::ZooXls(grid)}};
  for (const auto& f : files) {
    SCOPED_TRACE(ToUtf8(f.name));
    TStatement statement;
    DecodeStatement(f.bytes, f.name, options, statement);
    ASSERT_EQ(statement.Lines.size(), static_cast<size_t>(kRows + 1));
    EXPECT_EQ(statement.Lines[8], u"1/8/2024,PAYMENT 7 €uro,\"2,491.75\"");
    TStatementSet set;
    ASSERT_EQ(ParseStatement(statement, options, true, set), kRows);
    for (int i = 0; i < kRows; ++i) {
      const TParsedTransaction& t = *set.Transactions[i];
      ASSERT_EQ(std::floor(t.Date()), 45292 + i % 366) << i;  // a statement's dates are at noon
      ASSERT_EQ(t.Amount(), amounts[i]) << i;
      ASSERT_EQ(t.Memo(), FromUtf8("PAYMENT " + std::to_string(i) + (i % 2 ? " €uro" : " Kč"))) << i;
    }
  }
}

}  // namespace
}  // namespace kestrow
