#include "workbook/io/xlsx/XlsxCellReader.h"

#include "workbook/core/Convert.h"
#include "workbook/core/DzdDateTime.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/core/FormulaMessages.h"
#include "workbook/core/Messages.h"
#include "workbook/io/biff/FormulaCells.h"
#include "workbook/io/xlsx/SharedStringItems.h"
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

void TXlsxCellReader::AddText(size_t chars) {
  FTextChars += static_cast<int64_t>(chars);
  if (FTextChars > kMaxSheetTextChars) FileInvalid();
}

void TXlsxCellReader::CheckSize(int32_t row) {
  // Rows and columns are inside the grid here, so the product fits.
  if (FMaxCol >= 0 && (int64_t{row} + 1) * (int64_t{FMaxCol} + 1) + FTextChars > kMaxSheetTextChars) FileInvalid();
}

template <class Attribute>
int32_t TXlsxCellReader::StoreRowRecord(const Attribute& attribute, int32_t& currentRow) {
  const int64_t row = TOpenXmlReader::AsLong(attribute(u"r"sv), int64_t{currentRow} + 2) - 1;
  if (row < 0 || row > TDzdConsts::Get_Max_Rows()) XlsMessages::ThrowException(XlsErr::InvalidRow, {row + 1});  // as the file numbers it
  const int32_t rowIndex = static_cast<int32_t>(row);
  currentRow = rowIndex;

  const int32_t xf = MapXF(TOpenXmlReader::AsLong(attribute(u"s"sv), 0));
  const bool customFormat = TOpenXmlReader::AsBool(attribute(u"customFormat"sv), false);
  int32_t height = -1;
  const UStringView ht = attribute(u"ht"sv);
  if (!ht.empty()) height = HeightToTwips(TOpenXmlReader::AsDouble(ht, 0));
  if (height < 0) height = FSheet.Get_DefRowHeight();  // a height out of range is not taken
  const bool customHeight = TOpenXmlReader::AsBool(attribute(u"customHeight"sv), false);
  const bool collapsed = TOpenXmlReader::AsBool(attribute(u"collapsed"sv), false);
  const bool hidden = TOpenXmlReader::AsBool(attribute(u"hidden"sv), false);
  const int64_t outline = TOpenXmlReader::AsLong(attribute(u"outlineLevel"sv), 0);
  const bool phonetic = TOpenXmlReader::AsBool(attribute(u"ph"sv), false);
  const bool thickTop = TOpenXmlReader::AsBool(attribute(u"thickTop"sv), false);
  const bool thickBottom = TOpenXmlReader::AsBool(attribute(u"thickBot"sv), false);
  const bool formatted = customFormat && xf != kNoCellXF;
  FSheet.Cells().AddRowRecord(rowIndex, TRowRecord::Create(formatted ? xf : 0, formatted, height, customHeight,
                                                           collapsed, hidden, outline >= 0 && outline <= 7 ? static_cast<int32_t>(outline) : 0,
                                                           phonetic, thickTop, thickBottom));
  return rowIndex;
}

bool TXlsxCellReader::TryFlatRow(int32_t& currentRow) {
  TXmlFlatElement& row = FFlatRow;
  if (!FReader.PeekFlatStartTag(row) || row.Name != u"row"sv) return false;
  // The whole row is checked before any of it is stored.
  int64_t at = row.Length;
  size_t cellCount = 0;
  if (!row.Empty) {
    for (;;) {
      int64_t endLength = 0;
      if (FReader.PeekEndTag(u"row"sv, at, endLength)) {
        at += endLength;
        break;
      }
      if (cellCount == FFlatCells.size()) FFlatCells.emplace_back();
      TXmlFlatElement& cell = FFlatCells[cellCount];
      if (!FReader.PeekFlatElement(cell, at) || cell.Name != u"c"sv || (cell.HasChild && cell.ChildName != u"v"sv))
        return false;
      ++cellCount;
      at += cell.Length;
    }
  }
  const int32_t rowIndex = StoreRowRecord([&row](UStringView name) { return row.Attribute(name); }, currentRow);
  if (!row.Empty) {
    int32_t lastCol = -1;
    for (size_t i = 0; i < cellCount; ++i) StoreFlatCell(FFlatCells[i], rowIndex, lastCol);
    CheckSize(rowIndex);
  }
  FReader.TakeFlat(at);
  return true;
}

