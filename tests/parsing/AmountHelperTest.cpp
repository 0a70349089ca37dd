#include "parsing/AmountHelper.h"

#include <string>

#include "TestSupport.h"
#include "parsing/CurrencyWords.h"

namespace kestrow {
namespace {

class AmountHelperTest : public test::ParserTest {};

constexpr double kNo = 1e300;  // marks "not an amount"

struct AmountCase {
  const char16_t* text;
  double strict;
  double lenient;
};

void Check(const AmountCase& c) {
  double v = 7;
  bool ok = Amounts().TryConvertAmount(c.text, v, true);
  EXPECT_EQ(ok, c.strict != kNo) << "strict " << ToUtf8(c.text);
  EXPECT_DOUBLE_EQ(v, ok ? c.strict : 0) << "strict " << ToUtf8(c.text);
  v = 7;
  ok = Amounts().TryConvertAmount(c.text, v, false);
  EXPECT_EQ(ok, c.lenient != kNo) << "lenient " << ToUtf8(c.text);
  EXPECT_DOUBLE_EQ(v, ok ? c.lenient : 0) << "lenient " << ToUtf8(c.text);
}

TEST_F(AmountHelperTest, WithDotDecimalSeparator) {
  const AmountCase cases[] = {
      {u"12.34", 12.34, 12.34},
      {u"-12.34", -12.34, -12.34},
      {u"(1,234.56)", -1234.56, -1234.56},
      {u"(-5)", 5, 5},
      {u"12.00 DR", -12, -12},
      {u"12.00-", -12, -12},
      {u"12.00 CR", -12, -12},
      {u"CR 12.00", -12, -12},
      {u"12.00C", 12, 12},
      {u"12.00DR", -12, -12},
      {u"DR", kNo, kNo},
      {u"12.00 D", -12, -12},
      {u"12.00OD", -12, -12},
      {u"1.234,56", 1234.56, 1234.56},
      {u"1 234,56", 1234.56, 1234.56},
      // every blank a locale groups digits with
      {u"2\u00A0100,00", 2100, 2100},
      {u"2\u202F100,00", 2100, 2100},
      {u"-1\u2009200,00", -1200, -1200},
      {u"1\u2007000,50", 1000.5, 1000.5},
      {u"1\u202F234\u202F567.89", 1234567.89, 1234567.89},
      {u"1'234.50", 1234.5, 1234.5},
      {u"1,5", 1.5, 1.5},
      {u"1,234", 1234, 1234},
      {u"1,2345", 1.2345, 1.2345},
      {u"1.234.56", kNo, kNo},
      {u"1E5", kNo, kNo},
      {u"999999999999.99", 999999999999.99, 999999999999.99},
      {u"1000000000000", kNo, kNo},
      {u"-5000000000000", -5000000000000.0, -5000000000000.0},
      {u"ABC12", kNo, 12},
      {u"12 USD", 12, 12},
      {u"US$ 12", 12, 12},
      {u"\u20AC12,5", 12.5, 12.5},
      {u"\u00A3 1,000.00", 1000, 1000},
      {u"12.00 EUR", 12, 12},
      // trailing currency codes are no debit marks
      {u"12.00 CAD", 12, 12},
      {u"12.00 AUD", 12, 12},
      {u"12.00 NZD", 12, 12},
      {u"CAD 12.00", 12, 12},
      {u"12.00 CAD DR", -12, -12},
      {u"", kNo, kNo},
      {u".", kNo, kNo},
      {u"-", kNo, kNo},
      {u"abc", kNo, kNo},
      {u"0x190", kNo, kNo},
      {u"1-2", kNo, kNo},
  };
  for (const auto& c : cases) Check(c);
  Check({std::u16string(121, u'1').c_str(), kNo, kNo});
  Check({(u"1" + std::u16string(119, u' ')).c_str(), 1, 1});
}

TEST_F(AmountHelperTest, WithCommaDecimalSeparator) {
  PinParser(test::GermanSettings());
  const AmountCase cases[] = {
      {u"1,234", 1.234, 1.234},
      {u"1.234,56", 1234.56, 1234.56},
      {u"12,50", 12.5, 12.5},
      {u"-12,50", -12.5, -12.5},
      {u"1,234.56", 1234.56, 1234.56},
      {u"12.50", 12.5, 12.5},
      {u"12,00 CAD", 12, 12},
      {u"1.234.56", kNo, kNo},
  };
  for (const auto& c : cases) Check(c);
}

// A comma before the last two characters is read as the decimal comma of
// "1.234,56"; a dot after it leaves no amount, and a text that short must not
// be written beyond its end.
TEST_F(AmountHelperTest, DotAfterTheDecimalComma) {
  const AmountCase cases[] = {
      {u",6.", kNo, kNo},
      {u",.5", kNo, kNo},
      {u",..", kNo, kNo},
      {u"$,5.", kNo, kNo},
      {u"(,6.)", kNo, kNo},
      {u"..,.5", kNo, kNo},
      {u"1,5.", kNo, kNo},
      {u",", kNo, kNo},
      {u",.", kNo, kNo},
      {u",5", 0.5, 0.5},
      {u",56", 0.56, 0.56},
      {u"$,56", 0.56, 0.56},
      {u"1,50", 1.5, 1.5},
      {u"1.234,5", 1234.5, 1234.5},
      {u"1.234.567,89", 1234567.89, 1234567.89},
  };
  for (const auto& c : cases) Check(c);
  EXPECT_EQ(TAmountHelper::AmountCleanup(u",6."), u"");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"1.234.567,89"), u"1234567.89");
}

