// Files built to cost a reader far more than their size (tests/support/
// Hostile*.h): compound documents whose entries claim sizes their sectors
// do not hold, packages whose parts repeat one small element millions of
// times, shared strings that all share one hash, formats that multiply what
// a cell shows, and statements of one long field, line or header. Every
// form is measured at two sizes, n and 2n of what it repeats or lengthens,
// by the growth check of bench/growth.h: its time and peak memory at each
// size, their growth from n to 2n against 2.3, and its aims.
//
// A workbook is opened the way a statement is (open, then the first cell of
// the active sheet), or opened and exported as text as workbook_to_text
// does; a statement is converted as statement_to_iif does. An open or an
// export that ends in an error is a result as good as a load. Each
// measurement runs in a fresh process of its own (bench/fresh_process.h),
// so that its figures are its own. A full run takes about half an hour on
// 8 cores busy with other work and holds at most about 1 GB at once;
// --benchmark_filter picks forms.
#include "conversion/statement_road.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "workbook/text/XlsFile.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include "bench/growth.h"
#include "bench/hostile_statement.h"
#include "tests/support/HostileBiffRecords.h"
#include "tests/support/HostileFields.h"
#include "tests/support/HostileFormats.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/HostileRecords.h"
#include "tests/support/HostileRows.h"
#include "tests/support/HostileWords.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/workbook/core/Pinned.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using bench::DelimitedForm;
using bench::DistinctItemsForm;
using bench::GrowthForm;
using bench::KeepForRuns;
using bench::TCountingSink;
using bench::TFixedAims;
using bench::TSample;

constexpr double kMiB = 1024 * 1024;

// What opening a file made: whether it failed, and whether its error
// quoted too much of the file.
struct TOpened {
  bool Failed = false;
  bool LongError = false;
};

// Opens the workbook file as a statement is opened: the workbook, then the
// first cell of its active sheet.
const bench::TJob<TOpened> kOpenJob("open", [](const std::filesystem::path& file, bench::TJobClock&) {
  TOpened made;
  try {
    TXlsFile xls;
    xls.Open(file.u16string());
    int32_t xf = 0;
    benchmark::DoNotOptimize(xls.GetCellValueIndexed(1, 1, xf));
  } catch (const Exception& e) {
    made.Failed = true;
    made.LongError = e.Message.size() > 4096;
  }
  return made;
});

// Opens the file as a statement is opened (kOpenJob). Counters: the file's
// size and whether the open failed.
TSample OpenSample(const TBytes& file) {
  TOpened outcome;
  TSample s = bench::SampleOfJob(kOpenJob, file, outcome);
  if (s.Error.empty() && outcome.LongError) s.Error = "the error quotes too much of the file";
  s.Counters["file_bytes"] = static_cast<double>(file.size());
  s.Counters["failed"] = outcome.Failed ? 1 : 0;
  return s;
}

// What exporting a file made: 0 written, else XlsErr's code (0x64 for what
// the export's budget refuses), 1 for any other error; and the text
// written.
struct TExported {
  int Code = 0;
  size_t Written = 0;
};

// Opens the workbook file and exports its active sheet as text, as
// workbook_to_text does, the text counted and dropped; the export writes
// the text whole or refuses it.
const bench::TJob<TExported> kExportJob("export", [](const std::filesystem::path& file, bench::TJobClock&) {
  TExported made;
  TCountingSink sink;
  try {
    TXlsFile xls;
    xls.Open(file.u16string());
    TSinkStream text(sink);
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls.Save(text, TFileFormats::Text, u',', &utf8);
  } catch (const EDazaDudXlsAdapterException& e) {
    made.Code = e.ErrorCode;
  } catch (const Exception&) {
    made.Code = 1;
  }
  made.Written = sink.bytes;
  return made;
});

// Opens the file and exports its active sheet as text (kExportJob).
// Counters: the file's size, the text written (text_mb) and the outcome.
TSample ExportSample(const TBytes& file) {
  TExported outcome;
  TSample s = bench::SampleOfJob(kExportJob, file, outcome);
  s.Counters["file_bytes"] = static_cast<double>(file.size());
  s.Counters["text_mb"] = static_cast<double>(outcome.Written) / kMiB;
  s.Counters["outcome"] = outcome.Code;
  return s;
}

// The peak a file of these bytes may take: 64 MB and 20 times the file.
double FilePeakAim(size_t bytes) { return 64 + 20 * static_cast<double>(bytes) / kMiB; }

using TMake = std::function<TBytes(size_t)>;

// A workbook of each size, opened as a statement is (OpenSample).
void OpenForm(const std::string& name, int64_t n, TMake make, TFixedAims aims) {
  GrowthForm(name, n, [make = std::move(make)](int64_t size) { return OpenSample(make(static_cast<size_t>(size))); },
             aims);
}

// A workbook of each size, opened and exported (ExportSample); with
// peakByFile its peak's aim is FilePeakAim at each size.
void ExportForm(const std::string& name, int64_t n, TMake make, TFixedAims aims, bool peakByFile = false) {
  GrowthForm(name, n,
             [name, make = std::move(make), peakByFile](int64_t size) {
               const TBytes file = make(static_cast<size_t>(size));
               KeepForRuns(name + "/" + std::to_string(size), file);
               TSample s = ExportSample(file);
               if (peakByFile) s.AimMb = FilePeakAim(file.size());
               return s;
             },
             aims);
}

// Exports file against its twin (the same cells in a plainer form),
// exported just before it; aims(s, twin) sets the file's aims from the
// twin's measurement. Counters: twin_s, twin_mb.
TSample AgainstTwin(const TBytes& file, const TBytes& twin,
                    const std::function<void(TSample&, const TSample&)>& aims) {
  const TSample t = ExportSample(twin);
  TSample s = ExportSample(file);
  if (s.Error.empty()) s.Error = t.Error;
  s.Counters["twin_s"] = t.Seconds;
  s.Counters["twin_mb"] = t.PeakMb;
  if (s.Error.empty()) aims(s, t);
  return s;
}

int64_t Log2(int64_t n) { return static_cast<int64_t>(std::lround(std::log2(static_cast<double>(n)))); }

