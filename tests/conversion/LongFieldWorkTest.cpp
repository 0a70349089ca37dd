// A statement whose one date or column name is longer than the road's long
// texts costs what its bytes cost: the memory its conversion holds at once,
// and all it allocates, are bounded by small multiples of the file, however
// the field reads (digits, runs of dates, month names, words beyond 8 bits).
// Each copy or widening of the field shows in these figures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"
#include "tests/support/CountedAllocations.h"
#include "output/IIFWriter.h"
#include "tests/support/HostileFields.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/CountedConversion.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using LFF = hostile::LongFieldForm;

TEST(LongFieldWork, ALongDateOrNameCostsWhatItsBytesCost) {
  // Past the long texts' mark, so that the field takes the long texts' way.
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const struct {
    const char* name;
    LFF form;
    const char* piece;
    // The rows converted: a date cell that reads as no date keeps its row,
    // undated, unless it holds a total or balance word.
    int rows;
    // The most held at once, and all allocated, in bytes of the file.
    double peak;
    double total;
  } cases[] = {
      {"date of digits", LFF::DateField, "1", 3, 5.75, 22},
      {"date of date runs", LFF::DateField, "01/02/2003 ", 3, 5.5, 20},
      {"date of month names", LFF::DateField, "MAR 14 ", 3, 5.5, 18},
      {"name of words", LFF::NamedHeader, "ABCDEFGHIJ ", 3, 6, 24.5},
      {"name of month names", LFF::NamedHeader, "January ", 3, 6, 24.5},
      {"name of dates", LFF::NamedHeader, "01/02/2003 ", 3, 6, 24.5},
      {"name beyond 8 bits", LFF::NamedHeader, "CAF\xC3\x89 \xE2\x82\xAC 12 ", 3, 10, 36},
  };
  TStatementOptions options = testing::WorkOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = hostile::LongField(c.form, kLength, c.piece);
    const auto counted = testing::ConvertCounted(text, u"field.csv", options);
    EXPECT_EQ(counted.rows, c.rows);
    EXPECT_GT(counted.iifBytes, 0u);
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
    EXPECT_LE(counted.totalBytes, c.total * file) << counted.totalBytes / file << " times the file allocated";
  }
}


// Long column names prepared for role guessing are read through the lists'
// words once and keep no form of their own: what each further name costs
// is a few bytes of bookkeeping, not a copy of it (one copy of a name below
// is 8,400 bytes). Names with a word inside, a "#n" suffix, and beyond 8
// bits are among them; the lists' automaton is made once for all.
TEST(LongFieldWork, PreparingLongNamesCopiesNone) {
  using namespace vocabulary;
  const std::vector<UStringView> lists = {kDateWords1, kDateWords2, kDateWords3, kAmountWords.data(), kPayeeWords,
                                          kMemoWords, kCategoryWords, kInvItemWords, kMoneyWords.data()};
  auto names = [](size_t count) {
    std::vector<UString> out;
    for (size_t i = 0; i < count; ++i) {
      UString name;
      while (name.size() < 4200) name += i % 3 == 0 ? u"abcdefghij " : (i % 3 == 1 ? u"Memo " : u"caf\u00E9 \u20AC ");
      name += (i % 2 ? u"#" : u"") + IntToStr(static_cast<int64_t>(i));
      out.push_back(std::move(name));
    }
    return out;
  };
  auto allocated = [&](const std::vector<UString>& header) {
    testing::TCountedAllocations counted;
    const auto prepared = TMatchHelper::PrepareNames(header, lists);
    counted.Stop();
    EXPECT_TRUE(prepared.back().search != nullptr);
    return counted.totalBytes;
  };
  const std::vector<UString> few = names(100), many = names(400);
  // The first call fills the tables kept for good (the lists' words, the
  // case table).
  allocated(few);
  const double fewBytes = allocated(few);
  const double perName = (allocated(many) - fewBytes) / 300;
  EXPECT_LE(perName, 512) << perName << " bytes allocated for each further name";
}


// A header of many long names, distinct or all one name (renamed then with
// their index): the names are held once, at their length, and role
// guessing keeps no form of them.
TEST(LongFieldWork, ManyLongNamesAreHeldOnce) {
  constexpr size_t kBytes = 2 << 20;
  TStatementOptions options = testing::WorkOptions();
  const struct {
    bool distinct;
    // The most held at once, and all allocated, in bytes of the file: the
    // names widened are twice it.
    double peak;
    double total;
  } cases[] = {{true, 4.5, 11}, {false, 4.25, 13.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distinct ? "distinct" : "one name");
    const std::string text = hostile::LongNamesOfOneLength(kBytes, 4200, c.distinct);
    const auto counted = testing::ConvertCounted(text, u"names.csv", options);
    EXPECT_EQ(counted.rows, 3);
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
    EXPECT_LE(counted.totalBytes, c.total * file) << counted.totalBytes / file << " times the file allocated";
  }
}