// "DR" straight after the number marks a debit; at the end of a longer word
// (the currency code IDR) it does not.
TEST_F(AmountHelperTest, DebitMarkOnlyAfterTheNumber) {
  const AmountCase cases[] = {
      {u"12.00DR", -12, -12},
      {u"12DR", -12, -12},
      {u"12,00DR", -12, -12},
      {u"12.00 DR", -12, -12},
      {u"12.00\tDR", -12, -12},
      {u"150,000.00 IDR", 150000, 150000},
      {u"150,000.00IDR", 150000, 150000},
      {u"150000 idr", 150000, 150000},
      {u"IDR 150,000.00", 150000, 150000},
      {u"12.00 IDR DR", -12, -12},
      {u"150,000.00 XIDR", kNo, 150000},
  };
  for (const auto& c : cases) Check(c);
}

// Currencies written beside the number read as "$" does: a word of the list
// before or after it, with or without a blank, with the sign before, after
// or in brackets; a blank after the sign; digits grouped with the
// typographic apostrophe or any blank a locale writes. A word that is no
// currency, or one joined to digits as a code is, keeps a text from being
// an amount in strict mode.
TEST_F(AmountHelperTest, CurrencyWordsSignsAndGrouping) {
  const AmountCase cases[] = {
      // a Swedish bank's amounts, and the word in every place
      {u"-144,75 kr", -144.75, -144.75},
      {u"-144,75kr", -144.75, -144.75},
      // yen written with the kanji after the number, or the full-width sign
      {u"18370\u5186", 18370, 18370},
      {u"-18,370\u5186", -18370, -18370},
      {u"\uFFE518370", 18370, 18370},
      {u"144,75 kr-", -144.75, -144.75},
      {u"(144,75 kr)", -144.75, -144.75},
      {u"kr -144,75", -144.75, -144.75},
      {u"-kr 144,75", -144.75, -144.75},
      {u"kr144,75", 144.75, 144.75},
      {u"KR 1.234,56", 1234.56, 1234.56},
      {u"1 234,56 kr.", 1234.56, 1234.56},
      // local words and their ASCII spellings
      {u"12,50 z\u0142", 12.5, 12.5},
      {u"-12,50 Z\u0141", -12.5, -12.5},
      {u"z\u0142 12,50", 12.5, 12.5},
      {u"12,50 zl", 12.5, 12.5},
      {u"12 K\u010D", 12, 12},
      {u"-1 234,50 K\u010D", -1234.5, -1234.5},
      {u"12 Kc", 12, 12},
      {u"1 234 Ft", 1234, 1234},
      // yen, yuan and won written with a character glued to the number
      {u"18370\u5186", 18370, 18370},
      {u"-1,200\u5186", -1200, -1200},
      {u"100\u5143", 100, 100},
      {u"12,000\uC6D0", 12000, 12000},
      {u"-1234 ft", -1234, -1234},
      {u"12,50 lei", 12.5, 12.5},
      {u"-12,50 LEI", -12.5, -12.5},
      {u"12,50 \u043B\u0432.", 12.5, 12.5},
      {u"\u043B\u0432 12,50", 12.5, 12.5},
      {u"-12,50 \u041B\u0412", -12.5, -12.5},
      // zł, Kč and лв as the Western code page reads their UTF-8 bytes
      {u"-12,50 z\u00C5\u201A", -12.5, -12.5},
      {u"-245,10 K\u00C4\uFFFD", -245.1, -245.1},
      {u"12,50 \u00D0\u00BB\u00D0\u00B2", 12.5, 12.5},
      {u"12,50 EURO", 12.5, 12.5},
      {u"R 12.50", 12.5, 12.5},
      {u"R12.50", 12.5, 12.5},
      {u"-R12.50", -12.5, -12.5},
      {u"R$ 1.234,56", 1234.56, 1234.56},
      {u"-R$1.234,56", -1234.56, -1234.56},
      {u"A$ 12.50", 12.5, 12.5},
      {u"12.50 NZ$", 12.5, 12.5},
      {u"Rs. 1,234.00", 1234, 1234},
      {u"12R", 12, 12},
      // codes
      {u"CHF 12.50", 12.5, 12.5},
      {u"CHF -12.50", -12.5, -12.5},
      {u"-12.50 CHF", -12.5, -12.5},
      {u"12.50CHF", 12.5, 12.5},
      {u"PLN 12,50", 12.5, 12.5},
      {u"SEK -144,75", -144.75, -144.75},
      {u"NOK 1 000,00", 1000, 1000},
      {u"-12,50 DKK", -12.5, -12.5},
      {u"1 234 HUF", 1234, 1234},
      {u"-12,50 CZK", -12.5, -12.5},
      {u"12,50 RON", 12.5, 12.5},
      {u"12,50 BGN", 12.5, 12.5},
      {u"12.00 SEK DR", -12, -12},
      {u"12.00 SEK CR", -12, -12},
      // a code ending in "D" is no debit mark
      {u"12.00 SGD", 12, 12},
      {u"12.00 HKD", 12, 12},
      // signs
      {u"\u20AC -12,50", -12.5, -12.5},
      {u"-12,50 \u20AC", -12.5, -12.5},
      {u"12,50\u20AC", 12.5, 12.5},
      {u"\u20B9 1,234.00", 1234, 1234},
      {u"\u20BD 12,50", 12.5, 12.5},
      // a sign's UTF-8 bytes as the Western, Cyrillic, Greek and Japanese
      // code pages read them
      {u"\u00E2\u201A\u00AC31094.85", 31094.85, 31094.85},
      {u"\u0432\u201A\u00AC31094.85", 31094.85, 31094.85},
      {u"-\u0432\u201A\u00AC12.50", -12.5, -12.5},
      {u"\u03B2\u201A\u00AC12.50", 12.5, 12.5},
      {u"\u7AC4\uFF6C31094.85", 31094.85, 31094.85},
      {u"\u7AC4\uFF6C-12.50", -12.5, -12.5},
      {u"12,50 \u7AC4\uFF6C", 12.5, 12.5},
      {u"\u0412\u040812.50", 12.5, 12.5},
      {u"\uFF82\uFF63 12.50", 12.5, 12.5},
      // currencies in brackets and before a trailing minus
      {u"(8576.44 PLN)", -8576.44, -8576.44},
      {u"(PLN 8576.44)", -8576.44, -8576.44},
      {u"12.42 PLN-", -12.42, -12.42},
      {u"12.42- PLN", -12.42, -12.42},
      {u"(12.35)", -12.35, -12.35},
      {u"(12.37 EUR)", -12.37, -12.37},
      {u"-12.36 PLN", -12.36, -12.36},
      // a blank after the sign, and the typographic minus signs
      {u"- 12,34", -12.34, -12.34},
      {u"+ 12,34", 12.34, 12.34},
      {u"- 12,34 kr", -12.34, -12.34},
      {u"\u2212 12,34", -12.34, -12.34},
      {u"\u221212,34", -12.34, -12.34},
      {u"\u2013 12,34", -12.34, -12.34},
      {u"12,34\u2212", -12.34, -12.34},
      // grouping
      {u"7\u2019250.00", 7250, 7250},
      {u"-1\u2019234\u2019567.50", -1234567.5, -1234567.5},
      // the same apostrophe in UTF-8 read with the Western code page
      {u"7\u00E2\u20AC\u2122250.00", 7250, 7250},
      {u"-1\u00E2\u20AC\u2122012.00", -1012, -1012},
      {u"1 234,56", 1234.56, 1234.56},
      {u"1\u00A0234,56", 1234.56, 1234.56},
      {u"1\u202F234,56", 1234.56, 1234.56},
      {u"1\u2009234,56", 1234.56, 1234.56},
      // near misses: words no list holds, words joined to letters or to
      // a code's digits, the word alone, dates, times and card numbers
      {u"R-1001", kNo, -1001},
      {u"KR-12", kNo, -12},
      {u"12 PCS", kNo, 12},
      {u"12 HRS", kNo, 12},
      {u"PEN 12", kNo, 12},
      {u"DIN 476", kNo, 476},
      {u"ICA 12,50", kNo, 12.5},
      {u"SEKR 12", kNo, 12},
      {u"12 KRX", kNo, 12},
      {u"12kr50", kNo, kNo},
      {u"KR", kNo, kNo},
      {u"PLN", kNo, kNo},
      {u"- kr", kNo, kNo},
      {u"12.03.2024", kNo, kNo},
      {u"10:21", kNo, kNo},
      {u"4111 1111 1111 1111", kNo, kNo},
      {u"\u2013", kNo, kNo},
      // a letter of those scripts alone before the number is no sign
      {u"\u043212.50", kNo, 12.5},
      {u"\u7AC412.50", kNo, 12.5},
  };
  for (const auto& c : cases) Check(c);
}

