#include "workbook/io/biff/SheetList.h"

#include "workbook/core/RuntimeErrors.h"

#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/model/ValueTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

// A BOUNDSHEET body: position, visibility, kind, name with 8-bit characters.
TBytes BoundSheetBody(uint32_t position, uint8_t visibility, uint8_t kind, const std::string& name) {
  Body b;
  b.D(position).B(visibility).B(kind).B(static_cast<uint8_t>(name.size())).B(0);
  for (char c : name) b.B(static_cast<uint8_t>(c));
  return b;
}

TRecordPtr<TBoundSheetRecord> FromFile(const TBytes& body) {
  TContinueRecord* chain = nullptr;
  return TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(0x85, body, chain));
}

TRecordPtr<TBoundSheetRecord> Sheet(const UString& name, uint16_t flags = 0) {
  return TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(flags, name, UString()));
}

TEST(TBoundSheetRecord, FieldsOfFileBodies) {
  struct Case {
    std::string name;
    TBytes body;
    int64_t offset;
    uint8_t flags1, flags2;
    UString sheetName;
  };
  const std::vector<Case> cases = {
      {"worksheet", BoundSheetBody(0x1234, 0, 0, "Data"), 0x1234, 0, 0, u"Data"},
      {"hidden chart with a high position", BoundSheetBody(0xFFFFFFF0, 0x01, 0x02, "Chart1"), 0xFFFFFFF0, 1, 2, u"Chart1"},
      {"16-bit characters", Body().D(9).B(0xF2).B(1).B(2).B(1).W(0x0411).W(0x00E9), 9, 0xF2, 1, u"\u0411\u00e9"},
      {"empty name", Body().D(0).B(0).B(0).B(0).B(0), 0, 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = FromFile(c.body);
    EXPECT_EQ(r->GetOffset(), c.offset);
    EXPECT_EQ(r->Get_OptionFlags1(), c.flags1);
    EXPECT_EQ(r->Get_OptionFlags2(), c.flags2);
    EXPECT_EQ(r->Get_OptionFlags(), c.flags1 | (c.flags2 << 8));
    EXPECT_EQ(r->Get_SheetName(), c.sheetName);
    EXPECT_TRUE(r->RelationshipId().empty());
  }
}

TEST(TBoundSheetRecord, ABodyTooShortForItsFieldsIsAReadError) {
  const TBytes whole = BoundSheetBody(0, 0, 0, "Sheet");
  struct Case {
    std::string name;
    TBytes body;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"no kind byte", Body(Body{whole}).Cut(5)},
      {"no name count", Body(Body{whole}).Cut(6)},
      {"no option byte", Body(Body{whole}).Cut(7)},
      {"name cut short", Body(Body{whole}).Cut(10)},
      {"16-bit name cut inside a character", Body().D(0).W(0).B(2).B(1).W(0x41).B(0x42)},
      {"count past the body", Body().D(0).W(0).B(255).B(0).Bytes({'a', 'b'})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XlsCode([&] { FromFile(c.body); }), 0xE) << c.name;
  }
}

TEST(TBoundSheetRecord, RecordsBuiltFromValuesReadBack) {
  const TBoundSheetRecord biff5(0x0201, u"Donn\u00e9es \u0416", int64_t{0x100000010});
  EXPECT_EQ(biff5.GetOffset(), 0x10);  // the low 32 bits
  EXPECT_EQ(biff5.Get_OptionFlags(), 0x0201);
  EXPECT_EQ(biff5.Get_SheetName(), u"Donn\u00e9es \u0416");
  // The body is a file body: read again, it gives the same fields.
  const auto again = FromFile(biff5.Data());
  EXPECT_EQ(again->Get_SheetName(), biff5.Get_SheetName());
  EXPECT_EQ(again->Get_OptionFlags(), 0x0201);

  TBoundSheetRecord package(0x0002, u"Sheet1", u"rId7");
  EXPECT_EQ(package.GetOffset(), 0);
  EXPECT_EQ(package.RelationshipId(), u"rId7");
  EXPECT_EQ(package.Data(), BoundSheetBody(0, 2, 0, "Sheet1"));
  package.Set_SheetName(u"Renamed");
  package.SetOffset(77);
  EXPECT_EQ(package.Data(), BoundSheetBody(77, 2, 0, "Renamed"));
  EXPECT_EQ(package.Get_SheetName(), u"Renamed");
  EXPECT_EQ(package.RelationshipId(), u"rId7");

  EXPECT_EQ(XlsCode([] { TBoundSheetRecord(0, UString(256, u'x'), int64_t{0}); }), 0xF);
  const std::unique_ptr<TBaseRecord> copy(package.MemberwiseClone());
  EXPECT_EQ(static_cast<TBoundSheetRecord&>(*copy).Get_SheetName(), u"Renamed");
}