// A long column name is held once at a time: the header holds it whole,
// and the layout, the guesses made from the header and the scan's header
// hold it cut or not at all. The name widened to UTF-16 is twice an 8-bit
// file, so a second copy at once would pass the bound of the peak; reading
// it again, not only copying it, shows in the total.
TEST(LongFieldWork, ALongColumnNameIsHeldOnceAtATime) {
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const UString rows = u"\r\n01/02/2024,COFFEE,-4.50\r\n01/03/2024,LUNCH,-2.00\r\n01/04/2024,TEA,-1.75\r\n";
  auto words = [&](const char16_t* piece) {
    UString text;
    text.reserve(kLength);
    while (text.size() < kLength) text += piece;
    text.resize(kLength);
    return text;
  };
  const struct {
    const char* name;
    UString statement;
    hostile::MemoEncoding encoding;
    double peak;
    double total;
  } cases[] = {
      {"memo named, 8-bit", u"Date,\"Description " + words(u"ABCDEFGHIJ ") + u"\",Amount" + rows,
       hostile::MemoEncoding::Cp1252, 4.75, 15.5},
      {"memo named, UTF-8", u"Date,\"Description " + words(u"CAF\u00C9 \u20AC 12 ") + u"\",Amount" + rows,
       hostile::MemoEncoding::Utf8, 5.5, 13},
      {"memo named, UTF-16", u"Date,\"Description " + words(u"ABCDEFGHIJ ") + u"\",Amount" + rows,
       hostile::MemoEncoding::Utf16, 2.25, 8},
      {"memo by its cells", u"Date,\"" + words(u"QWERTY ") + u"\",Amount" + rows, hostile::MemoEncoding::Cp1252, 4.25, 13.5},
      {"a column beyond the cells", u"Date,Description,Amount," + words(u"ABCDEFGHIJ ") + rows,
       hostile::MemoEncoding::Cp1252, 4.1, 11},
  };
  TStatementOptions options = testing::WorkOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = hostile::MemoStatementBytes(c.statement, c.encoding);
    size_t headerNames = 0;
    const auto counted = testing::ConvertCounted(text, u"names.csv", options, [&](const TStatement& statement, const TStatementSet&) {
      headerNames = statement.Header[1].size() + statement.Header.back().size();
    });
    ASSERT_EQ(counted.rows, 3);
    EXPECT_GT(headerNames, kLength);
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
    EXPECT_LE(counted.totalBytes, c.total * file) << counted.totalBytes / file << " times the file allocated";
  }
}

// A long line beyond 8 bits, in UTF-8 or UTF-16, read from its file as the
// road reads it (a piece at a time) or from bytes: its lines hold the line
// once in UTF-16 beside their reserved room, and nothing holds it a second
// time while it is read, neither its bytes nor a decoded slice. The whole
// conversion stays within small multiples of the file as well.
TEST(LongFieldWork, ALongLineBeyond8BitsIsDecodedOnce) {
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const std::string utf8 = hostile::LongLine(hostile::LongLineForm::Plain, kLength, "CAF\xC3\x89 \xE2\x82\xAC 12 ");
  const struct {
    const char* name;
    const char16_t* encodingItem;
    std::string bytes;
    // The most held at once while the lines are read, and through the
    // whole conversion, in bytes of the file.
    double readPeak;
    double peak;
  } cases[] = {
      // The lines' room: 8-bit room reserved for the whole text (1), UTF-16
      // room for what the rest of it could need (2 in UTF-8, read a piece at
      // a time, 1 in UTF-16) and the places of the lines (0.5).
      {"UTF-8", u"UTF8", "\xEF\xBB\xBF" + utf8, 4.4, 9},
      {"UTF-16", u"Unicode",
       [&] {
         const std::vector<uint8_t> b = Encoding::Unicode().Encode(FromUtf8(utf8));
         return "\xFF\xFE" + std::string(b.begin(), b.end());
       }(),
       2.4, 5.2},
  };
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("long_wide_line_" + std::to_string(::getpid()) + ".csv");
  TStatementOptions options = testing::WorkOptions();
  // The tables a process builds once (word lists, currency signs as each
  // code page reads them) are no part of what a file costs: a small
  // statement builds them before anything is counted.
  options.EncodingItem = u"UTF8";
  testing::ConvertCounted("Date,Description,Amount\n03/01/2024,CAF\xC3\x89 \xE2\x82\xAC,-12.00\n", u"small.csv",
                          options, {}, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.EncodingItem = c.encodingItem;
    std::ofstream(file, std::ios::binary) << c.bytes;
    const auto size = static_cast<double>(c.bytes.size());
    {
      testing::TCountedAllocations counted;
      TLines lines;
      ASSERT_TRUE(ReadStatementLines(file, c.encodingItem, 1252, lines));
      counted.Stop();
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_FALSE(lines.IsNarrow(2));
      EXPECT_LE(counted.peakBytes, c.readPeak * size) << counted.peakBytes / size << " times the file held at once";
    }
    for (const bool fromFile : {true, false}) {
      SCOPED_TRACE(fromFile ? "from the file" : "from bytes");
      const auto counted = testing::ConvertCounted(c.bytes, u"wide.csv", options, {}, fromFile ? &file : nullptr);
      EXPECT_EQ(counted.rows, 3);
      EXPECT_GT(counted.iifBytes, kLength);
      EXPECT_LE(counted.peakBytes, c.peak * size) << counted.peakBytes / size << " times the file held at once";
    }
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kestrow
