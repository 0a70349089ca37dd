// Files and inputs built to flood the tables keyed by what they hold.
//
// OpenStrings: workbooks whose shared strings all have the same 32-bit
// FNV-1a hash over their code units (tests/support/CollidingTexts.h; the
// files come from tests/support/HostileWorkbooks.h), once as the
// shared-strings part of an .xlsx and once as the SST record of an .xls
// (BIFF8 in a compound document). A table whose hash a file can aim at
// takes quadratic time on them; the Spread variants load as many strings
// that share nothing, for comparison. Each file has one sheet whose first
// cell shows the last string, so the open is the one a statement takes.
//
// The Alike benchmarks feed each table many long keys that are alike but
// for one character, at the start, in the middle or at the end: a table
// that hashed a prefix, a sample or a length of its keys would meet them
// all in one place and compare each with every other. Each runs at two
// sizes, the second of twice the keys; its time is to grow with the bytes
// alone, about twice. The tables, and what goes through them:
//   SharedStrings    the shared-string table (an .xlsx open);
//   FormatTexts      the workbook's number formats by text (an .xlsx open);
//   FormatsShown     the prepared formats of the export, each cell in a
//                    format of its own (an .xlsx open and export);
//   StyleNames       the named styles (an .xlsx open);
//   SheetsAndParts   the sheet names, the package's part names (content
//                    types, relationships, the zip index) and the sheet
//                    parts read (an .xlsx open of many sheets);
//   XmlAttributes    the attributes of one start tag, found by name;
//   XmlNamespaces    the prefixes and namespaces declared on one element,
//                    each used by a child;
//   IniKeys          the keys of a settings section, read back;
//   Securities       the security register by name;
//   AccountLabels    the statement's accounts by label;
//   RecentTexts      the texts made from recent views.
#include "workbook/io/xml/XmlReader.h"
#include "workbook/text/XlsFile.h"

#include "model/Account.h"
#include "model/Securities.h"
#include "model/Text.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/support/CountedAllocations.h"
#include "tests/support/HostileWorkbooks.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "peak_memory.h"

#include <cmath>
#include <string>
#include <vector>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// One open of range(0) shared strings (a power of two): an .xlsx or an
// .xls, colliding or spread.
void OpenStrings(benchmark::State& state, bool xlsx, bool colliding) {
  const auto texts = hostile::FloodTexts(static_cast<int>(std::log2(state.range(0))), colliding);
  const TBytes file = xlsx ? hostile::SharedStringsXlsx(texts) : hostile::SharedStringsXls(texts);
  auto stream = TMemoryStream_Create(file);
  for (auto _ : state) {
    stream->SetPosition(0);
    TXlsFile xls;
    xls.Open(*stream);
    int32_t xf = 0;
    if (xls.GetCellValueIndexed(1, 1, xf).ToSimpleString().empty()) state.SkipWithError("the cell lost its text");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["strings"] = static_cast<double>(texts.size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void Sizes(benchmark::internal::Benchmark* b) { b->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond); }

// ---- keys alike but for one character

enum class Place { Start, Middle, End };

// count keys of length characters: letters in turn, but for one character
// at place, which tells key k by U+4E00 + k (no letter case, one code unit).
std::vector<UString> AlikeKeys(size_t count, size_t length, Place place) {
  const size_t at = place == Place::Start ? 0 : place == Place::Middle ? length / 2 : length - 1;
  UString base(length, u'a');
  for (size_t i = 0; i < length; ++i) base[i] = static_cast<char16_t>(u'a' + i % 26);
  std::vector<UString> keys(count, base);
  for (size_t k = 0; k < count; ++k) keys[k][at] = static_cast<char16_t>(0x4E00 + k);
  return keys;
}

std::vector<std::string> Utf8Keys(const std::vector<UString>& keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const UString& k : keys) out.push_back(ToUtf8(k));
  return out;
}

size_t CharsOf(const std::vector<UString>& keys) {
  size_t chars = 0;
  for (const UString& k : keys) chars += k.size();
  return chars;
}

// Runs work (which answers false when it lost a key) once per iteration
// and reports the keys, their characters and the peak memory.
template <class Work>
void RunAlike(benchmark::State& state, const std::vector<UString>& keys, size_t inputBytes, Work&& work) {
  bench::ResetPeakMemory();
  for (auto _ : state)
    if (!work()) state.SkipWithError("a key was lost");
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["key_chars"] = static_cast<double>(CharsOf(keys));
  state.counters["input_bytes"] = static_cast<double>(inputBytes);
  state.counters["peak_kb"] = bench::PeakMemoryKiB();
}

// An .xlsx opened (and its sheet exported, when export is set) per
// iteration; the first cell shows expected.
void OpenAlike(benchmark::State& state, const std::vector<UString>& keys, const TBytes& file, bool exportText,
               const UString& expected) {
  auto stream = TMemoryStream_Create(file);
  RunAlike(state, keys, file.size(), [&] {
    stream->SetPosition(0);
    TXlsFile xls;
    xls.Open(*stream);
    if (exportText) {
      testing::TCountingSink sink;
      TSinkStream text(sink);
      const Encoding utf8 = Encoding::UTF8NoBOM();
      xls.Save(text, TFileFormats::Text, u',', &utf8);
    }
    int32_t xf = 0;
    return xls.GetCellValueIndexed(1, 1, xf).ToSimpleString() == expected;
  });
}

void SharedStrings(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  OpenAlike(state, keys, hostile::SharedStringsXlsx(Utf8Keys(keys)), false, keys.back());
}

// Each format a literal of the longest text a format may have.
std::vector<std::string> LiteralFormats(const std::vector<UString>& keys) {
  std::vector<std::string> formats;
  for (const std::string& k : Utf8Keys(keys)) formats.push_back("\"" + k + "\"0");
  return formats;
}

void FormatTexts(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 252, place);
  hostile::TXlsxParts p;
  p.styles = hostile::CustomFormatStyles(LiteralFormats(keys));
  OpenAlike(state, keys, hostile::Xlsx(p), false, u"ok");
}