// ---- Claimed sizes, floods of small elements, long values (aims: 2 s and
// 512 MB each, at the size they were named for) ----
// A descriptor or padding of n bytes after a size claimed far beyond the
// entry; a styles part of n fonts; n relationships; n formatting runs of one
// string; n empty shared strings; a value of n digits; a sheet part filled
// by n MiB of one piece past the package's unpacking allowance (the open
// fails before inflating it) or just under it (the whole part is walked);
// n sheets; n CONTINUE records; a shared string of n characters; n sheets of
// one deflated stream; n shared strings of one hash.
const int kOpenForms = [] {
  const auto aims = [](int64_t at) { return TFixedAims{2, 512, at}; };
  const auto open = [&](const std::string& name, int64_t n, TMake make, int64_t aimsAt = 0) {
    OpenForm(name, n, std::move(make), aims(aimsAt == 0 ? n : aimsAt));
  };
  open("ClaimedAgileInfo", 16 << 20, [](size_t n) { return hostile::ClaimedAgileInfo(0xFFFFFFF0, n); });
  open("ClaimedStandardHeader", 16 << 20,
       [](size_t n) { return hostile::ClaimedStandardHeader(0xC0000000, 0xFFFFFFF0, n); });
  // The floods at 2n unpack to about the package's unpacking allowance, so
  // that both sizes are read whole.
  open("FontFlood", 5'000'000, hostile::FontFlood, 10'000'000);
  open("RelationshipFlood", 300'000, hostile::RelationshipFlood);
  open("SharedRunFlood", 1'000'000, [](size_t n) { return hostile::RunFlood(n, false); }, 2'000'000);
  open("InlineRunFlood", 1'000'000, [](size_t n) { return hostile::RunFlood(n, true); }, 2'000'000);
  open("EmptyItemFlood", 10'000'000, hostile::EmptyItemFlood, 20'000'000);
  open("LongValue", 50'000'000, hostile::LongValue);
  const struct {
    const char* name;
    const char* piece;
  } fills[] = {{"Blanks", " "}, {"Comments", "<!-- x -->"}, {"EmptyRows", "<row/>"}, {"EmptyCells", "<c/>"}};
  for (const auto& f : fills) {
    const std::string piece = f.piece;
    // 1,000 and 2,000 MiB are past the allowance; 62 and 124 MiB within it.
    open(std::string("FilledSheet/") + f.name + "/PastAllowance", 1000,
         [piece](size_t n) { return hostile::FilledSheet(n, piece); });
    open(std::string("FilledSheet/") + f.name + "/WithinAllowance", 62,
         [piece](size_t n) { return hostile::FilledSheet(n, piece); }, 124);
  }
  open("ManySheets/Xls", 30'000, hostile::ManySheetsXls, 60'000);
  open("ManySheets/Xlsx", 30'000, hostile::ManySheetsXlsx, 60'000);
  open("ManyContinues/Empty", 1'000'000, [](size_t n) { return hostile::ManyContinues(n, true); });
  open("ManyContinues/OneStringEach", 1'000'000, [](size_t n) { return hostile::ManyContinues(n, false); });
  open("LongSharedString", 60'000'000, hostile::LongSharedString);
  open("SharedSheetData", 100, [](size_t n) { return hostile::SharedSheetData(n, 10'000'000); });
  for (const bool xlsx : {true, false}) {
    open(std::string("CollidingStrings/") + (xlsx ? "Xlsx" : "Xls"), 1 << 16, [xlsx](size_t n) {
      const auto texts = hostile::FloodTexts(static_cast<int>(Log2(static_cast<int64_t>(n))), true);
      return xlsx ? hostile::SharedStringsXlsx(texts) : hostile::SharedStringsXls(texts);
    });
  }
  // A statement line of n commas.
  DelimitedForm("CommaLine", 16'000'000, hostile::CommaLine);
  return 0;
}();

// ---- Formats that multiply what a cell shows (aims: 1 s and 128 MB) ----
// Each file is opened and its active sheet exported as text; the export
// either writes the text whole or refuses it with XlsErr 0x64. n is the
// length of the one string shown, or the rows of numbers. With
// KESTROW_BUDGET_DIR set each file is also written there, for
// whole-process runs of workbook_to_text.

// A format's case: the file of each size and its aims, which hold at n
// unless at names the size they were named for.
void FormatCase(const std::string& name, int64_t n, TMake make, double aimSeconds = 1, double aimMegabytes = 128,
                int64_t at = 0) {
  ExportForm("MultiplyingFormat/" + name, n, std::move(make), TFixedAims{aimSeconds, aimMegabytes, at == 0 ? n : at});
}

// rows rows of 10 numbers shown through a format of 255 characters or so
// (the most a package's format may hold) that repeats one thing.
TMake NumbersThrough(const std::string& format, const std::string& value) {
  return [format, value](size_t rows) { return hostile::FormattedXlsx(format, rows, 10, "><v>" + value + "</v>"); };
}

// rows rows (at most 65,536) of 10 numbers through an .xls FORMAT record.
TMake XlsNumbersThrough(const std::string& format, double value) {
  return [format, value](size_t rows) { return hostile::NumbersXls(format, rows, 10, value); };
}

const int kMultiplyingFormats = [] {
  // A string of n characters shown 255 times: refused before the field is
  // made. (Of a million characters, it is refused in 10 ms: too little to
  // time.)
  FormatCase("AtTimes255/1cell", 8'000'000,
             [](size_t n) { return hostile::RepeatedTextXlsx(n, 1, std::string(255, '@')); });
  FormatCase("AtTimes255/8cells", 8'000'000,
             [](size_t n) { return hostile::RepeatedTextXlsx(n, 8, std::string(255, '@')); });
  // The longest string an .xls holds, 65,535 characters, shown 8,000 times
  // by a FORMAT record of 8,000 "@" (524 million characters) in n cells:
  // refused.
  FormatCase("XlsAtTimes8000/cells", 8,
             [](size_t n) { return hostile::RepeatedTextXls(65535, n, std::string(8000, '@')); });
  // Within the budget: 16 copies of n characters, written whole.
  FormatCase("AtTimes16Fits/1cell", 500'000,
             [](size_t n) { return hostile::RepeatedTextXlsx(n, 1, std::string(16, '@')); }, 1, 128, 1'000'000);
  // Quotes in the text and the literals: each copy's quotes are doubled.
  FormatCase("QuotedAtTimes200/1cell", 8'000'000, [](size_t n) {
    return hostile::FormattedXlsx("\"\"\"\"" + std::string(200, '@'), 1, 1, " t=\"s\"><v>0</v>",
                                  {std::string(n, 'a') + "&quot;"});
  });
  // Numbers: what a format repeats is bounded by its own length.
  FormatCase("Zeros255/1e308", 20'000, NumbersThrough(std::string(255, '0'), "1e308"));
  FormatCase("Padding127/1e308", 20'000, NumbersThrough("#,##0" + hostile::Repeat("_x", 125), "1e308"));
  FormatCase("Fill127/1e308", 20'000, NumbersThrough("0" + hostile::Repeat("*x", 127), "1e308"));
  FormatCase("Escaped127", 20'000, NumbersThrough("0" + hostile::Repeat("\\q", 127), "1"));
  FormatCase("QuotedLiteral252", 20'000, NumbersThrough("0\"" + std::string(252, 'q') + "\"", "1"));
  FormatCase("Exponent100Decimals/1e308", 20'000, NumbersThrough("0." + std::string(100, '0') + "E+00", "1e308"));
  FormatCase("Fraction120Digits", 20'000,
             NumbersThrough("# " + std::string(120, '?') + "/" + std::string(120, '?'), "123456.789"));
  FormatCase("DayNames63", 20'000, NumbersThrough(hostile::Repeat("dddd", 63), "45000"));
  FormatCase("MonthNames63", 20'000, NumbersThrough(hostile::Repeat("mmmm", 63), "45000"));
  FormatCase("ElapsedHours85/9999-12-31", 20'000, NumbersThrough(hostile::Repeat("[h]", 85), "2958465"));
  FormatCase("General36", 20'000, NumbersThrough(hostile::Repeat("General", 36), "1.23456789012345e-300"));
  FormatCase("EmptyBrackets85", 20'000, NumbersThrough(hostile::Repeat("[x]", 85), "1"));
  // An .xls FORMAT record holds some 8,200 characters: numbers through
  // 8,000 placeholders, padding or literals.
  FormatCase("Xls/Hashes8000/zeros", 10'000, XlsNumbersThrough(std::string(8000, '#'), 0));
  FormatCase("Xls/Zeros8000/1e308", 10'000, XlsNumbersThrough(std::string(8000, '0'), 1e308));
  FormatCase("Xls/Padding4000/1e308", 10'000, XlsNumbersThrough("#,##0" + hostile::Repeat("_x", 4000), 1e308));
  FormatCase("Xls/EmptyBrackets2700", 10'000, XlsNumbersThrough(hostile::Repeat("[x]", 2700), 1));
  FormatCase("Xls/GroupedHashes8000/1", 10'000, XlsNumbersThrough("#,##" + std::string(8000, '#'), 1));
  return 0;
}();

// ---- Long number sections of an .xls FORMAT record (aims: 1 s each) ----
// Numbers (n rows of 10) through sections of some 8,000 characters whose
// rendering is short: each value must cost what it writes, not the length
// of its section.
const int kLongNumberSections = [] {
  const std::string hashes(8000, '#');
  auto rows = [](const std::string& name, const std::string& format, double value) {
    FormatCase("XlsLongSection/" + name, 10'000, XlsNumbersThrough(format, value));
  };
  rows("HashesThenExponent/1234.5", hashes + "0.0E+00", 1234.5);
  rows("HashesThenExponentMinus/25", hashes + "0.00e-0", 25);
  rows("FillThenHashes/1", "*x" + hashes, 1);
  rows("Hashes/1", hashes, 1);
  rows("PointThenHashes/3.25", "0." + hashes, 3.25);
  rows("GroupedDecimalsPercent/0.125", "#,##0." + hashes + "%", 0.125);
  rows("FractionOfHashes/5.75", std::string(4000, '#') + " ?/" + std::string(4000, '#'), 5.75);
  rows("ColourAndHashes/12.5", "[Red]" + std::string(7800, '#') + "0.00;[Blue]-" + std::string(200, '#') + "0.00", 12.5);
  rows("QuotedLettersThenHashes/7", "\"USD \"" + hashes + "0", 7);
  rows("EscapesAroundHashes/7", "\\[" + hashes + "0\\]", 7);
  rows("ScalingCommas/1e300", "0" + std::string(8000, ','), 1e300);
  rows("PercentSigns/1", "0" + std::string(8000, '%'), 1);
  // Sections with date or time tokens after a long stretch: the stretch
  // is a literal of the date run, read once per section, not per value.
  rows("HashesThenSeconds/1", hashes + " s", 1);
  rows("ZerosThenHours/45000.5", std::string(8000, '0') + " h", 45000.5);
  rows("QuotedLiteralThenYear/45000", "\"" + std::string(8000, 'q') + "\"yyyy", 45000);
  rows("EscapesThenYear/45000", hostile::Repeat("\\q", 4000) + "yyyy", 45000);
  rows("FillThenDate/45000", "*x" + hashes + "dd/mm/yyyy", 45000);
  rows("BracketsThenTime/45000.25", hostile::Repeat("[x]", 2700) + "h:mm", 45000.25);
  rows("BracketsAndEmptyQuotesThenDay/45000", hostile::Repeat("[x]\"\"", 1600) + "d", 45000);
  rows("PaddingThenBracketThenDay/45000", hostile::Repeat("_x", 4000) + "[x]d", 45000);
  return 0;
}();

// ---- One long format (aims: 1 s and 128 MB each) ----
// A value shown through a format of n repeated units, rendered as such
// (a workbook holds formats of some 8,000 characters at most, too short to
// tell a step that costs the square of their length): literals, a fixed
// denominator of n digits, bracketed blocks around and inside number
// parts, times and elapsed times, brackets left open. Each costs about its
// length: a stretch of the format is read once, not once for each thing in
// it. shown_chars is the length of what the value shows.
// Shows a value through a format: the input is the value's bytes, then the
// format in UTF-8. Gives the length of what it shows.
const bench::TJob<size_t> kFormatValueJob("format_value", [](const std::filesystem::path& path,
                                                             bench::TJobClock& clock) {
  const TBytes input = bench::ReadJobInput(path);
  double value = 0;
  std::memcpy(&value, input.data(), sizeof value);
  const UString format = FromUtf8(std::string(input.begin() + sizeof value, input.end()));
  clock.Restart();
  PinnedSettings pinned("en_US");
  return TDzdNumberFormat::FormatValue(TCellValue(value), format, nullptr).size();
});

const int kLongFormats = [] {
  const struct {
    const char* name;
    const char* head;
    const char* unit;
    const char* tail;
    double value;
  } forms[] = {
      {"LiteralsThenZero", "", "$", "0", 5},
      {"LiteralsThenQuotedThenColour", "", "$", "\"d\"[Red]", 5},
      {"ElapsedThenLiterals", "[h]", "$", "[Red]", 0.5},
      {"FixedDenominator", "# ?/1", "0", "\"!\"", 7.0 / 3},
      {"BlocksAfterNumber", "0", "[Red]", "", 5},
      {"BlocksInsideNumber", "[>0]#,##0", "[y]", ".00", 1234.5},
      {"BlocksInsideTime", "h", "[x]", ":mm", 0.75},
      {"BlocksInsideElapsedTime", "[h]", "[x]", ":mm", 1.5},
      {"BlocksInsideExponent", "0.00E", "[x]", "+00", 12345},
      {"OpenBrackets", "0", "[", "", 5},
      {"DaysAndOpenBrackets", "", "d[", "", 45292},
      {"MonthsAndBlocks", "", "m[x]", "d", 45292},
  };
  for (const auto& f : forms)
    GrowthForm(std::string("LongFormat/") + f.name, 500'000, [f](int64_t size) {
      std::string input(sizeof f.value, '\0');
      std::memcpy(input.data(), &f.value, sizeof f.value);
      input += f.head + hostile::Repeat(f.unit, static_cast<size_t>(size)) + f.tail;
      size_t shown = 0;
      TSample s = bench::SampleOfJob(kFormatValueJob, input, shown);
      s.Counters["shown_chars"] = static_cast<double>(shown);
      return s;
    }, TFixedAims{1, 128, 500'000});
  return 0;
}();

// ---- Namespace declarations in scope (aims: 1 s each, under 512 MB) ----
// One prefix declared 65,000 times on the worksheet root and on
// <sheetData> (refused as soon as the root is read), 65,000 distinct
// prefixes on the root, then n rows of one inline string; a statement of
// n rows under the same declarations, opened and taken down the whole road
// to IIF bytes; n children of the root, and n cells, in a namespace of a
// million characters.
const int kNamespaces = [] {
  const auto aims = [](int64_t at) { return TFixedAims{1, 512, at}; };
  const struct {
    const char* name;
    bool distinct;
    bool both;
  } declared[] = {{"OnePrefixRepeated", false, true}, {"DistinctPrefixes", true, false},
                  {"DistinctPrefixesTwice", true, true}};
  for (const auto& d : declared) {
    // The repeated prefix is refused at once, so its rows can be many.
    const int64_t rows = d.distinct ? 100'000 : 1'000'000;
    OpenForm(std::string("DeclaredRows/") + d.name, rows,
             [d](size_t n) { return hostile::DeclaredRows(65'000, d.distinct, d.both, n); },
             aims(d.distinct ? rows : 2 * rows));
  }
  for (const auto& d : declared) {
    if (d.distinct && d.both) continue;
    OpenForm(std::string("DeclaredStatement/") + d.name, 20'000,
             [d](size_t n) { return hostile::DeclaredStatement(65'000, d.distinct, d.both, n); }, aims(20'000));
  }
  // The statement as statement_to_iif takes it: loaded from its file, then
  // written as IIF.
  for (const auto& d : declared) {
    if (d.distinct && d.both) continue;
    GrowthForm(std::string("DeclaredStatementRoad/") + d.name, 20'000,
               [d](int64_t rows) {
                 const TBytes bytes = hostile::DeclaredStatement(65'000, d.distinct, d.both, static_cast<size_t>(rows));
                 TSample s = bench::ConvertSample(std::string(bytes.begin(), bytes.end()), ".xlsx");
                 if (s.Error.empty() && s.Counters["failed"] == 0 && s.Counters["rows"] != rows)
                   s.Error = "not every row became a transaction";
                 return s;
               },
               aims(20'000));
  }
  OpenForm("LongNamespaceElements", 100'000, [](size_t n) { return hostile::LongNamespaceElements(1 << 20, n); },
           aims(100'000));
  OpenForm("LongNamespaceCells", 200'000, [](size_t n) { return hostile::LongNamespaceCells(1 << 20, n); },
           aims(200'000));
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- Cells in the order a file chooses ----
// rows x cols numbers written in a hostile order (tests/support/
// HostileWorkbooks.h, CellOrder), opened and exported whole as
// workbook_to_text does; an .xls row holds at most 256 cells. n is the rows,
// or the repeats of the repeated pair. The same cells written left to right
// are exported first: the aim is 1.5 times their time and peak, the time
// scaled by how many more cell records the hostile form writes, the peak
// raised by the bytes they take beyond the left-to-right file's.
namespace kestrow {
namespace {

using hostile::CellOrder;

// xls: as an .xls (with runs: adjacent cells in MULRK records), else an .xlsx.
TSample CellOrderSample(CellOrder order, bool xls, bool runs, uint32_t rows, uint32_t cols, uint32_t repeats) {
  const auto build = [&](CellOrder o) {
    const auto writes = hostile::CellWrites(rows, cols, o, repeats);
    return std::pair(xls ? hostile::CellsXls(writes, runs) : hostile::CellsXlsx(writes), writes.size());
  };
  const auto [plain, plainWrites] = build(CellOrder::LeftToRight);
  const auto [file, writes] = build(order);
  const std::string shape = std::string(xls ? "Xls" : "Xlsx") + std::to_string(static_cast<int>(order)) + "_" +
                            std::to_string(rows) + "x" + std::to_string(cols) + "x" + std::to_string(repeats);
  KeepForRuns("CellOrderForm/" + shape, file);
  KeepForRuns("CellOrderForm/" + shape + "/LeftToRight", plain);
  const double scale = static_cast<double>(writes) / static_cast<double>(plainWrites);
  // The program reads a file whole into memory before it reads its records,
  // so a form that writes more records than its cells (the repeated pair:
  // one row of 256 cells in a million records) holds its bytes beyond the
  // left-to-right file's too, once, whatever their order: measured alone,
  // 25.7 MB for a file of 14.1 MB and 39.2 MB for 28.2 MB, against 12.7 MB
  // for the left-to-right file of 6 KB.
  const double moreMb = static_cast<double>(file.size() - std::min(file.size(), plain.size())) / kMiB;
  return AgainstTwin(file, plain, [scale, moreMb](TSample& s, const TSample& ltr) {
    if (ltr.Counters.at("outcome") != 0) s.Error = "the left-to-right form cannot be opened";
    else if (s.Counters.at("text_mb") != ltr.Counters.at("text_mb")) s.Error = "the text differs from the left-to-right form's";
    s.AimSeconds = 1.5 * ltr.Seconds * scale;
    s.AimMb = 1.5 * ltr.PeakMb + moreMb;
  });
}

const int kCellOrders = [] {
  const struct {
    const char* name;
    CellOrder order;
    bool xls;
    bool runs;
  } forms[] = {
      {"XlsxLeftToRight", CellOrder::LeftToRight, false, false},
      {"XlsxRightToLeft", CellOrder::RightToLeft, false, false},
      {"XlsxColumnPasses", CellOrder::ColumnPasses, false, false},
      {"XlsxScrambled", CellOrder::Scrambled, false, false},
      {"XlsxRepeatedPair", CellOrder::RepeatedPair, false, false},
      {"XlsLeftToRight", CellOrder::LeftToRight, true, false},
      {"XlsRightToLeft", CellOrder::RightToLeft, true, false},
      {"XlsRunsRightToLeft", CellOrder::RunsRightToLeft, true, true},
      {"XlsColumnPasses", CellOrder::ColumnPasses, true, false},
      {"XlsScrambled", CellOrder::Scrambled, true, false},
      {"XlsRepeatedPair", CellOrder::RepeatedPair, true, false},
  };
  for (const auto& f : forms) {
    const uint32_t cols = f.xls ? 256 : 16384;
    const bool pair = f.order == CellOrder::RepeatedPair;
    // One row of the pair rewritten n times, or n rows.
    const int64_t n = pair ? 500'000 : f.xls ? 4096 : 50;
    GrowthForm(std::string("CellOrderForm/") + f.name, n, [f, cols, pair](int64_t size) {
      const auto count = static_cast<uint32_t>(size);
      return CellOrderSample(f.order, f.xls, f.runs, pair ? 1 : count, cols, pair ? count : 0);
    });
  }
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ------------------------------------------------------------------ one long statement line
// A statement of a header and three rows whose middle row (or header)
// carries a field of n characters, converted as statement_to_iif does, and
// as many bytes of ordinary rows converted just before it: the delimited
// aim, twice their time and four times the file in memory
// (bench/hostile_statement.h), at each size.
namespace kestrow {
namespace {

enum class LineEncoding { Ansi, Utf8, Utf16 };

// The statement's text in the encoding, with a byte-order mark for the two
// Unicode ones.
std::string Encoded(const std::string& utf8, LineEncoding encoding) {
  if (encoding == LineEncoding::Ansi) return utf8;
  if (encoding == LineEncoding::Utf8) return "\xEF\xBB\xBF" + utf8;
  const UString text = FromUtf8(utf8);
  std::string out = "\xFF\xFE";
  out.reserve(2 + 2 * text.size());
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A statement made (as UTF-8) at each size and written in the encoding:
// made in steps, so that no copy of the text stays behind while it converts.
std::function<std::string(size_t)> InEncoding(std::function<std::string(size_t)> make, LineEncoding encoding) {
  return [make = std::move(make), encoding](size_t size) {
    std::string text = make(size);
    if (encoding != LineEncoding::Ansi) text = Encoded(text, encoding);
    return text;
  };
}

// The n of a statement of many rows: 12.5 MB, so that 2n is the 25 MB of a
// large statement.
constexpr int64_t kLongLine = 25 * 1024 * 1024 / 2;

// The n of one long field, line, record, memo or name: 25 MB, 2n 50 MB.
// The buffers of such a field lie past the allocator's threshold for
// mapping fresh memory, whose page faults cost more than their share at
// smaller sizes: a memo of random words of 12.5 and 25 MB takes 1.49 and
// 2.92 G instructions (1.97x), but its wall time grows 2.41x, as its page
// faults go from 2,561 to 10,445; from 25 to 50 MB (16,995 faults) it grows
// 1.93x. The program alone on a plain line of 25 and 50 MB takes 1.97x the
// instructions and 1.73x the page faults; its time grows 2.0-2.5x run by
// run (1.9-2.0x from 50 to 100 MB), and on a machine busy with other work
// its processor time varies up to five times from one run to the next, as
// the pages of its large blocks are cleared, at either size.
constexpr int64_t kLongField = 25 * 1024 * 1024;

const int kLongLines = [] {
  // Ordinary rows alone: the measure of the delimited aim, with none of
  // their own.
  GrowthForm("OrdinaryStatementRows", kLongLine,
             [](int64_t size) { return bench::ConvertSample(hostile::OrdinaryRows(static_cast<size_t>(size)), ".csv"); });
  using LF = hostile::LongLineForm;
  const struct {
    const char* name;
    LF form;
    LineEncoding encoding;
  } lines[] = {{"Plain", LF::Plain, LineEncoding::Ansi},
               {"Quoted", LF::Quoted, LineEncoding::Ansi},
               {"DoubledQuotes", LF::DoubledQuotes, LineEncoding::Ansi},
               {"BrokenOverLines", LF::BrokenOverLines, LineEncoding::Ansi},
               {"Separators", LF::Separators, LineEncoding::Ansi},
               {"Amount", LF::Amount, LineEncoding::Ansi},
               {"Date", LF::Date, LineEncoding::Ansi},
               {"Header", LF::Header, LineEncoding::Ansi},
               {"Utf16", LF::Plain, LineEncoding::Utf16},
               {"Utf8Wide", LF::Plain, LineEncoding::Utf8}};
  for (const auto& l : lines) {
    // Beyond 8 bits in UTF-8, so that the line is held wide.
    const std::string piece = l.encoding == LineEncoding::Utf8 ? "CAF\xC3\x89 \xE2\x82\xAC 12 " : "ABCDEFGHIJ ";
    DelimitedForm(std::string("LongStatementLine/") + l.name, kLongField,
                  InEncoding([form = l.form, piece](size_t n) { return hostile::LongLine(form, n, piece); }, l.encoding));
  }
  return 0;
}();

// ---- Locale tags and many formats (aims: 1 s and 128 MB each) ----
// Locale tags ("[$-409]") cost a lookup once per section, not a locale
// record per tag and cell: n rows of 10 .xls numbers through a FORMAT
// record of some 1,150 tags in date, number, elapsed-time and currency
// forms, and n rows of 10 .xlsx dates through 36 tags and a day.
const int kLocaleTagFormats = [] {
  const std::string tags1150 = hostile::Repeat("[$-409]", 1150);
  FormatCase("LocaleTags/Xls/Date1150", 10'000, XlsNumbersThrough(tags1150 + "d", 45000));
  FormatCase("LocaleTags/Xls/Alternating1150", 10'000,
             XlsNumbersThrough(hostile::Repeat("[$-409][$-40C]", 575) + "dddd mmmm", 45000));
  FormatCase("LocaleTags/Xls/Number1150", 10'000, XlsNumbersThrough(tags1150 + "#,##0.00", 1234.5));
  FormatCase("LocaleTags/Xls/Currency800", 10'000, XlsNumbersThrough(hostile::Repeat("[$USD-409]", 800) + "d", 45000));
  FormatCase("LocaleTags/Xls/BetweenDates", 10'000,
             XlsNumbersThrough(
                 hostile::Repeat(hostile::Repeat("[$-407]", 55) + "d" + hostile::Repeat("[$-409]", 55) + "m", 10), 45000));
  FormatCase("LocaleTags/Xls/Elapsed1140", 10'000,
             XlsNumbersThrough("[h]" + hostile::Repeat("[$-409]", 1140) + ":mm", 45000.25));
  const std::string tags36 = hostile::Repeat("[$-409]", 36) + "d";
  FormatCase("LocaleTags/Xlsx/Date36/300k", 30'000, NumbersThrough(tags36, "45000"));
  FormatCase("LocaleTags/Xlsx/Date36/1M", 100'000, NumbersThrough(tags36, "45000"));
  FormatCase("LocaleTags/Xlsx/Currency31/1M", 100'000, NumbersThrough(hostile::Repeat("[$\u20AC-407]", 31) + "d", "45000"));
  // 1,000,000 numbers through n distinct formats of 250 characters in turn
  // cost at most 1.5 times the same numbers through one of them (n rows): a
  // format is prepared once, however many others there are.
  const auto cells = [](std::function<std::vector<std::string>(size_t)> formats) {
    return [formats = std::move(formats)](size_t n) { return hostile::ManyFormatsXlsx(formats(n), 100000, 10, "1234.5"); };
  };
  FormatCase("ManyFormats/1", 100'000, [](size_t rows) {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(1, 250), rows, 10, "1234.5");
  });
  // The same cells through n cell formats that all show one number format:
  // what the many cell formats cost the reader, apart from the renderer.
  FormatCase("ManyFormats/CellFormatsOneFormat/5000", 5000, cells([](size_t n) {
    return std::vector<std::string>(n, hostile::DistinctAmountFormats(1, 250)[0]);
  }));
  FormatCase("ManyFormats/4500", 4500, cells([](size_t n) { return hostile::DistinctAmountFormats(n, 250); }));
  FormatCase("ManyFormats/5000", 5000, cells([](size_t n) { return hostile::DistinctAmountFormats(n, 250); }));
  // The formats alone, shown by one cell: what reading the format table
  // costs, apart from rendering.
  FormatCase("ManyFormats/FormatsOneCell/5000", 5000, [](size_t n) {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(n, 250), 1, 1, "1234.5");
  });
  // Formats whose number sections differ as well: each section's plan is
  // made once for the export's threads.
  FormatCase("ManyFormats/DistinctSections/5000", 5000,
             cells([](size_t n) { return hostile::DistinctSectionFormats(n, 250); }));
  return 0;
}();

// ------------------------------------------------------------------ one long field to recognise
// A statement whose one field (a column name, a date, an amount, a date
// and time, or a line of one word) is n characters of a piece. Delimited aim.
const int kLongRecognisedFields = [] {
  using LFF = hostile::LongFieldForm;
  const std::string words = "ABCDEFGHIJ ";
  const std::string wide = "CAF\xC3\x89 \xE2\x82\xAC 12 ";
  const struct {
    const char* name;
    LFF form;
    std::string piece;
    LineEncoding encoding;
    int64_t n;
  } fields[] = {
      {"HeaderName", LFF::NamedHeader, words, LineEncoding::Ansi, kLongField},
      {"HeaderName1MB", LFF::NamedHeader, words, LineEncoding::Ansi, 1 << 20},
      {"HeaderMonthNames", LFF::NamedHeader, "January ", LineEncoding::Ansi, kLongField},
      {"HeaderDates", LFF::NamedHeader, "01/02/2003 ", LineEncoding::Ansi, kLongField},
      {"HeaderNameUtf16", LFF::NamedHeader, words, LineEncoding::Utf16, kLongField},
      {"HeaderNameUtf8Wide", LFF::NamedHeader, wide, LineEncoding::Utf8, kLongField},
      {"DateDigits", LFF::DateField, "1", LineEncoding::Ansi, kLongField},
      {"DateRuns", LFF::DateField, "01/02/2003 ", LineEncoding::Ansi, kLongField},
      {"DateMonthNames", LFF::DateField, "MAR 14 ", LineEncoding::Ansi, kLongField},
      {"DateAndTime", LFF::TimedDate, words, LineEncoding::Ansi, kLongField},
      {"AmountGroups", LFF::AmountField, "1,234", LineEncoding::Ansi, kLongField},
      {"OneWord", LFF::OneWord, "A", LineEncoding::Ansi, kLongField},
      {"OneWordUtf16", LFF::OneWord, "A", LineEncoding::Utf16, kLongField},
  };
  for (const auto& f : fields)
    DelimitedForm(std::string("LongRecognisedField/") + f.name, f.n,
                  InEncoding([form = f.form, piece = f.piece](size_t n) { return hostile::LongField(form, n, piece); },
                             f.encoding));
  return 0;
}();

// ---- Start tags of many or long attributes ----
// Each file is opened and its active sheet exported as text; a start tag
// is to cost about its bytes, whatever its attributes and declarations.
// Aims: 1 s each (at the size named), and a peak under 64 MB and 20 times
// the file.
void AttributeCase(const std::string& name, int64_t n, TMake make, int64_t at = 0, double timeGrowth = 0) {
  ExportForm("AttributeHeavyTag/" + name, n, std::move(make), TFixedAims{1, 0, at == 0 ? n : at, timeGrowth}, true);
}

const int kAttributeHeavyTags = [] {
  using hostile::ManyAttributes;
  // One cell of n attributes whose names are 4,000 characters long; the
  // same characters in the values instead; one value of n characters (up
  // to the longest an attribute may hold); n attributes of two or three
  // characters.
  AttributeCase("Cell/LongNames", 25'000,
                [](size_t n) { return hostile::AttributeHeavyCell(ManyAttributes(n, 4'000, "1")); });
  AttributeCase("Cell/LongValues", 25'000,
                [](size_t n) { return hostile::AttributeHeavyCell(ManyAttributes(n, 8, std::string(4'000, 'v'))); });
  AttributeCase("Cell/OneLongestValue", (1 << 23) - 1,
                [](size_t n) { return hostile::AttributeHeavyCell(" v=\"" + std::string(n, 'v') + "\""); });
  AttributeCase("Cell/ManyShortNames", 32'500,
                [](size_t n) { return hostile::AttributeHeavyCell(ManyAttributes(n, 2, "1")); }, 65'000);
  // The same characters in the distinct namespaces of n declarations.
  AttributeCase("Cell/LongDeclarations", 25'000, [](size_t n) {
    std::string declarations;
    for (size_t i = 0; i < n; ++i)
      declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::string(4'000, 'u') + std::to_string(i) + "\"";
    return hostile::AttributeHeavyCell(declarations);
  });
  // n attributes of one local name, each in a namespace of its own: the
  // check for a repeat must not compare them with each other. Its time may
  // grow 3 times: measured alone (cachegrind, the exports of 32,000 and
  // 64,000), its instructions grow 1.93 times (184 M, 356 M), its first-level
  // data misses 1.97 times and its last-level misses 1.81 times, while its
  // wall time grows 2.4-2.6 times (40-60 ms, 100-170 ms): the tables of
  // 64,000 bindings (some 7 MB of entries, one allocation each) outgrow
  // the core's own cache, and freeing them takes 13% of the larger run
  // against 8%. No step compares a binding with the others.
  AttributeCase("Cell/OneNameManyNamespaces", 32'000, [](size_t n) {
    std::string declarations, attributes;
    for (size_t i = 0; i < n; ++i) {
      declarations += " xmlns:q" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
      attributes += " q" + std::to_string(i) + ":a=\"1\"";
    }
    return hostile::AttributeHeavyCell(attributes, declarations);
  }, 0, 3.0);
  // n rows of 1,000 attributes each; the same on cells; names under a
  // declared prefix; on elements the sheet reader passes over.
  AttributeCase("Rows/1000Attributes", 20'000,
                [](size_t n) { return hostile::AttributeHeavyRows(n, ManyAttributes(1'000, 4, "1")); });
  AttributeCase("Cells/1000Attributes", 20'000,
                [](size_t n) { return hostile::AttributeHeavyRows(n, ManyAttributes(1'000, 4, "1"), true); });
  AttributeCase("Rows/1000PrefixedAttributes", 20'000, [](size_t n) {
    return hostile::AttributeHeavyRows(n, ManyAttributes(1'000, 4, "1", "q:"), false, " xmlns:q=\"urn:q\"");
  });
  AttributeCase("Rows/100LongValues", 20'000,
                [](size_t n) { return hostile::AttributeHeavyRows(n, ManyAttributes(100, 4, std::string(100, 'v'))); });
  AttributeCase("PassedElements/1000Attributes", 20'000, [](size_t n) {
    return hostile::SheetPartXlsx("<worksheet xmlns=\"" + hostile::kMain + "\"><sheetData><row><c t=\"inlineStr\"><is>",
                                  "<x" + ManyAttributes(1'000, 4, "1") + "/>", n,
                                  "<t>x</t></is></c></row></sheetData></worksheet>");
  });
  // n cells that each declare 16 or 20 prefixes and use them in
  // attributes (each prefix its own namespace, or all one); in the
  // elements under the cell too.
  AttributeCase("DeclaringCells/16", 200'000, [](size_t n) { return hostile::DeclaringCells(n, 16, false); });
  AttributeCase("DeclaringCells/20", 200'000, [](size_t n) { return hostile::DeclaringCells(n, 20, false); });
  AttributeCase("DeclaringCells/20Shared", 200'000, [](size_t n) { return hostile::DeclaringCells(n, 20, true); });
  AttributeCase("DeclaringCells/20InChildren", 200'000,
                [](size_t n) { return hostile::DeclaringCells(n, 20, false, true); });
  return 0;
}();

// ------------------------------------------------------------------ records broken over lines
// Records broken over lines, n bytes in all; n empty lines between two rows;
// one row whose record is quoted over and over, around n characters.
// Delimited aim.
const int kBrokenRecords = [] {
  using BRF = hostile::BrokenRecordForm;
  DelimitedForm("BrokenStatementRecord/Whole", kLongField, [](size_t n) { return hostile::BrokenRecord(BRF::Whole, n); });
  DelimitedForm("BrokenStatementRecord/EveryLineOpen", kLongField,
                [](size_t n) { return hostile::BrokenRecord(BRF::EveryLineOpen, n); });
  // 13 and 26 million line ends with nothing between them: every one is a
  // line to read and drop.
  using LEF = hostile::LineEndForm;
  const struct {
    const char* name;
    LEF form;
    int rows;
  } ends[] = {{"Lf", LEF::Lf, 2}, {"Cr", LEF::Cr, 2}, {"Mixed", LEF::Mixed, 2}, {"MixedTabs", LEF::MixedTabs, 0}};
  for (const auto& e : ends)
    for (const LineEncoding encoding : {LineEncoding::Ansi, LineEncoding::Utf16})
      DelimitedForm(std::string("BareLineEnds/") + e.name + (encoding == LineEncoding::Ansi ? "" : "Utf16"), 13'000'000,
                    InEncoding([form = e.form](size_t n) { return hostile::BareLineEnds(n, form); }, encoding), e.rows);
  // A description of n characters that the record repair peels 10 or 20
  // times: each peel reads the record so far again. (Each peel halves the
  // record's quotes, so 20 peels take four million of them beside the
  // description, and 25 MB hold no more than 22.)
  for (const size_t peels : {size_t{10}, size_t{20}})
    for (const LineEncoding encoding : {LineEncoding::Ansi, LineEncoding::Utf16})
      DelimitedForm("PeeledCell/" + std::to_string(peels) + "Peels" + (encoding == LineEncoding::Ansi ? "" : "Utf16"),
                    kLongField, InEncoding([peels](size_t n) { return hostile::PeeledCell(n, peels); }, encoding),
                    3);
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- One stored text shown by many cells ----
// A shared string that every cell of a column shows through a format that
// writes little or none of it: an .xls string of 65,535 formatting runs,
// and an .xlsx string of a million characters, shown by n cells. Each cell
// must cost what it writes, not a copy of the string and its runs. Opened
// and exported as workbook_to_text does; aims: 1 s (at the size named), 64
// MB + 20 times the file.
namespace kestrow {
namespace {

// A file's case, opened and exported, with aims of 1 s and 64 MB + 20 times
// the file.
void AimedCase(const std::string& name, int64_t n, TMake make, int64_t at = 0) {
  ExportForm(name, n, std::move(make), TFixedAims{1, 0, at == 0 ? n : at}, true);
}

const int kStoredTexts = [] {
  AimedCase("StoredText/XlsRuns65535/hidden", 30'000,
            [](size_t n) { return hostile::RichSharedStringXls("a", 65535, n, "0;0;0;\"x\""); }, 60'000);
  AimedCase("StoredText/XlsRuns65535/shown", 30'000,
            [](size_t n) { return hostile::RichSharedStringXls("a", 65535, n, "@"); }, 60'000);
  AimedCase("StoredText/XlsxChars1000000/hidden", 100'000,
            [](size_t n) { return hostile::RepeatedTextXlsx(1'000'000, n, "0;0;0;\"x\""); });
  AimedCase("StoredText/XlsxChars4000000/hidden", 100'000,
            [](size_t n) { return hostile::RepeatedTextXlsx(4'000'000, n, "0;0;0;\"x\""); });
  return 0;
}();

// A value of n characters that is no value of its type (a boolean, an
// error): the error quotes its start, and nothing copies the rest on the
// way. The reader holds such a value whole before it is judged, so the aim
// beside 1 s (at 15 million characters) is 1.5 times the peak of a number
// cell of as many digits (the same error path, the number's own), exported
// just before it.
TBytes OneCellXlsx(const std::string& cell) {
  hostile::TXlsxParts p;
  p.sheetData = "<row r=\"1\">" + cell + "</row>";
  return hostile::Xlsx(p);
}

const int kQuotedValues = [] {
  const struct {
    const char* name;
    const char* type;
    const char* lead;
    char fill;
  } values[] = {{"QuotedValue/Boolean", "b", "", '1'}, {"QuotedValue/Error", "e", "#N/A", 'A'}};
  for (const auto& v : values)
    GrowthForm(v.name, 15'000'000, [v](int64_t size) {
      const auto chars = static_cast<size_t>(size);
      const TBytes file =
          OneCellXlsx("<c t=\"" + std::string(v.type) + "\"><v>" + v.lead + std::string(chars, v.fill) + "</v></c>");
      return AgainstTwin(file, hostile::LongValue(chars),
                         [](TSample& s, const TSample& number) { s.AimMb = 1.5 * number.PeakMb; });
    }, TFixedAims{1, 0, 15'000'000});
  return 0;
}();

// ---- Many cell formats, one number format ----
// 100,000 numbers in n cell formats that all show values through one
// number format (short, and of 8,000 characters), against the same file
// whose cells are all in the first of them, exported just before it: the
// aims are 1.5 times that form's time and peak.
const int kManyCellFormats = [] {
  const struct {
    const char* name;
    std::string format;
  } forms[] = {{"Short", "0.00"}, {"Long8000", "0.0" + hostile::Repeat("\"\"", 4000)}};
  for (const auto& f : forms)
    GrowthForm(std::string("ManyCellFormats/") + f.name, 30'000, [format = f.format](int64_t xfs) {
      const auto n = static_cast<size_t>(xfs);
      return AgainstTwin(hostile::ManyCellFormatsXls(format, n, 10'000, 10, 2.25),
                         hostile::ManyCellFormatsXls(format, n, 10'000, 10, 2.25, 1), [](TSample& s, const TSample& one) {
                           if (one.Counters.at("outcome") != 0) s.Error = "the one-format form cannot be exported";
                           s.AimSeconds = 1.5 * one.Seconds;
                           s.AimMb = 1.5 * one.PeakMb;
                         });
    });
  return 0;
}();

// ---- Many distinct number formats ----
// 100,000 numbers over n distinct custom formats of 255 characters (a
// package, 30,000 and 60,000), or of 8,000 (an ".xls", 5,000 and 10,000),
// taken in turn, by a stride or at random (tests/support/HostileFormats.h),
// against the same file whose cells all take the first format, exported
// just before it: a distinct format may cost DistinctFormatSeconds beyond
// that form's time, the workbook under 512 MB.
// Formats that write more than the cells justify end in a refusal: the aim
// is 2 s and 64 MB plus 20 times the file, plus 1 KB for each distinct
// format declared (what its prepared form may hold until the refusal).
using FK = hostile::FormatKind;
using FO = hostile::FormatOrder;

// What a distinct format may cost beyond the one-format twin: 12-14 us
// were measured on a quiet machine, and this leaves some room beside. On a
// machine running other builds, whose load the export's threads feel, whole
// runs of workbook_to_text (the fastest of five) gave 2-9 us a format of 255
// characters and 13-75 us one of 8,000.
constexpr double kDistinctFormatSeconds = 16e-6;
// And what each character past 255 may cost beside. A distinct format is
// read over its characters a few times (its sections, its tokens, its
// plan), so one of 8,000 costs its length, which 16 us cannot hold.
// Measured alone, in whole runs of the kept files under callgrind, a
// distinct 8,000-character format takes beyond its one-format twin 1.23
// million instructions (dates: 7.45 billion for 5,000 formats against 1.32
// for the twin, 153 a character) and 2.78 million (elapsed times, 4,000
// empty quotes each: 15.22 billion against 1.31, 348 a character); in time,
// 23 us a format (amounts), 58 (dates), 74 (mixed), 99 (walks) and 112
// (elapsed times) on two cores of a machine busy with other builds.
constexpr double kFormatCharacterSeconds = 12e-9;

// What a distinct format of length characters may cost.
double DistinctFormatSeconds(size_t length) {
  return kDistinctFormatSeconds + kFormatCharacterSeconds * static_cast<double>(length - std::min<size_t>(length, 255));
}

// The length of the distinct formats of a package and of an ".xls".
size_t DistinctFormatLength(bool xls) { return xls ? 8000 : 255; }

TBytes DistinctFormatsFile(FK kind, size_t count, bool xls, FO order) {
  const size_t length = DistinctFormatLength(xls);
  const std::vector<std::string> formats = hostile::DistinctFormats(kind, count, length);
  if (xls) return hostile::DistinctFormatsXls(formats, 10'000, 10, 45000.25, order);
  return hostile::DistinctFormatsXlsx(formats, 10'000, 10, "45000.25", order);
}

TSample DistinctFormatsSample(const std::string& name, FK kind, size_t count, bool xls, FO order) {
  const TBytes many = DistinctFormatsFile(kind, count, xls, order);
  KeepForRuns(name + "/" + std::to_string(count), many);
  if (kind == FK::Long) {
    TSample s = ExportSample(many);
    s.AimSeconds = 2;
    s.AimMb = FilePeakAim(many.size()) + static_cast<double>(count) / 1024;
    return s;
  }
  const TBytes one = DistinctFormatsFile(kind, count, xls, FO::First);
  KeepForRuns(name + "/" + std::to_string(count) + "/one", one);
  const double perFormat = DistinctFormatSeconds(DistinctFormatLength(xls));
  return AgainstTwin(many, one, [count, perFormat](TSample& s, const TSample& t) {
    if (t.Counters.at("outcome") != 0) s.Error = "the one-format form cannot be exported";
    const auto formats = static_cast<double>(count);
    s.Counters["us_per_format"] = (s.Seconds - t.Seconds) / formats * 1e6;
    s.AimSeconds = t.Seconds + perFormat * formats;
    s.AimMb = 512;
  });
}

const int kDistinctFormats = [] {
  struct Kind {
    const char* name;
    FK kind;
  };
  struct Order {
    const char* name;
    FO order;
  };
  const Kind kinds[] = {{"Amount", FK::Amount}, {"Walk", FK::Walk},         {"Date", FK::Date},
                        {"Elapsed", FK::Elapsed}, {"Mixed", FK::Mixed}, {"Refused", FK::Long}};
  const Order orders[] = {{"RoundRobin", FO::RoundRobin}, {"Stride", FO::Stride}, {"Random", FO::Random}};
  auto add = [](const std::string& name, FK kind, int64_t n, bool xls, FO order) {
    GrowthForm("DistinctFormats/" + name, n, [=](int64_t count) {
      return DistinctFormatsSample(name, kind, static_cast<size_t>(count), xls, order);
    });
  };
  for (const Kind& k : kinds)
    for (const Order& o : orders) add(std::string("Xlsx255/") + k.name + "/" + o.name, k.kind, 30'000, false, o.order);
  for (const Kind& k : kinds) add(std::string("Xls8000/") + k.name + "/RoundRobin", k.kind, 5'000, true, FO::RoundRobin);
  // Formats of elapsed runs only ("[h]m" over 8,000 characters, each
  // cell's text some 18 KB, so both files end in the export's refusal):
  // what a section shows after each bracket is read once for the section,
  // so a distinct format costs its length, not its length times its
  // brackets. And two elapsed hours before ".[" repeated, the "[" left open
  // or closed by one "]" at the end: each "." reads the second fractions
  // after it across the blocks there, which cost their length once for
  // the section, not once a ".". At most four times the cells under one of
  // them, and 2 s.
  const Kind elapsedKinds[] = {{"ElapsedRuns", FK::ElapsedRuns},
                               {"ElapsedPointsOpen", FK::ElapsedPointsOpen},
                               {"ElapsedPointsClosed", FK::ElapsedPointsClosed}};
  for (const Kind& k : elapsedKinds) {
    const std::string name = std::string("DistinctFormats/Xls8000/") + k.name;
    GrowthForm(name + "/RoundRobin", 1'000, [name, kind = k.kind](int64_t count) {
      const auto n = static_cast<size_t>(count);
      const TBytes many = DistinctFormatsFile(kind, n, true, FO::RoundRobin);
      const TBytes one = DistinctFormatsFile(kind, n, true, FO::First);
      KeepForRuns(name + "/" + std::to_string(n), many);
      KeepForRuns(name + "/" + std::to_string(n) + "/one", one);
      return AgainstTwin(many, one, [](TSample& s, const TSample& twin) {
        s.AimSeconds = std::min(2.0, 4 * twin.Seconds);
        s.AimMb = 512;
      });
    });
  }
  return 0;
}();

// ---- Numbered formats ----
// n formats of about 255 characters made distinct by a five-digit literal:
// "0.00_)_)..._)"NNNNN"", each met by three cells (so about 130 characters
// a cell: the export's budget refuses it near its end at 60,000 formats but
// not at 30,000), or with fewer padding marks (100 characters, always
// written); and formats full of empty literals (""), declared while every
// cell shows the first. In a package and in an ".xls". Against the same
// cells under one format, exported just before: a distinct format may cost
// 10 us beyond it, the workbook under 512 MB; a refused file 2 s and 64 MB
// + 20 times the file + 1 KB a format.
using hostile::NumberedShape;

// What a numbered format may cost beyond the one-format twin.
constexpr double kNumberedFormatSeconds = 10e-6;

TSample NumberedFormatsSample(NumberedShape shape, size_t length, size_t count, bool xls, bool underFirst) {
  const std::vector<std::string> formats = hostile::NumberedFormats(shape, count, length);
  const FO order = underFirst ? FO::First : FO::RoundRobin;
  const auto file = [&](const std::vector<std::string>& declared) {
    return xls ? hostile::DistinctFormatsXls(declared, count, 3, 1234.5, order)
               : hostile::DistinctFormatsXlsx(declared, count, 3, "1234.5", order);
  };
  const TBytes many = file(formats);
  KeepForRuns(std::string("NumberedFormats/") + (xls ? "Xls" : "Xlsx") + "/" + std::to_string(length) + "/" +
                  std::to_string(count),
              many);
  return AgainstTwin(many, file({formats.front()}), [count, bytes = many.size()](TSample& s, const TSample& one) {
    const auto formatCount = static_cast<double>(count);
    s.Counters["us_per_format"] = (s.Seconds - one.Seconds) / formatCount * 1e6;
    if (s.Counters.at("outcome") != 0) {
      s.AimSeconds = 2;
      s.AimMb = FilePeakAim(bytes) + formatCount / 1024;
    } else {
      s.AimSeconds = one.Seconds + kNumberedFormatSeconds * formatCount;
      s.AimMb = 512;
    }
  });
}

const int kNumberedFormats = [] {
  const struct {
    const char* name;
    NumberedShape shape;
    size_t length;
    bool underFirst;
  } forms[] = {{"Padding255/3CellsEach", NumberedShape::Padding, 255, false},
               {"Padding100/3CellsEach", NumberedShape::Padding, 100, false},
               {"EmptyQuotes255/AllUnderFirst", NumberedShape::EmptyQuotes, 255, true}};
  for (const auto& f : forms)
    for (const bool xls : {false, true})
      GrowthForm(std::string("NumberedFormats/") + (xls ? "Xls/" : "Xlsx/") + f.name, 30'000, [f, xls](int64_t count) {
        return NumberedFormatsSample(f.shape, f.length, static_cast<size_t>(count), xls, f.underFirst);
      });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ------------------------------------------------------------------ one long memo
// A statement whose one memo is n characters, as long as a whole statement
// (tests/support/HostileMemos.h): letters beyond ASCII, with the page's
// punctuation and no-break spaces, random words, one unbroken word; plain,
// quoted with doubled quotes or the statement's only row; in Windows-1252,
// UTF-8 or UTF-16. Delimited aim, measured against as many bytes of
// ordinary rows as the file holds: a memo in UTF-8 or UTF-16 takes more
// bytes than its characters.
namespace kestrow {
namespace {

const int kLongMemos = [] {
  using MW = hostile::MemoWords;
  using MS = hostile::MemoShape;
  using ME = hostile::MemoEncoding;
  const struct {
    const char* name;
    MW words;
    MS shape;
    ME encoding;
    int64_t n;
  } memos[] = {
      {"Latin", MW::Latin, MS::Plain, ME::Cp1252, kLongField},
      {"LatinControls", MW::LatinControls, MS::Plain, ME::Cp1252, kLongField},
      {"Random", MW::Random, MS::Plain, ME::Cp1252, kLongField},
      {"Random100MB", MW::Random, MS::Plain, ME::Cp1252, 2 * kLongField},
      {"Unbroken", MW::Unbroken, MS::Plain, ME::Cp1252, kLongField},
      {"LatinDoubledQuotes", MW::Latin, MS::DoubledQuotes, ME::Cp1252, kLongField},
      {"RandomDoubledQuotes", MW::Random, MS::DoubledQuotes, ME::Cp1252, kLongField},
      {"LatinOnlyRow", MW::Latin, MS::OnlyRow, ME::Cp1252, kLongField},
      {"RandomOnlyRow", MW::Random, MS::OnlyRow, ME::Cp1252, kLongField},
      {"UnbrokenOnlyRow", MW::Unbroken, MS::OnlyRow, ME::Cp1252, kLongField},
      {"LatinUtf8", MW::Latin, MS::Plain, ME::Utf8, kLongField},
      {"LatinControlsUtf8", MW::LatinControls, MS::Plain, ME::Utf8, kLongField},
      {"LatinControlsUtf8DoubledQuotes", MW::LatinControls, MS::DoubledQuotes, ME::Utf8, kLongField},
      {"LatinUtf16", MW::Latin, MS::Plain, ME::Utf16, kLongField},
      {"LatinControlsUtf16", MW::LatinControls, MS::Plain, ME::Utf16, kLongField},
      {"RandomUtf16OnlyRow", MW::Random, MS::OnlyRow, ME::Utf16, kLongField},
  };
  for (const auto& m : memos) {
    // Windows-1252's Euro sign and curly quotes lie beyond Latin-1, so the
    // line is held in UTF-16 where a Latin-1 line keeps a byte a character:
    // measured alone, such a memo holds 4.04-4.08 bytes a byte of its file
    // beside the program's own memory (114.9 MB for 25 MB, 214.9 MB for 50
    // MB), past the 4 of the delimited aim.
    const bool widened = m.words == MW::LatinControls && m.encoding == ME::Cp1252;
    DelimitedForm(std::string("LongMemoForm/") + m.name, m.n,
                  [m](size_t n) { return hostile::LongMemo(m.words, m.shape, m.encoding, n); },
                  m.shape == MS::OnlyRow ? 1 : 3, widened ? 1.25 : 1);
  }
  return 0;
}();

// A statement whose one description is n bytes of words the recognisers
// look for (tests/support/HostileWords.h): "grocery payment " in a
// statement of one, three or a thousand rows, with or without a header;
// one row of lower-case "x", unbroken or in words; written as it is, or
// (from UTF-8) in UTF-8 or UTF-16 with their byte-order marks. Delimited aim.
void LongWordsForm(const std::string& name, int64_t n, const std::string& piece, size_t rows, bool header,
                   LineEncoding encoding = LineEncoding::Ansi) {
  DelimitedForm("LongWordsForm/" + name, n,
                InEncoding(
                    [piece, rows, header](size_t size) {
                      return hostile::LongWordsStatement(hostile::RepeatedTo(piece, size), rows, header);
                    },
                    encoding),
                static_cast<int>(rows));
}

// The wide variants of the long words and the long columns: letters beyond
// ASCII (é, ß and the three-byte €) in words or as one unbroken word, each
// in UTF-8 and in UTF-16, fields the decoder widens and the recognisers
// read as characters.
struct TWidePiece {
  const char* name;
  const char* words;   // a description of payment words
  const char* column;  // a security, type, transaction type or class
};
constexpr TWidePiece kWidePieces[] = {
    {"Spaced", "grocery payment caf\xC3\xA9 stra\xC3\x9F" "e \xE2\x82\xAC ",
     "Caf\xC3\xA9 Stra\xC3\x9F" "e \xE2\x82\xAC 12 "},
    {"Unbroken", "grocerypaymentcaf\xC3\xA9stra\xC3\x9F" "e\xE2\x82\xAC",
     "Caf\xC3\xA9Stra\xC3\x9F" "e\xE2\x82\xAC" "12"},
};
struct TWideEncoding {
  const char* name;
  LineEncoding encoding;
};
constexpr TWideEncoding kWideEncodings[] = {{"Utf8", LineEncoding::Utf8}, {"Utf16", LineEncoding::Utf16}};

// The n of a long field of whole pieces, so that no character is cut at
// its end (nor at 2n).
int64_t WholePieces(const std::string& piece) { return kLongField - kLongField % static_cast<int64_t>(piece.size()); }

const int kLongWords = [] {
  LongWordsForm("PaymentWordsOnlyRow", kLongField, "grocery payment ", 1, false);
  LongWordsForm("PaymentWords3Rows", kLongField, "grocery payment ", 3, true);
  LongWordsForm("PaymentWords3RowsNoHeader", kLongField, "grocery payment ", 3, false);
  LongWordsForm("PaymentWords1000Rows", kLongField, "grocery payment ", 1000, true);
  LongWordsForm("PaymentWords1000RowsNoHeader", kLongField, "grocery payment ", 1000, false);
  LongWordsForm("PaymentSWordsOnlyRow", kLongField, "payment s ", 1, false);
  LongWordsForm("LowerXUnbroken", kLongField, "x", 1, false);
  LongWordsForm("LowerXWords", kLongField, "xxxxxxxxxxxxxxx ", 1, false);
  LongWordsForm("UpperQUnbroken", kLongField, "Q", 1, false);
  for (const auto& e : kWideEncodings)
    for (const auto& p : kWidePieces)
      LongWordsForm(std::string("PaymentWords3Rows") + e.name + p.name, WholePieces(p.words), p.words, 3, true,
                    e.encoding);
  return 0;
}();

// A memo that is one word of n bytes: then a blank and a short word, alone,
// or after a short word and a blank; of ASCII letters in 8 bits or UTF-16,
// or of letters beyond ASCII in UTF-8. Delimited aim.
const int kOneWordMemos = [] {
  using OWS = hostile::OneWordShape;
  const struct {
    const char* name;
    OWS shape;
  } shapes[] = {{"ThenShortWord", OWS::ThenShortWord}, {"Alone", OWS::Alone}, {"AfterShortWord", OWS::AfterShortWord}};
  const struct {
    const char* name;
    std::string piece;
    LineEncoding encoding;
  } words[] = {{"", "abcdefghij", LineEncoding::Ansi},
               {"Utf16", "abcdefghij", LineEncoding::Utf16},
               {"Utf8Wide", "caf\xC3\xA9stra\xC3\x9F" "e", LineEncoding::Utf8}};
  for (const auto& s : shapes)
    for (const auto& w : words)
      DelimitedForm(std::string("OneWordMemo/") + s.name + w.name, WholePieces(w.piece),
                    InEncoding(
                        [shape = s.shape, piece = w.piece](size_t n) {
                          return hostile::LongWordsStatement(hostile::OneWordMemo(piece, n, shape), 3, true);
                        },
                        w.encoding),
                    3);
  return 0;
}();

// ---- Long date sections of an .xls FORMAT record (aims: 1 s each) ----
// Numbers (n rows of 10) through date sections of some 8,000 characters
// whose runs the date formatter must read for each value (second
// fractions, month letters) or that mix padding, fills, tags and elapsed
// times: each value costs what it writes.
const int kLongDateSections = [] {
  auto rows = [](const std::string& name, const std::string& format, double value) {
    FormatCase("XlsLongDateSection/" + name, 10'000, XlsNumbersThrough(format, value));
  };
  rows("EscapesThenSecondFractions/45000.123", hostile::Repeat("\\q", 4000) + "ss.000", 45000.123);
  rows("EscapesThenMonthLetter/45000", hostile::Repeat("\\q", 4000) + "mmmmm", 45000);
  rows("PaddingAroundElapsedTime/45000.25", hostile::Repeat("_x", 2000) + "[h]:mm" + hostile::Repeat("*-", 2000), 45000.25);
  rows("TagsAndBracketsBetweenTokens/45000.75",
       hostile::Repeat(hostile::Repeat("[$-40C]", 30) + "mmmm" + hostile::Repeat("[x]", 40) + "h AM/PM ", 20), 45000.75);
  rows("NegativeInTheDateSystem/-45000", hostile::Repeat("_x", 4000) + "[x]d", -45000);
  return 0;
}();

// ---- Many rows, each with a text of its own ----
// A statement repeats its dates and names; these rows (n bytes of them) each
// carry their own, so that nothing kept from one row serves the next. Held
// to their twin whose texts repeat, and what each distinct text keeps
// (bench/hostile_statement.h, DistinctItemsForm).

// What a row's text of its own keeps beyond its twin's, measured here at
// 12.5 and 25 MB (344,319 and 682,895 rows, 312,074 and 618,942): a text
// that reads as no date 33-55 bytes (the recent texts' tables and the
// arena hold each, and its row keeps it as an undated transaction), a
// class 33-52 bytes.
constexpr double kNonDateBytes = 100;
constexpr double kClassBytes = 64;
// What rows whose dates read as no date may cost beside as many bytes of
// ordinary rows, whose dates repeat and are read once each: such a row's
// text is read as a date in full and kept. Measured alone under callgrind,
// 12.5 MB of them take 12.01 billion instructions against 5.72 for the
// ordinary rows (2.10 times; 7.59 for their twin whose texts repeat), and
// 23.73 billion at 25 MB (1.98 times for twice the rows); their processor
// time is 2.2-2.3 times the ordinary rows'. The ordinary rows spread their
// work over the cores better (processor time 1.57 times the wall time,
// against 1.41 for these), more so at 25 MB, where their wall time grows
// only 1.8 times: on two cores these rows' wall time measures 2.4-2.7 times
// the ordinary rows' at 12.5 MB and 2.9-3.3 times at 25 MB.
constexpr double kNonDateTimes = 3.5;

const int kDistinctRows = [] {
  using DRF = hostile::DistinctRowForm;
  // Rows whose dates read as no date: each is read as a date in full (no
  // two are alike), matched against the words of a summary line, and kept
  // as an undated transaction (a date cell that names no total or balance
  // is a row the bank has not dated).
  DistinctItemsForm("DistinctRowsForm/NonDates", kLongLine,
                    [](size_t n, size_t repeat) { return hostile::DistinctRows(DRF::NonDates, n, repeat); },
                    kNonDateBytes, false, kNonDateTimes);
  // A class per row: each row keeps the one rarely used text it fills.
  DistinctItemsForm("DistinctRowsForm/Classes", kLongLine,
                    [](size_t n, size_t repeat) { return hostile::DistinctRows(DRF::Classes, n, repeat); },
                    kClassBytes, true);
  return 0;
}();

// ---- Runs of small records ----
// One record followed by n CONTINUE records, and n records of a few bytes,
// each kept as read; opened and exported as the stored texts are
// (AimedCase). Aims: 1 s (at the size named) and 64 MB + 20 times the file.
const int kSmallRecordRuns = [] {
  using hostile::ContinuedRecordXls;
  using hostile::kUnknownRecordId;
  using hostile::RecordRunsXls;
  AimedCase("SmallRecords/Continued/empty", 5'000'000, [](size_t n) { return ContinuedRecordXls(n, 0); });
  AimedCase("SmallRecords/Continued/1byte", 4'000'000, [](size_t n) { return ContinuedRecordXls(n, 1); });
  AimedCase("SmallRecords/Continued/empty_globals", 5'000'000, [](size_t n) { return ContinuedRecordXls(n, 0, true); });
  AimedCase("SmallRecords/Unknown/empty", 5'000'000, [](size_t n) { return RecordRunsXls({{kUnknownRecordId, n, 0}}); });
  AimedCase("SmallRecords/Unknown/1byte", 4'000'000, [](size_t n) { return RecordRunsXls({{kUnknownRecordId, n, 1}}); });
  AimedCase("SmallRecords/Unknown/empty_globals", 5'000'000,
            [](size_t n) { return RecordRunsXls({{kUnknownRecordId, n, 0}}, true); });
  // An option read from its body alone and a note, each continued.
  AimedCase("SmallRecords/Continued/empty_after_option", 5'000'000,
            [](size_t n) { return RecordRunsXls({{0x0200, 1, 14}, {0x003C, n, 0}}); });
  AimedCase("SmallRecords/Continued/empty_after_note", 5'000'000,
            [](size_t n) { return RecordRunsXls({{0x001C, 1, 12}, {0x003C, n, 0}}); });
  return 0;
}();

// ---- Accounts named by the rows ----
// An account per row, held to its twin whose accounts repeat and what an
// account keeps (DistinctItemsForm); and one account whose name is the whole
// file (n bytes), delimited aim.
const int kAccountRows = [] {
  // Every row an account of its own: each costs its label once, in the index
  // by its hash alone.
  DistinctItemsForm("AccountRowsForm/DistinctAccounts", kLongLine, hostile::DistinctAccountRows, bench::kAccountBytes,
                    true);
  // One name of the file's length: kept once as the account's name, its type
  // read from upper-cased pieces.
  DelimitedForm("AccountRowsForm/LongName", kLongField,
                [](size_t n) { return hostile::LongAccountNameRows(n, "savings"); });
  return 0;
}();

// ---- One long text in a column few statements fill ----
// A security name, a debit/credit type, a transaction type or a class of n
// bytes in a statement of 1, 3 or 1,000 rows (tests/support/HostileRows.h):
// the row keeps the one text of it, the security table shares the row's
// name. The text is pieces of a piece, written as it is or (from UTF-8) in
// UTF-8 or UTF-16 with their byte-order marks. Delimited aim.
const int kLongColumns = [] {
  using LC = hostile::LongColumn;
  const struct {
    const char* name;
    LC column;
  } columns[] = {{"Security", LC::Security}, {"Type", LC::Type}, {"TrnsType", LC::TrnsType}, {"Class", LC::Class}};
  const struct {
    const char* name;
    size_t rows;
  } counts[] = {{"OnlyRow", 1}, {"3Rows", 3}, {"1000Rows", 1000}};
  const auto add = [](const std::string& name, int64_t n, LC column, size_t rows, const std::string& piece,
                      LineEncoding encoding) {
    DelimitedForm("LongColumnForm/" + name, n,
                  InEncoding([=](size_t size) { return hostile::LongColumnRows(column, size, rows, piece); }, encoding),
                  static_cast<int>(rows));
  };
  // Each column in 1, 3 and 1,000 rows of 8-bit text, then in 3 rows of each
  // wide variant.
  for (const auto& c : columns)
    for (const auto& r : counts)
      add(std::string(c.name) + "/" + r.name, kLongField, c.column, r.rows, "ABCDEFGHIJ ", LineEncoding::Ansi);
  for (const auto& e : kWideEncodings)
    for (const auto& p : kWidePieces)
      for (const auto& c : columns)
        add(std::string(c.name) + "/3Rows" + e.name + p.name, WholePieces(p.column), c.column, 3, p.column, e.encoding);
  return 0;
}();

// ---- Headers of many names ----
// A header of n bytes of some 6,000 names of 4,200 characters each,
// distinct (each ending in its own number) or all one name (each renamed
// with its index, the renamed forms again of one length): the repeated
// names are found through the hash of the whole name once a length has
// two, not by setting each name against every earlier one of its length.
// A header of n names of 16,500 characters alike but for 6 at the start, in
// the middle or at the end, of words or unbroken, quoted (with commas in
// them), of letters beyond ASCII in UTF-8, or in UTF-16. A header of n
// distinct names of 256 characters (letters, digits and punctuation, with
// or without blanks, quoted with commas and doubled quotes in them, beyond
// ASCII in UTF-8, or in UTF-16). Delimited aim, but for the last: each of
// its names is read whole by the steps before the body (the separator
// guess, the split, body detection, the content guess: about six readings
// a name), which a real header of 5 to 30 names passes in well under a
// millisecond, so its names cost a time each and the memory of the header
// held (TManyNamesAims).
// The aims of a header of many names of 256 characters, a name's share.
// Measured here, on a machine busy with other builds, at 8,000 and 16,000
// names: 20-39 us a name of each shape but the quoted, 45-61 us a quoted
// one (commas and doubled quotes in it), and 0.8-1.1 KB a name beside the
// program's own memory (base_mb). The times have about twice that, for a
// shared machine of two cores.
constexpr struct TManyNamesAims {
  double Seconds = 60e-6;
  double QuotedSeconds = 120e-6;
  double Bytes = 1280;
} kManyNames;

const int kHeaderNames = [] {
  DelimitedForm("LongNamesOfOneLengthForm/Distinct", kLongField,
                [](size_t n) { return hostile::LongNamesOfOneLength(n, 4200, true); });
  DelimitedForm("LongNamesOfOneLengthForm/Equal", kLongField,
                [](size_t n) { return hostile::LongNamesOfOneLength(n, 4200, false); });
  using ND = hostile::NameDifference;
  const std::string spaced = "ABCDEFGHIJ ", unbroken = "ABCDEFGHIJ";
  const std::string wide = "Caf\xC3\xA9 Stra\xC3\x9F" "e \xE2\x82\xAC ";
  const struct {
    const char* name;
    ND where;
    std::string piece;
    bool quoted;
    LineEncoding encoding;
  } alike[] = {
      {"End/Spaced", ND::End, spaced, false, LineEncoding::Ansi},
      {"End/Unbroken", ND::End, unbroken, false, LineEncoding::Ansi},
      {"End/Quoted", ND::End, "ABC, DEFG ", true, LineEncoding::Ansi},
      {"End/Utf8Wide", ND::End, wide, false, LineEncoding::Utf8},
      {"End/Utf16", ND::End, spaced, false, LineEncoding::Utf16},
      {"Start/Spaced", ND::Start, spaced, false, LineEncoding::Ansi},
      {"Start/Unbroken", ND::Start, unbroken, false, LineEncoding::Ansi},
      {"Start/Utf16", ND::Start, spaced, false, LineEncoding::Utf16},
      {"Middle/Spaced", ND::Middle, spaced, false, LineEncoding::Ansi},
      {"Middle/Quoted", ND::Middle, "ABC, DEFG ", true, LineEncoding::Ansi},
  };
  for (const auto& a : alike)
    DelimitedForm(std::string("AlikeHeaderNames/") + a.name, 250,
                  InEncoding([a](size_t n) { return hostile::AlikeNames(n, 16'500, a.where, a.piece, a.quoted); },
                             a.encoding));
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-#/*&'!?:()+=_@$%";
  const struct {
    const char* name;
    std::string alphabet;
    bool quoted;
    LineEncoding encoding;
    double secondsPerName;
  } many[] = {
      {"Unbroken", letters, false, LineEncoding::Ansi, kManyNames.Seconds},
      {"Spaced", letters + "  ", false, LineEncoding::Ansi, kManyNames.Seconds},
      {"Quoted", letters + " ", true, LineEncoding::Ansi, kManyNames.QuotedSeconds},
      {"Utf8Wide", letters + "\xC3\xA9\xC3\x9F\xE2\x82\xAC ", false, LineEncoding::Utf8, kManyNames.Seconds},
      {"Utf16", letters + " ", false, LineEncoding::Utf16, kManyNames.Seconds},
  };
  for (const auto& m : many)
    GrowthForm(std::string("ManyHeaderNames/") + m.name, 8'000,
               [m, make = InEncoding([m](size_t n) { return hostile::ManyNames(n, 256, m.alphabet, m.quoted); },
                                     m.encoding)](int64_t count) {
                 TSample s = bench::DelimitedSample(make(static_cast<size_t>(count)));
                 const auto names = static_cast<double>(count);
                 s.AimSeconds = m.secondsPerName * names;
                 s.AimMb = s.Counters["base_mb"] + kManyNames.Bytes * names / kMiB;
                 return s;
               });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- One long text written as IIF cells ----
// A transaction whose payee and memo are each a text of n characters (the
// memo words), written to a sink that only counts: the writer alone, its
// memo cell twice (TRNS and SPL) and its payee once, in the page given.
// Held a byte a character (Latin) or in UTF-16 (LatinControls). The time is
// that of the write alone.
#include "output/IIFWriter.h"

namespace kestrow {
namespace {

// What a long cell's write is asked to do.
struct TLongCellWrite {
  hostile::MemoWords Words;
  int Page;
  size_t Length;
};

// Builds the transaction, then writes it once, timed, as the program
// writes a statement's transactions once: the IIF bytes. (A second write in
// the same process would find the first one's buffers in the allocator's
// heap below its mapping threshold, and its time would follow that
// threshold rather than the work.)
const bench::TJob<size_t> kLongCellWriteJob("long_cell_write", [](const std::filesystem::path& path,
                                                                 bench::TJobClock& clock) {
  TLongCellWrite asked{};
  std::memcpy(&asked, bench::ReadJobInput(path).data(), sizeof asked);
  TParsedTransaction t;
  t.SetDate(45000);
  t.SetAmount(-2);
  {
    // Only the transaction's texts are held while it is written.
    const UString text = hostile::MemoText(asked.Words, asked.Length);
    t.SetMemo(text);
    t.SetMappedPayee(text);
  }
  const Encoding ansi = Encoding::ANSI(asked.Page);
  const FormatSettings fs = IIFFormatSettings(FormatSettings::Invariant());
  clock.Restart();
  TCountingSink sink;
  IIFFileWriter writer(sink, ansi);
  writer.Header(IIFGeneralLedger);
  writer.Add(t, IIFGeneralLedger, fs);
  writer.Flush();
  return sink.bytes;
});

TSample LongCellWriteSample(hostile::MemoWords words, int page, size_t length) {
  const TLongCellWrite asked{words, page, length};
  const std::string input(reinterpret_cast<const char*>(&asked), sizeof asked);
  size_t written = 0;
  TSample s = bench::SampleOfJob(kLongCellWriteJob, input, written);
  s.Counters["iif_bytes"] = static_cast<double>(written);
  return s;
}

const int kLongCellWrites = [] {
  using MW = hostile::MemoWords;
  const struct {
    const char* name;
    MW words;
    int page;
  } writes[] = {{"Latin/1252", MW::Latin, 1252},         {"LatinControls/1252", MW::LatinControls, 1252},
                {"Random/1252", MW::Random, 1252},       {"Latin/65001", MW::Latin, 65001},
                {"LatinControls/65001", MW::LatinControls, 65001}, {"LatinControls/932", MW::LatinControls, 932}};
  for (const auto& w : writes)
    GrowthForm(std::string("LongCellWrite/") + w.name, kLongField,
               [w](int64_t n) { return LongCellWriteSample(w.words, w.page, static_cast<size_t>(n)); });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// In a process started to run a job (bench/fresh_process.h), runs it and
// ends: every job of this program is registered above.
const int kRunsJob = kestrow::bench::RunJobIfAsked();
