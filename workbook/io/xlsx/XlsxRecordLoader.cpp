#include "workbook/io/xlsx/XlsxRecordLoader.h"

#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"
#include "workbook/io/xlsx/SharedStringItems.h"
#include "workbook/io/xml/XmlFlatLane.h"
#include "workbook/model/NameSwitches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrow {

namespace {

// The top-level elements of the selected part.
template <class F>
void ForEachTopLevel(TOpenXmlReader& reader, F&& readElement) {
  reader.NextTag();
  while (reader.OnTag()) {
    if (reader.AtEndElement()) {
      reader.NextTag();  // a stray end tag
      continue;
    }
    readElement();
  }
}

template <class T>
T Clamped(int64_t value, T fallback) {
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max() ? static_cast<T>(value)
                                                                                          : fallback;
}

}  // namespace

TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TSST& sst) : FReader(reader), FSST(sst) {}

void TXlsxRecordLoader::SkipChildren() { FReader.SkipElement(); }

// ---- workbook part

void TXlsxRecordLoader::ReadWorkbook(TWorkbookGlobals& globals, bool& hasMacros) {
  FGlobals = &globals;
  bool isTemplate = false;
  FReader.SelectWorkbook(hasMacros, isTemplate);
  globals.Set_IsXltTemplate(isTemplate);
  ForEachTopLevel(FReader, [&] {
    if (XlsAdapterSwitch::HashReadWorkbook(FReader.RecordName()) == SwitchWord::kWorkbook) ReadActualWorkbook(globals);
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadActualWorkbook(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    switch (XlsAdapterSwitch::HashReadActualWorkbook(FReader.RecordName())) {
      case SwitchWord::kSheets:
        ReadSheets(globals);
        break;
      case SwitchWord::kBookViews:
        ReadBookViews(globals);
        break;
      case SwitchWord::kWorkbookPr:
        globals.SetDates1904(FReader.GetAttributeAsBool(u"date1904", false));
        FReader.FinishTag();
        break;
      case SwitchWord::kCalcPr:
        globals.Set_FullRecalcOnLoad(FReader.GetAttributeAsBool(u"fullCalcOnLoad", false));
        FReader.FinishTag();
        break;
      default:  // names, links, protection, pivot caches...: off the text's road
        FReader.SkipElement();
        break;
    }
  });
}

void TXlsxRecordLoader::ReadSheets(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    if (XlsAdapterSwitch::HashReadSheets(FReader.RecordName()) != SwitchWord::kSheet) {
      FReader.SkipElement();
      return;
    }
    uint16_t options = 0;
    switch (XlsAdapterSwitch::HashReadSheet(FReader.GetAttribute(u"state"))) {
      case SwitchWord::kHidden: options = 1; break;
      case SwitchWord::kVeryHidden: options = 2; break;
      default: break;
    }
    TRecordPtr<TBoundSheetRecord> record(
        new TBoundSheetRecord(options, FReader.GetAttribute(u"name"), FReader.GetRelationship(u"id")));
    const int32_t sheetId = Convert::ToInt32(FReader.GetAttribute(u"sheetId"));
    globals.AddBoundSheetFromFile(static_cast<uint32_t>(sheetId), std::move(record));
    FReader.FinishTag();
  });
}

