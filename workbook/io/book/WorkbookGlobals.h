// The workbook globals: everything of a workbook that is not inside one
// sheet. The sheet list (names, visibility, stream positions), the workbook
// window that names the active sheet, the date system, the fonts, number
// formats, cell and style formats, the shared strings, and the records that
// are kept only so that the workbook could be written back.
#pragma once

#include "workbook/io/biff/Biff8XFMap.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/io/book/Section.h"
#include "workbook/model/CellFormats.h"
#include "workbook/model/Fonts.h"
#include "workbook/model/NumberFormatList.h"
#include "workbook/model/SharedStrings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

class TExcelFile;
class TWorkbookGlobals;

// What reading the globals section of a record stream collects besides the
// records it stores: the XF count and checksum an XFCRC record states, and
// the XFEXT bodies, which are applied to the cell formats only when the
// XFCRC record matches the XF records actually read.
class TWorkbookLoader {
 public:
  explicit TWorkbookLoader(TWorkbookGlobals& globals) : FGlobals(globals) {}
  TWorkbookLoader(const TWorkbookLoader&) = delete;
  TWorkbookLoader& operator=(const TWorkbookLoader&) = delete;

  TWorkbookGlobals& Globals() const { return FGlobals; }

  // The XFCRC record's values; the last one read counts.
  void SetStatedXFs(int32_t count, uint32_t checksum) {
    FStatedXFCount = count;
    FStatedXFCRC = checksum;
  }
  int32_t StatedXFCount() const { return FStatedXFCount; }  // -1 until an XFCRC is read
  uint32_t StatedXFCRC() const { return FStatedXFCRC; }
  void AddXFExt(TBytes body) { FXFExt.push_back(std::move(body)); }
  const std::vector<TBytes>& XFExt() const { return FXFExt; }

 private:
  TWorkbookGlobals& FGlobals;
  int32_t FStatedXFCount = -1;
  uint32_t FStatedXFCRC = 0;
  std::vector<TBytes> FXFExt;
};

class TWorkbookGlobals final : public TBaseSection, public IWorkbookOptions, public IFontSource {
 public:
  // xls is the workbook object (not owned, may be null); it is only handed on.
  explicit TWorkbookGlobals(TExcelFile* xls = nullptr);
  ~TWorkbookGlobals() override;

  TExcelFile* Get_XlsFile() const { return FXlsFile; }

