/*
 * Tests how XF records are decoded from raw BIFF8 and BIFF5 bodies into fonts, formats, alignment,
 * protection, linked-style flags, and fills and borders shared through TBorderList and
 * TPatternList. Byte bodies are built with the Body helper, decoded, and compared field by field
 * against a Decoded expectation. Later tests check equality and hashing, copying, wrap rules,
 * merging with a parent style, and building a record from a TDzdFormat against a Globals set of
 * lists. Further tests cover the index cache of TXFRecordList under add, insert, delete, replace
 * and InvalidateCache, Pxl merges of XF and font lists, and BIFF8 colour indexes.
 */
#include "workbook/model/CellFormats.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/XFMap.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// Little-endian body builder: words and 32-bit values at offsets.
struct Body {
  // Starts zero-filled, so any offset the test never writes decodes as zero.
  TBytes Bytes;
  explicit Body(size_t size) : Bytes(size, 0) {}
  // Writes the low byte first, so W(4, 0x1234) stores 0x34 at offset 4 and 0x12 at offset 5; `at +
  // 1` must lie inside the body.
  Body& W(size_t at, uint16_t v) {
    Bytes[at] = static_cast<uint8_t>(v);
    Bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  // Writes two little-endian words, low word first, so C(10, 0x00090001) puts 0x0001 at offset 10
  // and 0x0009 at offset 12.
  Body& C(size_t at, uint32_t v) { return W(at, static_cast<uint16_t>(v)).W(at + 2, static_cast<uint16_t>(v >> 16)); }
};

// The lists of one workbook's globals.
struct Globals {
  TFontList Fonts;
  TFormatRecordList Formats;
  TStyleRecordList Styles;
  TXFRecordList StyleXF;
  TXFRecordList CellXF;
  TBorderList Borders;
  TPatternList Fills;
  // Declared last because members are initialised in declaration order, so the lists it is given
  // already exist; CellXF is not passed to it.
  TXFGlobals View{Fonts, Formats, Styles, StyleXF, Borders, Fills};
};

// Moves cell indexes down by 16 and style parents up by 100, so the decoded parent shows whether
// and how the map was applied.
class ShiftingMap : public TXFMap {
 public:
  int32_t GetCellXF2007(int32_t fileXF) const override { return fileXF - 16; }
  int32_t GetStyleXF2007(int32_t fileParent) const override { return fileParent + 100; }
};

// Packs the six linked flags into bits 0 to 5 (number format, font, alignment, border, pattern,
// protection), so a record whose groups all follow the parent gives 0x3F.
uint8_t LinkedMask(const TLinkedStyle& l) {
  return static_cast<uint8_t>(l.LinkedNumericFormat | l.LinkedFont << 1 | l.LinkedAlignment << 2 | l.LinkedBorder << 3 |
                              l.LinkedPattern << 4 | l.LinkedProtection << 5);
}

// Field order matches the brace lists in the case tables, which fill it positionally.
struct Decoded {
  int32_t Font, Format;
  bool Locked, Hidden, IsStyle, Lotus;
  int32_t Parent;
  THFlxAlignment H;
  bool Wrap;
  TVFlxAlignment V;
  bool JustLast;
  uint8_t Rotation, Indent;
  bool Shrink;
  uint8_t ReadingOrder;
  uint8_t Linked;  // bit per group as in LinkedMask
  bool Pivot;
  int32_t Pattern;
  TExcelColor Fg, Bg;
  TDzdBorders Borders;
};

// Id 0xE0, AutomaticChoose and ExtraFlag are the same for every case, so they are checked against
// constants rather than taken from Decoded.
void ExpectDecoded(const TXFRecord& r, const Decoded& e) {
  EXPECT_EQ(r.Get_GetId(), 0xE0);
  EXPECT_EQ(r.Get_FontIndex(), e.Font);
  EXPECT_EQ(r.Get_FormatIndex(), e.Format);
  EXPECT_EQ(r.Get_Locked(), e.Locked);
  EXPECT_EQ(r.Get_Hidden(), e.Hidden);
  EXPECT_EQ(r.Get_IsStyle(), e.IsStyle);
  EXPECT_EQ(r.Get_LotusPrefix(), e.Lotus);
  EXPECT_EQ(r.Get_Parent(), e.Parent);
  EXPECT_EQ(r.Get_HAlignment(), e.H);
  EXPECT_EQ(r.Get_WrapText(), e.Wrap);
  EXPECT_EQ(r.Get_VAlignment(), e.V);
  EXPECT_EQ(r.Get_JustLast(), e.JustLast);
  EXPECT_EQ(r.Get_Rotation(), e.Rotation);
  EXPECT_EQ(r.Get_Indent(), e.Indent);
  EXPECT_EQ(r.Get_ShrinkToFit(), e.Shrink);
  EXPECT_EQ(r.Get_IReadOrder(), e.ReadingOrder);
  EXPECT_FALSE(r.Get_LinkedStyle().AutomaticChoose);
  EXPECT_EQ(LinkedMask(r.Get_LinkedStyle()), e.Linked);
  EXPECT_EQ(r.Get_PivotButton(), e.Pivot);
  EXPECT_FALSE(r.Get_ExtraFlag());
  ASSERT_NE(r.Get_Fill(), nullptr);
  EXPECT_EQ(r.Get_Fill()->Pattern, e.Pattern);
  EXPECT_EQ(r.Get_Fill()->FgColor, e.Fg);
  EXPECT_EQ(r.Get_Fill()->BgColor, e.Bg);
  ASSERT_NE(r.Get_Borders(), nullptr);
  EXPECT_EQ(*r.Get_Borders(), e.Borders);
}

TExcelColor Ix(int32_t i) { return TExcelColor::FromBiff8ColorIndex(i); }
TDzdOneBorder Line(int32_t style, int32_t color) { return TDzdOneBorder{style, Ix(color)}; }
// Takes the sides in left, right, top, bottom order; the diagonal defaults to style 0 with colour
// 0, and diagonal style to 0.
TDzdBorders Lines(TDzdOneBorder l, TDzdOneBorder r, TDzdOneBorder t, TDzdOneBorder b, TDzdOneBorder d = Line(0, 0),
                  int32_t diag = 0) {
  TDzdBorders x;
  x.Left = l, x.Right = r, x.Top = t, x.Bottom = b, x.Diagonal = d, x.DiagonalStyle = diag;
  return x;
}

TEST(TXFRecord, DecodesBiff8Bodies) {
  struct Case {
    const char* Name;
    Body Data;
    const TXFMap* Map;
    Decoded Expected;
  };
  const ShiftingMap map;
  // Worked BIFF8 layout, as the cases use it: the word at 6 gives horizontal alignment 0x07 >> 0 =
  // 7 (distributed), wrap bit 3, vertical (0x40 >> 4) = 4, and rotation 135 from the high byte.
  // Bits 10 to 15 at offset 8 are used-attribute bits, so 0x05 << 10 marks number format and
  // alignment as own, giving linked mask 0x3F & ~0x05 = 0x3A. The stored pattern is one more than
  // the raw field, so raw 0 becomes 1, raw 1 becomes 2 and raw 0x3F becomes 64. In the map case,
  // parent 2 is decoded as 102 through GetStyleXF2007. The style case has parent 0xFFF, from
  // 0xFFF5 >> 4.
  const std::vector<Case> cases = {
      {"default cell format, every group from the parent",
       Body(20).W(0, 0).W(2, 0).W(4, 0x0001).W(6, 0x0020).W(8, 0).C(10, 0).C(14, 0).W(18, 0x40 | 0x41 << 7),
       nullptr,
       {0, 0, true, false, false, false, 0, THFlxAlignment::general, false, TVFlxAlignment::bottom, false, 0, 0, false,
        0, 0x3F, false, 1, Ix(0x40), Ix(0x41), Lines(Line(0, 0), Line(0, 0), Line(0, 0), Line(0, 0))}},
      {"every field set",
       Body(20)
           .W(0, 5)
           .W(2, 164)
           .W(4, 0x0003 | 0x0008 | 7 << 4)
           .W(6, 0x07 | 0x08 | 0x40 | 0x80 | 135 << 8)
           .W(8, 0x000F | 0x10 | 0x80 | 0x3F << 10)
           .C(10, 1 | 2 << 4 | 5 << 8 | 13 << 12 | 10u << 16 | 12u << 23 | 1u << 30 | 1u << 31)
           .C(14, 8 | 9 << 7 | 0x40u << 14 | 7u << 21 | 0x3Fu << 26)
           .W(18, 17 | 22 << 7 | 0x4000),
       nullptr,
       {5, 164, true, true, false, true, 7, THFlxAlignment::distributed, true, TVFlxAlignment::distributed, true, 135,
        15, true, 2, 0x00, true, 64, Ix(17), Ix(22),
        Lines(Line(1, 10), Line(2, 12), Line(5, 8), Line(13, 9), Line(7, 0x40), 3)}},
      {"cell format through the XF map, some groups own",
       Body(20).W(0, 1).W(2, 14).W(4, 2 << 4).W(6, 0x12).W(8, 0x05 << 10).C(10, 0).C(14, 1u << 26).W(18, 10 | 9 << 7),
       &map,
       {1, 14, false, false, false, false, 102, THFlxAlignment::center, false, TVFlxAlignment::center, false, 0, 0,
        false, 0, 0x3A, false, 2, Ix(10), Ix(9), Lines(Line(0, 0), Line(0, 0), Line(0, 0), Line(0, 0))}},
      {"style format keeps its parent even with a map",
       Body(20).W(0, 0).W(2, 0).W(4, 0xFFF5).W(6, 0).W(8, 0x3F << 10).C(10, 0).C(14, 0).W(18, 0),
       &map,
       {0, 0, true, false, true, false, 0xFFF, THFlxAlignment::general, false, TVFlxAlignment::top, false, 0, 0, false,
        0, 0x00, false, 1, Ix(0), Ix(0), Lines(Line(0, 0), Line(0, 0), Line(0, 0), Line(0, 0))}},
  };
  // Each case gets fresh lists, so Owns confirms that the record's fill and border came from
  // exactly the lists passed to FromBiff8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBorderList borders;
    TPatternList fills;
    auto r = TXFRecord::FromBiff8(c.Data.Bytes, borders, fills, c.Map);
    ExpectDecoded(*r, c.Expected);
    EXPECT_TRUE(borders.Owns(r->Get_Borders()));
    EXPECT_TRUE(fills.Owns(r->Get_Fill()));
  }
}

