// The workbook road through its test driver: every corpus workbook with an
// expected text exports its active sheet as the oracle (LibreOffice) shows
// it, cell for cell; every workbook that must be refused is refused with a
// message; the driver program itself writes no byte-order mark and exits
// with status 2 on a file it cannot open.
//
// The oracle and this program differ in a few known ways, each accepted
// only where it applies (see CellsAgree):
// - General with more than 10 significant digits: the oracle writes every
//   digit, the General format shows 10 (1599.16191414219 → 1599.161914).
// - Booleans: the oracle keeps a boolean of an .xls as the number 1 or 0,
//   a boolean cell shows TRUE or FALSE.
// - A "*" fill in a format writes its character once; the oracle writes
//   none (" 16,623 " where "_(* #,##0_)" gives "  16,623 ").
// - The byte-order mark the oracle's files start with.
// - Trailing empty cells and rows: the column count counts blank formatted
//   cells and the row count rows whose record differs from the default row,
//   which the oracle leaves out when they end a row or the sheet.
// And in single files (kFileDifferences):
// - biff2-4/as3xls_BIFF2.xls states the 1904 date system (DATEMODE 1); the
//   oracle ignores that in a worksheet of Excel 2 and shows its dates 1462
//   days early ("21-Feb" where the file's own system gives "22-Feb").
// - biff2-4/testEXCEL_3.xls has the format "#,##0___________)": each "_"
//   takes the character after it, so the eleven "_" and ")" leave six
//   blanks; the oracle writes one blank per "_" (eleven).
// - Formulas the oracle cannot run: it recalculates an old workbook's
//   formulas on load and shows "#MACRO?" for one that calls a macro
//   function (number_format_greek.xls); a formula cell here shows the
//   result the file stored.
// - Seconds of 12345.6789 (16:17:36.96) in number_format_greek.xls: without
//   fraction digits the seconds field is cut ("[h]:mm:ss" shows
//   296296:17:36, the oracle rounds to :37); with them the fraction is
//   rounded ("mmss.0" shows 1737.0, the oracle cuts to 1736.9). Listed cell
//   by cell in kKnownCells.
// - A carriage return written as _x000D_ in a package's text stays in the
//   text (the escape stands for that character); the oracle drops it before
//   a line feed ("ABC\r\nDEF" where it shows "ABC\nDEF").
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WorkbookToText.h"
#include "platform/Files.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

fs::path Workbooks() { return fs::path(KESTROW_TEST_DATA) / "workbooks"; }

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Rows = std::vector<std::vector<std::string>>;

