// A statement whose security, type, transaction type or class is longer than
// the road's long texts costs what its bytes cost: the row keeps the one
// text of it (the field itself, or its text a byte a character), the
// security registry shares the row's name, the type words and the IIF writer
// read it where it lies. Each copy of the field, or a widening of it, shows
// in these figures; and the text reaches the row and the IIF file whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "output/IIFWriter.h"
#include "parsing/CSVParser.h"
#include "tests/support/CountedConversion.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/HostileRows.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using hostile::LongColumn;
using hostile::MemoEncoding;

// The text the column's long row holds.
UString LongValue(const TParsedTransaction& t, LongColumn column) {
  switch (column) {
    case LongColumn::Security: return t.SecurityName().Str();
    case LongColumn::Type: return t.TransType().Str();
    case LongColumn::TrnsType: return t.IIFType();
    case LongColumn::Class: return t.RawClass();
  }
  return {};
}

TEST(LongColumnWork, ALongRarelyFilledColumnCostsWhatItsBytesCost) {
  // Past the long texts' mark, so that the field takes the long texts' way.
  constexpr size_t kLength = (size_t{1} << 20) + 300000;
  // 8-bit letters, and a piece of characters beyond 8 bits (the euro sign,
  // which Windows-1252 holds), so that the text is held in UTF-16.
  const std::string latin = "Caf\xC3\xA9 Cr\xC3\xA8me ";
  const std::string wide = "Fonds \xE2\x82\xAC 12 ";
  const struct {
    const char* name;
    LongColumn column;
    size_t rows;
    const std::string& piece;
    MemoEncoding encoding;
    // The most held at once, and all allocated, in bytes of the file.
    double peak;
    double total;
  } cases[] = {
      {"security", LongColumn::Security, 3, latin, MemoEncoding::Cp1252, 5.75, 12.5},
      {"security, only row", LongColumn::Security, 1, latin, MemoEncoding::Cp1252, 5, 11.75},
      {"security, 1,000 rows", LongColumn::Security, 1000, latin, MemoEncoding::Cp1252, 5.35, 10.25},
      {"security beyond 8 bits", LongColumn::Security, 3, wide, MemoEncoding::Utf8, 5.5, 8},
      {"security in UTF-16", LongColumn::Security, 3, wide, MemoEncoding::Utf16, 3.25, 4.75},
      {"type", LongColumn::Type, 3, latin, MemoEncoding::Cp1252, 5.4, 7.6},
      {"type in UTF-8", LongColumn::Type, 3, wide, MemoEncoding::Utf8, 5.7, 6.25},
      {"transaction type", LongColumn::TrnsType, 3, latin, MemoEncoding::Cp1252, 4.15, 6.75},
      {"transaction type, 1,000 rows", LongColumn::TrnsType, 1000, latin, MemoEncoding::Cp1252, 4.4, 6.9},
      {"transaction type in UTF-16", LongColumn::TrnsType, 3, wide, MemoEncoding::Utf16, 3.25, 3.8},
      {"class", LongColumn::Class, 3, latin, MemoEncoding::Cp1252, 4.15, 6.75},
      {"class, only row", LongColumn::Class, 1, latin, MemoEncoding::Cp1252, 4.15, 8.75},
      {"class beyond 8 bits", LongColumn::Class, 3, wide, MemoEncoding::Utf8, 5.5, 6.4},
  };
  const TStatementOptions options = testing::WorkOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UString value = FromUtf8(hostile::LongText(kLength, c.piece));
    const std::string text =
        hostile::MemoStatementBytes(FromUtf8(hostile::LongColumnRows(c.column, kLength, c.rows, c.piece)), c.encoding);
    UString kept;
    int securities = -1;
    bool shared = false;
    const auto counted = testing::ConvertCounted(text, u"rows.csv", options, [&](const TStatement&, const TStatementSet& set) {
      if (set.Transactions.Count() != static_cast<int>(c.rows)) return;
      const TParsedTransaction& row = *set.Transactions[static_cast<int>(c.rows / 2)];
      kept = LongValue(row, c.column);
      securities = set.Securities.Count();
      // The registry holds the row's name itself.
      for (int k = 0; k < set.Securities.Count(); ++k) shared |= set.Securities[k]->Name.SameBlock(row.SecurityName());
    });
    ASSERT_EQ(counted.rows, static_cast<int>(c.rows));
    EXPECT_TRUE(kept == value) << kept.size() << " characters kept of " << value.size();
    if (c.column == LongColumn::Security) {
      // The long name once, beside the ordinary names of the other rows.
      EXPECT_EQ(securities, c.rows == 1 ? 1 : c.rows == 3 ? 3 : 4);
      EXPECT_TRUE(shared);
    }
    const auto file = static_cast<double>(text.size());
    EXPECT_LE(counted.peakBytes, c.peak * file) << counted.peakBytes / file << " times the file held at once";
    EXPECT_LE(counted.totalBytes, c.total * file) << counted.totalBytes / file << " times the file allocated";
  }
}

// The class and the transaction type reach the IIF file whole, each in its
// cells, as a short one does.
TEST(LongColumnWork, ALongClassAndTransactionTypeAreWrittenWhole) {
  // Bytes of UTF-8 that hold more characters than the long texts' mark.
  constexpr size_t kLength = (size_t{3} << 19) + 4321;
  for (LongColumn column : {LongColumn::TrnsType, LongColumn::Class}) {
    for (const std::string piece : {"Office [2] supplies ", "Caf\xC3\xA9 \xE2\x82\xAC "}) {
      SCOPED_TRACE(hostile::LongColumnName(column) + (" " + piece));
      const std::string text =
          hostile::MemoStatementBytes(FromUtf8(hostile::LongColumnRows(column, kLength, 3, piece)), MemoEncoding::Utf8);
      std::vector<uint8_t> iif;
      TStatementOptions options = testing::WorkOptions();
      TStatement statement;
      TStatementSet set;
      DecodeStatement(std::vector<uint8_t>(text.begin(), text.end()), u"rows.csv", options, statement);
      ASSERT_EQ(ParseStatement(statement, options, true, set), 3);
      VectorSink sink(iif);
      WriteIIF(sink, set.Transactions, options.Settings);
      // The cell as the list of IIF lines makes it, in the file's code page.
      TStringList lines;
      IIFTransactionsAdd(lines, *set.Transactions[1], IIFGeneralLedger, options.Settings);
      std::vector<uint8_t> block;
      const Encoding ansi = Encoding::ANSI(options.Settings.AnsiCodePage);
      for (int i = 0; i < lines.Count(); ++i) {
        const std::vector<uint8_t> line = ansi.Encode(lines[i]);
        block.insert(block.end(), line.begin(), line.end());
        block.push_back('\n');
      }
      ASSERT_GT(block.size(), kLongText);
      EXPECT_NE(std::search(iif.begin(), iif.end(), block.begin(), block.end()), iif.end());
    }
  }
}

}  // namespace
}  // namespace kestrow
