// Where the records of a record stream go in the in-memory workbook. The
// loaders read a record, build it in its BIFF8 form and call the routine of
// its kind here; the dispatcher stores it in the workbook globals while the
// globals section is read and in the current sheet while a sheet section is
// read. Cells go to the sheet's cell list; a FORMULA keeps its cached result,
// which the STRING record after it completes; LABEL and RSTRING cells become
// shared strings like LABELSST cells.
//
// Every routine owns what it is given: it stores it or frees it. Records that
// belong to a sheet but arrive while no sheet is current (in the globals) are
// dropped without being looked at.
#pragma once

#include "workbook/io/biff/BiffFrame.h"
#include "workbook/io/biff/FormulaCells.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/io/biff/StringCells.h"
#include "workbook/io/book/Section.h"
#include "workbook/model/CellStore.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;
class TXFMap;

// The running checksum of the XF records of the globals, compared with the
// XFCRC record: the 32-bit CRC of the Office formats (polynomial 0xAF, most
// significant bit first, no reflection, no final inversion), folded over each
// XF body in file order from 0.
struct TXFCRCRecord {
  static constexpr int32_t kId = 0x087C;
  static uint32_t UpdateCRC(TByteView data, uint32_t checksum);
};

// What a sheet's loading remembers between records: the last formula (for
// the STRING, ARRAY, TABLE and SHRFMLA records after it), the id of the
// last record handed on, and whether a conditional format (for the CF and
// CF12 records after it) and a hyperlink (for a SCREENTIP) have been stored.
struct TLoaderInfo {
  TLastFormula LastFormula;
  int32_t LastId = 0;
  bool CondFmtOpen = false;
  bool HLinkStored = false;
};

class RecordDispatcher final : public IRecordDispatcher {
 public:
  // globals and loader are not owned and outlive the dispatcher.
  RecordDispatcher(TWorkbookGlobals& globals, TBaseRecordLoader& loader);

  // IRecordDispatcher
  void SetWorkbookLoader(TWorkbookLoader* loader) override { FWorkbookLoader = loader; }
  // The sheet becomes current with a fresh loading state; the previous one
  // (and its state) comes back with PopCurrentSheet.
  void PushCurrentSheet(TSheet* sheet) override;
  // An unpaired pop raises EArgumentOutOfRangeException.
  void PopCurrentSheet() override;
  // This program keeps no conditional formats.
  void EndReadingConditionalFormats() override {}
  void SetLastId(int32_t id) override { FLoaderInfo.LastId = id; }

  TSheet* CurrentSheet() const { return FSheet; }
  TWorkbookGlobals& Globals() const { return FGlobals; }
  TWorkbookLoader* WorkbookLoader() const { return FWorkbookLoader; }
  int32_t LastId() const { return FLoaderInfo.LastId; }
  // A chart sheet is current: its records are kept, none becomes a cell.
  bool InChartSheet() const;
  // Whether cell records are stored at all: only in the sheets that show
  // cells, never in the globals. Loaders ask before building a cell.
  bool AcceptsCells() const { return FCells != nullptr; }
  // The cell list that takes cells; null when none does.
  TCellList* Cells() const { return FCells; }

  // ---- cells; the holder gives row, column and (mapped) XF.
  // NUMBER, RK, BOOLERR, BLANK (the shared blank record) and LABELSST (a
  // shared-string entry).
  void LoadCellIntoSheet(const TRCX& rcx, TCellRecord* record);
  // NUMBER and RK values held in the cell entry itself, without a record.
  // A column past the grid raises XlsErr 0x26.
  void LoadNumberIntoSheet(const TRCX& rcx, double value);
  void LoadRKIntoSheet(const TRCX& rcx, int32_t rk);
  // FORMULA: stored as a cell and remembered as the sheet's last formula.
  void LoadFormulaIntoSheet(const TRCX& rcx, TFormulaRecord* record);
  // STRING: the text result of the last formula. No FORMULA before it in
  // the sheet raises XlsErr 4.
  void LoadStringIntoSheet(const TStringRecord& record);
  // ARRAY, TABLE: the array and data-table parts of the last formula, kept
  // with the sheet's other records. No FORMULA before: XlsErr 4.
  void LoadFormulaPartIntoSheet(const TReadRecord& record);
  // SHRFMLA: kept; no FORMULA before it, or a last formula that does not
  // refer to a shared formula, raises XlsErr 4 (body checked first).
  void LoadShrFmlaIntoSheet(const TReadRecord& record);
  // LABEL and RSTRING: the text (with its runs) becomes a shared string.
  void LoadLabelIntoSheet(const TRCX& rcx, const TLabelRecord& record);
  void LoadRStringIntoSheet(const TRCX& rcx, const TRStringRecord& record);
  // MULRK, MULBLANK: the run's cells in the holder's row; the run is freed.
  void LoadMulCellIntoSheet(const TRCX& rcx, std::unique_ptr<TMultipleValueRecord> run);
  // ROW: the row record of the holder's row.
  void LoadRowIntoSheet(const TRCX& rcx, TRowRecord* record);
  // NOTE: a comment at the holder's row and column.
  void LoadNoteIntoSheet(const TRCX& rcx, TRecordPtr<TBaseRecord> record);

