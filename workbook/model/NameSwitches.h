// Dispatch of Office Open XML element names and enumerated attribute values.
//
// A reader hashes a name once and looks the hash up among the hashes of the
// words it understands: a "switch", one per reader method, named after it.
// A switch answers the word's constant, or SwitchWord::None for a text it
// does not know; the caller then branches on integers. The hash picks the
// candidate and the text must then equal the word's: a name that only
// shares a word's hash is no word. Case counts ("SheetData" is not
// "sheetData").
//
// Element switches get the name the XML reader gives (the local name in the
// part's main namespace, else namespace URI + ":" + local name), so an
// element of another namespace is none of their words; value switches get
// the attribute's value. Short one-word tests ("xf", "col", "row", "sst")
// compare the local name and the namespace instead.
//
// These live in the model, not in the package readers, because the BIFF
// dispatcher and the text export need the value-to-text conversion below
// and both sit above the model.
#pragma once

#include "platform/UString.h"

#include <cstdint>

namespace kestrow {

class TCellValue;

// Every word any switch knows, in case-insensitive alphabetical order; a
// word's constant is its position in this list, counted from 1, so a word
// has the same constant in every switch that knows it.
#define KESTROW_SWITCH_WORDS(X) \
  X(kZero, u"0") \
  X(kOne, u"1") \
  X(kAlignment, u"alignment") \
  X(kAlways, u"always") \
  X(kAutoFilter, u"autoFilter") \
  X(kB, u"b") \
  X(kBookViews, u"bookViews") \
  X(kBorders, u"borders") \
  X(kCalcPr, u"calcPr") \
  X(kCellStyle, u"cellStyle") \
  X(kCellStyles, u"cellStyles") \
  X(kCellStyleXfs, u"cellStyleXfs") \
  X(kCellWatches, u"cellWatches") \
  X(kCellXfs, u"cellXfs") \
  X(kChartsheet, u"chartsheet") \
  X(kColBreaks, u"colBreaks") \
  X(kColors, u"colors") \
  X(kCols, u"cols") \
  X(kConditionalFormatting, u"conditionalFormatting") \
  X(kControls, u"controls") \
  X(kCustomProperties, u"customProperties") \
  X(kCustomSheetViews, u"customSheetViews") \
  X(kCustomWorkbookViews, u"customWorkbookViews") \
  X(kD, u"d") \
  X(kDataConsolidate, u"dataConsolidate") \
  X(kDataValidations, u"dataValidations") \
  X(kDefinedNames, u"definedNames") \
  X(kDialogsheet, u"dialogsheet") \
  X(kDimension, u"dimension") \
  X(kDrawing, u"drawing") \
  X(kDxfs, u"dxfs") \
  X(kE, u"e") \
  X(kExternalReferences, u"externalReferences") \
  X(kExtLst, u"extLst") \
  X(kFalse, u"false") \
  X(kFileRecoveryPr, u"fileRecoveryPr") \
  X(kFileSharing, u"fileSharing") \
  X(kFileVersion, u"fileVersion") \
  X(kFills, u"fills") \
  X(kFonts, u"fonts") \
  X(kFunctionGroups, u"functionGroups") \
  X(kHeaderFooter, u"headerFooter") \
  X(kHidden, u"hidden") \
  X(kMcChoice, u"http://schemas.openxmlformats.org/markup-compatibility/2006:Choice") \
  X(kMcFallback, u"http://schemas.openxmlformats.org/markup-compatibility/2006:Fallback") \
  X(kHyperlinks, u"hyperlinks") \
  X(kIgnoredErrors, u"ignoredErrors") \
  X(kInlineStr, u"inlineStr") \
  X(kLegacyDrawing, u"legacyDrawing") \
  X(kLegacyDrawingHF, u"legacyDrawingHF") \
  X(kMergeCells, u"mergeCells") \
  X(kNever, u"never") \
  X(kNone, u"none") \
  X(kNumFmt, u"numFmt") \
  X(kNumFmts, u"numFmts") \
  X(kOff, u"off") \
  X(kOleObjects, u"oleObjects") \
  X(kOleSize, u"oleSize") \
  X(kOn, u"on") \
  X(kPageMargins, u"pageMargins") \
  X(kPageSetup, u"pageSetup") \
  X(kPane, u"pane") \
  X(kPhoneticPr, u"phoneticPr") \
  X(kPicture, u"picture") \
  X(kPivotCaches, u"pivotCaches") \
  X(kPivotSelection, u"pivotSelection") \
  X(kPlaceholders, u"placeholders") \
  X(kPrintOptions, u"printOptions") \
  X(kProtectedRanges, u"protectedRanges") \
  X(kProtection, u"protection") \
  X(kRowBreaks, u"rowBreaks") \
  X(kS, u"s") \
  X(kScenarios, u"scenarios") \
  X(kSelection, u"selection") \
  X(kSheet, u"sheet") \
  X(kSheetCalcPr, u"sheetCalcPr") \
  X(kSheetData, u"sheetData") \
  X(kSheetFormatPr, u"sheetFormatPr") \
  X(kSheetPr, u"sheetPr") \
  X(kSheetProtection, u"sheetProtection") \
  X(kSheets, u"sheets") \
  X(kSheetView, u"sheetView") \
  X(kSheetViews, u"sheetViews") \
  X(kSi, u"si") \
  X(kSmartTagPr, u"smartTagPr") \
  X(kSmartTags, u"smartTags") \
  X(kSmartTagTypes, u"smartTagTypes") \
  X(kSortState, u"sortState") \
  X(kStr, u"str") \
  X(kStyleSheet, u"styleSheet") \
  X(kTableParts, u"tableParts") \
  X(kTableStyles, u"tableStyles") \
  X(kTrue, u"true") \
  X(kVeryHidden, u"veryHidden") \
  X(kWebPublishing, u"webPublishing") \
  X(kWebPublishItems, u"webPublishItems") \
  X(kWebPublishObjects, u"webPublishObjects") \
  X(kWorkbook, u"workbook") \
  X(kWorkbookPr, u"workbookPr") \
  X(kWorkbookProtection, u"workbookProtection") \
  X(kWorkbookView, u"workbookView") \
  X(kWorksheet, u"worksheet")

enum class SwitchWord : int32_t {
  None = 0,
#define KESTROW_SWITCH_WORD_ENUM(name, text) name,
  KESTROW_SWITCH_WORDS(KESTROW_SWITCH_WORD_ENUM)
#undef KESTROW_SWITCH_WORD_ENUM
};

// The markup-compatibility namespace of Office Open XML.
inline constexpr char16_t kMarkupCompatibilityNamespace[] =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";

// The text of a word; empty for None and for a value outside the list.
UStringView SwitchWordText(SwitchWord word);

// MurmurHash3 (x86, 32 bits, seed 0) of the UTF-16LE bytes of text.
uint32_t SwitchHash(UStringView text);

// The switches of the package readers, each named after the reader method it
// serves.
struct XlsAdapterSwitch {
  static SwitchWord HashReadWorkbook(UStringView text);
  static SwitchWord HashReadActualWorkbook(UStringView text);
  static SwitchWord HashReadBookViews(UStringView text);
  static SwitchWord HashReadWindow1(UStringView text);
  static SwitchWord HashReadWorkbookPr(UStringView text);
  static SwitchWord HashReadSheets(UStringView text);
  // Both the state value of a workbook's sheet entry and the root and
  // top-level children of a sheet part.
  static SwitchWord HashReadSheet(UStringView text);
  static SwitchWord HashReadSheetViews(UStringView text);
  static SwitchWord HashReadSheetView(UStringView text);
  static SwitchWord HashReadStyles(UStringView text);
  static SwitchWord HashReadActualStyles(UStringView text);
  static SwitchWord HashReadNumFmts(UStringView text);
  static SwitchWord HashReadCellStyles(UStringView text);
  static SwitchWord HashReadXF(UStringView text);
  static SwitchWord HashReadActualSST(UStringView text);
  static SwitchWord HashSetFormulaValue(UStringView text);
  // Namespace URI + ":" + local name of a child of AlternateContent.
  static SwitchWord HashReadAlternateContent(UStringView text);
};

struct CoreSwitch {
  static SwitchWord HashToXlsxBoolean(UStringView text);
};

struct DzdConvert {
  // "1", "true", "on" are true; "0", "false", "off" false; any other text,
  // the empty one too, raises DzdErr 1 "Invalid cell value" with the text.
  static bool ToXlsxBoolean(UStringView text);
  // The plain text of a value (TCellValue::ToSimpleString, settings in
  // force).
  static void ToStringWithArrays(const TCellValue& value, UString& text);
};

}  // namespace kestrow
