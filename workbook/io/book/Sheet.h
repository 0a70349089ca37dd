// The sheets of a workbook. A sheet is one section of a record stream (or
// one sheet part of a package): a worksheet with its cells, a chart sheet, an
// Excel 4 macro sheet, or a kind that reading only holds. Besides the cells a
// sheet keeps what decides what its text looks like: the default row (which
// trailing rows are empty), the hidden rows and columns, and the window
// record whose option word says whether zeros are shown.
#pragma once

#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/book/Section.h"
#include "workbook/model/CellFormats.h"
#include "workbook/model/CellStore.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kestrow {

class TWorkbookGlobals;

// WINDOW2 (0x23E): the display options of a sheet's window.
class TWindow2Record final : public TBaseRecord {
 public:
  static constexpr int32_t Id = 0x023E;
  // Grid lines, headings, zero values, automatic grid colour, outline symbols.
  static constexpr uint16_t kDefaultOptions = 0x00B6;
  static constexpr int32_t kAutomaticGridColorIndex = 64;
  static constexpr uint16_t kOptionMask = 0x08F7;

  enum : uint16_t {
    kShowFormulas = 0x0001,
    kShowGridLines = 0x0002,
    kShowHeadings = 0x0004,
    kFrozen = 0x0008,
    kShowZeros = 0x0010,
    kAutomaticGridColor = 0x0020,
    kRightToLeft = 0x0040,
    kShowOutline = 0x0080,
    kFrozenNoSplit = 0x0100,
    kSelected = 0x0200,
    kActive = 0x0400,
    kPageBreakPreview = 0x0800,
  };

  // The window of a sheet that had none: the default options, automatic
  // grid colour; a body of 18 bytes, or of 10 for a chart sheet's window.
  explicit TWindow2Record(bool chartSheet = false);
  // From a record body: the body must be 10 or 18 bytes long (else XlsErr
  // 4); the zooms and the reserved word only come with 18.
  TWindow2Record(int32_t id, TByteView data);

  TBaseRecord* DoCopyTo(TSheetInfo*) const override { return MemberwiseClone(); }
  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return FId; }
  int64_t TotalSize() const override { return 4 + FDataSize; }
  int64_t TotalSizeNoHeaders() const override { return FDataSize; }

  // The option word; a chart window answers only its selected bit, and zeros
  // as shown.
  int32_t Get_Flags() const;
  int32_t Get_Options() const { return Get_Flags() & kOptionMask; }
  // Bits of kOptionMask come from value; the others stay.
  void Set_Options(int32_t value);

  bool Get_HideZeroValues() const { return (Get_Flags() & kShowZeros) == 0; }
  void Set_HideZeroValues(bool value) { SetBit(kShowZeros, !value); }
  bool Get_Selected() const { return (Get_Flags() & kSelected) != 0; }
  // Selecting sets both the selected and the shown-in-window bits;
  // unselecting clears both.
  void Set_Selected(bool value) { SetBit(kSelected | kActive, value); }
  bool Get_IsFrozen() const { return (Get_Flags() & kFrozen) != 0; }
  void Set_IsFrozen(bool value) { SetBit(kFrozen, value); }
  bool Get_IsFrozenButNoSplit() const { return (Get_Flags() & kFrozenNoSplit) != 0; }
  void Set_IsFrozenButNoSplit(bool value) { SetBit(kFrozenNoSplit, value); }
  bool Get_ShowGridLines() const { return (Get_Flags() & kShowGridLines) != 0; }
  void Set_ShowGridLines(bool value) { SetBit(kShowGridLines, value); }
  bool Get_ShowGridHeadings() const { return (Get_Flags() & kShowHeadings) != 0; }
  void Set_ShowGridHeadings(bool value) { SetBit(kShowHeadings, value); }
  bool Get_ShowFormulaText() const { return (Get_Flags() & kShowFormulas) != 0; }
  void Set_ShowFormulaText(bool value) { SetBit(kShowFormulas, value); }

  // The automatic colour while the automatic bit is set.
  TExcelColor GetGridLinesColor() const;
  // Stores the colour and clears the automatic bit.
  void SetGridLinesColor(const TExcelColor& color);

  int32_t Get_FirstRow() const { return FFirstRow; }
  int32_t Get_FirstCol() const { return FFirstCol; }
  int32_t Get_NormalZoom() const { return FNormalZoom; }
  int32_t Get_PageBreakZoom() const { return FPageBreakZoom; }
  // 0 stays 0 (the default); other values are held to 10..400.
  void Set_SheetZoomNormalView(int32_t value) { FNormalZoom = ClampZoom(value); }
  void Set_SheetZoomPageBreakPreview(int32_t value) { FPageBreakZoom = ClampZoom(value); }
  int32_t Get_DataSize() const { return FDataSize; }
  bool Get_IsChartWindow() const { return FChartWindow; }
  void Set_IsChartWindow(bool value) { FChartWindow = value; }

 private:
  struct CopyTag {};
  TWindow2Record(CopyTag, const TWindow2Record& source);
  void SetBit(int32_t mask, bool value) { FOptions = value ? (FOptions | mask) : (FOptions & ~mask); }
  static int32_t ClampZoom(int32_t value);

  int32_t FId = Id;
  int32_t FOptions = kDefaultOptions;
  int32_t FFirstRow = 0;
  int32_t FFirstCol = 0;
  TExcelColor FGridLinesColor;
  int32_t FPageBreakZoom = 0;
  int32_t FNormalZoom = 0;
  int32_t FReserved = 0;
  int32_t FDataSize = 18;
  bool FChartWindow = false;
};

