#include "workbook/model/NameSwitches.h"

#include "../core/Pinned.h"
#include "tests/support/MurmurTwins.h"
#include "workbook/core/Messages.h"
#include "workbook/core/Strings.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace kestrow {
namespace {

// Every word of every switch, by constant.
std::vector<SwitchWord> AllWords() {
  std::vector<SwitchWord> all;
  for (int32_t i = 1; !SwitchWordText(static_cast<SwitchWord>(i)).empty(); ++i) all.push_back(static_cast<SwitchWord>(i));
  return all;
}

UString Lower(UStringView s) {
  UString out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

TEST(SwitchHash, MurmurOfTheUtf16Bytes) {
  EXPECT_EQ(SwitchHash(u"si"), 0x8A6A991Au);
  EXPECT_EQ(SwitchHash(u""), 0u);
  EXPECT_NE(SwitchHash(u"sheetData"), SwitchHash(u"SheetData"));
}

TEST(SwitchWord, ConstantsArePositionsInOneCaseInsensitiveList) {
  const std::vector<SwitchWord> all = AllWords();
  ASSERT_EQ(all.size(), 102u);
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_LT(Lower(SwitchWordText(all[i - 1])), Lower(SwitchWordText(all[i]))) << i;
  EXPECT_EQ(SwitchWordText(SwitchWord::None), u"");
  EXPECT_EQ(SwitchWordText(static_cast<SwitchWord>(all.size() + 1)), u"");
  EXPECT_EQ(SwitchWordText(SwitchWord::kZero), u"0");
  EXPECT_EQ(SwitchWordText(SwitchWord::kMcChoice),
            UString(kMarkupCompatibilityNamespace) + u":Choice");
}

// Each switch knows exactly its words: every other word of the list, and
// texts near its own, give None.
TEST(XlsAdapterSwitch, EachSwitchKnowsItsWords) {
  using W = SwitchWord;
  struct Case {
    const char* Name;
    SwitchWord (*Switch)(UStringView);
    std::vector<SwitchWord> Words;
  };
  const std::vector<Case> cases = {
      {"ReadWorkbook", XlsAdapterSwitch::HashReadWorkbook, {W::kWorkbook}},
      {"ReadActualWorkbook",
       XlsAdapterSwitch::HashReadActualWorkbook,
       {W::kBookViews, W::kCalcPr, W::kCustomWorkbookViews, W::kDefinedNames, W::kExternalReferences, W::kExtLst,
        W::kFileRecoveryPr, W::kFileSharing, W::kFileVersion, W::kFunctionGroups, W::kOleSize, W::kPivotCaches,
        W::kSheets, W::kSmartTagPr, W::kSmartTagTypes, W::kWebPublishing, W::kWebPublishObjects, W::kWorkbookPr,
        W::kWorkbookProtection}},
      {"ReadBookViews", XlsAdapterSwitch::HashReadBookViews, {W::kWorkbookView}},
      {"ReadWindow1", XlsAdapterSwitch::HashReadWindow1, {W::kHidden, W::kVeryHidden}},
      {"ReadWorkbookPr", XlsAdapterSwitch::HashReadWorkbookPr, {W::kAlways, W::kNever, W::kNone, W::kPlaceholders}},
      {"ReadSheets", XlsAdapterSwitch::HashReadSheets, {W::kSheet}},
      {"ReadSheet",
       XlsAdapterSwitch::HashReadSheet,
       {W::kAutoFilter, W::kCellWatches, W::kChartsheet, W::kColBreaks, W::kCols, W::kConditionalFormatting,
        W::kControls, W::kCustomProperties, W::kCustomSheetViews, W::kDataConsolidate, W::kDataValidations,
        W::kDialogsheet, W::kDimension, W::kDrawing, W::kExtLst, W::kHeaderFooter, W::kHidden, W::kHyperlinks,
        W::kIgnoredErrors, W::kLegacyDrawing, W::kLegacyDrawingHF, W::kMergeCells, W::kOleObjects, W::kPageMargins,
        W::kPageSetup, W::kPhoneticPr, W::kPicture, W::kPrintOptions, W::kProtectedRanges, W::kRowBreaks,
        W::kScenarios, W::kSheetCalcPr, W::kSheetData, W::kSheetFormatPr, W::kSheetPr, W::kSheetProtection,
        W::kSheetViews, W::kSmartTags, W::kSortState, W::kTableParts, W::kVeryHidden, W::kWebPublishItems,
        W::kWorksheet}},
      {"ReadSheetViews", XlsAdapterSwitch::HashReadSheetViews, {W::kSheetView}},
      {"ReadSheetView", XlsAdapterSwitch::HashReadSheetView, {W::kPane, W::kPivotSelection, W::kSelection}},
      {"ReadStyles", XlsAdapterSwitch::HashReadStyles, {W::kStyleSheet}},
      {"ReadActualStyles",
       XlsAdapterSwitch::HashReadActualStyles,
       {W::kBorders, W::kCellStyles, W::kCellStyleXfs, W::kCellXfs, W::kColors, W::kDxfs, W::kFills, W::kFonts,
        W::kNumFmts, W::kTableStyles}},
      {"ReadNumFmts", XlsAdapterSwitch::HashReadNumFmts, {W::kNumFmt}},
      {"ReadCellStyles", XlsAdapterSwitch::HashReadCellStyles, {W::kCellStyle}},
      {"ReadXF", XlsAdapterSwitch::HashReadXF, {W::kAlignment, W::kProtection}},
      {"ReadActualSST", XlsAdapterSwitch::HashReadActualSST, {W::kSi}},
      {"SetFormulaValue", XlsAdapterSwitch::HashSetFormulaValue, {W::kB, W::kD, W::kE, W::kInlineStr, W::kS, W::kStr}},
      {"ReadAlternateContent", XlsAdapterSwitch::HashReadAlternateContent, {W::kMcChoice, W::kMcFallback}},
      {"ToXlsxBoolean", CoreSwitch::HashToXlsxBoolean, {W::kZero, W::kOne, W::kFalse, W::kOff, W::kOn, W::kTrue}},
  };
  for (const Case& c : cases) {
    const std::set<SwitchWord> own(c.Words.begin(), c.Words.end());
    for (SwitchWord w : AllWords()) {
      const UStringView text = SwitchWordText(w);
      EXPECT_EQ(c.Switch(text), own.count(w) ? w : SwitchWord::None) << c.Name << " " << ToUtf8(text);
      EXPECT_EQ(c.Switch(UString(text) + u" "), SwitchWord::None) << c.Name << " " << ToUtf8(text);
      EXPECT_EQ(c.Switch(String_ToUpperInvariant(text) + u"x"), SwitchWord::None) << c.Name;
    }
    EXPECT_EQ(c.Switch(u""), SwitchWord::None) << c.Name;
  }
}

// The hash only chooses a word: a text that shares a word's hash is no word,
// in any switch, while the word itself still is.
TEST(XlsAdapterSwitch, ATextWithAWordsHashIsNoWord) {
  using testing::HashTwin;
  const std::vector<SwitchWord (*)(UStringView)> switches = {
      XlsAdapterSwitch::HashReadWorkbook,     XlsAdapterSwitch::HashReadActualWorkbook,
      XlsAdapterSwitch::HashReadBookViews,    XlsAdapterSwitch::HashReadWindow1,
      XlsAdapterSwitch::HashReadWorkbookPr,   XlsAdapterSwitch::HashReadSheets,
      XlsAdapterSwitch::HashReadSheet,        XlsAdapterSwitch::HashReadSheetViews,
      XlsAdapterSwitch::HashReadSheetView,    XlsAdapterSwitch::HashReadStyles,
      XlsAdapterSwitch::HashReadActualStyles, XlsAdapterSwitch::HashReadNumFmts,
      XlsAdapterSwitch::HashReadCellStyles,   XlsAdapterSwitch::HashReadXF,
      XlsAdapterSwitch::HashReadActualSST,    XlsAdapterSwitch::HashSetFormulaValue,
      XlsAdapterSwitch::HashReadAlternateContent, CoreSwitch::HashToXlsxBoolean,
  };
  for (SwitchWord w : AllWords()) {
    const UStringView word = SwitchWordText(w);
    // Twins of two lengths: the length is hashed too.
    for (const UString& twin : {HashTwin(u"", SwitchHash(word)), HashTwin(u"q:", SwitchHash(word))}) {
      ASSERT_EQ(SwitchHash(twin), SwitchHash(word)) << ToUtf8(word);
      if (twin == word) continue;  // a word of two units is its own twin
      for (auto* find : switches) EXPECT_EQ(find(twin), SwitchWord::None) << ToUtf8(word);
    }
  }
  // Texts a file chose to meet words of the sheet, the shared strings, the
  // formula types and the booleans.
  EXPECT_EQ(SwitchHash(u"qvvcicYG"), SwitchHash(u"sheetData"));
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"qvvcicYG"), SwitchWord::None);
  EXPECT_EQ(SwitchHash(u"qxdorzHc"), SwitchHash(u"si"));
  EXPECT_EQ(XlsAdapterSwitch::HashReadActualSST(u"qxdorzHc"), SwitchWord::None);
  EXPECT_EQ(SwitchHash(u"qazptffE"), SwitchHash(u"b"));
  EXPECT_EQ(XlsAdapterSwitch::HashSetFormulaValue(u"qazptffE"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashSetFormulaValue(u"b"), SwitchWord::kB);
  const UString trueTwin = HashTwin(u"q", SwitchHash(u"true"));
  EXPECT_EQ(CoreSwitch::HashToXlsxBoolean(trueTwin), SwitchWord::None);
  EXPECT_THROW(DzdConvert::ToXlsxBoolean(trueTwin), EDazaDudCoreException);
  EXPECT_TRUE(DzdConvert::ToXlsxBoolean(u"true"));
}

TEST(XlsAdapterSwitch, ExamplesOfTheReadingRoad) {
  EXPECT_EQ(XlsAdapterSwitch::HashReadActualSST(u"si"), SwitchWord::kSi);
  EXPECT_EQ(XlsAdapterSwitch::HashReadActualSST(u"SI"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashReadActualSST(u"r"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"sheetData"), SwitchWord::kSheetData);
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"SheetData"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"veryHidden"), SwitchWord::kVeryHidden);
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"row"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashSetFormulaValue(u"n"), SwitchWord::None);
  EXPECT_EQ(XlsAdapterSwitch::HashSetFormulaValue(u"str"), SwitchWord::kStr);
  // One word, one constant, whichever switch knows it.
  EXPECT_EQ(XlsAdapterSwitch::HashReadSheet(u"extLst"), XlsAdapterSwitch::HashReadActualWorkbook(u"extLst"));
  EXPECT_EQ(XlsAdapterSwitch::HashReadAlternateContent(
                u"http://schemas.openxmlformats.org/markup-compatibility/2006:Fallback"),
            SwitchWord::kMcFallback);
  EXPECT_EQ(XlsAdapterSwitch::HashReadAlternateContent(u"Choice"), SwitchWord::None);
}

