// A statement whose one memo is longer than the road's long texts costs what
// its bytes cost: the memory it takes at once, and all it allocates on the
// way, are bounded by small multiples of the file, whatever the memo's
// characters (8-bit letters, the page's punctuation and no-break spaces,
// random words, one unbroken word), its quoting and the file's encoding.
// Each copy of the memo, or a widening of it, shows in these figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "output/IIFWriter.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/CountedConversion.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using hostile::MemoEncoding;
using hostile::MemoShape;
using hostile::MemoWords;

TEST(LongMemoWork, AMemoCostsWhatItsBytesCost) {
  // Past the long texts' mark, so that the memo takes the long texts' way.
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const struct {
    const char* name;
    MemoWords words;
    MemoShape shape;
    MemoEncoding encoding;
    // The most held at once, and all allocated, in bytes of the file.
    double peak;
    double total;
  } cases[] = {
      {"8-bit letters", MemoWords::Latin, MemoShape::Plain, MemoEncoding::Cp1252, 5.5, 11},
      {"8-bit letters, doubled quotes", MemoWords::Latin, MemoShape::DoubledQuotes, MemoEncoding::Cp1252, 5.25, 19.5},
      {"8-bit letters, only row", MemoWords::Latin, MemoShape::OnlyRow, MemoEncoding::Cp1252, 5, 17},
      {"punctuation and no-break spaces", MemoWords::LatinControls, MemoShape::Plain, MemoEncoding::Cp1252, 6.25, 11.5},
      {"random words", MemoWords::Random, MemoShape::Plain, MemoEncoding::Cp1252, 5.25, 9},
      {"random words, only row", MemoWords::Random, MemoShape::OnlyRow, MemoEncoding::Cp1252, 5, 17},
      {"unbroken word", MemoWords::Unbroken, MemoShape::Plain, MemoEncoding::Cp1252, 5.25, 9},
      {"unbroken word, only row", MemoWords::Unbroken, MemoShape::OnlyRow, MemoEncoding::Cp1252, 5, 17},
      {"8-bit letters in UTF-8", MemoWords::Latin, MemoShape::Plain, MemoEncoding::Utf8, 5, 10.5},
      {"punctuation in UTF-8", MemoWords::LatinControls, MemoShape::DoubledQuotes, MemoEncoding::Utf8, 7, 36},
      {"8-bit letters in UTF-16", MemoWords::Latin, MemoShape::Plain, MemoEncoding::Utf16, 3.4, 7.2},
      {"punctuation in UTF-16", MemoWords::LatinControls, MemoShape::Plain, MemoEncoding::Utf16, 3.4, 11},
  };
  const TStatementOptions options = testing::WorkOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UString memo = hostile::MemoText(c.words, kLength);
    const std::string text = hostile::MemoStatementBytes(hostile::MemoStatement(memo, c.shape), c.encoding);
    const int rows = c.shape == MemoShape::OnlyRow ? 1 : 3;
    UString memoOut;
    const auto counted = testing::ConvertCounted(text, u"memo.csv", options, [&](const TStatement&, const TStatementSet& set) {
      if (set.Transactions.Count() == rows) memoOut = set.Transactions[rows == 1 ? 0 : 1]->Memo().Str();
    });
    ASSERT_EQ(counted.rows, rows);
    const size_t iif = counted.iifBytes;
    // The memo comes out whole, but for the blanks at its end (a no-break
    // space among them), and the IIF file holds it.
    EXPECT_LE(memoOut.size(), memo.size());
    EXPECT_GE(memoOut.size() + 2, TrimRight(memo).size());
    EXPECT_GT(iif, memo.size());
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
    EXPECT_LE(counted.totalBytes, c.total * file) << counted.totalBytes / file << " times the file allocated";
  }
}

// A memo of one long word, a blank and a short word costs what the long
// word alone costs: the clean-up asks whether the word is a date where it
// lies, without a wide copy of it, in every encoding, and the payee keeps
// the whole word and the short one.
TEST(LongMemoWork, AWordBeforeABlankIsReadWhereItLies) {
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const UString word = hostile::MemoText(MemoWords::Unbroken, kLength);
  const TStatementOptions options = testing::WorkOptions();
  for (const MemoEncoding encoding : {MemoEncoding::Cp1252, MemoEncoding::Utf8, MemoEncoding::Utf16}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    auto convert = [&](const UString& memo) {
      const std::string text = hostile::MemoStatementBytes(hostile::MemoStatement(memo, MemoShape::Plain), encoding);
      UString payee;
      const auto counted = testing::ConvertCounted(text, u"memo.csv", options, [&](const TStatement&, const TStatementSet& set) {
        if (set.Transactions.Count() == 3) payee = set.Transactions[1]->Payee().Str();
      });
      EXPECT_EQ(counted.rows, 3);
      return std::make_pair(counted, payee);
    };
    const auto [alone, alonePayee] = convert(word);
    const auto [blank, blankPayee] = convert(word + u" ab");
    EXPECT_EQ(blankPayee, word + u" ab");
    const auto extra = static_cast<double>(word.size()) / 4;
    EXPECT_LE(static_cast<double>(blank.peakBytes), static_cast<double>(alone.peakBytes) + extra);
    EXPECT_LE(static_cast<double>(blank.totalBytes), static_cast<double>(alone.totalBytes) + extra);
  }
}

// A long field that takes the general reading of a line (doubled quotes,
// no-break spaces) is made once, in the room of its text: it never grows by
// moving to a place twice its length, and the no-break spaces become blanks
// where they lie, without a copy of the whole line beside the field.
TEST(LongMemoWork, AFieldOfTheGeneralReadingIsMadeInItsOwnRoom) {
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  const struct {
    const char* name;
    MemoShape shape;
    MemoEncoding encoding;
    double peak;  // the most held at once, in bytes of the file
  } cases[] = {
      {"punctuation in UTF-8, doubled quotes", MemoShape::DoubledQuotes, MemoEncoding::Utf8, 4.5},
      {"punctuation in UTF-8", MemoShape::Plain, MemoEncoding::Utf8, 4.25},
      {"punctuation in UTF-16, doubled quotes", MemoShape::DoubledQuotes, MemoEncoding::Utf16, 3.25},
      {"punctuation in 8 bits, doubled quotes", MemoShape::DoubledQuotes, MemoEncoding::Cp1252, 6.25},
      {"punctuation in 8 bits, only row", MemoShape::OnlyRow, MemoEncoding::Cp1252, 6},
  };
  const TStatementOptions options = testing::WorkOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UString memo = hostile::MemoText(MemoWords::LatinControls, kLength);
    const std::string text = hostile::MemoStatementBytes(hostile::MemoStatement(memo, c.shape), c.encoding);
    const int rows = c.shape == MemoShape::OnlyRow ? 1 : 3;
    const auto counted = testing::ConvertCounted(text, u"memo.csv", options);
    ASSERT_EQ(counted.rows, rows);
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
  }
}

}  // namespace
}  // namespace kestrow