// A sheet's window: the WINDOW2 record, and the pane and selection records
// that only writing reads.
class TWindow {
 public:
  TWindow2Record* Get_Window2() const { return FWindow2.get(); }
  // Replaces (and releases) the record held so far.
  void SetWindow2(TRecordPtr<TWindow2Record> record) { FWindow2 = std::move(record); }
  // source's WINDOW2 (when it has one) replaces this one; the two windows
  // exchange their pane and selection records.
  void MergeFrom(TWindow& source);
  // A sheet without a WINDOW2 gets the default one.
  void EnsureRequiredRecords(bool chartSheet);
  // Without a window record there is nothing to select.
  void Set_Selected(bool value);
  TRecordList& OtherRecords() { return FOtherRecords; }

 private:
  TRecordPtr<TWindow2Record> FWindow2;
  TRecordList FOtherRecords;
};

// The sheet-level settings records.
class TSheetGlobals {
 public:
  TDefaultRowHeightRecord* Get_DefRowHeight() const { return FDefRowHeight.get(); }
  void SetDefRowHeight(TRecordPtr<TDefaultRowHeightRecord> record) { FDefRowHeight = std::move(record); }
  TDimensionsRecord* Get_Dimensions() const { return FDimensions.get(); }
  void SetDimensions(TRecordPtr<TDimensionsRecord> record) { FDimensions = std::move(record); }
  // The records source holds replace these; the others stay.
  void MergeFrom(TSheetGlobals& source);
  // The WSBOOL record's dialog-sheet flag.
  bool Get_IsDialog() const { return FIsDialog; }
  void Set_IsDialog(bool value) { FIsDialog = value; }
  // A sheet without DEFAULTROWHEIGHT gets flags 0 and height 255.
  void EnsureRequiredRecords();
  TRecordList& OtherRecords() { return FOtherRecords; }

 private:
  TRecordPtr<TDefaultRowHeightRecord> FDefRowHeight;
  TRecordPtr<TDimensionsRecord> FDimensions;
  bool FIsDialog = false;
  TRecordList FOtherRecords;
};

// One column-information entry: columns First..Last (from 0) share a width
// (1/256 of a character), a cell format and an option word (bit 0 hidden).
struct TColInfo {
  int32_t First = 0;
  int32_t Last = 0;
  int32_t Width = 0;
  int32_t XF = 0;
  uint16_t Options = 0;

