// The workbook object: opens a workbook file (detecting its format from the
// bytes, never from the name), answers the reads of its active sheet and
// saves that sheet as delimited text.
//
// It lives with the text export rather than with the loaders because Save
// writes through the delimited-text writer; the loaders below only know the
// abstract TExcelFile.
//
// Every failed open leaves the object closed: every read then raises
// "There is no open file.", as before the first open; a half-loaded
// workbook or sheet is never left behind.
#pragma once

#include "workbook/io/book/ExcelFile.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/text/export/TextDelim.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace kestrow {

class ByteSink;

// Bytes written front to back into a sink (a file, standard output), as a
// stream: the text export writes so, and nothing of it waits in memory.
class TSinkStream final : public TStream {
 public:
  explicit TSinkStream(ByteSink& sink) : FSink(sink) {}
  int64_t Read(uint8_t*, int64_t) override { return 0; }
  int64_t Write(const uint8_t* buffer, int64_t count) override;
  // Only the position can be asked; the sink is never rewound.
  int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
  int64_t Size() override { return FSize; }

 private:
  ByteSink& FSink;
  int64_t FSize = 0;
};

class TOle2File;

class TXlsFile final : public TExcelFile, public INumberFormatWorkbook {
 public:
  TXlsFile();
  ~TXlsFile() override;