TEST(TBoundSheetRecordList, VisibilityFromTheLowTwoBits) {
  struct Case {
    uint8_t byte;
    TXlsSheetVisible visible;
  };
  const std::vector<Case> cases = {{0x00, TXlsSheetVisible::Visible},    {0x01, TXlsSheetVisible::Hidden},
                                   {0x02, TXlsSheetVisible::VeryHidden}, {0x03, TXlsSheetVisible::Visible},
                                   {0xF1, TXlsSheetVisible::Hidden},     {0xFC, TXlsSheetVisible::Visible}};
  TBoundSheetRecordList list;
  for (const Case& c : cases) list.Add(FromFile(BoundSheetBody(0, c.byte, 0, "S" + std::to_string(c.byte))));
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(list.GetSheetVisible(static_cast<int32_t>(i)), cases[i].visible) << i;

  // Setting keeps bits 2-7.
  list.SetSheetVisible(4, TXlsSheetVisible::VeryHidden);
  EXPECT_EQ(list.Get_Item(4).Get_OptionFlags1(), 0xF2);
  list.SetSheetVisible(4, TXlsSheetVisible::Visible);
  EXPECT_EQ(list.Get_Item(4).Get_OptionFlags1(), 0xF0);
  list.SetSheetVisible(0, TXlsSheetVisible::Hidden);
  EXPECT_EQ(list.Get_Item(0).Get_OptionFlags1(), 0x01);
  EXPECT_THROW(list.Get_Item(6), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Get_Item(-1), EArgumentOutOfRangeException);
}

TEST(TSheetNameList, MakeValidSheetName) {
  struct Case {
    UString name, valid;
  };
  const std::vector<Case> cases = {
      {u"Q3 report [final]", u"Q3 report _final_"},
      {u"a:b/c", u"a.b_c"},
      {u"x\\y?z*", u"x_y_z_"},
      {u"", u" "},
      {u"'quote'", u"'quote_"},
      {u"'", u"_"},
      {u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
      {u"012345678901234567890123456789'tail", u"012345678901234567890123456789_"},  // cut first, then the apostrophe
      {u"Plain sheet", u"Plain sheet"},
  };
  for (const Case& c : cases) EXPECT_EQ(TSheetNameList::MakeValidSheetName(c.name), c.valid) << ToUtf8(c.name);
}

TEST(TBoundSheetList, DuplicateNamesIgnoringCaseFailTheLoad) {
  struct Case {
    UString first, second;
  };
  const std::vector<Case> cases = {{u"Data", u"DATA"}, {u"\u00dcbersicht", u"\u00fcbersicht"}, {u"\u0416\u0438", u"\u0436\u0418"}, {u"", u""}};
  for (const Case& c : cases) {
    TBoundSheetList sheets;
    sheets.AddFromFile(Sheet(c.first));
    ExpectThrowWith<EDazaDudXlsAdapterException>([&] { sheets.AddFromFile(Sheet(c.second)); },
                                                 "Sheet name already exists: \"" + ToUtf8(c.second) + "\"");
    EXPECT_EQ(XlsCode([&] { sheets.AddFromFile(Sheet(c.second)); }), 0x23);
    EXPECT_EQ(sheets.Get_SheetCount(), 1);  // the refused record is freed, not kept
  }
}

TEST(TBoundSheetList, SheetsInFileOrder) {
  TBoundSheetList sheets;
  sheets.AddFromFile(FromFile(BoundSheetBody(100, 0, 0, "First")));
  sheets.AddFromFile(TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(1, u"Second", u"rId2")));
  sheets.AddFromFile(FromFile(BoundSheetBody(300, 2, 2, "Third")));
  ASSERT_EQ(sheets.Get_SheetCount(), 3);
  EXPECT_EQ(sheets.GetSheetName(2), u"Third");
  EXPECT_EQ(sheets.IndexOf(u"second"), 1);
  EXPECT_EQ(sheets.IndexOf(u"THIRD"), 2);
  EXPECT_EQ(sheets.IndexOf(u"Fourth"), -1);
  EXPECT_EQ(sheets.GetSheetVisible(1), TXlsSheetVisible::Hidden);
  EXPECT_EQ(sheets.GetSheetVisible(2), TXlsSheetVisible::VeryHidden);
  EXPECT_EQ(sheets.SheetRelationshipId(1), u"rId2");
  EXPECT_EQ(sheets.Records().Get_Item(2).GetOffset(), 300);
  EXPECT_EQ(sheets.Names().GetSheet(u"first"), 0);
  ExpectThrowWith<EDazaDudCoreException>([&] { sheets.Names().GetSheet(u"Nope"); }, "Sheet does not exist: \"Nope\"");
}

