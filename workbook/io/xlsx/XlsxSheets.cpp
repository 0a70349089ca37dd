// The sheet parts of the package loader.
#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"
#include "workbook/io/package/PackageNames.h"
#include "workbook/io/xlsx/XlsxRecordLoader.h"
#include "workbook/model/CellFormats.h"
#include "workbook/model/NameSwitches.h"

#include <cmath>
#include <limits>

namespace kestrow {

namespace {

constexpr std::u16string_view kExcelExtensionNamespace = u"http://schemas.microsoft.com/office/excel/2006/main";
// The width of a digit of the default font, in pixels: the one of an
// 11-point Calibri, the default font of a new workbook.
constexpr double kDigitWidth = 7;

}  // namespace

int32_t TXlsxRecordLoader::RowHeightOfFont(const TDzdFont& font) {
  // 15 points for an 11-point font: line height and the margins around it.
  const int64_t twips = (int64_t{font.Size20 > 0 ? font.Size20 : 220} * 15 + 5) / 11;
  return static_cast<int32_t>(std::min<int64_t>(twips, 0x7FFF));
}

void TXlsxRecordLoader::ReadSheet(const UString& relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) {
  if (IsBlankText(relationshipId)) {
    // An entry without a part is an empty worksheet, so that sheet indices
    // stay those of the entries.
    sheets.Get_Item(sheets.Add(std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid()))).InitXlsx();
    return;
  }
  FReader.SelectSheet(relationshipId);
  // Each part is one sheet: entries that name a part read before would
  // load its cells again for every entry, thousands of times over from a
  // small file.
  if (!FSheetParts.insert(UpperCase(MakeAbsolute(FReader.CurrentPartName()))).second)
    XlsMessages::ThrowException(XlsErr::SheetAlreadyProcessed, {FReader.CurrentPartName()});
  FReader.NextTag();
  while (FReader.OnTag() && FReader.AtEndElement()) FReader.NextTag();
  if (!FReader.OnTag()) {  // a part without a root element
    sheets.Get_Item(sheets.Add(std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid()))).InitXlsx();
    return;
  }
  std::unique_ptr<TSheet> made;
  bool readAsWorksheet = true;
  switch (XlsAdapterSwitch::HashReadSheet(FReader.RecordName())) {
    case SwitchWord::kWorksheet:
      made = std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid());
      break;
    case SwitchWord::kChartsheet:
      made = std::make_unique<TDzdChart>(&globals, TSheet::NewGuid());
      break;
    case SwitchWord::kDialogsheet:
      made = std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid());
      made->SheetGlobals().Set_IsDialog(true);
      break;
    default:
      // Excel's macro sheet is of its own namespace; no other root of it
      // is a sheet this reads.
      if (FReader.RecordLocalName() == u"macrosheet" && FReader.RecordNamespace() == kExcelExtensionNamespace) {
        made = std::make_unique<TMacroSheet>(&globals, TSheet::NewGuid());
      } else {
        made = std::make_unique<TDzdUnsupportedSheet>(&globals, TSheet::NewGuid());
        readAsWorksheet = false;
      }
      break;
  }
  TSheet& sheet = sheets.Get_Item(sheets.Add(std::move(made)));
  sheet.InitXlsx();
  if (readAsWorksheet) ReadWorksheet(sheet, globals);
  // What follows the root element, and the parts related to the sheet
  // (comments, drawings, tables, pivot tables), never reach the text: they
  // are not read, so a damaged one cannot fail the load.
  FReader.Deselect();
}

void TXlsxRecordLoader::ReadWorksheet(TSheet& sheet, TWorkbookGlobals& globals) {
  // Inside a sheet the 2010 and 2013 extensions are understood.
  FReader.PushAlternateContent(TExcelFileFormat::v2013);
  if (FReader.Get_IsSimpleTag()) {
    FReader.PopAlternateContent();
    FReader.NextTag();
    return;
  }
  TXlsxCellReader cells(FReader, sheet, globals, FSST);
  const UString raw = FReader.RecordRawName();
  FReader.NextTag();
  while (!FReader.AtEndElementAndPopAlternateContent(raw)) {
    switch (XlsAdapterSwitch::HashReadSheet(FReader.RecordName())) {
      case SwitchWord::kSheetData: ReadSheetData(cells); break;
      case SwitchWord::kSheetFormatPr: ReadSheetFormatPr(sheet, globals); break;
      case SwitchWord::kSheetViews: ReadSheetViews(sheet); break;
      case SwitchWord::kCols: ReadCols(sheet); break;
      default: FReader.SkipElement(); break;  // the dimension too: the cells give the used range
    }
  }
}

void TXlsxRecordLoader::ReadSheetData(TXlsxCellReader& cells) {
  int32_t currentRow = -1;
  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    return;
  }
  const UString raw = FReader.RecordRawName();
  // Rows of the plainest shape are read in place; the others (and those
  // the reader's buffer cuts) take the element steps, after which the
  // fast lane goes on.
  bool done = true;  // the tag the reader stands on has been read
  for (;;) {
    if (done) {
      cells.TakeFlatRows(currentRow);
      FReader.NextTag();
    }
    if (FReader.AtEndElement(raw)) break;
    if (FReader.IsMainElement(u"row")) {
      cells.ReadRow(currentRow);  // on the row's last tag
      done = true;
    } else {
      FReader.SkipElement();  // on the tag after it
      done = false;
    }
  }
}