  // Without a given width the option word also gets bit 1.
  static TColInfo Create(int32_t first, int32_t last, int32_t width, int32_t xf, uint16_t options, bool widthGiven);
  bool Get_Hidden() const { return (Options & 1) != 0; }
};

class TColInfoList {
 public:
  static constexpr int32_t kDefaultColWidth = 2048;  // 8 characters

  int32_t Get_DefColWidth() const { return FDefColWidth; }
  void Set_DefColWidth(int32_t width) { FDefColWidth = width; }
  // Entries never overlap: columns of entry that others cover are taken
  // from them (an entry whose columns are all taken goes). An entry whose
  // range is not inside the grid, or is reversed, is ignored.
  void AddCol(const TColInfo& entry);
  // The entry covering col; null when none does.
  const TColInfo* Find(int32_t col) const;
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  // One past the last column any entry covers; 0 without entries.
  int32_t ColCount() const;
  void Clear() { FEntries.clear(); }
  bool Get_IsWorksheet() const { return FIsWorksheet; }
  void Set_IsWorksheet(bool value) { FIsWorksheet = value; }

 private:
  std::map<int32_t, TColInfo> FEntries;  // by first column
  int32_t FDefColWidth = kDefaultColWidth;
  bool FIsWorksheet = false;
};

// The comments of a sheet, as far as reading needs them: which rows hold one.
class TNoteList : public INoteList {
 public:
  void AddRecord(int32_t row, int32_t col, TRecordPtr<TBaseRecord> note, int32_t xf);
  bool HasNotes(int32_t row) const override { return FRows.count(row) != 0; }
  int32_t Count() const { return FCount; }

 private:
  struct Entry {
    int32_t Col;
    int32_t XF;
    TRecordPtr<TBaseRecord> Note;
  };
  std::map<int32_t, std::vector<Entry>> FRows;
  int32_t FCount = 0;
};

using TSheetGuid = std::array<uint8_t, 16>;

class TSheet : public TBaseSection, public ISheetOptions, public IDefaultRowHeightSource {
 public:
  // Sheet types as Get_SheetType answers them.
  enum : int32_t { kWorksheet = 0, kChart = 1, kDialog = 2, kMacro = 3, kUnsupported = 4 };

  // globals is not owned and outlives the sheet; it is the font source of the
  // sheet's cells.
  TSheet(TWorkbookGlobals* globals, const TSheetGuid& guid);
  ~TSheet() override;

  // A random (version 4) GUID.
  static TSheetGuid NewGuid();