TEST(TSheetNameList, AddUniqueNameAppendsTheFirstFreeNumber) {
  struct Case {
    std::vector<UString> existing;
    UString base, added;
  };
  const std::vector<Case> cases = {
      {{u"Sheet1", u"Sheet3"}, u"Sheet", u"Sheet4"},
      {{u"Sheet1", u"SHEET3", u"sheet4"}, u"Sheet", u"Sheet5"},
      {{}, u"Sheet", u"Sheet1"},
      {{u"Data"}, u"Other", u"Other2"},  // a number even when the base is free
  };
  for (const Case& c : cases) {
    TSheetNameList names;
    for (size_t i = 0; i < c.existing.size(); ++i) names.Add(nullptr, 0, c.existing[i], static_cast<int32_t>(i));
    const int32_t index = static_cast<int32_t>(c.existing.size());
    EXPECT_EQ(names.AddUniqueName(nullptr, 0, c.base, index), c.added);
    EXPECT_EQ(names.Get_Item(c.added), index);
  }
}

TEST(TSheetNameList, RenameAndDelete) {
  TBoundSheetRecordList records;
  TSheetNameList names;
  for (const UString n : {u"A", u"B", u"C"}) {
    names.Add(nullptr, 0, n, records.Get_Count());
    records.Add(Sheet(n));
  }
  names.Rename(u"B", u"B");
  names.Rename(u"B", u"b");  // a change of case keeps the index
  EXPECT_EQ(names.Get_Item(u"B"), 1);
  ExpectThrowWith<EDazaDudXlsAdapterException>([&] { names.Rename(u"b", u"c"); },
                                               "Sheet name already exists: \"c\"");
  names.Rename(u"b", u"Bee");
  records.SetSheetName(1, u"Bee");
  EXPECT_EQ(names.Get_Item(u"b"), -1);
  EXPECT_EQ(names.Get_Item(u"bee"), 1);

  // Deleting sheet 0 moves the later sheets down.
  names.DeleteSheet(u"A", &records, 0);
  records.Delete(0);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Get_Item(u"Bee"), 0);
  EXPECT_EQ(names.Get_Item(u"C"), 1);

  // Adding at position 0 moves the sheets from there up.
  names.Add(&records, 0, u"Front", 0);
  records.Insert(0, Sheet(u"Front"));
  EXPECT_EQ(names.Get_Item(u"Front"), 0);
  EXPECT_EQ(names.Get_Item(u"Bee"), 1);
  EXPECT_EQ(names.Get_Item(u"C"), 2);
}

TEST(TBoundSheetList, TabIds) {
  struct Case {
    std::string name;
    TBytes body;
    int32_t sheets;
    std::vector<uint32_t> ids;  // GetTabId of each sheet
    uint32_t maxId;
  };
  const std::vector<Case> cases = {
      {"one per sheet", Body().W(3).W(1).W(2), 3, {3, 1, 2}, 3},
      {"a zero id drops them all", Body().W(1).W(0).W(3), 3, {1, 2, 3}, 0},
      {"fewer ids than sheets are dropped", Body().W(5).W(6), 3, {1, 2, 3}, 6},
      {"a last odd byte starts a word", Body().W(4).B(9), 2, {4, 9}, 9},
      {"empty record", {}, 1, {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBoundSheetList sheets;
    for (int32_t i = 0; i < c.sheets; ++i) sheets.AddFromFile(Sheet(u"S" + IntToStr(i)));
    sheets.AddTabIdFromFile(c.body);
    EXPECT_EQ(sheets.MaxTabId(), c.maxId);
    for (int32_t i = 0; i < c.sheets; ++i) EXPECT_EQ(sheets.GetTabId(i), c.ids[static_cast<size_t>(i)]) << i;
  }
  TBoundSheetList three;
  for (int32_t i = 0; i < 3; ++i) three.AddFromFile(Sheet(u"S" + IntToStr(i)));
  for (uint32_t id : {7u, 8u, 9u}) three.AddTabIdFromFile(id);
  EXPECT_EQ(three.GetTabId(5), 6u);  // past the stored ids: index + 1
  EXPECT_EQ(three.GetTabId(2), 9u);
  EXPECT_EQ(three.MaxTabId(), 9u);
}

}  // namespace
}  // namespace kestrow