// The list others use to tell a cell of currency codes or words: whole
// words in any letter case, no part of one.
TEST(AmountHelper, SideMarks) {
  const struct {
    const char16_t* text;
    int side;
  } cases[] = {
      {u"12.00 DR", -1}, {u"$163.10 DR", -1}, {u"12.00DR", -1}, {u"12.00 dr", -1}, {u" 12.00 DR ", -1},
      {u"12.00 CR", 1},  {u"$7409.48 CR", 1}, {u"12.00CR", 1},  {u"CR 12.00", 1},   {u"12.00 cr", 1},
      {u"12.00", 0},     {u"-12.00", 0},      {u"12.00 IDR", 0}, {u"12.00 SCR", 0},  {u"CR", 0},
      {u"DR", 0},        {u"(12.00)", 0},     {u"12.00-", 0},    {u"CREDIT 12", 0},  {u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TAmountHelper::SideMark(c.text), c.side) << ToUtf8(c.text);
}

TEST(CurrencyWords, WholeWordsInAnyCase) {
  for (const char16_t* code : {u"EUR", u"pln", u"Sek", u"IDR"}) EXPECT_TRUE(currency::IsCurrencyCode(code)) << ToUtf8(code);
  for (const char16_t* word : {u"KR", u"z\u0142", u"EURO", u"EU", u"", u"PCS"})
    EXPECT_FALSE(currency::IsCurrencyCode(word)) << ToUtf8(word);
  for (const char16_t* word : {u"EUR", u"eur", u"Pln", u"K\u010D", u"K\u010C", u"z\u0142", u"Z\u0141",
                               u"\u043B\u0432.", u"\u041B\u0412", u"kr", u"Kr.", u"R"})
    EXPECT_TRUE(currency::IsCurrencyWord(word)) << ToUtf8(word);
  for (const char16_t* word : {u"", u"EU", u"EURX", u"PCS", u"PEN", u"ALL", u" EUR", u"\u20AC", u"KRONOR"})
    EXPECT_FALSE(currency::IsCurrencyWord(word)) << ToUtf8(word);
}

// A currency sign's UTF-8 bytes as an ANSI code page reads them, at the
// start of a text: their length there, or 0.
TEST(CurrencyWords, MisreadSigns) {
  const struct {
    const char16_t* text;
    size_t length;
  } cases[] = {
      {u"\u00E2\u201A\u00AC12", 3},        // € with the Western page
      {u"\u0432\u201A\u00AC12", 3},        // with the Cyrillic
      {u"\u03B2\u201A\u00AC", 3},          // with the Greek
      {u"\u05D2\u201A\u00AC", 3},          // with the Hebrew
      {u"\u7AC4\uFF6C12", 2},              // with the Japanese
      {u"\u0412\u0408", 2},                // £ with the Cyrillic
      {u"\u00C2\u00A3", 2},                // £ with the Western
      {u"\uFF82\uFF63", 2},                // £ with the Japanese
      {u"\u00E2\u201A\u00B9", 3},          // ₹ with the Western
      {u"\u00E5\u2020\u2020", 3},          // 円 with the Western
      {u"\u00E2\u201A", 0},                // cut short
      {u"\u0432", 0},                      // a letter alone
      {u"\u62E2", 0},                      // £ with a Chinese page: a letter
      {u"\uFFFD\uFFFD\uFFFD", 0},          // any broken text
      {u"\u20AC", 0},                      // the sign itself
      {u"12\u00E2\u201A\u00AC", 0},        // not at the start
      {u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(currency::MisreadSignLength(c.text), c.length) << ToUtf8(c.text);
}

// A whole number with dots (commas) grouping its thousands reads as a
// decimal by default (with settings that write decimals with a comma) and
// as the whole number where the statement groups so.
TEST_F(AmountHelperTest, GroupedThousands) {
  struct Case {
    bool commas;  // commas group, read with German settings; else dots
    const char16_t* text;
    bool grouped;
    double byDefault, whenGrouped;
  };
  const Case cases[] = {
      {false, u"2.805", true, 2.805, 2805},
      {false, u"-2.805", true, -2.805, -2805},
      {false, u"2.805-", true, -2.805, -2805},
      {false, u"(2.805 PLN)", true, -2.805, -2805},
      {false, u"1.234.567", true, kNo, 1234567},
      {false, u"12.50", false, 12.5, 12.5},
      {false, u"1.234,56", false, 1234.56, 1234.56},
      {false, u"1.2345", false, 1.2345, 1.2345},
      {false, u"1234.567", false, 1234.567, 1234.567},
      {false, u"14.03.2024", false, kNo, kNo},
      {false, u".805", false, 0.805, 0.805},
      {true, u"7,580", true, 7.58, 7580},
      {true, u"-144,140", true, -144.14, -144140},
      {true, u"\u00A57,580", true, 7.58, 7580},
      {true, u"18,657,043", true, kNo, 18657043},
      {true, u"12,50", false, 12.5, 12.5},
      {true, u"1,234.56", false, 1234.56, 1234.56},
      {true, u"1.234,567", false, 1234.567, 1234.567},
      {true, u"1234,567", false, 1234.567, 1234.567},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    PinParser(c.commas ? test::GermanSettings() : test::UsSettings());
    EXPECT_EQ(c.commas ? TAmountHelper::CommaGroupedWhole(c.text) : TAmountHelper::DotGroupedWhole(c.text), c.grouped);
    TAmountHelper amounts(Ctx().Settings());
    for (bool grouping : {false, true}) {
      if (c.commas)
        amounts.SetCommasGroupThousands(grouping);
      else
        amounts.SetDotsGroupThousands(grouping);
      const double want = grouping ? c.whenGrouped : c.byDefault;
      double v = 7;
      EXPECT_EQ(amounts.TryConvertAmount(c.text, v, true), want != kNo);
      EXPECT_DOUBLE_EQ(v, want != kNo ? want : 0);
    }
  }
}

TEST_F(AmountHelperTest, OtherEntryPoints) {
  EXPECT_FALSE(Amounts().isThisAmount(u""));
  EXPECT_TRUE(Amounts().isThisAmount(u"12.00"));
  EXPECT_TRUE(Amounts().isThisAmount(u"12.00DR"));
  EXPECT_DOUBLE_EQ(Amounts().ConvertAmount(u"12.00DR"), -12);
  EXPECT_DOUBLE_EQ(Amounts().ConvertAmount(u"nothing"), 0);
  EXPECT_TRUE(Amounts().isThisEAmount(u"1.23E+15"));
  EXPECT_FALSE(Amounts().isThisEAmount(u"1E5"));
  EXPECT_FALSE(Amounts().isThisEAmount(u"123456789012345"));
  EXPECT_FALSE(Amounts().isThisEAmount(u"1.2E+15x"));
  EXPECT_EQ(TAmountHelper::AmountCleanup(u" 1.234,56 "), u"1234.56");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"(12.00)"), u"-12.00");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"12.00 cad"), u"12.00");
}

