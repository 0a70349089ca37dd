// The rows and cells of a worksheet's sheetData. Each row element gives a
// row record and each c element one cell of the cell model: blank, number,
// boolean, error, shared string, plain text, or a formula with the result
// the file stored (formula texts themselves are not kept: nothing here
// evaluates them).
//
// Every row and column goes through the cell model's limits: a row number
// outside 1..1048576 raises XlsErr 0x25 and a column past XFD (given or
// implied by the cells before it) XlsErr 0x26, before anything is stored.
#pragma once

#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/io/xlsx/OpenXmlReader.h"

#include <cstdint>
#include <vector>

namespace kestrow {

class TXmlFlatScanner;

class TXlsxCellReader {
 public:
  // The cell format a style index names that the workbook does not have:
  // no format (rendered as General). The workbook's cell formats are never
  // more than this many.
  static constexpr int32_t kNoCellXF = 0xFFFF;

  // The reader, the sheet being filled, the workbook's globals (date system,
  // cell-format count, fonts of inline runs) and its shared strings; none
  // owned. One reader serves one sheetData element.
  TXlsxCellReader(TOpenXmlReader& reader, TSheet& sheet, TWorkbookGlobals& globals, TSST& sst);

  // Standing on a row start tag: reads the row and its cells; the reader is
  // left on the row's last tag (its end tag, or the row tag when empty).
  // currentRow is the previous row's index from 0 (-1 before the first row)
  // and becomes this row's.
  void ReadRow(int32_t& currentRow);
  // The fast lane of the same: standing on the sheetData start tag or on
  // a row's last tag, the next rows that lie whole in the reader's buffer
  // with only cells of the plainest shape are read and taken, exactly as
  // ReadRow would read them, up to the first that does not. The lane's
  // elements are unprefixed: it takes none while the default namespace is
  // not the spreadsheet's.
  void TakeFlatRows(int32_t& currentRow);

  // The cell-format index a style index names (kNoCellXF for one the
  // workbook does not have).
  int32_t MapXF(int64_t styleIndex) const;
  // A height in points as twentieths of a point; -1 for one that is no
  // finite number of 0..0x7FFF twentieths.
  static int32_t HeightToTwips(double points);

 private:
  // The attributes a row's record is made of (empty: absent), each the
  // first of its name.
  struct TRowAttributes {
    UStringView R, S, CustomFormat, Ht, CustomHeight, Collapsed, Hidden, OutlineLevel, Ph, ThickTop, ThickBot;
  };
  // A c element as the fast lane scanned it: its first r, s and t, the
  // text of its v child and of an inline string of one plain t. A
  // formula's text is passed over.
  struct TLaneCell {
    UStringView Ref, Style, Type, Value, Inline;
    bool Empty = false;
    bool HasValue = false;
    bool HasFormula = false;
    bool HasInline = false;
  };
  // One row of TakeFlatRows; false (nothing read) for anything else.
  bool TryFlatRow(int32_t& currentRow);
  // From the scanner's position: a row start tag (with its attributes) or
  // a c element of the shapes the lane takes; false for anything else.
  static bool ScanRowTag(TXmlFlatScanner& scan, TRowAttributes& attributes, bool& empty);
  static bool ScanCell(TXmlFlatScanner& scan, TLaneCell& cell);
  // The row record from the row's attributes; the row's index.
  int32_t StoreRowRecord(const TRowAttributes& attributes, int32_t& currentRow);
  void ReadCell(int32_t row, int32_t& lastCol);
  void StoreLaneCell(const TLaneCell& cell, int32_t row, int32_t& lastCol);
  // The column of a cell from its reference (or the one after lastCol) and
  // its cell format, in the order the checks raise.
  int32_t CellColumn(UStringView ref, int32_t& lastCol);
  int32_t CellXF(UStringView style);
  // An inline string is its text (inlineText, used when inlineString is
  // null) or, with formatting runs, a rich string.
  TCell SimpleCell(UStringView value, bool hasValue, const TRichString* inlineString, UStringView inlineText,
                   UStringView type, int32_t col, int32_t xf);
  TCell FormulaCell(UStringView value, bool hasValue, UStringView type, int32_t row, int32_t col, int32_t xf);

  TOpenXmlReader& FReader;
  TSheet& FSheet;
  TWorkbookGlobals& FGlobals;
  TSST& FSST;
  int32_t FCellXFCount;
  UString FValue;
  std::vector<TLaneCell> FLaneCells;  // a row's cells, scanned before any is stored
};

}  // namespace kestrow