void TXlsxRecordLoader::ReadBookViews(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    if (XlsAdapterSwitch::HashReadBookViews(FReader.RecordName()) == SwitchWord::kWorkbookView) ReadWindow1(globals);
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadWindow1(TWorkbookGlobals& globals) {
  TRecordPtr<TWindow1Record> window(new TWindow1Record());
  // A sheet number that does not fit names no sheet: the first one is shown.
  window->Set_ActiveSheet(Clamped<uint16_t>(FReader.GetAttributeAsLong(u"activeTab", 0), 0xFFFF));
  window->Set_FirstSheetVisible(Clamped<uint16_t>(FReader.GetAttributeAsLong(u"firstSheet", 0), 0));
  window->Set_xWin(Clamped<int16_t>(FReader.GetAttributeAsLong(u"xWindow", 0), 0));
  window->Set_yWin(Clamped<int16_t>(FReader.GetAttributeAsLong(u"yWindow", 0), 0));
  window->Set_dxWin(Clamped<uint16_t>(FReader.GetAttributeAsLong(u"windowWidth", 0), 0));
  window->Set_dyWin(Clamped<uint16_t>(FReader.GetAttributeAsLong(u"windowHeight", 0), 0));
  window->Set_TabRatio(Clamped<uint16_t>(FReader.GetAttributeAsLong(u"tabRatio", 600), 600));
  uint16_t options = 0;
  if (FReader.GetAttributeAsBool(u"minimized", false)) options |= 0x02;
  if (FReader.GetAttributeAsBool(u"showHorizontalScroll", true)) options |= 0x08;
  if (FReader.GetAttributeAsBool(u"showVerticalScroll", true)) options |= 0x10;
  if (FReader.GetAttributeAsBool(u"showSheetTabs", true)) options |= 0x20;
  if (!FReader.GetAttributeAsBool(u"autoFilterDateGrouping", true)) options |= 0x40;
  switch (XlsAdapterSwitch::HashReadWindow1(FReader.GetAttribute(u"visibility"))) {
    case SwitchWord::kHidden: options |= 0x01; break;
    case SwitchWord::kVeryHidden: options |= 0x04; break;
    default: break;
  }
  window->Set_Options(options);
  globals.AddWindow1(std::move(window));
  SkipChildren();
}

// ---- styles part

void TXlsxRecordLoader::ReadStyles(TWorkbookGlobals& globals) {
  FGlobals = &globals;
  if (!FReader.SelectStyles()) return;
  ForEachTopLevel(FReader, [&] {
    if (XlsAdapterSwitch::HashReadStyles(FReader.RecordName()) == SwitchWord::kStyleSheet) ReadActualStyles(globals);
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadActualStyles(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    switch (XlsAdapterSwitch::HashReadActualStyles(FReader.RecordName())) {
      case SwitchWord::kNumFmts: ReadNumFmts(globals); break;
      case SwitchWord::kFonts: ReadFonts(globals); break;
      case SwitchWord::kCellStyleXfs: ReadXFs(globals, true); break;
      case SwitchWord::kCellXfs: ReadXFs(globals, false); break;
      case SwitchWord::kCellStyles: ReadCellStyles(globals); break;
      default: FReader.SkipElement(); break;  // fills, borders, colours, dxfs, table styles
    }
  });
}

void TXlsxRecordLoader::ReadNumFmts(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    if (XlsAdapterSwitch::HashReadNumFmts(FReader.RecordName()) != SwitchWord::kNumFmt) {
      FReader.SkipElement();
      return;
    }
    const int64_t id = FReader.GetAttributeAsLong(u"numFmtId", -1);
    globals.Formats().SetBucket(TFormatRecord::Create(FReader.GetAttribute(u"formatCode"), id, false, FReader.FileName()));
    FReader.FinishTag();
  });
}

void TXlsxRecordLoader::ReadFonts(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    if (!FReader.IsMainElement(u"font") || globals.Fonts().Count() >= kMaxFonts) {
      FReader.SkipElement();
      return;
    }
    TDzdFont font = TDzdFont::Create();
    ReadXlsxFont(FReader, font);
    globals.Fonts().Add(font);
  });
}

