// What a distinct number format costs an export's renderer, step by step:
// parsing it, walking a number through its first section (as the first
// numbers of a slot are), making the slot's plans and rendering through
// them, and rendering through the plans once made. Each shape is a family
// of distinct formats of about 255 characters (the most a package's format
// holds), ordinary ones and ones built to make plans costly: rows of
// padding marks, long literals, escapes, empty quotes, fills, fractions,
// elapsed times and dates among padding. Every iteration takes a format of
// its own, so nothing one iteration made serves the next.
//
// The operations are functions of their own (Parse, Walk, PlanAndRender,
// Render) so that an instruction count of each (valgrind --tool=callgrind
// --toggle-collect='*PlanCost*Walk*') divided by its calls compares them:
// the count of walks a slot takes before it is planned comes from there.
#include "tests/workbook/core/Pinned.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrow::PlanCost {
namespace {

// Iterations of each benchmark, and so the distinct formats of a shape.
constexpr int kFormats = 4000;

struct TShape {
  const char* name;
  const char16_t* head;
  const char16_t* unit;  // repeated up to the length
  const char16_t* tail;
  double value;
};

// The shapes, each format made distinct by its number in place of "~" in
// its head or tail (in the section the value takes).
const TShape kShapes[] = {
    {"Amount", u"#,##0.00_)\"~\";(#,##0.00)", u"", u"", 1234.5},
    {"Currency", u"[$\u20AC-407] #,##0.00\" ~\"", u"", u"", 1234.5},
    {"Date", u"d mmm yyyy h:mm\" ~\"", u"", u"", 45322.75},
    {"Padding", u"0.00", u"_)", u"\"~\"", 1234.5},
    {"PaddingMixed", u"0.00", u"_)_(_-_x", u"\"~\"", 1234.5},
    {"Literal", u"0.00\"~", u"x", u"\"", 1234.5},
    {"Escapes", u"0.00", u"\\x", u"\"~\"", 1234.5},
    {"EmptyQuotes", u"0.00", u"\"\"", u"\"~\"", 1234.5},
    {"Fill", u"*x0.00", u"_)", u"\"~\"", 1234.5},
    {"Fraction", u"# ?/?", u"_)", u"\"~\"", 1234.5},
    {"Elapsed", u"[h]", u"_)", u"\"~\"", 45322.75},
    {"ElapsedTime", u"[h]:mm:ss", u"_)", u"\"~\"", 45322.75},
    {"DatePadding", u"d mmm yyyy", u"_)", u"\"~\"", 45322.75},
    {"DateLiteral", u"d mmm yyyy\"~", u"x", u"\"", 45322.75},
    {"BracketQuotes", u"[k~]", u"\"\"", u"#,##0.00", 1234.5},
    {"TaggedDateQuotes", u"[$-409][k~]", u"\"\"", u"d mmm yyyy h:mm", 45322.75},
    {"ElapsedQuotes", u"[h]:mm:ss[k~]", u"\"\"", u"\\ AM/PM", 45322.75},
};

// Format k of a shape: head, units up to about 255 characters, then tail,
// with k in place of "~".
UString Format(const TShape& shape, int k) {
  const UString id = FromUtf8(std::to_string(k));
  auto numbered = [&](UString text) {
    const size_t at = text.find(u'~');
    if (at != UString::npos) text.replace(at, 1, id);
    return text;
  };
  UString format = numbered(shape.head);
  const UString tail = numbered(shape.tail);
  const UString unit = shape.unit;
  while (!unit.empty() && format.size() + unit.size() + tail.size() <= 255) format += unit;
  return format + tail;
}

// The operations measured, apart: never inlined nor specialised for their
// callers (clang knows only the first).
#if defined(__clang__)
#define KESTROW_APART [[gnu::noinline]]
#else
#define KESTROW_APART [[gnu::noipa]]
#endif
KESTROW_APART TPreparedFormat& Parse(TDzdNumberFormatter& formatter, UStringView format) {
  return formatter.Prepare(format);
}
KESTROW_APART void Walk(TDzdNumberFormatter& formatter, const TCellValue& value, TPreparedFormat& format,
                            UString& text) {
  formatter.FormatPlain(value, format, text);
}
KESTROW_APART void PlanAndRender(TDzdNumberFormatter& formatter, const TCellValue& value, TPreparedFormat& format,
                                     UString& text) {
  formatter.FormatPlain(value, format, text);
}
KESTROW_APART void Render(TDzdNumberFormatter& formatter, const TCellValue& value, TPreparedFormat& format,
                              UString& text) {
  formatter.FormatPlain(value, format, text);
}

enum class TOp { Parse, Walk, PlanAndRender, Render };

void Measure(benchmark::State& state, const TShape& shape, TOp op) {
  PinnedSettings pinned("en_US");
  std::vector<UString> formats;
  formats.reserve(kFormats);
  for (int k = 0; k < kFormats; ++k) formats.push_back(Format(shape, k));
  // Walks only, or plans from the first number.
  TDzdNumberFormatter formatter(nullptr, nullptr, op == TOp::Walk ? 255 : 0);
  std::vector<TPreparedFormat*> prepared;
  if (op != TOp::Parse)
    for (const UString& format : formats) prepared.push_back(&formatter.Prepare(format));
  const TCellValue value(shape.value);
  UString text;
  if (op == TOp::Render)
    for (TPreparedFormat* format : prepared) formatter.FormatPlain(value, *format, text);
  size_t k = 0;
  size_t chars = 0;
  for (auto _ : state) {
    switch (op) {
      case TOp::Parse:
        benchmark::DoNotOptimize(&Parse(formatter, formats[k]));
        break;
      case TOp::Walk:
        Walk(formatter, value, *prepared[k], text);
        break;
      case TOp::PlanAndRender:
        PlanAndRender(formatter, value, *prepared[k], text);
        break;
      case TOp::Render:
        Render(formatter, value, *prepared[k], text);
        break;
    }
    chars += text.size();
    ++k;
  }
  benchmark::DoNotOptimize(chars);
  state.counters["format_chars"] = static_cast<double>(formats[0].size());
}

const int kRegistered = [] {
  const std::pair<const char*, TOp> ops[] = {
      {"Parse", TOp::Parse}, {"Walk", TOp::Walk}, {"PlanAndRender", TOp::PlanAndRender}, {"Render", TOp::Render}};
  for (const TShape& shape : kShapes)
    for (const auto& [name, op] : ops)
      benchmark::RegisterBenchmark((std::string("PlanCost/") + shape.name + "/" + name).c_str(),
                                   [&shape, op = op](benchmark::State& state) { Measure(state, shape, op); })
          ->Iterations(kFormats)
          ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace
}  // namespace kestrow::PlanCost