TEST(DzdConvert, ToXlsxBoolean) {
  struct Case {
    const char16_t* Text;
    bool Value;
  };
  for (const Case& c : std::vector<Case>{
           {u"1", true}, {u"true", true}, {u"on", true}, {u"0", false}, {u"false", false}, {u"off", false}})
    EXPECT_EQ(DzdConvert::ToXlsxBoolean(c.Text), c.Value) << ToUtf8(c.Text);
  for (const char16_t* bad : {u"True", u"", u"yes", u"ON", u" 1", u"sheet"}) {
    try {
      DzdConvert::ToXlsxBoolean(bad);
      ADD_FAILURE() << ToUtf8(bad);
    } catch (const EDazaDudCoreException& e) {
      EXPECT_EQ(e.ErrorCode, static_cast<int32_t>(DzdErr::InvalidCellValue));
      EXPECT_EQ(e.Message, u"Invalid cell value: \"" + UString(bad) + u"\"");
    }
  }
}

TEST(DzdConvert, ToStringWithArraysIsThePlainTextInTheCurrentLocale) {
  PinnedSettings pin("de_DE");
  struct Case {
    TCellValue Value;
    const char16_t* Text;
  };
  for (const Case& c : std::vector<Case>{{TCellValue(), u""},
                                         {TCellValue(1.5), u"1,5"},
                                         {TCellValue(u"label"), u"label"},
                                         {TCellValue(true), u"TRUE"}}) {
    UString text = u"old";
    DzdConvert::ToStringWithArrays(c.Value, text);
    EXPECT_EQ(text, c.Text);
  }
}

}  // namespace
}  // namespace kestrow