  // Reads the globals section of a record stream: every record up to and
  // including its EOF goes to the loader (which hands it to the dispatcher
  // with this object as the workbook). A stream that ends before the EOF
  // raises XlsErr 4. Then the required records are ensured and the formats
  // made unique; bof (null when the stream had none) becomes the section's
  // BOF. The loader's workbook loader is cleared again in any case.
  void LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof);

  // What a loaded workbook must have: a BOF (only with createBOF), an EOF, a
  // window (active sheet 0), a cell format, the "Normal" style and a font.
  void EnsureRequiredRecords(bool createBOF);
  // Borders and fills of every cell and style format become the shared
  // instances of the border and fill lists.
  void MakeXFUnique();

  // Takes over the content of the globals a Pocket Excel file was loaded
  // into: its BOF, shared strings, sheet entries and windows replace these;
  // its cell formats are appended after these (with their fonts, number
  // formats, borders and fills registered here) and its other records
  // appended. The formats keep their order, so file format k is the format
  // at k + the number of cell formats these globals held before. A globals
  // without fonts gets the default font first, so that the file's fonts
  // land after it. source is left without what was taken.
  void MergeFromPxlGlobals(TWorkbookGlobals& source);

  // The file-XF map of one record-stream load, over the two format lists.
  void InitBiff8X();
  void DestroyBiff8X() { FBiff8XFMap.reset(); }
  TBiff8XFMap* Get_Biff8XFMap() const { return FBiff8XFMap.get(); }
  // A load option of 1 leaves the XFEXT records of a file unapplied.
  void Set_LoadOption(int32_t value) { FLoadOption = value; }

  // Sheet entries.
  void AddBoundSheetFromFile(TRecordPtr<TBoundSheetRecord> record) { FBoundSheets.AddFromFile(std::move(record)); }
  void AddBoundSheetFromFile(uint32_t tabId, TRecordPtr<TBoundSheetRecord> record);
  int32_t Get_SheetCount() const { return FBoundSheets.Get_SheetCount(); }
  // Index outside the entries: EArgumentOutOfRangeException.
  TXlsSheetVisible GetSheetVisible(int32_t sheet) const { return FBoundSheets.GetSheetVisible(sheet); }
  const UString& SheetRelationshipId(int32_t sheet) const { return FBoundSheets.SheetRelationshipId(sheet); }

  // The active-sheet word of the first window, from 0. Without a window (the
  // globals were never loaded) both raise EArgumentOutOfRangeException.
  int32_t Get_ActiveSheet() const;
  // The sheet becomes active and the only one selected.
  void Set_ActiveSheet(int32_t value);
  void SetFirstSheetVisible(int32_t value);

  // The complete format of a cell format; an index outside the list is
  // taken as 0 (and an empty list answers the standard format).
  TDzdFormat GetCellFormat(int32_t xf) const;
  TDzdFormat GetStyleFormat(int32_t index) const;
  // The number-format text of a cell format, by the same rule.
  UString GetFormatString(int32_t xf) const;

  // The cells every sheet of the workbook has loaded, against the limit of
  // one workbook.
  TCellCount& CellCount() { return FCellCount; }
  const TCellCount& CellCount() const { return FCellCount; }

  bool Get_Dates1904() const { return FDates1904; }
  bool Get_FullRecalcOnLoad() const { return FFullRecalcOnLoad; }
  void Set_FullRecalcOnLoad(bool value) { FFullRecalcOnLoad = value; }
  bool Get_IsXltTemplate() const { return FIsXltTemplate; }
  void Set_IsXltTemplate(bool value) { FIsXltTemplate = value; }
  // The last CODEPAGE record read; null without one.
  const TCodePageRecord* Get_CodePage() const { return FCodePage.get(); }

  // IWorkbookOptions: where the dispatcher stores the option records.
  void AddWindow1(TRecordPtr<TWindow1Record> record) override { FWindow1.Add(std::move(record)); }
  void SetDates1904(bool value) override { FDates1904 = value; }
  void SetCodePage(TRecordPtr<TCodePageRecord> record) override { FCodePage = std::move(record); }

  // IFontSource: the font of a record-stream font index (4 does not exist,
  // 5 is the fifth font); an index outside the list answers font 0, and the
  // null font while there is none.
  TDzdFont GetFont(int32_t fontIndex) const override;

  TBoundSheetList& BoundSheets() { return FBoundSheets; }
  const TBoundSheetList& BoundSheets() const { return FBoundSheets; }
  TWindow1List& Window1() { return FWindow1; }
  const TWindow1List& Window1() const { return FWindow1; }
  TFontList& Fonts() { return FFonts; }
  const TFontList& Fonts() const { return FFonts; }
  TFormatRecordList& Formats() { return FFormats; }
  const TFormatRecordList& Formats() const { return FFormats; }
  TXFRecordList& CellXF() { return FCellXF; }
  const TXFRecordList& CellXF() const { return FCellXF; }
  TXFRecordList& StyleXF() { return FStyleXF; }
  const TXFRecordList& StyleXF() const { return FStyleXF; }
  TStyleRecordList& Styles() { return FStyles; }
  const TStyleRecordList& Styles() const { return FStyles; }
  TBorderList& Borders() { return FBorders; }
  TPatternList& Patterns() { return FPatterns; }
  TSST& SST() const { return *FSST; }
  // The lists creating and describing formats need.
  TXFGlobals XFGlobals() { return TXFGlobals{FFonts, FFormats, FStyles, FStyleXF, FBorders, FPatterns}; }
  // Records of the globals kept only for writing.
  TRecordList& OtherRecords() { return FOtherRecords; }

 private:
  static void MakeXFsUnique(TXFRecordList& list, TBorderList& borders, TPatternList& fills);
  const TXFRecord* CellXFOrZero(int32_t xf) const;

  TExcelFile* FXlsFile;
  TRecordList FOtherRecords;
  TBoundSheetList FBoundSheets;
  TFontList FFonts;
  TFormatRecordList FFormats;
  // Formats point into the border and fill lists, which therefore go last.
  TBorderList FBorders;
  TPatternList FPatterns;
  TXFRecordList FStyleXF;
  TXFRecordList FCellXF;
  TStyleRecordList FStyles;
  std::unique_ptr<TSST> FSST;
  bool FIsXltTemplate = false;
  bool FFullRecalcOnLoad = false;
  std::unique_ptr<TBiff8XFMap> FBiff8XFMap;
  TWindow1List FWindow1;
  bool FDates1904 = false;
  TRecordPtr<TCodePageRecord> FCodePage;
  int32_t FLoadOption = 0;
  TCellCount FCellCount;
};

}  // namespace kestrow