// Fields of comma-separated text: quoted fields may hold commas, quotes
// (doubled) and line ends; every line ends with a line feed.
Rows ParseCsv(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  // Trailing empty cells and rows.
  for (auto& r : rows)
    while (!r.empty() && r.back().empty()) r.pop_back();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

bool AsNumber(const std::string& s, double& x) {
  if (s.empty()) return false;
  char* end = nullptr;
  x = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// Digits of a number's text from its first non-zero digit, before any exponent.
int SignificantDigits(const std::string& s) {
  int digits = 0;
  for (char c : s) {
    if (c == 'E' || c == 'e') break;
    if (c >= '1' && c <= '9') ++digits;
    else if (c == '0' && digits > 0) ++digits;
  }
  return digits;
}

// Equal, or different only in one of the known ways of the file comment.
bool CellsAgree(const std::string& ours, const std::string& oracle) {
  if (ours == oracle) return true;
  double a = 0;
  double b = 0;
  if (AsNumber(ours, a) && AsNumber(oracle, b) && (ours.size() >= 11 || SignificantDigits(oracle) > 10) &&
      std::fabs(a - b) <= 5e-10 * std::fabs(b))
    return true;  // General shows 10 significant digits (a rounded-off last 0 leaves fewer)
  if ((ours == "TRUE" && oracle == "1") || (ours == "FALSE" && oracle == "0")) return true;  // booleans
  if (oracle == "#MACRO?") return true;  // a formula the oracle could not run
  for (size_t i = 0; i + 1 < ours.size(); ++i)  // a fill character written once
    if (ours[i] == ' ' && ours[i + 1] == ' ' && ours.substr(0, i) + ours.substr(i + 1) == oracle) return true;
  std::string withoutCr;  // an escaped carriage return before a line feed
  for (size_t i = 0; i < ours.size(); ++i)
    if (!(ours[i] == '\r' && i + 1 < ours.size() && ours[i + 1] == '\n')) withoutCr += ours[i];
  return withoutCr != ours && withoutCr == oracle;
}

// The differences of single files, each with the cells it applies to.
struct FileDifference {
  const char* File;
  bool (*Agree)(const std::string& ours, const std::string& oracle);
};

bool Dates1904(const std::string& ours, const std::string& oracle) {
  return (ours == "22-Feb" && oracle == "21-Feb") || (ours == "19-Jan-02" && oracle == "18-Jan-98");
}

// "376      " against "376           ": the same text before six or eleven blanks.
bool UnderscoreRun(const std::string& ours, const std::string& oracle) {
  const size_t end = ours.find_last_not_of(' ');
  return end != std::string::npos && ours.size() - end - 1 == 6 && oracle.size() - end - 1 == 11 &&
         oracle.compare(0, end + 1, ours, 0, end + 1) == 0 && oracle.find_last_not_of(' ') == end;
}

const FileDifference kFileDifferences[] = {
    {"as3xls_BIFF2.xls", Dates1904},
    {"testEXCEL_3.xls", UnderscoreRun},
};

// Single cells whose difference the file comment explains.
struct KnownCell {
  const char* file;
  const char* ours;
  const char* oracle;
};
constexpr KnownCell kKnownCells[] = {
    {"number_format_greek.xls", "296296:17:36", "296296:17:37"},
    {"number_format_greek.xls", "1737.0", "1736.9"},
};

bool KnownCellDifference(const std::string& file, const std::string& ours, const std::string& oracle) {
  for (const KnownCell& k : kKnownCells)
    if (file == k.file && ours == k.ours && oracle == k.oracle) return true;
  return false;
}

bool FileCellsAgree(const std::string& file, const std::string& ours, const std::string& oracle) {
  if (CellsAgree(ours, oracle) || KnownCellDifference(file, ours, oracle)) return true;
  for (const FileDifference& d : kFileDifferences)
    if (file == d.File && d.Agree(ours, oracle)) return true;
  return false;
}

// Workbook names in any case: files written by old programs have upper-case names.
bool IsWorkbookName(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".xls" || ext == ".pxl" || ext == ".xlsx" || ext == ".xlsm";
}

std::vector<fs::path> GoldenWorkbooks() {
  std::vector<fs::path> files;
  for (const char* folder : {"biff8", "biff5", "encrypted", "biff2-4", "pxl", "xlsx"})
    for (const auto& e : fs::directory_iterator(Workbooks() / folder))
      if (IsWorkbookName(e.path()) && fs::exists(e.path().string() + ".expected.csv")) files.push_back(e.path());
  files.push_back(Workbooks() / "hostile" / "OOM_alloc.xls");
  files.push_back(Workbooks() / "hostile" / "phpexcel_bad_cfb_dir.xls");
  files.push_back(Workbooks() / "hostile" / "Test_git_issue_385_backslash.xlsx");
  return files;
}

TEST(WorkbookRoad, CorpusWorkbooksExportAsTheOracleShowsThem) {
  PinnedSettings us("en-US");
  const std::vector<fs::path> files = GoldenWorkbooks();
  ASSERT_GE(files.size(), 31u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<uint8_t> out;
    std::string err;
    ASSERT_EQ(RunWorkbookToText({file.string()}, out, err), 0) << err;
    const Rows ours = ParseCsv(std::string(out.begin(), out.end()));
    const Rows oracle = ParseCsv(FileText(file.string() + ".expected.csv"));
    ASSERT_EQ(ours.size(), oracle.size());
    for (size_t r = 0; r < ours.size(); ++r) {
      ASSERT_EQ(ours[r].size(), oracle[r].size()) << "row " << r + 1;
      for (size_t c = 0; c < ours[r].size(); ++c)
        EXPECT_TRUE(FileCellsAgree(file.filename().string(), ours[r][c], oracle[r][c]))
            << "row " << r + 1 << " column " << c + 1 << ": \"" << ours[r][c] << "\" vs \"" << oracle[r][c] << "\"";
    }
  }
}

// Hostile files and workbooks whose password is not the default one end in
// an error of the library (never a crash, an empty export or a foreign
// exception's text).
TEST(WorkbookRoad, RefusedWorkbooksEndInAClearError) {
  PinnedSettings us("en-US");
  int refused = 0;
  for (const char* folder : {"hostile", "encrypted"}) {
    for (const auto& e : fs::directory_iterator(Workbooks() / folder)) {
      if (!IsWorkbookName(e.path()) || !fs::exists(e.path().string() + ".expected-error.txt")) continue;
      SCOPED_TRACE(e.path().filename().string());
      std::vector<uint8_t> out;
      std::string err;
      EXPECT_EQ(RunWorkbookToText({e.path().string()}, out, err), 2);
      EXPECT_TRUE(out.empty());
      // The zip, XML and cell-limit texts of the package road are shorter.
      EXPECT_GT(err.size(), e.path().extension() == ".xls" ? 20u : 12u) << err;
      EXPECT_EQ(err.find("bad_alloc"), std::string::npos) << err;
      // An Excel 95 book with FILEPASS: such books are never decrypted.
      if (e.path().filename() == "60284.xls") {
        EXPECT_NE(err.find("This encryption method is not currently supported"), std::string::npos) << err;
      }
      ++refused;
    }
  }
  EXPECT_EQ(refused, 15);
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("workbook_to_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The program follows the machine's locale; it runs under a fixed one.
  const std::string command = std::string("LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 ") + WORKBOOK_TO_TEXT + " '" + args +
                              "' >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = FileText(dir / "out");
  run.err = FileText(dir / "err");
  fs::remove_all(dir);
  return run;
}

TEST(WorkbookRoad, TheProgramWritesTextWithoutByteOrderMarkAndFailsWithStatus2) {
  const ProgramRun ok = RunProgram((Workbooks() / "encrypted" / "protectedsheet-xxx.xls").string());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "x\n1.4\n");

  const ProgramRun small = RunProgram((Workbooks() / "hostile" / "too_small.xls").string());
  EXPECT_EQ(small.status, 2);
  EXPECT_TRUE(small.out.empty());
  EXPECT_NE(small.err.find("The file is not on any on the formats supported"), std::string::npos) << small.err;

  const ProgramRun missing = RunProgram((Workbooks() / "no such file.xls").string());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such file.xls"), std::string::npos) << missing.err;

  // A workbook whose globals name no sheet, though a sheet's records follow.
  test::BiffStreamBuilder b;
  b.Bof(5).Eof().Bof(0x10).Record(0x0203, test::NumberBody(0, 0, 0, 7)).Eof();
  const fs::path noSheet = fs::temp_directory_path() / ("workbook_to_text_nosheet_" + std::to_string(::getpid()) + ".xls");
  WriteFileAtomic(noSheet, testing::TCompoundBuilder().Stream(u"Workbook", b.Bytes).Build().bytes);
  const ProgramRun unnamed = RunProgram(noSheet.string());
  fs::remove(noSheet);
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_TRUE(unnamed.out.empty());
  EXPECT_NE(unnamed.err.find("Error reading Excel records. File invalid"), std::string::npos) << unnamed.err;
}

}  // namespace
}  // namespace kestrow
