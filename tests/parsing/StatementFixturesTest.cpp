// Golden test over small statements as banks export them: every file X.csv
// or X.txt in the folder has its expected layout in X.layout beside it, as
// key=value lines (the role fields by their record names, plus separator,
// start_line, has_header, ready and date_order; locale and date_format set
// the conditions). KESTROW_STATEMENTS_DIR overrides the folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "TestSupport.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

using Layout = std::map<std::string, std::string>;


using kestrow::testing::ReadBytes;
fs::path Folder() { return kestrow::testing::StatementsFolder(); }

// Lines as the window reads a UTF-8 statement: BOM skipped, CR LF or LF.
TLines ReadLines(const fs::path& p) {
  std::string bytes = ReadBytes(p);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  TLines lines;
  std::string line;
  std::istringstream in(bytes);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(FromUtf8(line));
  }
  return lines;
}

Layout ReadLayout(const fs::path& p) {
  Layout layout;
  std::istringstream in(ReadBytes(p));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq != std::string::npos) layout[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return layout;
}

std::string SeparatorName(char16_t c) {
  switch (c) {
    case u',': return "comma";
    case u';': return "semicolon";
    case u'\t': return "tab";
    case u'|': return "pipe";
    default: return ToUtf8(UString(1, c));
  }
}

Layout Describe(const TCSVConfig& c) {
  Layout l;
  l["separator"] = SeparatorName(c.CFieldSeparator);
  l["start_line"] = std::to_string(c.StartLine);
  l["has_header"] = c.CHasHeader ? "true" : "false";
  l["ready"] = c.ReadyWithoutReview ? "true" : "false";
  l["date_order"] = ToUtf8(Dates().ConfirmedDateFormat());
  for (const TColumnRoleInfo& r : kColumnRoles)
    if (!(c.*(r.Field)).empty()) l[r.Name] = ToUtf8(c.*(r.Field));
  return l;
}

std::string Text(const Layout& l) {
  std::string s;
  for (const auto& [k, v] : l) s += k + "=" + v + "\n";
  return s;
}

TEST(StatementFixtures, LayoutsAreRecognised) {
  const fs::path folder = Folder();
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path p = entry.path();
    if (p.extension() != ".csv" && p.extension() != ".txt") continue;
    ++count;
    fs::path layoutPath = p;
    layoutPath.replace_extension(".layout");
    ASSERT_TRUE(fs::exists(layoutPath)) << "no expected layout beside " << p;
    Layout expected = ReadLayout(layoutPath);
    const std::string locale = expected.count("locale") ? expected["locale"] : "us";
    const std::string dateFormat = expected.count("date_format") ? expected["date_format"] : "m/d/y";
    expected.erase("locale");
    expected.erase("date_format");

    PinParser(locale == "de" ? test::GermanSettings() : test::UsSettings());
    TLines lines = ReadLines(p);
    NormalizeLines(lines, GuessSeparator(Ctx(), lines, Ctx().Settings().ListSeparator));
    TrimStrings(lines);
    TCSVConfig config;
    DetectCSVConfig(Ctx(), lines, FromUtf8(dateFormat), config);
    const Layout actual = Describe(config);
    EXPECT_EQ(Text(actual), Text(expected)) << p.filename();
  }
  EXPECT_GE(count, 11);
  PinParser();
}

}  // namespace
}  // namespace kestrow