  // ---- records kept with the sheet's other records whose place the file
  // must keep: a record out of its place makes the file invalid.
  // CONDFMT, CFEX: open a conditional format, which the CF and CF12 records
  // after them add rules to.
  void LoadCondFmtIntoSheet(const TReadRecord& record);
  // CF, CF12: a rule of the sheet's open conditional format; none open
  // raises XlsErr 0x21.
  void LoadCFIntoSheet(const TReadRecord& record);
  // HLINK: a hyperlink, whose tip may follow it.
  void LoadHLinkIntoSheet(const TReadRecord& record);
  // SCREENTIP: the tip of the HLINK record right before it; after any other
  // record, or with no HLINK stored, XlsErr 4.
  void LoadScreenTipIntoSheet(const TReadRecord& record);
  // CHART: the chart of a chart sheet (an embedded chart's CHART is passed
  // over with its substream); in any other sheet XlsErr 4.
  void LoadChartIntoSheet(const TReadRecord& record);
  // OBJ of BIFF3 to BIFF5 (object count, then the object type word): the
  // substream of a chart object (type 5) follows it, so the record read
  // ahead must be its BOF, else XlsErr 4. A body too short for a type is no
  // chart.
  void LoadOldObjIntoSheet(const TReadRecord& record);

  // ---- sheet settings
  void LoadWindow2IntoSheet(TRecordPtr<TBaseRecord> window2);  // a TWindow2Record
  // COLINFO body: first and last column, width, XF (mapped through xfMap),
  // options. A body shorter than that is kept as an other record.
  void LoadColInfoIntoSheet(TByteView body, const TXFMap* xfMap);
  void LoadDefColWidthIntoSheet(TByteView body);
  void LoadWsBoolIntoSheet(TByteView body);

  // ---- workbook globals (also when met inside a sheet)
  void LoadSSTIntoWorkbook(const TxBaseRecord& sst);
  void LoadSSTIntoWorkbook(std::span<const TByteView> bodies);
  void LoadBoundSheetIntoWorkbook(TRecordPtr<TBoundSheetRecord> record);
  void LoadTabIdIntoWorkbook(TByteView body);
  void LoadFormatIntoWorkbook(TByteView body);
  void LoadFontIntoWorkbook(TByteView body);
  // A font or number format an old-format loader has read already.
  void LoadFontIntoWorkbook(const TDzdFont& font);
  void LoadFormatIntoWorkbook(int64_t id, UStringView text);
  // XF: into the cell-format map; the loader's XF count and checksum follow.
  void LoadXFIntoWorkbook(TByteView body);
  // An XF an old-format loader built from its body; the body feeds the
  // checksum.
  void LoadXFIntoWorkbook(TRecordPtr<TXFRecord> xf, TByteView body);
  // STYLE: the named style (a built-in one by its id) points at its style XF.
  void LoadStyleIntoWorkbook(TByteView body);
  // XFCRC, XFEXT: to the globals' workbook loader; dropped outside the globals.
  void LoadXFCRCIntoWorkbook(TByteView body);
  void LoadXFExtIntoWorkbook(TByteView body);

  // ---- records of either place
  // WINDOW1, DATEMODE, CODEPAGE, DEFAULTROWHEIGHT, DIMENSIONS; false (and
  // nothing taken) for another id.
  bool LoadOptionRecord(int32_t id, TBytes& data);
  // EOF: ends the globals or the current sheet.
  void LoadEOF(TRecordPtr<TBaseRecord> record);
  // Records no routine reads: the current sheet's other records, or the
  // globals' outside a sheet.
  void LoadBaseRecord(const TReadRecord& record);

 private:
  // With the current sheet's other records; dropped outside a sheet.
  void StoreInSheet(const TReadRecord& record);
  // The cell list of a sheet that shows cells.
  static TCellList* CellsOf(TSheet* sheet);

  TWorkbookGlobals& FGlobals;
  TBaseRecordLoader& FLoader;
  TSheet* FSheet = nullptr;
  TCellList* FCells = nullptr;
  TWorkbookLoader* FWorkbookLoader = nullptr;
  TLoaderInfo FLoaderInfo;
  std::vector<TSheet*> FSheetStack;
  std::vector<TLoaderInfo> FLoaderInfoStack;
};

}  // namespace kestrow