void FormatsShown(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 252, place);
  const std::vector<std::string> formats = LiteralFormats(keys);
  // Cell k shows 1 through format k, one cell a row.
  hostile::TXlsxParts p;
  p.styles = hostile::CustomFormatStyles(formats);
  p.sheetData.clear();
  for (size_t k = 0; k < formats.size(); ++k)
    p.sheetData += "<row><c s=\"" + std::to_string(k + 1) + "\"><v>1</v></c></row>";
  OpenAlike(state, keys, hostile::Xlsx(p), true, u"1");
}

void StyleNames(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  hostile::TXlsxParts p;
  p.styles = "<styleSheet xmlns=\"" + hostile::kMain + "\"><cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellStyles>";
  for (const std::string& k : Utf8Keys(keys)) p.styles += "<cellStyle name=\"" + k + "\" xfId=\"0\"/>";
  p.styles += "</cellStyles></styleSheet>";
  OpenAlike(state, keys, hostile::Xlsx(p), false, u"ok");
}

// count sheets named by the keys, each in a part named by its key (in
// UTF-8, as the entry's flag says).
TBytes AlikeSheets(const std::vector<UString>& keys) {
  const std::vector<std::string> names = Utf8Keys(keys);
  std::vector<std::string> parts;
  for (const std::string& name : names) parts.push_back("worksheets/" + name + ".xml");
  return hostile::NamedSheetsZip(names, parts, "", 0x800).bytes;
}

void SheetsAndParts(benchmark::State& state, Place place) {
  // Sheet names of the longest a sheet may have.
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 255, place);
  OpenAlike(state, keys, AlikeSheets(keys), false, u"ok");
}

// XML read from text in memory per iteration.
template <class Read>
void ReadXml(benchmark::State& state, const std::vector<UString>& keys, const std::string& xml, Read&& read) {
  const TBytes bytes(xml.begin(), xml.end());
  RunAlike(state, keys, bytes.size(), [&] {
    auto stream = TMemoryStream_Create(bytes);
    TXmlReader reader(*stream);
    return read(reader);
  });
}

void XmlAttributes(benchmark::State& state, Place place) {
  // Names of at most XmlLimits::MaxNameLength characters, each its own
  // value; every one is then looked up.
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  std::string xml = "<a";
  for (const std::string& k : Utf8Keys(keys)) xml += " " + k + "='" + k + "'";
  ReadXml(state, keys, xml + "/>", [&](TXmlReader& r) {
    if (!r.Read()) return false;
    UStringView value;
    for (const UString& k : keys)
      if (!r.FindAttribute(k, value) || value != k) return false;
    return true;
  });
}