  // Reads the sheet's section from a record stream: every record goes to
  // the loader (and its dispatcher, with this sheet pushed as the current
  // one) until this sheet holds its EOF record. A stream that ends first
  // raises XlsErr 4. Then the required records are ensured and bof becomes
  // the section's BOF. The sheet is popped from the loader in any case.
  virtual void LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof);
  // A BOF and EOF of the sheet's type, the sheet globals' records and a window.
  virtual void EnsureRequiredRecords();
  virtual int32_t Get_SheetType() const = 0;

  // Drops trailing rows that hold no cell, no comment and only a row record
  // equal to the sheet's default row.
  void DeleteEmptyRowRecords();

  // Takes over a sheet a Pocket Excel file was loaded into: its settings
  // records, column information, cells (appended after this sheet's rows),
  // window and other records. source keeps no cells.
  void MergeFromPxlSheet(TSheet& source);

  // The DEFAULTROWHEIGHT height word, 255 without the record; its flags, 0.
  int32_t Get_DefRowHeight() const;
  int32_t Get_DefRowFlags() const;
  // Row and column from 0; false for rows or columns nothing describes.
  bool GetRowHidden(int32_t row) const;
  bool GetColHidden(int32_t col) const;
  // Whether the window says zeros are not shown; false without a window.
  bool Get_HideZeroValues() const;
  void Set_Selected(bool value) { FWindow.Set_Selected(value); }
  // Marks a sheet that comes from a package (its page setup has the
  // package defaults when written).
  void InitXlsx() { FFromPackage = true; }
  bool Get_FromPackage() const { return FFromPackage; }

  // ISheetOptions: where the dispatcher stores the sheet's option records.
  void SetDefaultRowHeight(TRecordPtr<TDefaultRowHeightRecord> record) override {
    FSheetGlobals.SetDefRowHeight(std::move(record));
  }
  void SetDimensions(TRecordPtr<TDimensionsRecord> record) override { FSheetGlobals.SetDimensions(std::move(record)); }
  // IDefaultRowHeightSource, for the cell store's default rows.
  int32_t DefaultRowHeightWord() const override;

  TWorkbookGlobals* Get_WorkbookGlobals() const { return FWorkbookGlobals; }
  const TSheetGuid& Get_Guid() const { return FGuid; }
  TSheetGlobals& SheetGlobals() { return FSheetGlobals; }
  const TSheetGlobals& SheetGlobals() const { return FSheetGlobals; }
  TColInfoList& Columns() { return FColumns; }
  const TColInfoList& Columns() const { return FColumns; }
  TCellList& Cells() { return FCells; }
  const TCellList& Cells() const { return FCells; }
  TNoteList& Notes() { return FNotes; }
  const TNoteList& Notes() const { return FNotes; }
  TWindow& Window() { return FWindow; }
  const TWindow& Window() const { return FWindow; }
  // Records of the sheet kept only for writing.
  TRecordList& OtherRecords() { return FOtherRecords; }

 private:
  TWorkbookGlobals* FWorkbookGlobals;
  TSheetGuid FGuid;
  TSheetGlobals FSheetGlobals;
  TColInfoList FColumns;
  TNoteList FNotes;  // before the cells, which may ask it while they go
  TCellList FCells;
  TWindow FWindow;
  TRecordList FOtherRecords;
  bool FFromPackage = false;
};

class TWorkSheet : public TSheet {
 public:
  TWorkSheet(TWorkbookGlobals* globals, const TSheetGuid& guid);
  // A dialog sheet is a worksheet whose settings say so.
  int32_t Get_SheetType() const override { return SheetGlobals().Get_IsDialog() ? kDialog : kWorksheet; }
};

// A chart sheet; reading holds it without looking into it.
class TDzdChart final : public TSheet {
 public:
  using TSheet::TSheet;
  int32_t Get_SheetType() const override { return kChart; }
};

class TMacroSheet final : public TSheet {
 public:
  TMacroSheet(TWorkbookGlobals* globals, const TSheetGuid& guid);
  int32_t Get_SheetType() const override { return kMacro; }
  bool Get_International() const { return FInternational; }
  void Set_International(bool value) { FInternational = value; }

 private:
  bool FInternational = false;
};

// A section of a kind reading does not know (a workspace, a module): its
// records are held as read and nothing of it reaches the cells.
class TDzdUnsupportedSheet final : public TSheet {
 public:
  using TSheet::TSheet;
  int32_t Get_SheetType() const override { return kUnsupported; }
  // Reads records unread until the BOF and EOF records of nested sections
  // balance; a stream that ends first raises XlsErr 4.
  void LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof) override;
  const TLoadedRecordList& Records() const { return FRecords; }

 private:
  TLoadedRecordList FRecords;
};

// The sheets of a workbook in file order, from 0; owns them.
class TSheetList {
 public:
  // Answers the new sheet's index.
  int32_t Add(std::unique_ptr<TSheet> sheet);
  int32_t Get_Count() const { return static_cast<int32_t>(FItems.size()); }
  // Index outside 0..count-1: EArgumentOutOfRangeException.
  TSheet& Get_Item(int32_t index) const;
  // Frees the sheets from index count on.
  void Truncate(int32_t count);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TSheet>> FItems;
};

}  // namespace kestrow