void TXlsxRecordLoader::ReadXFs(TWorkbookGlobals& globals, bool isStyle) {
  ForEachChild(FReader, [&] {
    TXFRecordList& list = isStyle ? globals.StyleXF() : globals.CellXF();
    if (FReader.IsMainElement(u"xf") && list.Get_Count() < kMaxXFs) ReadXF(globals, isStyle);
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadXF(TWorkbookGlobals& globals, bool isStyle) {
  TDzdFormat description = TDzdFormat::CreateStandard2007();
  description.IsStyle = isStyle;
  TXFGlobals lists = globals.XFGlobals();
  TRecordPtr<TXFRecord> xf(new TXFRecord(description, lists, false, false));
  xf->Set_FormatIndex(FReader.GetAttributeAsInt(u"numFmtId", 0));
  int32_t font = FReader.GetAttributeAsInt(u"fontId", 0);
  if (font >= 4 && font < std::numeric_limits<int32_t>::max()) ++font;  // font index 4 does not exist
  xf->Set_FontIndex(font);
  (void)FReader.GetAttributeAsInt(u"fillId", 0);
  (void)FReader.GetAttributeAsInt(u"borderId", 0);
  const int32_t parent = FReader.GetAttributeAsInt(u"xfId", 0);
  if (!isStyle) xf->Set_Parent(parent);
  xf->Set_LotusPrefix(FReader.GetAttributeAsBool(u"quotePrefix", false));
  xf->Set_PivotButton(FReader.GetAttributeAsBool(u"pivotButton", false));
  // An absent flag links the group to the style either way.
  auto linked = [&](const char16_t* name) {
    return isStyle ? FReader.GetAttributeAsBool(name, true) : !FReader.GetAttributeAsBool(name, false);
  };
  TLinkedStyle style;
  style.LinkedNumericFormat = linked(u"applyNumberFormat");
  style.LinkedFont = linked(u"applyFont");
  style.LinkedPattern = linked(u"applyFill");
  style.LinkedBorder = linked(u"applyBorder");
  style.LinkedAlignment = linked(u"applyAlignment");
  style.LinkedProtection = linked(u"applyProtection");
  xf->Set_LinkedStyle(style);
  (isStyle ? globals.StyleXF() : globals.CellXF()).Add(std::move(xf));
  SkipChildren();  // alignment and protection do not change the text
}

void TXlsxRecordLoader::ReadCellStyles(TWorkbookGlobals& globals) {
  ForEachChild(FReader, [&] {
    if (XlsAdapterSwitch::HashReadCellStyles(FReader.RecordName()) == SwitchWord::kCellStyle) {
      const UString name = FReader.GetAttribute(u"name");
      const int32_t xf = FReader.GetAttributeAsInt(u"xfId", 0);
      if (!name.empty()) globals.Styles().SetStyle(name, xf);
    }
    FReader.SkipElement();
  });
}

// ---- shared strings

void TXlsxRecordLoader::ReadSST() {
  if (!FReader.SelectSST()) return;
  ForEachTopLevel(FReader, [&] {
    if (FReader.IsMainElement(u"sst")) ReadActualSST();
    else FReader.SkipElement();
  });
}

void TXlsxRecordLoader::ReadActualSST() {
  TFontList* fonts = FGlobals != nullptr ? &FGlobals->Fonts() : nullptr;
  const TRTFRun::TAddFont addFont = [fonts](const TDzdFont& font) { return fonts != nullptr ? fonts->AddFont(font) : 0; };
  // The count of distinct items a file announces sizes the table's index
  // once; a wrong or missing count only lets it grow as it goes.
  int64_t announced = 0;
  if (TryPlainDecimal(FReader.GetAttributeView(u"uniqueCount"), announced)) FSST.ReserveHint(announced);
  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    return;
  }
  const UString raw = FReader.RecordRawName();
  // Items of one plain text are read in place; the others take the element
  // steps, after which the fast lane goes on.
  TakeFlatItems();
  FReader.NextTag();
  while (!FReader.AtEndElement(raw)) {
    if (XlsAdapterSwitch::HashReadActualSST(FReader.RecordName()) != SwitchWord::kSi) {
      FReader.SkipElement();
    } else if (!FReader.Get_IsSimpleTag() && TakeFlatItemText()) {
      FReader.NextTag();  // onto the item's end tag
      TakeFlatItems();
      FReader.NextTag();
    } else {
      FSST.LoadXml(addFont, TXlsxStringItem::LoadFromXml(FReader));
    }
  }
}

namespace {
// A t element of kept text, or an empty one, from the scanner's position.
bool ScanItemText(TXmlFlatScanner& scan, UStringView& text) {
  using namespace std::string_view_literals;
  bool empty = false;
  if (!scan.ToTag() || !scan.StartTag(u"t"sv) || !scan.Attributes(empty, [](UStringView, UStringView) {})) return false;
  text = {};
  return empty || (scan.Text(text) && scan.EndTag(u"t"sv));
}
}  // namespace

void TXlsxRecordLoader::TakeFlatItems() {
  using namespace std::string_view_literals;
  const char16_t* start;
  const char16_t* limit;
  // Unprefixed items are the table's only in its main namespace.
  if (!FReader.FlatWindow(start, limit) || !FReader.FlatInMainNamespace()) return;
  TXmlFlatScanner scan(start, limit);
  const char16_t* taken = start;
  UStringView text;
  while (scan.ToTag() && scan.BareStartTag(u"si"sv) && ScanItemText(scan, text) && scan.ToTag() &&
         scan.EndTag(u"si"sv)) {
    FSST.LoadXmlText(text);
    taken = scan.Position();
  }
  FReader.TakeFlat(taken - start);
}

bool TXlsxRecordLoader::TakeFlatItemText() {
  using namespace std::string_view_literals;
  const char16_t* start;
  const char16_t* limit;
  if (!FReader.FlatWindow(start, limit) || !FReader.FlatInMainNamespace()) return false;
  TXmlFlatScanner scan(start, limit);
  UStringView text;
  if (!ScanItemText(scan, text)) return false;
  const char16_t* const end = scan.Position();
  if (!scan.ToTag() || !scan.EndTag(u"si"sv)) return false;
  FSST.LoadXmlText(text);
  FReader.TakeFlat(end - start);
  return true;
}

// ---- widths

double TXlsxRecordLoader::GetDefColWidth(double baseWidth, double digitWidth) {
  const double w = digitWidth;
  const int64_t p = (static_cast<int64_t>(DzdMath::Truncate((w + 3) / 16)) + 1) * 8;
  const int64_t t = 4 - ((static_cast<int64_t>(DzdMath::Round(w)) + 4) % 8);
  const int64_t s = (static_cast<int64_t>(DzdMath::Round(baseWidth)) % 8) * t;
  const int64_t upper = static_cast<int64_t>(DzdMath::Truncate((w - 1) / 4)) * 2 + 10;
  const int64_t lower = upper - 7;
  int64_t x = p + s;
  while (x < lower) x += 8;
  while (x > upper) x -= 8;
  return DzdMath::Truncate((baseWidth * w + static_cast<double>(x)) / w * 256) / 256;
}

int64_t TXlsxRecordLoader::ConvertWidth(double width) {
  const double scaled = width * 256;
  if (!std::isfinite(scaled) || scaled < 0 || scaled > std::numeric_limits<int32_t>::max())
    return -1;
  return static_cast<int64_t>(DzdMath::Round(scaled));
}

}  // namespace kestrow