// A text the clean-up cannot bring to an amount's length is told from its
// start: MayCleanToAmount says no only where the clean-up and the reading
// find no amount, over random texts of the characters the clean-up removes
// and keeps, and says no to long texts of words, grouped digits and
// amounts, however long, once it has read past an amount's length.
TEST_F(AmountHelperTest, ALongTextIsNoAmountFromItsStart) {
  const UString alphabet = u"0123456789.,-+()$# 'DRCUSKTPOXYZabcdr\u20AC\u00A3\u00C2\u00A0\u0096_";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  size_t ruledOut = 0;
  for (int i = 0; i < 20000; ++i) {
    UString text;
    const size_t length = 200 + next() % 400;
    for (size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
    if (!TAmountHelper::MayCleanToAmount(text)) {
      ++ruledOut;
      double v = 0;
      EXPECT_FALSE(Amounts().TryConvertAmount(TAmountHelper::AmountCleanup(text), v, true)) << ToUtf8(text);
    }
  }
  // Both answers came up.
  EXPECT_GT(ruledOut, 1000u);
  EXPECT_LT(ruledOut, 19000u);
  // Amounts padded past an amount's length with what the clean-up removes
  // are read, and not ruled out.
  const char16_t* const removed[] = {u" ", u"$", u"USD", u"\u2019", u"'", u"KT", u"#", u"+", u"EUR", u"\u00C2",
                                     u"POS", u"GBP", u"\u20AC", u"usd", u"nzd", u"aud"};
  size_t read = 0;
  for (int i = 0; i < 2000; ++i) {
    const UString core = i % 2 ? u"-1,234.56" : u"98765.43";
    UString text;
    for (char16_t c : core) {
      text += c;
      const size_t padded = text.size() + 100 * (next() % 8);
      while (text.size() < padded) text += removed[next() % std::size(removed)];
    }
    double v = 0;
    if (!Amounts().TryConvertAmount(TAmountHelper::AmountCleanup(text), v, true)) continue;
    ++read;
    EXPECT_TRUE(TAmountHelper::MayCleanToAmount(text)) << ToUtf8(text);
  }
  EXPECT_GT(read, 500u);
  auto run = [](const char16_t* piece, size_t length) {
    UString out;
    while (out.size() < length) out += piece;
    return out;
  };
  for (const char16_t* piece : {u"ABCDEFGHIJ ", u"1,234", u"-12.50 ", u"1", u"caf\u00E9 12 "}) {
    SCOPED_TRACE(ToUtf8(piece));
    EXPECT_FALSE(TAmountHelper::MayCleanToAmount(run(piece, 1 << 20)));
    // What decides lies in the start: what follows changes nothing.
    EXPECT_FALSE(TAmountHelper::MayCleanToAmount(run(piece, 1000) + UString(1 << 20, u'$')));
  }
  EXPECT_TRUE(TAmountHelper::MayCleanToAmount(run(u"USD ", 1 << 20) + u"12.50"));
  EXPECT_TRUE(TAmountHelper::MayCleanToAmount(u"-1,234.56 CR"));
}

}  // namespace
}  // namespace kestrow
