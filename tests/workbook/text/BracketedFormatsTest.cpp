// A statement's amount column under formats with a bracket after the start
// of a section (a colour after a condition, a colour after the number) or
// inside a run (of date letters, second fractions, fraction digits): a
// package and an ".xls" export the amounts that the same column under the
// twin format, the block moved out of the way, exports.
#include "workbook/text/XlsFile.h"

#include "tests/support/ExportedText.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/workbook/core/Pinned.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using testing::ExportedText;

struct TAmount {
  const char* value;  // as a package stores it
  const char* shown;
};

// A column of the amounts through format, one cell a row.
TBytes AmountsXlsx(const std::string& format, const std::vector<TAmount>& amounts) {
  hostile::TXlsxParts p;
  p.styles = hostile::CustomFormatStyles({format});
  p.sheetData.clear();
  for (const TAmount& a : amounts) p.sheetData += std::string("<row><c s=\"1\"><v>") + a.value + "</v></c></row>";
  return hostile::Xlsx(p);
}

TBytes AmountsXls(const std::string& format, const std::vector<TAmount>& amounts) {
  return hostile::FormattedXls(format, "", [&](test::BiffStreamBuilder& w) {
    for (size_t r = 0; r < amounts.size(); ++r)
      w.Record(0x0203, test::NumberBody(static_cast<uint16_t>(r), 0, 1, std::stod(amounts[r].value)));
  });
}

// The export of the amounts' texts, one a line, quoted where they hold the
// delimiter.
std::string Lines(const std::vector<TAmount>& amounts) {
  std::string text;
  for (const TAmount& a : amounts) {
    const std::string shown = a.shown;
    text += (shown.find(',') == std::string::npos ? shown : "\"" + shown + "\"") + "\n";
  }
  return text;
}

TEST(BracketedFormats, AmountsExportAsUnderTheTwinWithTheColourFirst) {
  PinnedSettings pinned("en_US");
  // Export threads read the process's settings.
  struct TProcessSettings {
    explicit TProcessSettings(const TDazaDudFormatSettings& s) { TDazaDudFormatSettings::SetProcessOverride(&s); }
    ~TProcessSettings() { TDazaDudFormatSettings::SetProcessOverride(nullptr); }
  } process(pinned.Get());
  struct TColumn {
    std::string format;
    std::string twin;
    std::vector<TAmount> amounts;
  };
  const std::vector<TColumn> columns = {
      {"[>=0][Blue]#,##0.00;[<0][Red]-#,##0.00", "[Blue][>=0]#,##0.00;[Red][<0]-#,##0.00",
       {{"1234.567", "1,234.57"}, {"-1234.567", "-1,234.57"}, {"0", "0.00"}, {"-0.5", "-0.50"}}},
      {"[<0][COLOR10]-0.00;0.00", "[COLOR10][<0]-0.00;0.00", {{"-1234.567", "-1234.57"}, {"5", "5.00"}}},
      {"[>0][Green]#,##0.00;[Red]-#,##0.00", "[Green][>0]#,##0.00;[Red]-#,##0.00",
       {{"1234.567", "1,234.57"}, {"-4.5", "-4.50"}}},
      {"[<0]-#,##0.00[Red];#,##0.00", "[Red][<0]-#,##0.00;#,##0.00", {{"-1234.567", "-1,234.57"}, {"12", "12.00"}}},
      {"0[Red]", "[Red]0", {{"5", "5"}, {"-7", "-7"}}},
      {"#,##0.00[Blue]", "[Blue]#,##0.00", {{"0", "0.00"}, {"1234567.891", "1,234,567.89"}}},
      {"\"EUR \"[Red]#,##0.00;\"EUR \"[Blue](#,##0.00)", "[Red]\"EUR \"#,##0.00;[Blue]\"EUR \"(#,##0.00)",
       {{"99.5", "EUR 99.50"}, {"-99.5", "EUR (99.50)"}}},
      {"dd/mm[Red]/yyyy", "[Red]dd/mm/yyyy", {{"45292", "01/01/2024"}, {"45322.75", "31/01/2024"}}},
      // A block inside a run of date or time letters, of "AM/PM", of
      // second fractions or of fraction digits; a currency tag writes its
      // text where it stands.
      {"mm[$-409]:ss", "[$-409]mm:ss", {{"0.020833333333333332", "30:00"}}},
      {"mm[$USD-409]:ss", "mm\"USD\":ss", {{"0.020833333333333332", "30USD:00"}}},
      {"h:m[Red]m", "[Red]h:mm", {{"0.7534722222222222", "18:05"}}},
      {"m[Red]m:ss", "[Red]mm:ss", {{"0.020833333333333332", "30:00"}}},
      {"h:mm:ss.[Red]00", "[Red]h:mm:ss.00", {{"0.7501428240740741", "18:00:12.34"}}},
      {"hh:mm AM[Red]/PM", "[Red]hh:mm AM/PM", {{"0.7534722222222222", "06:05 PM"}}},
      {"?/1234567[Red]8", "[Red]?/12345678", {{"0.5", "6172839/12345678"}}},
      {"# ?/1[Red]6", "[Red]# ?/16", {{"2.5", "2 8/16"}}},
  };
  for (const TColumn& c : columns) {
    const std::string expected = Lines(c.amounts);
    for (const bool xls : {false, true}) {
      SCOPED_TRACE(c.format + (xls ? " in an .xls" : " in a package"));
      const auto file = [&](const std::string& format) {
        return xls ? AmountsXls(format, c.amounts) : AmountsXlsx(format, c.amounts);
      };
      EXPECT_EQ(ExportedText(file(c.format)), expected);
      EXPECT_EQ(ExportedText(file(c.twin)), expected);
    }
  }
}

}  // namespace
}  // namespace kestrow
