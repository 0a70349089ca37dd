#include "workbook/model/CellAddress.h"

#include "tests/workbook/core/Pinned.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <unordered_set>

namespace kestrow {
namespace {

// Runs f and checks that it raises the core error id with the given text.
void ExpectCoreError(const std::string& what, const std::function<void()>& f, DzdErr id, const UString& message) {
  try {
    f();
    ADD_FAILURE() << what << ": no error";
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<int32_t>(id)) << what;
    EXPECT_EQ(ToUtf8(e.Message), ToUtf8(message)) << what;
  }
}

TEST(CellAddress, ReadSimpleColOverTextsAndBytes) {
  struct Case {
    const char* text;
    int pos;
    bool allowDollar;
    int expected;  // new position or -1
    int32_t col;
  };
  const std::string longLetters(100000, 'Z');
  const Case cases[] = {
      {"XFD1", 0, false, 3, 16384},
      {"XFE1", 0, false, -1, 0},
      {"a1", 0, false, 1, 1},
      {"xfd", 0, false, 3, 16384},
      {"AB12", 0, false, 2, 28},
      {"B12", 1, false, -1, 0},  // digits are no letters
      {"$B$3", 0, true, 3, 2},
      {"$B$3", 0, false, -1, 0},
      {"$$$$$$A1", 0, true, -1, 0},  // the dollars count towards the letters' limit
      {"AAAA1", 0, false, -1, 0},
      {"ZZZZ", 0, false, -1, 0},
      {longLetters.c_str(), 0, false, -1, 0},
      {"", 0, false, -1, 0},
      {"A1", 2, false, -1, 0},
      {"A1", 3, false, -1, 0},
      {"A1", -1, false, -1, 0},
      {"\xC3\x89" "1", 0, false, -1, 0},  // a non-ASCII letter is no column letter
  };
  for (const auto& c : cases) {
    const std::string bytes = c.text;
    const std::string shown = bytes.substr(0, 12);
    int32_t col = -7;
    EXPECT_EQ(TCellAddress::ReadSimpleCol(std::string_view(bytes), c.pos, c.allowDollar, col), c.expected) << shown;
    if (c.expected >= 0) {
      EXPECT_EQ(col, c.col) << shown;
    }
    col = -7;
    const UString text = FromUtf8(bytes);
    EXPECT_EQ(TCellAddress::ReadSimpleCol(UStringView(text), c.pos, c.allowDollar, col), c.expected) << shown;
    if (c.expected >= 0) {
      EXPECT_EQ(col, c.col) << shown;
    }
  }
}

TEST(CellAddress, ReadSimpleRowTakesTheRestOfTheText) {
  struct Case {
    const char* text;
    int pos;
    int expected;
    int32_t row;
  };
  const std::string manyNines = "B" + std::string(5000, '9');
  const std::string manyZeros = "B" + std::string(5000, '0') + "7";
  const Case cases[] = {
      {"B1048576", 1, 8, 1048576},
      {"B1048577", 1, -1, 0},
      {"B0", 1, -1, 0},
      {"B12x", 1, -1, 0},
      {"B", 1, -1, 0},
      {"B-1", 1, -1, 0},
      {"B 1", 1, -1, 0},
      {"B12", 7, -1, 0},
      {"B12", -1, -1, 0},
      {"B4294967297", 1, -1, 0},  // would wrap to 1 in 32 bits
      {manyNines.c_str(), 1, -1, 0},
      {manyZeros.c_str(), 1, 5002, 7},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.text;
    const std::string shown = bytes.substr(0, 12);
    int32_t row = -7;
    EXPECT_EQ(TCellAddress::ReadSimpleRow(std::string_view(bytes), c.pos, row), c.expected) << shown;
    if (c.expected >= 0) {
      EXPECT_EQ(row, c.row) << shown;
    }
    const UString text = FromUtf8(bytes);
    EXPECT_EQ(TCellAddress::ReadSimpleRow(UStringView(text), c.pos, row), c.expected) << shown;
    if (c.expected >= 0) {
      EXPECT_EQ(row, c.row) << shown;
    }
  }
}

TEST(CellAddress, EncodeColumn) {
  const std::pair<int32_t, const char16_t*> cases[] = {
      {1, u"A"},    {26, u"Z"},     {27, u"AA"},      {52, u"AZ"},          {702, u"ZZ"},
      {703, u"AAA"}, {16384, u"XFD"}, {0, u""}, {-5, u""}, {INT32_MAX, u"FXSHRXW"},
  };
  for (const auto& [col, letters] : cases) EXPECT_EQ(TCellAddress::EncodeColumn(col), letters) << col;
}

TEST(CellAddress, A1ReferencesReadAndWrite) {
  struct Case {
    const char16_t* text;
    const char16_t* sheet;
    int32_t row;
    int32_t col;
    bool rowAbsolute;
    bool colAbsolute;
    const char16_t* written;
  };
  const Case cases[] = {
      {u"B12", u"", 12, 2, false, false, u"B12"},
      {u"$B$12", u"", 12, 2, true, true, u"$B$12"},
      {u"b$12", u"", 12, 2, true, false, u"B$12"},
      {u"$ab3", u"", 3, 28, false, true, u"$AB3"},
      {u"XFD1048576", u"", 1048576, 16384, false, false, u"XFD1048576"},
      {u"'My Sheet'!$AB$3", u"MY SHEET", 3, 28, true, true, u"'MY SHEET'!$AB$3"},
      {u"Sheet1!a1", u"SHEET1", 1, 1, false, false, u"SHEET1!A1"},
      {u"'O''Neil'!C3", u"O'NEIL", 3, 3, false, false, u"'O''NEIL'!C3"},
      {u"'A!B'!C3", u"A!B", 3, 3, false, false, u"'A!B'!C3"},
  };
  for (const auto& c : cases) {
    const std::string shown = ToUtf8(c.text);
    TCellAddress a = TCellAddress::Create(UStringView(c.text));
    EXPECT_TRUE(a.HasValue()) << shown;
    EXPECT_EQ(a.Sheet, c.sheet) << shown;
    EXPECT_EQ(a.Row, c.row) << shown;
    EXPECT_EQ(a.Col, c.col) << shown;
    EXPECT_EQ(a.RowAbsolute, c.rowAbsolute) << shown;
    EXPECT_EQ(a.ColAbsolute, c.colAbsolute) << shown;
    EXPECT_EQ(a.Get_CellRef(), c.written) << shown;
  }
  // Built from its parts the sheet keeps its case.
  EXPECT_EQ(TCellAddress::Create(u"My Sheet", 3, 28, true, true).Get_CellRef(), u"'My Sheet'!$AB$3");
  // A reused address forgets the marks and the sheet of the previous text.
  TCellAddress a = TCellAddress::Create(u"S!$A$1");
  ASSERT_TRUE(a.TrySetCellRef(u"C4"));
  EXPECT_EQ(a, TCellAddress::Create(4, 3));
}

TEST(CellAddress, TextsThatAreNoA1Reference) {
  const std::u16string longDigits = u"A" + std::u16string(10000, u'9');
  const std::u16string longSheet = std::u16string(10000, u'\'');
  const UStringView texts[] = {
      u"", u"$", u"$$A1", u"A$$1", u"1A", u"A", u"A1 ", u" A1", u"XFE1", u"A1048577", u"A0",
      u"!A1", u"'Sheet!A1", u"''!A1", u"'S'A1", u"Sheet1!", u"A1:B2", u"R1C1", longDigits, longSheet,
  };
  for (UStringView t : texts) {
    TCellAddress a;
    EXPECT_FALSE(a.TrySetCellRef(t)) << ToUtf8(t.substr(0, 12));
  }
}

TEST(CellAddress, R1C1References) {
  struct Case {
    const char16_t* text;
    int32_t baseRow;  // 1-based reference cell
    int32_t baseCol;
    bool ok;
    int32_t row;  // -1: no row part
    int32_t col;  // -1: no column part
    bool rowAbsolute;
    bool colAbsolute;
  };
  const Case cases[] = {
      {u"R[-1]C", 1, 1, true, 1048576, 1, false, false},
      {u"R[1]C", 1, 1, true, 2, 1, false, false},
      {u"RC[-1]", 1, 1, true, 1, 16384, false, false},
      {u"R[2]C[-3]", 10, 10, true, 12, 7, false, false},
      {u"R[1048576]C", 1, 1, true, 1, 1, false, false},  // a full turn
      {u"R12C2", 5, 5, true, 12, 2, true, true},
      {u"rc", 5, 7, true, 5, 7, false, false},
      {u"R[]C", 5, 7, true, 5, 7, false, false},
      {u"R5", 1, 1, true, 5, -1, true, false},
      {u"C3", 1, 1, true, -1, 3, false, true},
      {u"R1C1  ", 1, 1, true, 1, 1, true, true},
      {u"R1048576C16384", 1, 1, true, 1048576, 16384, true, true},
      {u"", 1, 1, false, 0, 0, false, false},
      {u"X1", 1, 1, false, 0, 0, false, false},
      {u"R[1", 1, 1, false, 0, 0, false, false},
      {u"R[-x]C", 1, 1, false, 0, 0, false, false},
      {u"R0C1", 1, 1, false, 0, 0, false, false},
      {u"R1048577C1", 1, 1, false, 0, 0, false, false},
      {u"R1C16385", 1, 1, false, 0, 0, false, false},
      {u"R99999999999999999999C1", 1, 1, false, 0, 0, false, false},
      {u"R1C1x", 1, 1, false, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    const std::string shown = ToUtf8(c.text);
    TCellAddress a;
    TR1C1Parts parts;
    ASSERT_EQ(a.TrySetCellRef(c.text, true, c.baseRow, c.baseCol, parts), c.ok) << shown;
    if (!c.ok) continue;
    EXPECT_EQ(a.Row, c.row) << shown;
    EXPECT_EQ(a.Col, c.col) << shown;
    EXPECT_EQ(a.RowAbsolute, c.rowAbsolute) << shown;
    EXPECT_EQ(a.ColAbsolute, c.colAbsolute) << shown;
    EXPECT_EQ(parts.HasRow, c.row >= 0) << shown;
    EXPECT_EQ(parts.HasCol, c.col >= 0) << shown;
  }
  TCellAddress a;
  ASSERT_TRUE(a.TrySetCellRef(u"'My Sheet'!R[-1]C[2]", true, 5, 5));
  EXPECT_EQ(a.Sheet, u"MY SHEET");
  EXPECT_EQ(a.CellRefR1C1(4, 4), u"'MY SHEET'!R[-1]C[2]");  // zero-based reference cell
  EXPECT_EQ(a.Get_CellRef(), u"'MY SHEET'!G4");
  EXPECT_EQ(TCellAddress::Create(12, 2, true, false).CellRefR1C1(11, 0), u"R12C[1]");
  EXPECT_EQ(TCellAddress::GetR1SimpleRef(5, 4, false), u"");
}

TEST(CellAddress, QuoteSheetQuotesWhatWouldReadOtherwise) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Sheet1", u"Sheet1"},
      {u"_x.y?", u"_x.y?"},
      {u"\\tab", u"\\tab"},
      {u"[Book1]Sheet", u"[Book1]Sheet"},
      {u"Road", u"Road"},       // R followed by text is no row
      {u"CASH", u"CASH"},
      {u"XFE1", u"XFE1"},       // beyond the last column
      {u"", u""},
      {u"O'Neil", u"'O''Neil'"},
      {u"My Sheet", u"'My Sheet'"},
      {u"1st", u"'1st'"},
      {u"A\u00f1o", u"'A\u00f1o'"},
      {u"[Book1", u"'[Book1'"},
      {u"[Book1]", u"'[Book1]'"},
      {u"[Book1]1", u"'[Book1]1'"},
      {u"a[b]c", u"'a[b]c'"},
      // Reserved names: cell references in either form, R, C and the logical constants.
      {u"A1", u"'A1'"},
      {u"xfd1048576", u"'xfd1048576'"},
      {u"TRUE", u"'TRUE'"},
      {u"fAlSe", u"'fAlSe'"},
      {u"r", u"'r'"},
      {u"C", u"'C'"},
      {u"RC", u"'RC'"},
      {u"R1C1", u"'R1C1'"},
      {u"C3", u"'C3'"},
      {u"R2D2", u"'R2D2'"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(TCellAddress::QuoteSheet(name), quoted) << ToUtf8(name);
}

TEST(CellAddress, CharacterSteps) {
  char16_t ch = 0;
  EXPECT_TRUE(TCellAddress::PeekChar(1, u"ab", ch));
  EXPECT_EQ(ch, u'b');
  EXPECT_FALSE(TCellAddress::PeekChar(2, u"ab", ch));
  EXPECT_FALSE(TCellAddress::PeekChar(-1, u"ab", ch));
  int pos = 2;
  TCellAddress::NextChar(pos, u"ab", 8192);
  EXPECT_EQ(pos, 2);  // stays at the end
  TCellAddress::NextCharPc(pos, u"ab", 8192);
  EXPECT_EQ(pos, 3);
}

TEST(CellAddress, Errors) {
  PinnedSettings pin(FormatSettings::Invariant());
  struct Case {
    const char* what;
    std::function<void()> f;
    DzdErr id;
    const char16_t* message;
  };
  TCellAddress a = TCellAddress::Create(1, 1);
  const std::vector<Case> cases = {
      {"row below 0", [&] { a.Set_Row(-1); }, DzdErr::InvalidRowIndex, u"Invalid row index: \"-1\""},
      {"row past the grid", [&] { a.Set_Row(1048577); }, DzdErr::InvalidRowIndex, u"Invalid row index: \"1048577\""},
      {"column below 0", [&] { a.Set_Col(-1); }, DzdErr::InvalidColumnIndex, u"Invalid column index: \"-1\""},
      {"column past the grid", [&] { a.Set_Col(16385); }, DzdErr::InvalidColumnIndex,
       u"Invalid column index: \"16385\""},
      {"cell", [] { TCellAddress::Create(u"XFE1"); }, DzdErr::InvalidCell, u"Invalid Cell: \"XFE1\""},
      {"cell by Set_CellRef", [&] { a.Set_CellRef(u"A1B"); }, DzdErr::InvalidCell, u"Invalid Cell: \"A1B\""},
      {"empty range", [] { TXlsCellRange::Create(u""); }, DzdErr::InvalidRange,
       u"Invalid range: \"\". A valid range is for example A1:A2"},
      {"range with a sheet", [] { TXlsCellRange::Create(u"Sheet1!A1:B2"); }, DzdErr::InvalidRange,
       u"Invalid range: \"Sheet1!A1:B2\". A valid range is for example A1:A2"},
      {"range with a sheet on its second corner", [] { TXlsCellRange::Create(u"A1:Sheet1!B2"); },
       DzdErr::InvalidRange, u"Invalid range: \"A1:Sheet1!B2\". A valid range is for example A1:A2"},
      {"open range", [] { TXlsCellRange::Create(u" A1: "); }, DzdErr::InvalidCell, u"Invalid Cell: \"A1:\""},
      {"blank range", [] { TXlsCellRange::Create(u"  "); }, DzdErr::InvalidCell, u"Invalid Cell: \"\""},
      {"mixed corners", [] { TXlsCellRange::Create(u"A1:B"); }, DzdErr::InvalidCell, u"Invalid Cell: \"A1:B\""},
      {"lone column", [] { TXlsCellRange::Create(u"A"); }, DzdErr::InvalidCell, u"Invalid Cell: \"A\""},
      {"three corners", [] { TXlsCellRange::Create(u"A1:B2:C3"); }, DzdErr::InvalidCell,
       u"Invalid Cell: \"A1:B2:C3\""},
      {"column past the grid in a range", [] { TXlsCellRange::Create(u"A1:XFE2"); }, DzdErr::InvalidCell,
       u"Invalid Cell: \"A1:XFE2\""},
      {"text too long for a formula", [] { int p = 8191; TCellAddress::NextCharPc(p, u"abc", 8192); },
       DzdErr::FormulaTooLong, u"Formula too long: \"abc\"'"},
  };
  for (const auto& c : cases) ExpectCoreError(c.what, c.f, c.id, c.message);
  // The limits themselves are allowed.
  a.Set_Row(1048576);
  a.Set_Col(16384);
  a.Set_Row(0);
  a.Set_Col(0);
  EXPECT_EQ(a, TCellAddress::Create(0, 0));
}

TEST(CellAddress, EqualityIgnoresOnlyTheNullMark) {
  const TCellAddress base = TCellAddress::Create(u"S", 3, 4, true, false);
  EXPECT_EQ(TCellAddress::Create(0, 0), TCellAddress::Empty());
  EXPECT_TRUE(TCellAddress::Empty().IsNull());
  EXPECT_FALSE(TCellAddress::Create(0, 0).IsNull());
  const TCellAddress others[] = {
      TCellAddress::Create(u"S", 4, 4, true, false), TCellAddress::Create(u"S", 3, 5, true, false),
      TCellAddress::Create(u"S", 3, 4, false, false), TCellAddress::Create(u"S", 3, 4, true, true),
      TCellAddress::Create(u"s", 3, 4, true, false),
  };
  std::unordered_set<TCellAddress> set{base};
  for (const auto& o : others) {
    EXPECT_NE(base, o) << ToUtf8(o.Get_CellRef());
    EXPECT_EQ(set.count(o), 0u) << ToUtf8(o.Get_CellRef());
  }
  EXPECT_EQ(set.count(TCellAddress::Create(u"S", 3, 4, true, false)), 1u);
}

TEST(XlsCellRange, ReadsRangeTexts) {
  struct Case {
    const char16_t* text;
    int32_t top, left, bottom, right;
  };
  const Case cases[] = {
      {u"A1:B2", 1, 1, 2, 2},
      {u" $A$1:$c$10 ", 1, 1, 10, 3},
      {u"B3", 3, 2, 3, 2},
      {u"C5:A1", 1, 1, 5, 3},
      {u"A:C", 1, 1, 1048576, 3},
      {u"$2:$5", 2, 1, 5, 16384},
      {u"XFD1048576:XFD1048576", 1048576, 16384, 1048576, 16384},
  };
  for (const auto& c : cases) {
    const TXlsCellRange r = TXlsCellRange::Create(UStringView(c.text));
    EXPECT_EQ(r, TXlsCellRange::Create(c.top, c.left, c.bottom, c.right)) << ToUtf8(c.text);
  }
}

TEST(XlsCellRange, ValuesAndOperations) {
  EXPECT_TRUE(TXlsCellRange::Null().IsNull());
  EXPECT_FALSE(TXlsCellRange::Create().IsNull());
  EXPECT_EQ(TXlsCellRange::FullRange().Get_RowCount(), 1048576);
  EXPECT_EQ(TXlsCellRange::FullRange().Get_ColCount(), 16384);

  const TXlsCellRange r = TXlsCellRange::Create(2, 3, 5, 4);  // rows 2..5, columns 3..4
  EXPECT_EQ(r.Get_RowCount(), 4);
  EXPECT_EQ(r.Get_ColCount(), 2);
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_TRUE(r.Contains(5, 4));
  EXPECT_FALSE(r.Contains(1, 3));
  EXPECT_FALSE(r.Contains(6, 3));
  EXPECT_FALSE(r.Contains(2, 2));
  EXPECT_FALSE(r.Contains(2, 5));

  EXPECT_EQ(r.Offset(10, 20), TXlsCellRange::Create(10, 20, 13, 21));
  EXPECT_EQ(r.OffsetForIns(10, 20, TDzdInsertMode::ShiftRowDown), TXlsCellRange::Create(10, 0, 13, 1));
  EXPECT_EQ(r.OffsetForIns(10, 20, TDzdInsertMode::ShiftColRight), TXlsCellRange::Create(0, 20, 3, 21));
  EXPECT_EQ(r.OffsetForIns(10, 20, TDzdInsertMode::ShiftRangeDown), r.Offset(10, 20));
  EXPECT_EQ(r.Transpose(), TXlsCellRange::Create(3, 2, 4, 5));
  EXPECT_EQ(r.Dec(), TXlsCellRange::Create(1, 2, 4, 3));
  EXPECT_EQ(r.Dec().Inc(), r);

  TCellAddress top;
  TXlsCellRange::CalcTopCell({r, TXlsCellRange::Create(7, 1, 8, 1), TXlsCellRange::Null()}, false, top);
  EXPECT_EQ(top, TCellAddress::Create(2, 1));
  TXlsCellRange::CalcTopCell({r}, true, top);
  EXPECT_EQ(top, TCellAddress::Create(3, 4));
  TXlsCellRange::CalcTopCell({}, true, top);
  EXPECT_EQ(top, TCellAddress::Create(1, 1));

  const TXlsCellRange others[] = {
      TXlsCellRange::Create(1, 3, 5, 4), TXlsCellRange::Create(2, 2, 5, 4), TXlsCellRange::Create(2, 3, 6, 4),
      TXlsCellRange::Create(2, 3, 5, 5), TXlsCellRange{false, 3, 2, 4, 5},
  };
  std::unordered_set<TXlsCellRange> set{r};
  for (const auto& o : others) {
    EXPECT_NE(r, o);
    EXPECT_EQ(set.count(o), 0u);
  }
  EXPECT_NE(TXlsCellRange::Null(), TXlsCellRange::Create(-1, -1, -1, -1));
}

}  // namespace
}  // namespace kestrow
