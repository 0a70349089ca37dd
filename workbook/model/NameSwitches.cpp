/*
 * Maps element names and attribute values read from workbook parts to SwitchWord constants. Each
 * word's text sits in one table indexed by its constant. Each reader's switch is built while
 * compiling from a list of constants, hashing their texts into entries sorted by signed hash. At
 * run time a lookup hashes the text once, finds the run of equal hashes by binary search and
 * returns the word whose text equals it, or SwitchWord::None. The tables are never written after
 * compiling, so lookups need no set-up call or order.
 */
#include "workbook/model/NameSwitches.h"

#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/model/CellValue.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace kestrow {

namespace {

// Slot 0 holds an empty text for None, so each word's position in the list is its constant, and
// kWordTexts[static_cast<size_t>(w)] gives the text of w without a search.
constexpr std::u16string_view kWordTexts[] = {
    u"",
#define KESTROW_SWITCH_WORD_TEXT(name, text) text,
    KESTROW_SWITCH_WORDS(KESTROW_SWITCH_WORD_TEXT)
#undef KESTROW_SWITCH_WORD_TEXT
};
// Counts the None slot too, so it is one more than the number of words; SwitchWordText uses it as
// its bound.
constexpr size_t kWordCount = std::size(kWordTexts);

// Both asserts fix the output of DazaDudHash for two texts while compiling, so any change to the
// hash function stops the build.
static_assert(DazaDudHash(u"") == 0);
static_assert(DazaDudHash(u"si") == 0x8A6A991Au);

// One candidate of a switch. Hash is the word text's hash read as signed: for example, 0x80000000
// becomes INT32_MIN and sorts before every non-negative hash. The constructor and Find both
// compare this way, so they agree on the order.
struct Entry {
  int32_t Hash;  // compared signed, as the tree of each switch is laid out
  SwitchWord Word;
};

// A switch: its words sorted by hash, searched by halving. The hash only
// chooses the candidates: a text is a word when it equals the word's text,
// so a file cannot make a name of its own pass for one by aiming it at a
// word's hash (for any prefix, a last pair of units gives any hash).
template <size_t N>
class Switch {
 public:
  // Hashes each word's text, then sorts the entries ascending by signed hash. Words that share a
  // hash end up next to each other, and Find walks that whole run. A collision between two words
  // therefore costs one extra text compare rather than losing a word.
  constexpr explicit Switch(const std::array<SwitchWord, N>& words) {
    for (size_t i = 0; i < N; ++i)
      FEntries[i] = {static_cast<int32_t>(DazaDudHash(kWordTexts[static_cast<size_t>(words[i])])), words[i]};
    // Insertion sort: stable and usable while compiling.
    for (size_t i = 1; i < N; ++i)
      for (size_t j = i; j > 0 && FEntries[j].Hash < FEntries[j - 1].Hash; --j) {
        const Entry t = FEntries[j];
        FEntries[j] = FEntries[j - 1];
        FEntries[j - 1] = t;
      }
  }

  // lower_bound finds the first entry whose hash is not below the text's hash. The loop then
  // checks each entry of that equal-hash run by full text, so a text that only shares a hash
  // answers None.
  SwitchWord Find(UStringView text) const {
    // This must be the same hash the constructor used (SwitchHash forwards to DazaDudHash); with
    // any other hash, a lookup would not land on its word's run.
    const int32_t hash = static_cast<int32_t>(SwitchHash(text));
    auto it = std::lower_bound(FEntries.begin(), FEntries.end(), hash,
                               [](const Entry& e, int32_t h) { return e.Hash < h; });
    for (; it != FEntries.end() && it->Hash == hash; ++it)
      if (kWordTexts[static_cast<size_t>(it->Word)] == text) return it->Word;
    return SwitchWord::None;
  }