  using TExcelFile::Open;
  // Reads the whole file (a FIFO, device or folder is refused before it is
  // opened; a file over 2 GB too), then opens it as a stream.
  void Open(const UString& fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol) override;
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol) override;

  // Text only: the active sheet, every row and column, hidden ones too.
  // The file form writes a file that appears complete or not at all; it
  // refuses a name that exists (nothing here ever overwrites a file).
  void Save(const UString& fileName, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) override;
  void Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) override;
  // The format a save uses: an explicit one, else the name's extension
  // (".csv", ".txt" text; ".xls", ".xlt" xls; ...), else the default save
  // format, else the format the workbook was opened in. template is the
  // template flag the name gives, or the workbook's own.
  TFileFormats GetFinalFileFormat(const UString& fileName, TFileFormats fileFormat, bool& isTemplate) const;
  // Where the text saves that follow note the orders the date cells of
  // each column are shown in (see TextDelim::Write); null for nowhere.
  void NoteDateOrdersIn(TColumnDateOrders* orders) { FDateOrders = orders; }

  const UString& Get_ActiveFileName() const override { return FActiveFileName; }
  int32_t Get_ActiveSheet() const override { return FActiveSheet; }
  void Set_ActiveSheet(int32_t sheet) override;
  int32_t Get_SheetCount() const override { return FWorkbook->Globals().Get_SheetCount(); }
  bool Get_HideZeroValues() const override;
  bool Get_OptionsDates1904() const override { return FWorkbook->Globals().Get_Dates1904(); }
  bool Get_OptionsFullRecalcOnLoad() const override;
  int64_t StoredTextChars() const override { return FWorkbook->Globals().SST().TextChars(); }
  int64_t StoredFormatChars() const override { return FWorkbook->Globals().Formats().TextChars(); }
  // The standard palette: a workbook's own PALETTE record is not read.
  uint32_t GetColorPalette(int entry) const override;
  TFileFormats Get_FileFormatWhenOpened() const override { return FFileFormatWhenOpened; }
  TRecalcMode Get_RecalcMode() const override { return FRecalcMode; }
  // Only before a sheet exists (DzdErr 0x3B after).
  void Set_RecalcMode(TRecalcMode mode) override;
  bool Get_NeedsRecalc() const override { return FNeedsRecalc; }
  void Set_NeedsRecalc(bool value) override;
  bool Get_Recalculating() const override { return FRecalculating; }
  // There is no formula engine: every formula keeps the result its file
  // stored, and the pending recalculation is cleared.
  void Recalc(bool forced) override;
  using TExcelFile::Recalc;
  TFileFormats Get_DefaultSaveFormat() const { return FDefaultSaveFormat; }

  // The format text of a cell format; a cell format the workbook does not
  // have is General (the empty text).
  UString GetFormatString(int32_t xf) const override;
  int64_t GetFormatIndex(int32_t xf) const override;
  bool GetStoredFormatText(int64_t index, UStringView& text) const override;
  TDzdFormat GetFormat(int32_t xf) const override { return FWorkbook->Globals().GetCellFormat(xf); }
  TDzdFormat GetStyle(int32_t index) const override { return FWorkbook->Globals().GetStyleFormat(index - 1); }

  int32_t Get_RowCount() const override;
  int32_t GetRowCount(int32_t sheet) const override;
  int32_t GetColCount(int32_t sheet, bool includeFormatted) const override;
  bool IsEmptyRow(int32_t row) const override;
  bool GetRowHidden(int32_t row) const override;
  bool GetColHidden(int32_t col) const override;
  int32_t ColCountInRow(int32_t row) const override;
  int32_t ColFromIndex(int32_t row, int32_t index) const override;
  int32_t ColToIndex(int32_t row, int32_t col) const override;
  using TExcelFile::GetCellValueIndexed;
  TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const override;
  bool GetCellTextOrValueIndexed(int32_t row, int32_t index, UStringView& text, TCellValue& value,
                                 int32_t& xf) const override;

  const TWorkbook& Workbook() const { return *FWorkbook; }

  // The first 8 bytes of ole's selected stream are a BIFF8 workbook-globals
  // BOF; the position is put back. A stream shorter than 8 bytes is not.
  static bool GetBOF97(TOle2File& ole);

 private:
  enum class TXlsKind { NotFound, Biff8, Biff5, Raw };

  void DoOpen(TStream& stream, TFileFormats fileFormat, const UString& streamFileName);
  // Nothing open, an empty workbook.
  void Close();
  static void CheckInvalidStream(TStream& stream);
  // Each answers false, with the stream where it was and the workbook
  // untouched, for a stream that is not of its kind or that it cannot read.
  bool OpenXls(TStream& stream);
  bool OpenXlsx(TStream& stream);
  bool OpenPxl(TStream& stream);
  // The Raw kind of OpenXls: a worksheet file of Excel 2 to 4.
  bool OpenRawBiff(TStream& stream);
  // Loads the selected stream of the compound document with a loader of
  // class TLoader (made on the stream, the globals, this open's password
  // data and this file).
  template <class TLoader>
  void LoadCompoundStream(TOle2File& ole);
  // The load with a loader made on the globals while they have their XF
  // map: the XF map is dropped once the records are read, and the active
  // sheet chosen. The caller drops the XF map when this raises.
  void LoadRecords(TBinRecordLoader& loader, TWorkbookGlobals& globals);
  // The sheet the workbook's window names, or the first; a workbook whose
  // globals name no sheet raises XlsErr 4.
  void ChooseActiveSheet();
  void DoSave(TStream& stream, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding);

  // Raise DzdErr 2 while nothing is open, DzdErr 3 / 4 for a row or column
  // outside the grid.
  void CheckOpen() const;
  void CheckRow(int32_t row) const;
  void CheckCol(int32_t col) const;
  TSheet& SheetAt(int32_t sheet) const;  // from 1; outside the list: XlsErr 0x22
  TCellList& ActiveCells() const { return FSheet->Cells(); }

  std::unique_ptr<TWorkbook> FWorkbook;
  int32_t FActiveSheet = 0;
  TSheet* FSheet = nullptr;  // the active sheet, not owned
  UString FActiveFileName;
  UString FOpeningFileName;  // the name of the file an open is reading; empty for a stream
  TRecalcMode FRecalcMode = TRecalcMode::Smart;
  bool FNeedsRecalc = false;
  bool FRecalculating = false;
  TFileFormats FFileFormatWhenOpened = TFileFormats::Xls;
  TFileFormats FDefaultSaveFormat = TFileFormats::Automatic;
  std::mutex FRecalcLock;
  TColumnDateOrders* FDateOrders = nullptr;
};

}  // namespace kestrow
