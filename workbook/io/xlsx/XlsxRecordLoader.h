// The package loader of ".xlsx" and ".xlsm" workbooks: the workbook part
// (sheet entries, views with the active sheet, the date system, the
// recalculation request), the styles part (number formats, cell and style
// formats, named styles, fonts), the shared strings and the sheets, all read
// through one TOpenXmlReader into the cell model. The package load driver
// (TWorkbook::LoadFromStream) calls them in order.
//
// Parts and elements that never reach the exported text (themes, drawings,
// comments, tables, page setup, extension lists...) are passed over without
// being held: a part that is not read cannot fail the load.
#pragma once

#include "platform/KeyedHash.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/xlsx/OpenXmlReader.h"
#include "workbook/io/xlsx/XlsxCellReader.h"

#include <cstdint>

namespace kestrow {

class TXlsxRecordLoader final : public IPackageLoader {
 public:
  // Style formats and cell formats past this count are not kept (a cell
  // that names one shows as General).
  static constexpr int32_t kMaxXFs = 0xFFFF;
  // Fonts past this count are not kept either: a format's font index has 16
  // bits, and a styles part of millions of empty font elements would
  // otherwise keep a font each.
  static constexpr int32_t kMaxFonts = 0xFFFF;

  // None owned. The shared-string table is the one the workbook's cells
  // will refer to.
  TXlsxRecordLoader(TOpenXmlReader& reader, TSST& sst);

  void ReadWorkbook(TWorkbookGlobals& globals, bool& hasMacros) override;
  void ReadStyles(TWorkbookGlobals& globals) override;
  void ReadSST() override;
  void ReadSheet(const UString& relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) override;
  TEncryptionData* Get_Encryption() const override { return nullptr; }
  TSST* Get_SST() const override { return &FSST; }

  // The row height, in twentieths of a point, of rows in a font.
  static int32_t RowHeightOfFont(const TDzdFont& font);
  // The default column width, in characters, of a sheet whose base width
  // is baseWidth characters and whose default font's digits are digitWidth
  // pixels wide.
  static double GetDefColWidth(double baseWidth, double digitWidth);
  // A width in characters as 1/256 of a character, rounded; -1 for one that
  // is no finite number of 0..2^31-1 256ths.
  static int64_t ConvertWidth(double width);

 private:
  void ReadActualWorkbook(TWorkbookGlobals& globals);
  void ReadSheets(TWorkbookGlobals& globals);
  void ReadBookViews(TWorkbookGlobals& globals);
  void ReadWindow1(TWorkbookGlobals& globals);
  void ReadActualStyles(TWorkbookGlobals& globals);
  void ReadNumFmts(TWorkbookGlobals& globals);
  void ReadFonts(TWorkbookGlobals& globals);
  void ReadXFs(TWorkbookGlobals& globals, bool isStyle);
  void ReadXF(TWorkbookGlobals& globals, bool isStyle);
  void ReadCellStyles(TWorkbookGlobals& globals);
  void ReadActualSST();
  // The fast lane of the shared strings (see XmlFlatLane.h): the items of
  // one plain t element lying whole after the tag the reader stands on;
  // and, standing on an item's start tag, the text of that item when only
  // its end tag follows it (the reader then reads that end tag itself).
  void TakeFlatItems();
  bool TakeFlatItemText();

  void ReadWorksheet(TSheet& sheet, TWorkbookGlobals& globals);
  void ReadSheetData(TXlsxCellReader& cells);
  void ReadSheetFormatPr(TSheet& sheet, TWorkbookGlobals& globals);
  void ReadCols(TSheet& sheet);
  void ReadCol(TSheet& sheet);
  void ReadSheetViews(TSheet& sheet);
  void ReadSheetView(TSheet& sheet);
  // The children of the current element, all passed over; the reader is
  // left after the element.
  void SkipChildren();

  TOpenXmlReader& FReader;
  TSST& FSST;
  TWorkbookGlobals* FGlobals = nullptr;  // of the workbook part: the fonts of string runs go there
  // The sheet parts read so far, upper-cased as the package compares names.
  TTextSet FSheetParts;
};

}  // namespace kestrow
