#include "workbook/model/SharedStrings.h"

#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"

#include "ValueTestUtil.h"
#include "tests/support/CollidingTexts.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrow {
namespace {

// An SST record and its CONTINUE records from the bodies given.
std::unique_ptr<TxBaseRecord> Chain(std::vector<TBytes> bodies) { return kestrow::Chain(0xFC, bodies); }

TBytes Header(uint32_t total, uint32_t unique) {
  TBytes b;
  for (uint32_t v : {total, unique})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

void Append(TBytes& b, std::initializer_list<int> bytes) {
  for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
}

// A string of 8-bit characters with a 2-byte count.
void Str8(TBytes& b, const std::string& s) {
  Append(b, {static_cast<int>(s.size()), static_cast<int>(s.size() >> 8), 0});
  b.insert(b.end(), s.begin(), s.end());
}

UString TextAt(TSST& sst, int index) {
  TSSTEntry* e = sst.AttachToSST(index);
  TCellValue v;
  e->GetValue(nullptr, nullptr, v);
  e->ReleaseRef();
  return v.ToSimpleString();
}

TEST(TSST, StringsSwitchWidthAcrossContinueRecords) {
  // "abcd" + U+20AC U+00E9: starts 8-bit, goes on 16-bit after the boundary.
  TBytes first = Header(2, 2);
  Append(first, {6, 0, 0, 'a', 'b', 'c', 'd'});
  TBytes second;
  Append(second, {1, 0xAC, 0x20, 0xE9, 0x00});
  // The second string starts 16-bit and goes on 8-bit after a 0x00 byte.
  Append(second, {3, 0, 1, 'x', 0});
  TBytes third;
  Append(third, {0, 'y', 'z'});
  auto record = Chain({first, second, third});
  TSST sst;
  sst.Load(*record);
  ASSERT_EQ(sst.IndexCount(), 2);
  EXPECT_EQ(TextAt(sst, 0), u"abcd\u20AC\u00E9");
  EXPECT_EQ(sst.AttachToSST(0)->String().Options() & 1, 1);  // the string as a whole is 16-bit
  EXPECT_EQ(TextAt(sst, 1), u"xyz");
}

TEST(TSST, HeaderFieldsRunOnWithoutAnOptionByte) {
  // The count's second byte and the option byte sit in the next record:
  // only characters carry an option byte at a boundary.
  TBytes first = Header(1, 1);
  Append(first, {2});
  TBytes second;
  Append(second, {0, 0, 'h', 'i'});
  auto record = Chain({first, second});
  TSST sst;
  sst.Load(*record);
  EXPECT_EQ(TextAt(sst, 0), u"hi");
}

TEST(TSST, EqualStringsShareOneEntry) {
  TBytes body = Header(3, 3);
  Str8(body, "same");
  Str8(body, "other");
  Str8(body, "same");
  Append(body, {0, 0, 0});  // an empty string with its option byte
  auto record = Chain({body});
  TSST sst;
  sst.Load(*record);
  EXPECT_EQ(sst.IndexCount(), 4);
  EXPECT_EQ(sst.Count(), 3);
  EXPECT_EQ(sst.TextChars(), 9);  // each distinct string once: what an export may show of them
  TSSTEntry* a = sst.AttachToSST(0);
  TSSTEntry* b = sst.AttachToSST(2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_EQ(TextAt(sst, 3), u"");
  int32_t kind, error;
  EXPECT_EQ(sst.AttachToSST(3)->GetNumericValue(kind, error), 0);
  EXPECT_EQ(kind, 3);
}

TEST(TSST, IndexesOutsideTheTableAreRefused) {
  TBytes body = Header(1, 1);
  Str8(body, "x");
  auto record = Chain({body});
  TSST sst;
  EXPECT_EQ(XlsCode([&] { sst.AttachToSST(0); }), 4);  // nothing loaded
  sst.Load(*record);
  EXPECT_EQ(XlsCode([&] { sst.AttachToSST(1); }), 4);
  EXPECT_EQ(XlsCode([&] { sst.AttachToSST(-1); }), 4);
  EXPECT_EQ(XlsCode([&] { sst.AttachToSST(0xFFFFFFFFLL); }), 4);
  sst.ClearIndexData();
  EXPECT_EQ(XlsCode([&] { sst.AttachToSST(0); }), 4);
}

TEST(TSST, RunsAndFarEastData) {
  struct Fonts : IFontSource {
    TDzdFont GetFont(int32_t index) const override {
      TDzdFont f = TDzdFont::Create();
      f.Size20 = 100 + index;
      return f;
    }
  } fonts;
  struct List : ICellList {
    const IFontSource* f;
    TWorkbookGlobals* Get_Globals() const override { return nullptr; }
    const IFontSource* Get_FontSource() const override { return f; }
  } list;
  list.f = &fonts;
  TBytes body = Header(3, 3);
  Append(body, {3, 0, 0x0C, 1, 0, 2, 0, 0, 0, 'r', 'u', 'n', 1, 0, 5, 0, 0xAA, 0xBB});  // a run and far-east data
  Str8(body, "run");
  Append(body, {3, 0, 0x08, 1, 0, 'r', 'u', 'n', 2, 0, 5, 0});  // the same text with another run
  auto record = Chain({body});
  TSST sst;
  sst.Load(*record);
  EXPECT_EQ(sst.Count(), 3);  // same text, different runs or options: different entries
  TSSTEntry* rich = sst.AttachToSST(0);
  EXPECT_EQ(rich->String().FarEast(), (TBytes{0xAA, 0xBB}));
  TCellValue v;
  rich->GetValue(&list, nullptr, v);
  ASSERT_TRUE(v.IsString());
  EXPECT_EQ(v.AsString().Value(), u"run");
  ASSERT_EQ(v.AsString().RTFRunCount(), 1);
  EXPECT_EQ(v.AsString().RTFRun(0).FirstChar, 1);
  EXPECT_EQ(v.AsString().RTFRun(0).Font.Size20, 105);
  EXPECT_EQ(rich->String().TotalSize(), 2 + 1 + 3 + 2 + 4 + 4 + 2);
}

TEST(TSST, BrokenStringsAreReadErrors) {
  struct Case { const char* name; std::vector<TBytes> bodies; };
  auto with = [](std::initializer_list<int> bytes) {
    TBytes b = Header(1, 1);
    Append(b, bytes);
    return b;
  };
  const Case cases[] = {
      {"characters missing", {with({10, 0, 0, 'a', 'b'})}},
      {"far-east block larger than the data", {with({1, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 'a'})}},
      {"far-east size over 2^31", {with({1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})}},
      {"runs larger than the data", {with({1, 0, 8, 0xFF, 0xFF, 'a'})}},
      {"a 16-bit character cut by the record's end", {with({2, 0, 1, 'a', 0, 'b'}), TBytes{0, 'c'}}},
      {"an empty continuation cannot give an option byte", {with({2, 0, 0, 'a'}), TBytes{}}},
      {"an SST body shorter than its header", {TBytes{1, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    auto record = Chain(c.bodies);
    TSST sst;
    EXPECT_EQ(XlsCode([&] { sst.Load(*record); }), 0xE) << c.name;
  }
}

TEST(TSST, TheHeaderCountIsOnlyAHint) {
  TBytes body = Header(0xFFFFFFFF, 0xFFFFFFFF);
  Str8(body, "only");
  auto record = Chain({body});
  TSST sst;
  sst.Load(*record);  // no reservation of four billion entries
  EXPECT_EQ(sst.IndexCount(), 1);
}

TEST(TSST, LongContinueChains) {
  // One string spread over 60,000 CONTINUE records of one character each.
  TBytes first = Header(1, 1);
  Append(first, {0x60, 0xEA, 0});  // 60000 characters, 8-bit
  std::vector<TBytes> bodies{first};
  for (int i = 0; i < 60000; ++i) bodies.push_back(i % 2 ? TBytes{1, 'b', 0} : TBytes{0, 'a'});
  auto record = Chain(bodies);
  TSST sst;
  sst.Load(*record);
  const UString text = TextAt(sst, 0);
  ASSERT_EQ(text.size(), 60000u);
  EXPECT_EQ(text[0], u'a');
  EXPECT_EQ(text[1], u'b');
}

TEST(TSST, TextsOfEverySizeKeepTheirCharactersAcrossTextBlocks) {
  // The table packs the characters it reads in blocks: texts that fill the
  // small first block to the last character or just past it, a first text
  // longer than it, and enough texts to run over several large blocks, each
  // with a distinct head and tail so that a text written over another shows.
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
  };
  std::vector<size_t> many(3000, 1000);
  const std::vector<Case> cases = {{"fills the first block", {4096, 1}},
                                   {"one past the first block", {4097, 5}},
                                   {"first text too long for the first block", {60000, 3}},
                                   {"longest texts", {65535, 65535, 4}},
                                   {"several large blocks", many}};
  for (const Case& c : cases) {
    TBytes body = Header(static_cast<uint32_t>(c.sizes.size()), static_cast<uint32_t>(c.sizes.size()));
    std::vector<UString> expected;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      UString text(c.sizes[i], static_cast<char16_t>(u'a' + i % 26));
      text.front() = static_cast<char16_t>(u'0' + i % 10);
      text.back() = static_cast<char16_t>(u'A' + i % 26);
      // A 16-bit string with a 2-byte count: up to 65,535 characters.
      ASSERT_LT(text.size(), 65536u);
      Append(body, {static_cast<int>(text.size()), static_cast<int>(text.size() >> 8), 1});
      for (char16_t ch : text) Append(body, {ch & 0xFF, ch >> 8});
      expected.push_back(std::move(text));
    }
    auto record = Chain({body});
    TSST sst;
    sst.Load(*record);
    ASSERT_EQ(sst.IndexCount(), static_cast<int64_t>(expected.size())) << c.name;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(TextAt(sst, static_cast<int>(i)), expected[i]) << c.name << " " << i;
  }
}

TEST(TSST, PositionsPastManyBlocksOfRepeatsFindTheirStrings) {
  // Items that repeat a few strings in a pattern, over more positions than
  // one block of the order holds; a table dropped and loaded again numbers
  // its entries afresh.
  const std::vector<UString> texts = {u"", u"a", u"b", u"", u"c", u"a", u"d"};
  const size_t count = 600'003;
  for (int load = 0; load < 2; ++load) {
    TSST sst;
    auto addFont = [](const TDzdFont&) { return 0; };
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) sst.ClearIndexData();
      for (size_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TxSSTRecord>();
        item->Text = texts[(i * i + i / 3) % texts.size()];
        sst.LoadXml(addFont, std::move(item));
      }
      ASSERT_EQ(sst.IndexCount(), static_cast<int64_t>(count));
      EXPECT_EQ(sst.Count(), 5);
      // Around the ends of the small first block and of the first large one.
      for (size_t i : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{528383},
                       size_t{528384}, size_t{528385}, count - 1})
        EXPECT_EQ(TextAt(sst, static_cast<int>(i)), texts[(i * i + i / 3) % texts.size()]) << i;
    }
  }
}

// Distinct strings past the doubling entry blocks and several full ones,
// each loaded twice, whatever room a file's announced count asked for
// (none, too little, exactly, far more than there are): each is kept once
// and found again at both of its positions.
TEST(TSST, ManyDistinctStringsWhateverRoomWasAnnounced) {
  const size_t count = 60'000;
  for (int64_t hint : {int64_t{-1}, int64_t{0}, int64_t{10}, static_cast<int64_t>(count), int64_t{1} << 40}) {
    SCOPED_TRACE(hint);
    TSST sst;
    if (hint >= 0) sst.ReserveHint(hint);
    for (int round = 0; round < 2; ++round)
      for (size_t i = 0; i < count; ++i) sst.LoadXmlText(u"s" + IntToStr(static_cast<int64_t>(i)));
    ASSERT_EQ(sst.Count(), static_cast<int64_t>(count));
    for (size_t i : {size_t{0}, size_t{4063}, size_t{4064}, size_t{30'000}, count - 1}) {
      EXPECT_EQ(TextAt(sst, static_cast<int>(i)), u"s" + IntToStr(static_cast<int64_t>(i)));
      EXPECT_EQ(sst.AttachToSST(static_cast<int64_t>(i)), sst.AttachToSST(static_cast<int64_t>(i + count)));
    }
  }
}

// Texts of every size among small ones, on both roads into the table:
// around the first text block, one that takes a block of its own, and the
// small ones after it; each reads back whole and counts its characters.
TEST(TSST, TextsOfEverySizeKeepTheirCharacters) {
  const std::vector<size_t> sizes = {1, 4095, 4096, 4097, 3, 100'000, 262'143, 262'144, 262'145, 300'000, 2, 7};
  TSST plain, made;
  auto addFont = [](const TDzdFont&) { return 0; };
  int64_t chars = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const UString text(sizes[i], static_cast<char16_t>(u'a' + i));
    chars += static_cast<int64_t>(sizes[i]);
    plain.LoadXmlText(text);
    auto item = std::make_unique<TxSSTRecord>();
    item->Text = text;
    made.LoadXml(addFont, std::move(item));
  }
  for (TSST* sst : {&plain, &made}) {
    EXPECT_EQ(sst->TextChars(), chars);
    for (size_t i = 0; i < sizes.size(); ++i)
      EXPECT_EQ(TextAt(*sst, static_cast<int>(i)), UString(sizes[i], static_cast<char16_t>(u'a' + i))) << sizes[i];
  }
}

TEST(TSST, PackageItemsAndAddedStrings) {
  TSST sst;
  auto addFont = [](const TDzdFont& f) { return f.Size20; };
  auto item = std::make_unique<TxSSTRecord>();
  item->Text = u"item";
  sst.LoadXml(addFont, std::move(item));
  auto same = std::make_unique<TxSSTRecord>();
  same->Text = u"item";
  sst.LoadXml(addFont, std::move(same));
  EXPECT_EQ(sst.Count(), 1);
  EXPECT_EQ(sst.IndexCount(), 2);
  TSSTEntry* added = sst.AddString(addFont, u"item", {});
  EXPECT_EQ(added, sst.AttachToSST(1));
  EXPECT_EQ(added->RefCount(), 2);
  TDzdFont font = TDzdFont::Create();
  font.Size20 = 9;
  TSSTEntry* withRun = sst.AddString(addFont, u"item", {TRTFRun(2, font)});
  EXPECT_NE(withRun, added);
  EXPECT_EQ(withRun->String().Runs(), (TBytes{2, 0, 9, 0}));
  EXPECT_EQ(XlsCode([] { TExcelString::Create(1, UString(256, u'x'), {}, false); }), 0xF);
  EXPECT_EQ(TExcelString::Create(2, u"\u0100", {}, false).Options(), 1);
}

// Strings made to share one FNV-1a hash of their code units (what the
// table once hashed) get hashes apart, and both roads into the table keep
// each string once and find it again.
TEST(TSST, StringsOfOneUnkeyedHashStayApartAndAreFoundAgain) {
  const std::vector<UString> texts = testing::CollidingTexts(9);
  std::set<int32_t> hashes;
  for (const UString& t : texts) hashes.insert(TExcelString::HashText(t));
  EXPECT_GE(hashes.size(), texts.size() - 2);  // a folded 64-bit hash: chance meetings only
  EXPECT_EQ(hashes.count(0), 0u);
  EXPECT_EQ(TExcelString::HashText(u""), 0);

  // Every string twice, in an SST record and CONTINUE records of whole strings.
  std::vector<TBytes> bodies{Header(2 * static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(texts.size()))};
  for (int round = 0; round < 2; ++round)
    for (const UString& t : texts) {
      if (bodies.back().size() + 3 + t.size() > 8224) bodies.emplace_back();
      Str8(bodies.back(), ToUtf8(t));
    }
  ASSERT_GT(bodies.size(), 2u);
  auto record = Chain(bodies);
  TSST biff;
  biff.Load(*record);
  TSST package;
  for (int round = 0; round < 2; ++round)
    for (const UString& t : texts) package.LoadXml(t, {});
  for (TSST* sst : {&biff, &package}) {
    ASSERT_EQ(sst->IndexCount(), 2 * static_cast<int64_t>(texts.size()));
    EXPECT_EQ(sst->Count(), static_cast<int64_t>(texts.size()));
    int64_t chars = 0;
    for (const UString& t : texts) chars += static_cast<int64_t>(t.size());
    EXPECT_EQ(sst->TextChars(), chars);
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(TextAt(*sst, static_cast<int>(i)), texts[i]);
      EXPECT_EQ(sst->AttachToSST(static_cast<int64_t>(i)), sst->AttachToSST(static_cast<int64_t>(i + texts.size())));
    }
  }
}

TEST(TSST, StringCellsHoldReferences) {
  TBytes body = Header(1, 1);
  Str8(body, "shared");
  auto record = Chain({body});
  TSST sst;
  sst.Load(*record);
  {
    TCellList list;
    for (int r = 0; r < 3; ++r) list.AddRecord(TCell::Create(0, 0, sst.AttachToSST(0)), r);
    EXPECT_EQ(sst.AttachToSST(0)->RefCount(), 4);
    TCellValue v;
    int32_t xf;
    list.GetValue(2, 0, -1, v, xf);
    EXPECT_EQ(v.ToSimpleString(), u"shared");
  }
  EXPECT_EQ(sst.AttachToSST(0)->RefCount(), 2);  // the cells' references went with them
}

}  // namespace
}  // namespace kestrow