void XmlNamespaces(benchmark::State& state, Place place) {
  // Each key a prefix and, after "urn:", a namespace; a child of each
  // prefix asks for its namespace.
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 256, place);
  const std::vector<std::string> names = Utf8Keys(keys);
  std::string xml = "<r";
  for (const std::string& k : names) xml += " xmlns:" + k + "='urn:" + k + "'";
  xml += ">";
  for (const std::string& k : names) xml += "<" + k + ":e/>";
  ReadXml(state, keys, xml + "</r>", [&](TXmlReader& r) {
    if (!r.Read()) return false;
    for (const UString& k : keys) {
      if (!r.Read()) return false;
      const UString& uri = r.ElementNamespace();
      if (uri.size() != k.size() + 4 || UStringView(uri).substr(4) != k) return false;
    }
    return true;
  });
}

void IniKeys(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  std::string text = "[main]\n";
  for (const std::string& k : Utf8Keys(keys)) text += k + "=1\n";
  RunAlike(state, keys, text.size(), [&] {
    TIniFile ini(u"");
    ini.SetText(text);
    for (const UString& k : keys)
      if (ini.ReadInteger(u"MAIN", k, 0) != 1) return false;
    return true;
  });
}

void Securities(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  std::vector<TText> names(keys.begin(), keys.end());
  RunAlike(state, keys, CharsOf(keys) * sizeof(char16_t), [&] {
    TSecurityRegistry registry;
    bool added = false;
    for (const TText& n : names)
      if (registry.FindOrAddName(n, added) == nullptr || !added) return false;
    for (const TText& n : names)
      if (registry.FindName(n) == nullptr) return false;
    return registry.Count() == static_cast<int>(names.size());
  });
}

void AccountLabels(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  RunAlike(state, keys, CharsOf(keys) * sizeof(char16_t), [&] {
    TParsedAccountList accounts;
    TAccountLabelIndex index(accounts);
    for (int round = 0; round < 2; ++round)
      for (const UString& k : keys) index.FindOrCreate(accounts, k, u"", u"", u"statement.csv");
    return index.Count() == keys.size();
  });
}

void RecentTexts(benchmark::State& state, Place place) {
  const auto keys = AlikeKeys(static_cast<size_t>(state.range(0)), 1024, place);
  RunAlike(state, keys, CharsOf(keys) * sizeof(char16_t), [&] {
    TRecentTexts recent;
    size_t made = 0;
    const auto make = [&made](UStringView key) {
      ++made;
      return TText(key);
    };
    for (int round = 0; round < 2; ++round)
      for (const UString& k : keys) recent.Get(0, UStringView(k), make);
    return made >= keys.size();
  });
}

// Two sizes, the second twice the first.
void TwoSizes(benchmark::internal::Benchmark* b, int64_t n) {
  b->Arg(n)->Arg(2 * n)->Unit(benchmark::kMillisecond);
}

#define KESTROW_ALIKE(table, n)                                                                     \
  BENCHMARK_CAPTURE(table, Start, Place::Start)->Apply([](auto* b) { TwoSizes(b, n); });          \
  BENCHMARK_CAPTURE(table, Middle, Place::Middle)->Apply([](auto* b) { TwoSizes(b, n); });        \
  BENCHMARK_CAPTURE(table, End, Place::End)->Apply([](auto* b) { TwoSizes(b, n); })

}  // namespace

BENCHMARK_CAPTURE(OpenStrings, XlsxColliding, true, true)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsxSpread, true, false)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsColliding, false, true)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsSpread, false, false)->Apply(Sizes);

KESTROW_ALIKE(SharedStrings, 4096);
KESTROW_ALIKE(FormatTexts, 8192);
KESTROW_ALIKE(FormatsShown, 2048);
KESTROW_ALIKE(StyleNames, 4096);
KESTROW_ALIKE(SheetsAndParts, 512);
KESTROW_ALIKE(XmlAttributes, 4096);
KESTROW_ALIKE(XmlNamespaces, 2048);
KESTROW_ALIKE(IniKeys, 2048);
KESTROW_ALIKE(Securities, 4096);
KESTROW_ALIKE(AccountLabels, 4096);
KESTROW_ALIKE(RecentTexts, 4096);

}  // namespace kestrow