TEST(TXFRecord, DecodesBiff5Bodies) {
  struct Case {
    const char* Name;
    Body Data;
    Decoded Expected;
  };
  // Every BIFF5 case shares font 6, format 3, locked and parent 1, and varies only the alignment
  // word and the two 32-bit border and fill fields.
  auto body = [](uint16_t options6, uint32_t options8, uint32_t options12) {
    return Body(16).W(0, 6).W(2, 3).W(4, 0x0001 | 1 << 4).W(6, options6).C(8, options8).C(12, options12);
  };
  // Foreground 12 in bits 0 to 6, background 13 from bit 7, raw pattern 3 from bit 16, which
  // decodes to pattern 4.
  const uint32_t fill = 12 | 13 << 7 | 3u << 16;
  // Bottom style 2 from bit 22 and bottom colour 20 from bit 25, sharing the 32-bit value at
  // offset 8 with the fill.
  const uint32_t bottom = 2u << 22 | 20u << 25;
  // Field order at offset 12 differs from the expected border order: top style 1, left style 3,
  // right style 5, then top colour 8, left colour 16 and right colour 0x40.
  const uint32_t sides = 1 | 3 << 3 | 5 << 6 | 8u << 9 | 16u << 16 | 0x40u << 23;
  const TDzdBorders lines = Lines(Line(3, 16), Line(5, 0x40), Line(1, 8), Line(2, 20), TDzdOneBorder());  // no diagonal
  // The high byte of the word at 6 holds orientation in bits 0 and 1 and used-attribute bits from
  // bit 2. Orientation 1, 2 and 3 become rotation 255, 90 and 180, and used bits 0x01 and 0x20
  // give linked masks 0x3E and 0x1F.
  const std::vector<Case> cases = {
      {"orientation 0", body(0x0000 | 0x00 << 8, fill | bottom, sides),
       {6, 3, true, false, false, false, 1, THFlxAlignment::general, false, TVFlxAlignment::top, false, 0, 0, false, 0,
        0x3F, false, 4, Ix(12), Ix(13), lines}},
      {"orientation 1 is stacked", body(0x0023 | (1 | 0x3F << 2) << 8, fill | bottom, sides),
       {6, 3, true, false, false, false, 1, THFlxAlignment::right, false, TVFlxAlignment::bottom, false, 255, 0, false,
        0, 0x00, false, 4, Ix(12), Ix(13), lines}},
      {"orientation 2", body(0x000B | (2 | 0x01 << 2) << 8, fill | bottom, sides),
       {6, 3, true, false, false, false, 1, THFlxAlignment::right, true, TVFlxAlignment::top, false, 90, 0, false, 0,
        0x3E, false, 4, Ix(12), Ix(13), lines}},
      {"orientation 3", body(0x0000 | (3 | 0x20 << 2) << 8, fill | bottom, sides),
       {6, 3, true, false, false, false, 1, THFlxAlignment::general, false, TVFlxAlignment::top, false, 180, 0, false,
        0, 0x1F, false, 4, Ix(12), Ix(13), lines}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBorderList borders;
    TPatternList fills;
    ExpectDecoded(*TXFRecord::FromBiff5(c.Data.Bytes, borders, fills, nullptr), c.Expected);
  }
}

TEST(TXFRecord, ShortBodiesAreReadErrorsThatRegisterNothing) {
  struct Case {
    bool Biff8;
    size_t Size;
  };
  // BIFF8 bodies need 20 bytes and BIFF5 bodies 16, so sizes 19 and 15 are one byte short.
  for (const Case& c : std::vector<Case>{{true, 0}, {true, 3}, {true, 19}, {false, 0}, {false, 15}}) {
    SCOPED_TRACE(testing::Message() << (c.Biff8 ? "BIFF8 " : "BIFF5 ") << c.Size);
    TBorderList borders;
    TPatternList fills;
    // All bits set, so any partly decoded record would ask for a border and a fill; the count
    // checks show that none were added.
    TBytes body(c.Size, 0xFF);
    try {
      if (c.Biff8) TXFRecord::FromBiff8(body, borders, fills, nullptr);
      else TXFRecord::FromBiff5(body, borders, fills, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EDazaDudXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode, static_cast<int32_t>(XlsErr::ErrorReadingRecord));
    }
    EXPECT_EQ(borders.Count(), 0);
    EXPECT_EQ(fills.Count(), 0);
  }
}

TEST(TXFRecord, ActualFontIndexSkipsFourAndFallsBackToFontZero) {
  struct Case {
    uint16_t Index;
    int32_t Fonts, Expected;
  };
  // Index 4 decodes as 3, and indexes above 4 drop by one (5 to 4, 6 to 5). A result not below the
  // font count falls back to 0, so 7 of 6 and 5 of 4 give 0, and any index with no fonts gives 0.
  for (const Case& c : std::vector<Case>{{0, 6, 0}, {3, 6, 3}, {4, 6, 3}, {5, 6, 4}, {6, 6, 5}, {7, 6, 0}, {5, 4, 0},
                                         {2, 0, 0}}) {
    TBorderList borders;
    TPatternList fills;
    auto r = TXFRecord::FromBiff8(Body(20).W(0, c.Index).Bytes, borders, fills, nullptr);
    EXPECT_EQ(r->GetActualFontIndex(c.Fonts), c.Expected) << "font index " << c.Index << " of " << c.Fonts;
  }
}

TEST(TXFRecord, NumberFormatFollowingTheStyleKeepsItsOwnId) {
  Globals g;
  g.Formats.SetFormat(164, u"0.000");
  g.Fonts.Add(TDzdFont::Create());
  // Used-attribute bits all clear: every group, the number format too, follows the parent.
  auto r = TXFRecord::FromBiff8(Body(20).W(2, 164).Bytes, g.Borders, g.Fills, nullptr);
  EXPECT_TRUE(r->Get_LinkedStyle().LinkedNumericFormat);
  EXPECT_EQ(r->Get_FormatIndex(), 164);
  // With no styles registered, the custom id still resolves to its string through the format list.
  EXPECT_EQ(r->DzdFormat(g.Styles, g.Fonts, g.Formats).Format, u"0.000");
}

TEST(TXFRecord, EqualContentSharesBordersAndFillsAndCompares) {
  TBorderList borders;
  TPatternList fills;
  // Left border style 1 with colour 9, and fill colours 10 and 9.
  const Body base = Body(20).W(0, 1).C(10, 1 | 9u << 16).W(18, 10 | 9 << 7);
  auto a = TXFRecord::FromBiff8(base.Bytes, borders, fills, nullptr);
  auto b = TXFRecord::FromBiff8(base.Bytes, borders, fills, nullptr);
  // Decoding equal content twice hands back the same border and fill instances, so only one border
  // is registered.
  EXPECT_EQ(a->Get_Borders(), b->Get_Borders());
  EXPECT_EQ(a->Get_Fill(), b->Get_Fill());
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_EQ(borders.Count(), 1);

  Body other = base;
  // Changing only the foreground colour to 11 makes a new fill, and the records stop being equal.
  other.W(18, 11 | 9 << 7);
  auto c = TXFRecord::FromBiff8(other.Bytes, borders, fills, nullptr);
  EXPECT_NE(c->Get_Fill(), a->Get_Fill());
  EXPECT_FALSE(a->Equals(*c));
  b->Set_Rotation(45);
  EXPECT_FALSE(a->Equals(*b));
  // A content-equal fill of another list is another instance.
  TPatternList otherFills;
  b->Set_Rotation(0);
  // Equals compares fill instances, not fill content.
  b->Set_Fill(otherFills.Add(*a->Get_Fill()));
  EXPECT_FALSE(a->Equals(*b));
}

TEST(TXFRecord, CopiesAreEqualAndCarryTheirExtensionRecords) {
  TBorderList borders;
  TPatternList fills;
  TXFRecordList list, copy;
  list.Add(TXFRecord::FromBiff8(Body(20).W(0, 3).Bytes, borders, fills, nullptr));
  // An extension record with a two-byte body, so that copies can be checked for carrying it.
  list[0].AddFutureStorage(TRecordPtr<TxBaseRecord>(new TxBaseRecord(0x87D, TBytes{1, 2})));
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_NE(&copy[0], &list[0]);
  EXPECT_EQ(copy[0].FutureStorageCount(), 1);
  EXPECT_TRUE(copy[0].Equals(list[0]));
  int32_t index = -1;
  // FindFormat locates the original's content in the copied list's cache.
  EXPECT_TRUE(copy.FindFormat(list[0], index));
  // The unique_ptr owns the clone and deletes it when the test ends.
  std::unique_ptr<TXFRecord> bare(static_cast<TXFRecord*>(list[0].MemberwiseClone()));
  EXPECT_EQ(bare->FutureStorageCount(), 0);
  EXPECT_FALSE(bare->Equals(list[0]));  // extension records take part in equality
}

TEST(TXFRecord, WillWrap) {
  struct Case {
    bool Wrap;
    THFlxAlignment H;
    TVFlxAlignment V;
    uint8_t Rotation;
    bool Will, Wraps;
  };
  using H = THFlxAlignment;
  using V = TVFlxAlignment;
  // Wrapping comes from the wrap flag or from justify or distributed alignment on either axis. At
  // rotation 255 the static Wraps reports wrapping while the record's Get_WillWrap does not.
  for (const Case& c : std::vector<Case>{{false, H::general, V::bottom, 0, false, false},
                                         {true, H::general, V::bottom, 0, true, true},
                                         {false, H::justify, V::bottom, 0, true, true},
                                         {false, H::distributed, V::top, 0, true, true},
                                         {false, H::center, V::justify, 0, true, true},
                                         {false, H::fill, V::distributed, 0, true, true},
                                         {false, H::general, V::bottom, 255, false, true}}) {
    TBorderList borders;
    TPatternList fills;
    // An all-zero body gives a neutral record, so only the setters decide the outcome.
    auto r = TXFRecord::FromBiff8(Body(20).Bytes, borders, fills, nullptr);
    r->Set_WrapText(c.Wrap);
    r->Set_HAlignment(c.H);
    r->Set_VAlignment(c.V);
    r->Set_Rotation(c.Rotation);
    EXPECT_EQ(r->Get_WillWrap(), c.Will);
    EXPECT_EQ(TXFRecord::Wraps(c.Wrap, c.H, c.V, c.Rotation), c.Wraps);
  }
}

TEST(TXFRecord, MergeWithParentStyleCopiesOnlyLinkedGroups) {
  TBorderList borders;
  TPatternList fills;
  // Parent: font 2, format 10, locked and hidden, centred at rotation 90, left border style 2 and
  // foreground 12.
  auto parent = TXFRecord::FromBiff8(
      Body(20).W(0, 2).W(2, 10).W(4, 0x0003).W(6, 0x0002 | 90 << 8).C(10, 2).W(18, 12).Bytes, borders, fills, nullptr);
  // Own number format and border (bits 0 and 3), the rest linked.
  auto cell = TXFRecord::FromBiff8(Body(20).W(0, 1).W(2, 164).W(8, 0x09 << 10).C(10, 5).Bytes, borders, fills, nullptr);
  // Only groups whose linked flag is set are taken from the parent, so format 164 and left border
  // 5 stay the cell's own.
  cell->MergeWithParentStyle(*parent);
  EXPECT_EQ(cell->Get_FormatIndex(), 164);
  EXPECT_EQ(cell->Get_Borders()->Left.Style, 5);
  EXPECT_EQ(cell->Get_FontIndex(), 2);
  EXPECT_EQ(cell->Get_HAlignment(), THFlxAlignment::center);
  EXPECT_EQ(cell->Get_Rotation(), 90);
  EXPECT_EQ(cell->Get_Fill(), parent->Get_Fill());
  // Hidden was clear in the cell body; it comes from the parent because protection is linked.
  EXPECT_TRUE(cell->Get_Hidden());
}

TEST(TXFRecord, CreatedFromADescriptionRegistersItsPartsAndLinksEqualGroups) {
  Globals g;
  // Ensures style 0 is Normal; the lowercase lookup finds it.
  g.StyleXF.EnsureMinimumStyles(g.Styles, g.View);
  ASSERT_EQ(g.Styles.GetStyle(u"normal"), 0);

  TDzdFormat f = TDzdFormat::CreateStandard2007();
  f.Format = u"yyyy-mm-dd";
  f.Borders.Top.Style = 2;
  TXFRecord cell(f, g.View, false, false);
  EXPECT_EQ(cell.Get_Parent(), 0);
  EXPECT_EQ(cell.Get_FontIndex(), 0);  // equal to the style's font, added once
  EXPECT_EQ(g.Fonts.Count(), 1);
  // 164 is the first custom format id, given to "yyyy-mm-dd".
  EXPECT_EQ(cell.Get_FormatIndex(), 164);
  EXPECT_TRUE(g.Borders.Owns(cell.Get_Borders()));
  const TLinkedStyle& l = cell.Get_LinkedStyle();
  EXPECT_FALSE(l.AutomaticChoose);
  // 0x36 sets bits 1, 2, 4 and 5: font, alignment, pattern and protection.
  EXPECT_EQ(LinkedMask(l), 0x36);  // all but the number format and the border follow the style

  // Decoding back gives the same description, with the parent style named by its display name.
  TDzdFormat back = cell.DzdFormat(g.Styles, g.Fonts, g.Formats);
  EXPECT_EQ(back.ParentStyle, u"Normal");
  EXPECT_EQ(back.Format, f.Format);
  EXPECT_EQ(back.Borders, f.Borders);
  EXPECT_EQ(back.Font, f.Font);

  // A missing parent style is added on request, else style 0 is taken.
  f.ParentStyle = u"Comma";
  EXPECT_EQ(TXFRecord(f, g.View, false, false).Get_Parent(), 0);
  EXPECT_EQ(TXFRecord(f, g.View, true, false).Get_Parent(), 1);
  EXPECT_EQ(g.Styles.GetStyleNameFromXF(1), u"Comma");

  TDzdFont big = TDzdFont::Create();
  big.Size20 = 400;
  f.Font = big;
  // With the fourth flag set, the font goes to index 0, replacing the font that was there.
  EXPECT_EQ(TXFRecord(f, g.View, false, true).Get_FontIndex(), 0);
  EXPECT_EQ(g.Fonts.Get(0), big);
}

TEST(TXFRecordList, EmptyListGetsExactlyOneStandardFormat) {
  Globals g;
  g.CellXF.EnsureMinimumCellXFs(g.View);
  // A second call adds nothing, so the call can be repeated.
  g.CellXF.EnsureMinimumCellXFs(g.View);
  ASSERT_EQ(g.CellXF.Count(), 1);
  const TDzdFormat f = g.CellXF[0].DzdFormat(g.Styles, g.Fonts, g.Formats);
  TDzdFormat standard = TDzdFormat::CreateStandard2007();
  EXPECT_EQ(f.Font, standard.Font);
  EXPECT_EQ(g.CellXF[0].Get_FormatIndex(), 0);
  EXPECT_EQ(f.HAlignment, standard.HAlignment);
  EXPECT_EQ(f.VAlignment, standard.VAlignment);
  EXPECT_EQ(f.Locked, standard.Locked);
  EXPECT_EQ(f.FillPattern, standard.FillPattern);

  g.StyleXF.EnsureMinimumStyles(g.Styles, g.View);
  g.StyleXF.EnsureMinimumStyles(g.Styles, g.View);
  EXPECT_EQ(g.StyleXF.Count(), 1);
  EXPECT_TRUE(g.StyleXF[0].Get_IsStyle());
  EXPECT_EQ(g.StyleXF[0].Get_Parent(), TXFRecord::kStyleParent);
}

TEST(TXFRecordList, OutOfRangeIndexesRaise) {
  Globals g;
  g.CellXF.EnsureMinimumCellXFs(g.View);
  // With one record, -1 and 1 lie just below and just above the valid range.
  for (int32_t i : {-1, 1}) {
    EXPECT_THROW(g.CellXF.Get_Item(i), EArgumentOutOfRangeException);
    EXPECT_THROW(g.CellXF.Delete(i), EArgumentOutOfRangeException);
  }
}

class CacheTest : public testing::Test {
 protected:
  // Each call decodes a fresh record, but all share the fixture's lists, so equal font indexes
  // give equal records.
  TRecordPtr<TXFRecord> Xf(uint16_t font) { return TXFRecord::FromBiff8(Body(20).W(0, font).Bytes, Borders, Fills, nullptr); }
  // Returns -1 when no equal record is cached.
  int32_t Cached(uint16_t font) {
    int32_t index = -1;
    return List.FindFormat(*Xf(font), index) ? index : -1;
  }
  TBorderList Borders;
  TPatternList Fills;
  TXFRecordList List;
};

TEST_F(CacheTest, LaterEqualFormatWinsAndEarlierTakesOverOnDelete) {
  List.Add(Xf(1));
  List.Add(Xf(2));
  List.Add(Xf(1));
  // List is [1, 2, 1]: the later equal record is cached.
  EXPECT_EQ(Cached(1), 2);
  EXPECT_EQ(Cached(2), 1);
  EXPECT_EQ(Cached(3), -1);

  List.Delete(2);
  // Deleting index 2 brings back the earlier equal record at 0.
  EXPECT_EQ(Cached(1), 0);
  List.Delete(0);
  EXPECT_EQ(Cached(1), -1);
  EXPECT_EQ(Cached(2), 0);  // moved down with the deletion
}

TEST_F(CacheTest, InsertingAndDeletingBeforeMovesCachedIndexes) {
  List.Add(Xf(1));
  List.Add(Xf(2));
  // Inserting at 0 shifts the others: [3, 1, 2].
  List.Insert(0, Xf(3));
  EXPECT_EQ(Cached(1), 1);
  EXPECT_EQ(Cached(2), 2);
  EXPECT_EQ(Cached(3), 0);
  List.Delete(1);
  // After deleting index 1 the list is [3, 2], and the cached index for 2 moves down to 1.
  EXPECT_EQ(Cached(2), 1);
  EXPECT_EQ(Cached(3), 0);
  // Replacing index 0 drops font 3 from the cache and caches font 2 at the replaced index, even
  // though an equal record sits at 1.
  List.Set_Item(0, Xf(2));
  EXPECT_EQ(Cached(3), -1);
  EXPECT_EQ(Cached(2), 0);
  List.Delete(0);
  // The remaining font-2 record moves to 0 and stays cached.
  EXPECT_EQ(Cached(2), 0);
}

TEST_F(CacheTest, ChangesThroughInvalidateCacheMoveTheEntry) {
  List.Add(Xf(1));
  List.Add(Xf(1));
  List.Add(Xf(1));
  // The change runs through InvalidateCache so the cache can re-key the record from font 1 to font
  // 7.
  List.InvalidateCache(2, [](TXFRecord& r) { r.Set_FontIndex(7); });
  EXPECT_EQ(Cached(7), 2);
  EXPECT_EQ(Cached(1), 1);  // the last other equal format
  List.InvalidateCache(0, [](TXFRecord& r) { r.Set_FontIndex(7); });
  // List is [7, 1, 7]: the just-changed record takes over the font-7 entry.
  EXPECT_EQ(Cached(7), 0);
  EXPECT_EQ(Cached(1), 1);
  List.InvalidateCache(1, [](TXFRecord& r) { r.Set_FontIndex(7); });
  EXPECT_EQ(Cached(1), -1);
  EXPECT_EQ(Cached(7), 1);
  // Record 1 now carries an extension, so it no longer equals a plain font-7 record, and the
  // lookup moves to index 2.
  List.AddExt(1, TBytes{1, 2, 3});
  EXPECT_EQ(Cached(7), 2);
  EXPECT_EQ(List[1].Extensions().size(), 1u);
}

TEST(TXFRecordList, MergeFromPxlMovesFontsFormatsAndFillsIntoTheTarget) {
  Globals target, source;
  // Pocket Excel format 1 is "0.00" (built-in 2 here); 14 is an accounting
  // format this workbook does not have yet.
  source.CellXF.Add(TXFRecord::FromBiff8(Body(20).W(0, 0).W(2, 1).W(18, 10).Bytes, source.Borders, source.Fills, nullptr));
  source.CellXF.Add(TXFRecord::FromBiff8(Body(20).W(0, 3).W(2, 14).Bytes, source.Borders, source.Fills, nullptr));
  target.CellXF.EnsureMinimumCellXFs(target.View);

  // Records are moved, not copied, so the source list ends up empty.
  target.CellXF.MergeFromPxlXF(source.CellXF, 2, target.View, source.View);
  EXPECT_EQ(source.CellXF.Count(), 0);
  ASSERT_EQ(target.CellXF.Count(), 3);
  EXPECT_EQ(target.CellXF[1].Get_FontIndex(), 0);
  EXPECT_EQ(target.CellXF[2].Get_FontIndex(), 6);  // 3 + 2, past the missing font 4
  EXPECT_EQ(target.CellXF[1].Get_FormatIndex(), 2);
  EXPECT_EQ(target.CellXF[2].Get_FormatIndex(), 164);
  EXPECT_EQ(target.Formats.Format(164), u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)");
  // Fills and borders are moved into the target's own lists, not left in the source's.
  EXPECT_TRUE(target.Fills.Owns(target.CellXF[1].Get_Fill()));
  EXPECT_TRUE(target.Borders.Owns(target.CellXF[2].Get_Borders()));
  int32_t index = -1;
  // The merged record is in the target's cache at its new index.
  EXPECT_TRUE(target.CellXF.FindFormat(target.CellXF[2], index));
  EXPECT_EQ(index, 2);
}

TEST(TFontList, MergeFromPxlTakesFontZeroAndAppendsTheOthersInOrder) {
  auto font = [](const char16_t* name) {
    TDzdFont f = TDzdFont::Create();
    f.Name = name;
    return f;
  };
  TFontList target, source, empty;
  target.Add(font(u"Default"));
  target.Add(font(u"Kept"));
  for (const char16_t* name : {u"P0", u"P1", u"Kept"}) source.Add(font(name));

  // Merging an empty list changes nothing.
  target.MergeFromPxlFont(empty);
  EXPECT_EQ(target.Count(), 2);
  // The source's font 0 replaces the target's font 0. The target's other fonts keep their places,
  // and the source's remaining fonts follow in order, giving P0, Kept, P1, Kept.
  target.MergeFromPxlFont(source);
  ASSERT_EQ(target.Count(), 4);
  EXPECT_EQ(target.Get(0).Name, u"P0");
  EXPECT_EQ(target.Get(1).Name, u"Kept");
  EXPECT_EQ(target.Get(2).Name, u"P1");
  EXPECT_EQ(target.Get(3).Name, u"Kept");  // positions matter, equal fonts are not folded
  // AddFont finds the equal font already at 0 instead of adding one.
  EXPECT_EQ(target.AddFont(font(u"P0")), 0);

  TFontList fresh;
  // An empty target simply takes all three source fonts.
  fresh.MergeFromPxlFont(source);
  EXPECT_EQ(fresh.Count(), 3);
}

TEST(TExcelColor, FromBiff8ColorIndex) {
  struct Case {
    int32_t Index;
    TColorType Type;
    uint32_t Rgb;
  };
  // Indexes 0 and 2 are fixed RGB colours, and 8 to 63 are indexed colours with palette values.
  // 0x40, 0x41 and 0x7F are automatic, so ToRGB returns the fallback 0xABCDEF passed to it.
  for (const Case& c : std::vector<Case>{{0, TColorType::RGB, 0x000000},
                                         {2, TColorType::RGB, 0xFF0000},
                                         {8, TColorType::Indexed, 0x000000},
                                         {22, TColorType::Indexed, 0xC0C0C0},
                                         {63, TColorType::Indexed, 0x333333},
                                         {0x40, TColorType::Automatic, 0xABCDEF},
                                         {0x41, TColorType::Automatic, 0xABCDEF},
                                         {0x7F, TColorType::Automatic, 0xABCDEF}}) {
    const TExcelColor color = TExcelColor::FromBiff8ColorIndex(c.Index);
    EXPECT_EQ(color.ColorType, c.Type) << c.Index;
    EXPECT_EQ(color.ToRGB(0xABCDEF), c.Rgb) << c.Index;
  }
}

}  // namespace
}  // namespace kestrow