void TXlsxRecordLoader::ReadSheetFormatPr(TSheet& sheet, TWorkbookGlobals& globals) {
  TRecordPtr<TDefaultRowHeightRecord> record(new TDefaultRowHeightRecord());
  double base = FReader.GetAttributeAsDouble(u"baseColWidth", 8);
  if (!(base > 0) || base > 255) base = 8;
  const double defaultWidth = FReader.GetAttributeAsDouble(u"defaultColWidth", GetDefColWidth(base, kDigitWidth));
  const double width256 = DzdMath::Truncate(defaultWidth * 256);
  if (std::isfinite(width256) && width256 >= 0 && width256 <= std::numeric_limits<int32_t>::max())
    sheet.Columns().Set_DefColWidth(static_cast<int32_t>(width256));  // a width out of range is not taken

  const TDzdFont font0 = globals.Fonts().Count() > 0 ? globals.Fonts().Get(0) : TDzdFont::Create();
  int32_t height = RowHeightOfFont(font0);
  if (FReader.HasAttribute(u"defaultRowHeight")) {
    const double twips = DzdMath::Truncate(FReader.GetAttributeAsDouble(u"defaultRowHeight", 0) * 20);
    if (std::isfinite(twips) && twips >= 0 && twips <= 0x7FFF) height = static_cast<int32_t>(twips);
  }
  record->Set_Height(static_cast<uint16_t>(height));
  uint16_t flags = 0;
  if (FReader.GetAttributeAsBool(u"customHeight", false)) flags |= 1;
  if (FReader.GetAttributeAsBool(u"zeroHeight", false)) flags |= 2;
  if (FReader.GetAttributeAsBool(u"thickTop", false)) flags |= 4;
  if (FReader.GetAttributeAsBool(u"thickBottom", false)) flags |= 8;
  record->Set_Flags(flags);
  sheet.SheetGlobals().SetDefRowHeight(std::move(record));
  FReader.FinishTag();
}

void TXlsxRecordLoader::ReadCols(TSheet& sheet) {
  ForEachChild(FReader, [&] {
    if (FReader.IsMainElement(u"col")) {
      ReadCol(sheet);
      FReader.FinishTag();
    } else {
      FReader.SkipElement();
    }
  });
}

void TXlsxRecordLoader::ReadCol(TSheet& sheet) {
  const int64_t first = FReader.GetAttributeAsLong(u"min", -1);
  const int64_t last = FReader.GetAttributeAsLong(u"max", -1);
  if (first <= 0 || last <= 0) return;
  bool widthGiven = FReader.HasAttribute(u"width");
  int64_t width = widthGiven ? ConvertWidth(FReader.GetAttributeAsDouble(u"width", 8.43)) : -1;
  if (width < 0) {  // no width, or one that is no number or too large: the default
    widthGiven = false;
    width = ConvertWidth(8.43);
  }
  const int64_t style = FReader.GetAttributeAsLong(u"style", 0);
  uint16_t options = 0;
  if (FReader.GetAttributeAsBool(u"hidden", false)) options |= 0x0001;
  if (FReader.GetAttributeAsBool(u"customWidth", false) && widthGiven) options |= 0x0002;
  if (FReader.GetAttributeAsBool(u"bestFit", false)) options |= 0x0004;
  if (FReader.GetAttributeAsBool(u"phonetic", false)) options |= 0x0008;
  options |= static_cast<uint16_t>((FReader.GetAttributeAsLong(u"outlineLevel", 0) & 7) << 8);
  if (FReader.GetAttributeAsBool(u"collapsed", false)) options |= 0x1000;
  // Columns past the grid are left out by the list.
  const auto toIndex = [](int64_t oneBased) {
    return static_cast<int32_t>(std::min<int64_t>(oneBased, std::numeric_limits<int32_t>::max()) - 1);
  };
  sheet.Columns().AddCol(TColInfo::Create(toIndex(first), toIndex(last), static_cast<int32_t>(width),
                                          style >= 0 && style < TXlsxCellReader::kNoCellXF ? static_cast<int32_t>(style) : 0,
                                          options, true));
}

void TXlsxRecordLoader::ReadSheetViews(TSheet& sheet) {
  ForEachChild(FReader, [&] {
    if (XlsAdapterSwitch::HashReadSheetViews(FReader.RecordName()) == SwitchWord::kSheetView) ReadSheetView(sheet);
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadSheetView(TSheet& sheet) {
  TRecordPtr<TWindow2Record> window(new TWindow2Record());
  const int64_t colorId = FReader.GetAttributeAsLong(u"colorId", TWindow2Record::kAutomaticGridColorIndex);
  window->SetGridLinesColor(TExcelColor::FromBiff8ColorIndex(
      colorId >= 0 && colorId <= 0xFFFF ? static_cast<int32_t>(colorId) : TWindow2Record::kAutomaticGridColorIndex));
  int32_t options = 0;
  if (FReader.GetAttributeAsBool(u"showFormulas", false)) options |= TWindow2Record::kShowFormulas;
  if (FReader.GetAttributeAsBool(u"showGridLines", true)) options |= TWindow2Record::kShowGridLines;
  if (FReader.GetAttributeAsBool(u"showRowColHeaders", true)) options |= TWindow2Record::kShowHeadings;
  if (FReader.GetAttributeAsBool(u"showZeros", true)) options |= TWindow2Record::kShowZeros;
  if (FReader.GetAttributeAsBool(u"defaultGridColor", true)) options |= TWindow2Record::kAutomaticGridColor;
  if (FReader.GetAttributeAsBool(u"rightToLeft", false)) options |= TWindow2Record::kRightToLeft;
  if (FReader.GetAttributeAsBool(u"showOutlineSymbols", true)) options |= TWindow2Record::kShowOutline;
  if (FReader.GetAttribute(u"view") == u"pageBreakPreview") options |= TWindow2Record::kPageBreakPreview;
  window->Set_Options(options);
  // The last view decides.
  sheet.Window().SetWindow2(std::move(window));
  SkipChildren();  // panes and selections
}

}  // namespace kestrow