 private:
  // After construction this is sorted ascending by Hash; the binary search in Find is correct only
  // under this order.
  std::array<Entry, N> FEntries{};
};

// N is the number of arguments, so a switch's size comes from its word list. The argument order
// does not matter, because the constructor sorts.
template <class... W>
constexpr auto MakeSwitch(W... words) {
  return Switch<sizeof...(W)>(std::array<SwitchWord, sizeof...(W)>{words...});
}

using enum SwitchWord;

// Each switch is a constexpr object, built and sorted while compiling, so it needs no
// initialization at start-up and is only read afterwards.
constexpr auto kReadWorkbook = MakeSwitch(kWorkbook);
constexpr auto kReadActualWorkbook =
    MakeSwitch(kBookViews, kCalcPr, kCustomWorkbookViews, kDefinedNames, kExternalReferences, kExtLst, kFileRecoveryPr,
               kFileSharing, kFileVersion, kFunctionGroups, kOleSize, kPivotCaches, kSheets, kSmartTagPr,
               kSmartTagTypes, kWebPublishing, kWebPublishObjects, kWorkbookPr, kWorkbookProtection);
constexpr auto kReadBookViews = MakeSwitch(kWorkbookView);
constexpr auto kReadWindow1 = MakeSwitch(kHidden, kVeryHidden);
// kNone here is the word "none", not SwitchWord::None, which Find answers for an unknown text.
constexpr auto kReadWorkbookPr = MakeSwitch(kAlways, kNever, kNone, kPlaceholders);
constexpr auto kReadSheets = MakeSwitch(kSheet);
constexpr auto kReadSheet =
    MakeSwitch(kAutoFilter, kCellWatches, kChartsheet, kColBreaks, kCols, kConditionalFormatting, kControls,
               kCustomProperties, kCustomSheetViews, kDataConsolidate, kDataValidations, kDialogsheet, kDimension,
               kDrawing, kExtLst, kHeaderFooter, kHidden, kHyperlinks, kIgnoredErrors, kLegacyDrawing,
               kLegacyDrawingHF, kMergeCells, kOleObjects, kPageMargins, kPageSetup, kPhoneticPr, kPicture,
               kPrintOptions, kProtectedRanges, kRowBreaks, kScenarios, kSheetCalcPr, kSheetData, kSheetFormatPr,
               kSheetPr, kSheetProtection, kSheetViews, kSmartTags, kSortState, kTableParts, kVeryHidden,
               kWebPublishItems, kWorksheet);
constexpr auto kReadSheetViews = MakeSwitch(kSheetView);
constexpr auto kReadSheetView = MakeSwitch(kPane, kPivotSelection, kSelection);
constexpr auto kReadStyles = MakeSwitch(kStyleSheet);
constexpr auto kReadActualStyles = MakeSwitch(kBorders, kCellStyles, kCellStyleXfs, kCellXfs, kColors, kDxfs, kFills,
                                              kFonts, kNumFmts, kTableStyles);
constexpr auto kReadNumFmts = MakeSwitch(kNumFmt);
constexpr auto kReadCellStyles = MakeSwitch(kCellStyle);
constexpr auto kReadXF = MakeSwitch(kAlignment, kProtection);
constexpr auto kReadActualSST = MakeSwitch(kSi);
constexpr auto kSetFormulaValue = MakeSwitch(kB, kD, kE, kInlineStr, kS, kStr);
constexpr auto kReadAlternateContent = MakeSwitch(kMcChoice, kMcFallback);
constexpr auto kToXlsxBoolean = MakeSwitch(kZero, kOne, kFalse, kOff, kOn, kTrue);

}  // namespace

// The cast also catches negative values: -1 becomes the largest size_t, fails the bound and gives
// the empty view.
UStringView SwitchWordText(SwitchWord word) {
  const auto i = static_cast<size_t>(word);
  return i < kWordCount ? kWordTexts[i] : UStringView();
}

uint32_t SwitchHash(UStringView text) { return DazaDudHash(text); }

SwitchWord XlsAdapterSwitch::HashReadWorkbook(UStringView text) { return kReadWorkbook.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadActualWorkbook(UStringView text) { return kReadActualWorkbook.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadBookViews(UStringView text) { return kReadBookViews.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadWindow1(UStringView text) { return kReadWindow1.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadWorkbookPr(UStringView text) { return kReadWorkbookPr.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadSheets(UStringView text) { return kReadSheets.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadSheet(UStringView text) { return kReadSheet.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadSheetViews(UStringView text) { return kReadSheetViews.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadSheetView(UStringView text) { return kReadSheetView.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadStyles(UStringView text) { return kReadStyles.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadActualStyles(UStringView text) { return kReadActualStyles.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadNumFmts(UStringView text) { return kReadNumFmts.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadCellStyles(UStringView text) { return kReadCellStyles.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadXF(UStringView text) { return kReadXF.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadActualSST(UStringView text) { return kReadActualSST.Find(text); }
SwitchWord XlsAdapterSwitch::HashSetFormulaValue(UStringView text) { return kSetFormulaValue.Find(text); }
SwitchWord XlsAdapterSwitch::HashReadAlternateContent(UStringView text) { return kReadAlternateContent.Find(text); }

SwitchWord CoreSwitch::HashToXlsxBoolean(UStringView text) { return kToXlsxBoolean.Find(text); }

// Matching is exact, so "TRUE", "yes" or " 1" fall to the default branch and throw. None, the
// answer for any unknown text, lands there too.
bool DzdConvert::ToXlsxBoolean(UStringView text) {
  switch (CoreSwitch::HashToXlsxBoolean(text)) {
    case kOne:
    case kTrue:
    case kOn:
      return true;
    case kZero:
    case kFalse:
    case kOff:
      return false;
    default:
      TDzdMessages::ThrowException(DzdErr::InvalidCellValue, {QuotedArg(text)});
  }
}

// Assigns, so whatever text held before is replaced, not appended to.
void DzdConvert::ToStringWithArrays(const TCellValue& value, UString& text) { text = value.ToSimpleString(); }

}  // namespace kestrow