void TXlsxCellReader::ReadRow(int32_t& currentRow) {
  const int32_t rowIndex =
      StoreRowRecord([this](UStringView name) { return FReader.GetAttributeView(name); }, currentRow);

  if (FReader.Get_IsSimpleTag()) return;
  const UString raw = FReader.RecordRawName();
  int32_t lastCol = -1;
  // Cells of the plainest shape are read in place; the first other one
  // (and all after it in the row) takes the element steps.
  TXmlFlatElement flat;
  while (FReader.PeekFlatElement(flat) && flat.Name == u"c" && (!flat.HasChild || flat.ChildName == u"v")) {
    StoreFlatCell(flat, rowIndex, lastCol);
    FReader.TakeFlatElement(flat);
  }
  FReader.NextTag();
  while (!FReader.OnEndElement(raw)) {
    if (FReader.RecordNameChar() == u'c') ReadCell(rowIndex, lastCol);
    else FReader.SkipElement();
  }
  CheckSize(rowIndex);
}

int32_t TXlsxCellReader::CellColumn(UStringView ref, int32_t& lastCol) {
  int32_t col = 0;
  if (!IsBlankText(ref)) {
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
  if (col > FMaxCol) FMaxCol = col;
  return col;
}

int32_t TXlsxCellReader::CellXF(UStringView style) {
  if (style.empty()) return MapXF(0);
  int64_t index;
  return MapXF(TryPlainDecimal(style, index) ? index : Convert::ToInt64(style));
}

void TXlsxCellReader::StoreFlatCell(const TXmlFlatElement& element, int32_t row, int32_t& lastCol) {
  const int32_t col = CellColumn(element.Attribute(u"r"sv), lastCol);
  const int32_t xf = CellXF(element.Attribute(u"s"sv));
  const UStringView type = element.Attribute(u"t"sv);
  // "<c/>" is blank whatever its type; "<c></c>" is what its type makes
  // of no value (an inline string: an empty one).
  const TCell cell = element.Empty      ? TCell::CreateBlank(col, xf)
                     : element.HasChild ? SimpleCell(element.ChildText, true, nullptr, type, col, xf)
                                        : SimpleCell(UStringView(), false, nullptr, type, col, xf);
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
    switch (FReader.RecordNameChar()) {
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
        if (FReader.RecordLocalName() == u"is" && FReader.InMainNamespace())
          inlineString = TXlsxStringItem::LoadRichStringFromXml(FReader);
        else
          FReader.SkipElement();
        break;
    }
  }
  const TCell cell = hasFormula ? FormulaCell(value, hasValue, type, row, col, xf)
                                : SimpleCell(value, hasValue, inlineString ? &*inlineString : nullptr, type, col, xf);
  FSheet.Cells().AddRecord(cell, row);
}

TCell TXlsxCellReader::SimpleCell(UStringView value, bool hasValue, const TRichString* inlineString,
                                  UStringView type, int32_t col, int32_t xf) {
  if ((!hasValue || value.empty()) && type != u"inlineStr") return TCell::CreateBlank(col, xf);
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
        TSSTEntry* entry = FSST.AttachToSST(ToIndex(value));
        const TCell cell = TCell::Create(col, xf, entry);
        try {
          AddText(entry->String().Text().size());
        } catch (...) {
          cell.FreeRec();
          throw;
        }
        return cell;
      }
      default:
        break;
    }
  } else if (type == u"inlineStr") {
    const TRichString text = inlineString != nullptr ? *inlineString : TRichString();
    AddText(text.Value().size());
    TFontList& fonts = FGlobals.Fonts();
    return TCell::Create(col, xf, FSST.AddString(text, [&fonts](const TDzdFont& font) { return fonts.AddFont(font); }));
  } else if (type == u"str") {
    AddText(value.size());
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
        AddText(value.size());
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
