// The workbook object as the rest of the program sees it: open a file, read
// the cells of its active sheet, save that sheet as text. The loaders of
// this layer only pass the object along (and the loaders of old formats ask
// it for cell formats); the object itself, TXlsFile, lives with the text
// export (workbook/text/XlsFile.h), because saving needs the text writer.
//
// Sheets, rows, columns and cell indexes are counted from 1 here; the cell
// model below counts from 0.
#pragma once

#include "platform/Encoding.h"
#include "platform/UString.h"
#include "workbook/core/RowProgress.h"
#include "workbook/core/Streams.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/model/CellFormats.h"
#include "workbook/model/CellValue.h"

#include <cstdint>

namespace kestrow {

enum class TFileFormats : int32_t { Automatic = 0, Xls = 1, Text = 2, Pxl = 3, Xlsx = 4, Xlsm = 5 };

// Only mode 0 (recalculate when a recalculation is pending) is used.
enum class TRecalcMode : int32_t { Smart = 0, Forced = 1, Manual = 2, OnEveryChange = 3 };

// A block of cells, from 1 and inclusive; the null range means the whole
// used range of the sheet.
struct TXlsCellRange {
  bool NotNull = false;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  static TXlsCellRange Create(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return TXlsCellRange{true, left, top, right, bottom};
  }
  static TXlsCellRange Null() { return TXlsCellRange{}; }
  bool IsNull() const { return !NotNull; }
};

class TExcelFile {
 public:
  TExcelFile() : FProtection(this) {}
  TExcelFile(const TExcelFile&) = delete;
  TExcelFile& operator=(const TExcelFile&) = delete;
  virtual ~TExcelFile() = default;

  // ---- opening. Automatic detection tries a compound-document workbook, a
  // package and a Pocket Excel file in turn; delimiter, first row and
  // first column belong to text import, which this program never asks for.
  void Open(const UString& fileName) { Open(fileName, TFileFormats::Automatic, u'\t', 1, 1); }
  void Open(TStream& stream) { Open(stream, TFileFormats::Automatic, u'\t', 1, 1); }
  virtual void Open(const UString& fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol) = 0;
  virtual void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol) = 0;

  // ---- saving. encoding null means UTF-8 (with its byte-order mark at
  // the start of a stream).
  virtual void Save(const UString& fileName, TFileFormats fileFormat, char16_t delimiter,
                    const Encoding* encoding) = 0;
  virtual void Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) = 0;

  // ---- progress: told each row that an open reaches while it reads a
  // sheet's cells, and each row that a save writes (see TRowProgress).
  // Nothing is told without one.
  void SetRowProgress(TRowProgress progress) { FRowProgress = std::move(progress); }
  const TRowProgress& RowProgress() const { return FRowProgress; }

  // ---- the workbook
  virtual const UString& Get_ActiveFileName() const = 0;
  // 0 while no file is open.
  virtual int32_t Get_ActiveSheet() const = 0;
  virtual void Set_ActiveSheet(int32_t sheet) = 0;
  virtual int32_t Get_SheetCount() const = 0;
  virtual bool Get_HideZeroValues() const = 0;
  virtual bool Get_OptionsDates1904() const = 0;
  virtual bool Get_OptionsFullRecalcOnLoad() const = 0;
  // The characters of the distinct strings the workbook stores, which an
  // export may write besides its allowance per cell (WorkbookLimits.h).
  virtual int64_t StoredTextChars() const { return 0; }
  // The characters of the number formats the workbook stores: an export
  // prepares each format its cells show, at a cost that grows with its text.
  virtual int64_t StoredFormatChars() const { return 0; }
  // Palette entry 1 .. 56 as ARGB.
  virtual uint32_t GetColorPalette(int entry) const = 0;
  virtual TFileFormats Get_FileFormatWhenOpened() const = 0;
  virtual TRecalcMode Get_RecalcMode() const = 0;
  virtual void Set_RecalcMode(TRecalcMode mode) = 0;
  virtual bool Get_NeedsRecalc() const = 0;
  virtual void Set_NeedsRecalc(bool value) = 0;
  virtual bool Get_Recalculating() const = 0;
  virtual void Recalc(bool forced) = 0;
  void Recalc() { Recalc(true); }

  // ---- formats
  virtual UString GetFormatString(int32_t xf) const = 0;
  // The number format a cell format shows values through, as an index of
  // the workbook's formats: cell formats with one index have one format
  // text (GetFormatString). -1 where there is no index to give (a cell
  // format the workbook does not have).
  virtual int64_t GetFormatIndex(int32_t xf) const {
    (void)xf;
    return -1;
  }
  // The text of number format index (as GetFormatIndex gives it) where the
  // workbook stores one of its own, as a view that stays in place,
  // unchanged, until the workbook's formats change; false for a built-in or
  // missing format, whose text GetFormatString makes.
  virtual bool GetStoredFormatText(int64_t index, UStringView& text) const {
    (void)index;
    (void)text;
    return false;
  }
  virtual TDzdFormat GetFormat(int32_t xf) const = 0;
  virtual TDzdFormat GetStyle(int32_t index) const = 0;

  // ---- the cells of the active sheet (or of a sheet given)
  virtual int32_t Get_RowCount() const = 0;
  virtual int32_t GetRowCount(int32_t sheet) const = 0;
  virtual int32_t GetColCount(int32_t sheet, bool includeFormatted) const = 0;
  virtual bool IsEmptyRow(int32_t row) const = 0;
  virtual bool GetRowHidden(int32_t row) const = 0;
  virtual bool GetColHidden(int32_t col) const = 0;
  virtual int32_t ColCountInRow(int32_t row) const = 0;
  virtual int32_t ColFromIndex(int32_t row, int32_t index) const = 0;
  virtual int32_t ColToIndex(int32_t row, int32_t col) const = 0;
  virtual TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const = 0;
  TCellValue GetCellValueIndexed(int32_t row, int32_t index, int32_t& xf) const {
    return GetCellValueIndexed(Get_ActiveSheet(), row, index, xf);
  }
  // The cell at index of row of the active sheet, found once: true with its
  // text where it is a text cell that the workbook keeps the characters of
  // (a shared string, an inline string), as a view that lasts while the
  // workbook is not changed: the text GetCellValueIndexed's value holds,
  // without the copy and the formatting runs it makes. Else false with
  // GetCellValueIndexed's value and xf; so answers a workbook that gives
  // no views for every cell.
  virtual bool GetCellTextOrValueIndexed(int32_t row, int32_t index, UStringView& text, TCellValue& value,
                                         int32_t& xf) const {
    (void)text;
    value = GetCellValueIndexed(row, index, xf);
    return false;
  }

  TProtection& Protection() { return FProtection; }
  const TProtection& Protection() const { return FProtection; }

 private:
  TProtection FProtection;
  // The sheets' cell stores point here while they fill.
  TRowProgress FRowProgress;
};

}  // namespace kestrow
