#include "workbook/io/xlsx/XlsxCellReader.h"

#include "workbook/core/Convert.h"
#include "workbook/core/DzdDateTime.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/core/FormulaMessages.h"
#include "workbook/core/Messages.h"
#include "workbook/io/biff/FormulaCells.h"
#include "workbook/io/xlsx/SharedStringItems.h"
#include "workbook/io/xml/XmlFlatLane.h"
#include "workbook/model/CellAddress.h"
#include "workbook/model/NameSwitches.h"

#include <cmath>
#include <optional>

namespace kestrow {

using namespace std::string_view_literals;

namespace {
[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

double ToNumber(UStringView value) {
  double v;
  return TryPlainDouble(value, v) ? v : Convert::ToDouble(value, 0);
}
// Names and types compared in place (the library's comparison of UTF-16
// texts is a call per comparison).
bool Is(UStringView text, UStringView name) {
  if (text.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (text[i] != name[i]) return false;
  return true;
}
int64_t ToIndex(UStringView value) {
  int64_t v;
  return TryPlainDecimal(value, v) ? v : Convert::ToInt64(value);
}
}  // namespace

TXlsxCellReader::TXlsxCellReader(TOpenXmlReader& reader, TSheet& sheet, TWorkbookGlobals& globals, TSST& sst)
    : FReader(reader), FSheet(sheet), FGlobals(globals), FSST(sst), FCellXFCount(globals.CellXF().Get_Count()) {}

int32_t TXlsxCellReader::MapXF(int64_t styleIndex) const {
  return styleIndex >= 0 && styleIndex < FCellXFCount && styleIndex < kNoCellXF ? static_cast<int32_t>(styleIndex)
                                                                                : kNoCellXF;
}

int32_t TXlsxCellReader::HeightToTwips(double points) {
  const double twips = points * 20;
  if (!std::isfinite(twips) || twips < 0 || twips > 0x7FFF) return -1;
  return static_cast<int32_t>(DzdMath::Round(twips));
}

bool TXlsxCellReader::ScanRowTag(TXmlFlatScanner& scan, TRowAttributes& out, bool& empty) {
  out = TRowAttributes();
  return scan.StartTag(u"row"sv) && scan.Attributes(empty, [&out](UStringView name, UStringView value) {
    UStringView* slot = nullptr;
    switch (name.size()) {
      case 1:
        if (name[0] == u'r') slot = &out.R;
        else if (name[0] == u's') slot = &out.S;
        break;
      case 2:
        if (Is(name, u"ht"sv)) slot = &out.Ht;
        else if (Is(name, u"ph"sv)) slot = &out.Ph;
        break;
      case 6:
        if (Is(name, u"hidden"sv)) slot = &out.Hidden;
        break;
      case 8:
        if (Is(name, u"thickTop"sv)) slot = &out.ThickTop;
        else if (Is(name, u"thickBot"sv)) slot = &out.ThickBot;
        break;
      case 9:
        if (Is(name, u"collapsed"sv)) slot = &out.Collapsed;
        break;
      case 12:
        if (Is(name, u"customFormat"sv)) slot = &out.CustomFormat;
        else if (Is(name, u"customHeight"sv)) slot = &out.CustomHeight;
        else if (Is(name, u"outlineLevel"sv)) slot = &out.OutlineLevel;
        break;
      default:
        break;
    }
    // The first of a name counts, as a lookup by name finds it; an empty
    // value is taken as absent either way.
    if (slot != nullptr && slot->data() == nullptr) *slot = value;
  });
}

bool TXlsxCellReader::ScanCell(TXmlFlatScanner& scan, TLaneCell& cell) {
  if (!scan.StartTag(u"c"sv)) return false;
  // One by one: a chained assignment here compiled to stores read back
  // at once wider than written, a stall on every cell.
  cell.Ref = {};
  cell.Style = {};
  cell.Type = {};
  cell.Value = {};
  cell.Inline = {};
  cell.HasValue = false;
  cell.HasFormula = false;
  cell.HasInline = false;
  // The first r, s and t: cells carry few attributes, all of them one
  // letter long.
  const bool tagRead = scan.Attributes(cell.Empty, [&cell](UStringView name, UStringView value) {
    if (name.size() != 1) return;
    UStringView* slot = name[0] == u'r' ? &cell.Ref : name[0] == u's' ? &cell.Style : name[0] == u't' ? &cell.Type : nullptr;
    if (slot != nullptr && slot->data() == nullptr) *slot = value;
  });
  if (!tagRead) return false;
  if (cell.Empty) return true;
  if (scan.StartTag(u"f"sv)) {
    // Only the stored result is shown: the formula is passed over.
    bool formulaEmpty = false;
    if (!scan.Attributes(formulaEmpty, [](UStringView, UStringView) {})) return false;
    if (!formulaEmpty && (!scan.PassText() || !scan.EndTag(u"f"sv))) return false;
    cell.HasFormula = true;
  }
  if (scan.BareStartTag(u"v"sv)) {
    if (!scan.Text(cell.Value) || !scan.EndTag(u"v"sv)) return false;
    cell.HasValue = true;
  }
  // An inline string of one plain text, as writers that stream their rows
  // make it; runs, phonetic text and the like take the element steps.
  if (scan.BareStartTag(u"is"sv)) {
    bool textEmpty = false;
    if (!scan.StartTag(u"t"sv) || !scan.Attributes(textEmpty, [](UStringView, UStringView) {})) return false;
    if (!textEmpty && (!scan.Text(cell.Inline) || !scan.EndTag(u"t"sv))) return false;
    if (!scan.EndTag(u"is"sv)) return false;
    cell.HasInline = true;
  }
  return scan.EndTag(u"c"sv);
}

int32_t TXlsxCellReader::StoreRowRecord(const TRowAttributes& a, int32_t& currentRow) {
  const int64_t row = TOpenXmlReader::AsLong(a.R, int64_t{currentRow} + 2) - 1;
  if (row < 0 || row > TDzdConsts::Get_Max_Rows()) XlsMessages::ThrowException(XlsErr::InvalidRow, {row + 1});  // as the file numbers it
  const int32_t rowIndex = static_cast<int32_t>(row);
  currentRow = rowIndex;

  const int32_t xf = MapXF(TOpenXmlReader::AsLong(a.S, 0));
  const bool customFormat = TOpenXmlReader::AsBool(a.CustomFormat, false);
  int32_t height = -1;
  if (!a.Ht.empty()) height = HeightToTwips(TOpenXmlReader::AsDouble(a.Ht, 0));
  if (height < 0) height = FSheet.Get_DefRowHeight();  // a height out of range is not taken
  const bool customHeight = TOpenXmlReader::AsBool(a.CustomHeight, false);
  const bool collapsed = TOpenXmlReader::AsBool(a.Collapsed, false);
  const bool hidden = TOpenXmlReader::AsBool(a.Hidden, false);
  const int64_t outline = TOpenXmlReader::AsLong(a.OutlineLevel, 0);
  const bool phonetic = TOpenXmlReader::AsBool(a.Ph, false);
  const bool thickTop = TOpenXmlReader::AsBool(a.ThickTop, false);
  const bool thickBottom = TOpenXmlReader::AsBool(a.ThickBot, false);
  const bool formatted = customFormat && xf != kNoCellXF;
  TCellList& cells = FSheet.Cells();
  if (cells.HasRow(rowIndex)) return rowIndex;  // a second row element for a row: the first one's record stays
  // Row records live in the sheet's pool: one heap block per row would
  // cost more than the row's cells.
  TRowRecord* record = cells.NewRecord<TRowRecord>(0);
  record->SetAttributes(formatted ? xf : 0, formatted, height, customHeight, collapsed, hidden,
                        outline >= 0 && outline <= 7 ? static_cast<int32_t>(outline) : 0, phonetic, thickTop,
                        thickBottom);
  cells.AddRowRecord(rowIndex, record);
  return rowIndex;
}

void TXlsxCellReader::TakeFlatRows(int32_t& currentRow) {
  // The lane takes no declarations: the namespace of its elements stays.
  if (!FReader.FlatInMainNamespace()) return;
  while (TryFlatRow(currentRow)) {
  }
}

bool TXlsxCellReader::TryFlatRow(int32_t& currentRow) {
  const char16_t* start;
  const char16_t* limit;
  if (!FReader.FlatWindow(start, limit)) return false;
  TXmlFlatScanner scan(start, limit);
  TRowAttributes attributes;
  bool empty = false;
  if (!scan.ToTag() || !ScanRowTag(scan, attributes, empty)) return false;
  // The whole row is checked before any of it is stored.
  size_t cellCount = 0;
  if (!empty) {
    for (;;) {
      if (!scan.ToTag()) return false;
      if (scan.EndTag(u"row"sv)) break;
      if (cellCount == FLaneCells.size()) FLaneCells.emplace_back();
      if (!ScanCell(scan, FLaneCells[cellCount])) return false;
      ++cellCount;
    }
  }
  const int32_t rowIndex = StoreRowRecord(attributes, currentRow);
  if (!empty) {
    int32_t lastCol = -1;
    for (size_t i = 0; i < cellCount; ++i) StoreLaneCell(FLaneCells[i], rowIndex, lastCol);
  }
  FReader.TakeFlat(scan.Position() - start);
  return true;
}

void TXlsxCellReader::ReadRow(int32_t& currentRow) {
  TRowAttributes attributes;
  attributes.R = FReader.GetAttributeView(u"r"sv);
  attributes.S = FReader.GetAttributeView(u"s"sv);
  attributes.CustomFormat = FReader.GetAttributeView(u"customFormat"sv);
  attributes.Ht = FReader.GetAttributeView(u"ht"sv);
  attributes.CustomHeight = FReader.GetAttributeView(u"customHeight"sv);
  attributes.Collapsed = FReader.GetAttributeView(u"collapsed"sv);
  attributes.Hidden = FReader.GetAttributeView(u"hidden"sv);
  attributes.OutlineLevel = FReader.GetAttributeView(u"outlineLevel"sv);
  attributes.Ph = FReader.GetAttributeView(u"ph"sv);
  attributes.ThickTop = FReader.GetAttributeView(u"thickTop"sv);
  attributes.ThickBot = FReader.GetAttributeView(u"thickBot"sv);
  const int32_t rowIndex = StoreRowRecord(attributes, currentRow);

  if (FReader.Get_IsSimpleTag()) return;
  const UString raw = FReader.RecordRawName();
  int32_t lastCol = -1;
  // Cells of the plainest shapes are read in place; the first other one
  // (and all after it in the row) takes the element steps.
  TLaneCell cell;
  const char16_t* start;
  const char16_t* limit;
  const bool laneInMain = FReader.FlatInMainNamespace();
  while (laneInMain && FReader.FlatWindow(start, limit)) {
    TXmlFlatScanner scan(start, limit);
    if (!scan.ToTag() || !ScanCell(scan, cell)) break;
    StoreLaneCell(cell, rowIndex, lastCol);
    FReader.TakeFlat(scan.Position() - start);
  }
  FReader.NextTag();
  while (!FReader.OnEndElement(raw)) {
    if (FReader.MainNameChar() == u'c') ReadCell(rowIndex, lastCol);
    else FReader.SkipElement();
  }
}

int32_t TXlsxCellReader::CellColumn(UStringView ref, int32_t& lastCol) {
  int32_t col = 0;
  // The usual reference, one to three capital letters and the row's
  // digits, read in place; every other one (and a column past XFD) takes
  // the full reading below, which gives the same column for these.
  size_t letters = 0;
  int32_t quick = 0;
  while (letters < ref.size() && letters < 3 && ref[letters] >= u'A' && ref[letters] <= u'Z')
    quick = quick * 26 + (ref[letters++] - u'A' + 1);
  if (letters > 0 && letters < ref.size() && ref[letters] >= u'0' && ref[letters] <= u'9' &&
      quick <= TDzdConsts::Get_Max_Columns() + 1) {
    col = quick - 1;
  } else if (!IsBlankText(ref)) {
    int32_t oneBased = 0;
    if (TCellAddress::ReadSimpleCol(TrimToView(ref), 0, true, oneBased) < 0)
      TDzdMessages::ThrowException(DzdErr::InvalidCell, {UString(ref)});
    col = oneBased - 1;
  } else {
    // The cell after the previous one; past the last column is an error,
    // never a wrap.
    if (lastCol >= TDzdConsts::Get_Max_Columns())
      XlsMessages::ThrowException(XlsErr::InvalidCol, {int64_t{lastCol} + 2});
    col = lastCol + 1;
  }
  lastCol = col;
  return col;
}

int32_t TXlsxCellReader::CellXF(UStringView style) {
  if (style.empty()) return MapXF(0);
  int64_t index;
  return MapXF(TryPlainDecimal(style, index) ? index : Convert::ToInt64(style));
}

void TXlsxCellReader::StoreLaneCell(const TLaneCell& c, int32_t row, int32_t& lastCol) {
  const int32_t col = CellColumn(c.Ref, lastCol);
  const int32_t xf = CellXF(c.Style);
  // "<c/>" is blank whatever its type; "<c></c>" is what its type makes
  // of no value (an inline string: an empty one).
  const TCell cell = c.Empty        ? TCell::CreateBlank(col, xf)
                     : c.HasFormula ? FormulaCell(c.Value, c.HasValue, c.Type, row, col, xf)
                                    : SimpleCell(c.Value, c.HasValue, nullptr, c.Inline, c.Type, col, xf);
  FSheet.Cells().AddRecord(cell, row);
}

void TXlsxCellReader::ReadCell(int32_t row, int32_t& lastCol) {
  const int32_t col = CellColumn(FReader.GetAttributeView(u"r"), lastCol);
  const int32_t xf = CellXF(FReader.GetAttributeView(u"s"));
  const UString type = FReader.GetAttribute(u"t");

  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    FSheet.Cells().AddRecord(TCell::CreateBlank(col, xf), row);
    return;
  }
  const UString raw = FReader.RecordRawName();
  if (!FReader.NextTag()) FileInvalid();
  UString& value = FValue;  // reused: most values outgrow a short string
  value.clear();
  bool hasValue = false;
  bool hasFormula = false;
  std::optional<TRichString> inlineString;
  while (!FReader.AtEndElement(raw)) {
    switch (FReader.MainNameChar()) {
      case u'v':
        FReader.ReadValueAsString(value);
        hasValue = true;
        break;
      case u'f':
        // The formula text is not kept: only the stored result is shown.
        hasFormula = true;
        FReader.SkipElement();
        break;
      default:
        if (FReader.IsMainElement(u"is"))
          inlineString = TXlsxStringItem::LoadRichStringFromXml(FReader);
        else
          FReader.SkipElement();
        break;
    }
  }
  const TCell cell = hasFormula ? FormulaCell(value, hasValue, type, row, col, xf)
                                : SimpleCell(value, hasValue, inlineString ? &*inlineString : nullptr, UStringView(),
                                             type, col, xf);
  FSheet.Cells().AddRecord(cell, row);
}

TCell TXlsxCellReader::SimpleCell(UStringView value, bool hasValue, const TRichString* inlineString,
                                  UStringView inlineText, UStringView type, int32_t col, int32_t xf) {
  if ((!hasValue || value.empty()) && !Is(type, u"inlineStr"sv)) return TCell::CreateBlank(col, xf);
  if (type.size() == 1) {
    switch (type[0]) {
      case u'b':
        return TCell::Create(col, xf, new TBoolErrRecord(DzdConvert::ToXlsxBoolean(value)));
      case u'd':
        return TCell::CreateNumber(col, xf, TDzdDateTime::FromISO8601Local(value, FGlobals.Get_Dates1904()));
      case u'e': {
        const int code = TFormulaMessages::StringToErrCode(value, true);
        return TCell::Create(col, xf, new TBoolErrRecord(static_cast<uint8_t>(code), true));
      }
      case u's': {
        return TCell::Create(col, xf, FSST.AttachToSST(ToIndex(value)));
      }
      default:
        break;
    }
  } else if (Is(type, u"inlineStr"sv)) {
    if (inlineString != nullptr && inlineString->RTFRunCount() > 0) {
      // Runs keep their fonts through the shared strings, which resolve them.
      TFontList& fonts = FGlobals.Fonts();
      return TCell::Create(
          col, xf, FSST.AddString(*inlineString, [&fonts](const TDzdFont& font) { return fonts.AddFont(font); }));
    }
    // A plain inline string is the cell's own: it stays with the sheet's
    // records instead of being looked up among the shared strings.
    const UStringView text = inlineString != nullptr ? UStringView(inlineString->Value()) : inlineText;
    TCellList& cells = FSheet.Cells();
    return TCell::Create(col, xf, cells.NewRecord<TCellTextRecord>(cells.CopyText(text)));
  } else if (Is(type, u"str"sv)) {
    return TCell::Create(col, xf, new TxLabelRecord(UString(value)));
  }
  return TCell::CreateNumber(col, xf, ToNumber(value));
}

TCell TXlsxCellReader::FormulaCell(UStringView value, bool hasValue, UStringView type, int32_t row, int32_t col,
                                   int32_t xf) {
  TSingleFormulaValue result;  // no stored result: the cell model keeps 0
  if (hasValue) {
    switch (XlsAdapterSwitch::HashSetFormulaValue(type)) {
      case SwitchWord::kB:
        result = TSingleFormulaValue(DzdConvert::ToXlsxBoolean(value));
        break;
      case SwitchWord::kD:
        result = TSingleFormulaValue(TDzdDateTime::FromISO8601Local(value, FGlobals.Get_Dates1904()));
        break;
      case SwitchWord::kE:
        result = TSingleFormulaValue(
            static_cast<TDzdFormulaErrorValue>(TFormulaMessages::StringToErrCode(value, true)));
        break;
      case SwitchWord::kStr:
        result = TSingleFormulaValue(UString(value));
        break;
      case SwitchWord::kS:
      case SwitchWord::kInlineStr:
        FileInvalid();
      default:
        result = TSingleFormulaValue(value.empty() ? 0.0 : ToNumber(value));
        break;
    }
  }
  auto* formula = FSheet.Cells().NewRecord<TFormulaRecord>(row, col, uint16_t{0}, TBytes(), TCellValue());
  formula->SetFormulaResult(result);
  return TCell::Create(col, xf, formula);
}

}  // namespace kestrow
