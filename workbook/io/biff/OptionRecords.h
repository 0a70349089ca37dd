// The small records that carry no cells but decide what is exported: the
// workbook window (which sheet is active), the default row height of a sheet
// (which empty trailing rows count as content), the 1904 date flag; and the
// DIMENSIONS and CODEPAGE records, which are only stored.
//
// Their fields sit at fixed offsets. A body shorter than its layout is read
// as if the missing bytes were 0: a damaged window record must not fail the
// whole file, and nothing is ever read past the body. Setters first extend
// a short body to the end of the field they write.
#pragma once

#include "workbook/model/Records.h"

#include <cstdint>
#include <vector>

namespace kestrow {

// Records whose body holds one value; the dispatcher reads them from the
// body bytes and keeps no record.
struct TBoolRecord {
  // True when the body starts with the word 1; false for any other word and
  // for a body of fewer than 2 bytes.
  static bool Value(TByteView body);
  // Size of a written one-value record with its header.
  static constexpr int32_t StandardSize() { return 6; }
};
struct TWordRecord {
  // The first word, 0 for a body of fewer than 2 bytes.
  static uint16_t Value(TByteView body);
};
struct TDoubleRecord {
  // The first 8 bytes as a double, 0 for a body of fewer than 8 bytes.
  static double Value(TByteView body);
};

// A record whose fields are words and double words at fixed offsets.
class TFixedLayoutRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;

 protected:
  // The field at offset; bytes beyond the body read as 0.
  uint16_t FieldWord(int64_t offset) const;
  uint32_t FieldCardinal(int64_t offset) const;
  // Stores the field, extending a short body with zeros first.
  void SetFieldWord(int64_t offset, uint16_t value);
};

// WINDOW1 (0x3D): the workbook window and the active sheet.
class TWindow1Record final : public TFixedLayoutRecord {
 public:
  static constexpr int32_t Id = 0x3D;
  static constexpr int64_t LayoutSize = 18;

  // The record of a file.
  TWindow1Record(int32_t id, TBytes data) : TFixedLayoutRecord(id, std::move(data)) {}
  // The window a workbook without one gets: 20985 x 12615 at (0, 0),
  // options 0x38, sheet 0 active and the only one selected, tab ratio 600.
  TWindow1Record();

  TBaseRecord* MemberwiseClone() const override;

  int16_t Get_xWin() const { return static_cast<int16_t>(FieldWord(0)); }
  int16_t Get_yWin() const { return static_cast<int16_t>(FieldWord(2)); }
  // Width and height; a stored 0 reads as 1.
  int32_t Get_dxWin() const { return MakePositiveNotZero(FieldWord(4)); }
  int32_t Get_dyWin() const { return MakePositiveNotZero(FieldWord(6)); }
  uint16_t Get_Options() const { return FieldWord(8); }
  // Zero-based index into the sheet list.
  uint16_t Get_ActiveSheet() const { return FieldWord(10); }
  uint16_t Get_FirstSheetVisible() const { return FieldWord(12); }
  uint16_t Get_SelectedTabs() const { return FieldWord(14); }
  uint16_t Get_TabRatio() const { return FieldWord(16); }

  void Set_xWin(int16_t value) { SetFieldWord(0, static_cast<uint16_t>(value)); }
  void Set_yWin(int16_t value) { SetFieldWord(2, static_cast<uint16_t>(value)); }
  void Set_dxWin(uint16_t value) { SetFieldWord(4, value); }
  void Set_dyWin(uint16_t value) { SetFieldWord(6, value); }
  void Set_Options(uint16_t value) { SetFieldWord(8, value); }
  // The sheet becomes active, the first tab visible and the only one selected.
  void Set_ActiveSheet(uint16_t index);
  void Set_FirstSheetVisible(uint16_t value) { SetFieldWord(12, value); }
  void Set_TabRatio(uint16_t value) { SetFieldWord(16, value); }

  // Workbook-view XML that the package reader keeps for writing.
  void AddFutureStorage(UString xml) { FFutureStorage.push_back(std::move(xml)); }
  const std::vector<UString>& FutureStorage() const { return FFutureStorage; }

  static int32_t MakePositiveNotZero(uint16_t value) { return value == 0 ? 1 : value; }

 private:
  std::vector<UString> FFutureStorage;
};

// The WINDOW1 records of the workbook globals in file order; the first
// one names the active sheet.
class TWindow1List {
 public:
  void Add(TRecordPtr<TWindow1Record> record) { FItems.push_back(std::move(record)); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TWindow1Record& Item(int32_t index) const { return *FItems.at(static_cast<size_t>(index)); }
  // Adds the default window when the file had none.
  void EnsureRequiredRecords();
  // The active-sheet word of the first window; 0 without one.
  int32_t Get_ActiveSheet() const;

  // The sheet to export, zero-based, for a workbook of sheetCount sheets
  // (adds the default window when there is none). An index past the last
  // sheet falls back to sheet 0, and the first window is set to say so. A
  // workbook without sheets has nothing to export: XlsErr 4.
  int32_t ResolveActiveSheet(int32_t sheetCount);

 private:
  std::vector<TRecordPtr<TWindow1Record>> FItems;
};

// DEFAULTROWHEIGHT (0x225): the row a sheet's rows are compared against.
class TDefaultRowHeightRecord final : public TFixedLayoutRecord {
 public:
  static constexpr int32_t Id = 0x225;
  static constexpr int64_t LayoutSize = 4;
  static constexpr int32_t DefaultHeight = 255;  // twentieths of a point: 12.75 pt
  static constexpr uint16_t HiddenFlag = 2;

  TDefaultRowHeightRecord(int32_t id, TBytes data) : TFixedLayoutRecord(id, std::move(data)) {}
  // Flags 0, height 255.
  TDefaultRowHeightRecord();

  TBaseRecord* MemberwiseClone() const override;

  uint16_t Get_Flags() const { return FieldWord(0); }
  uint16_t Get_Height() const { return FieldWord(2); }
  bool Get_RowsHidden() const { return (Get_Flags() & HiddenFlag) != 0; }
  void Set_Flags(uint16_t value) { SetFieldWord(0, value); }
  void Set_Height(uint16_t value) { SetFieldWord(2, value); }
};

// DIMENSIONS (0x200), BIFF8 form: the used area as the file states it.
// Nothing on the export path trusts it; the cells decide.
class TDimensionsRecord final : public TFixedLayoutRecord {
 public:
  static constexpr int32_t Id = 0x200;
  static constexpr int64_t LayoutSize = 14;

  TDimensionsRecord(int32_t id, TBytes data) : TFixedLayoutRecord(id, std::move(data)) {}

  TBaseRecord* MemberwiseClone() const override;

  int64_t FirstRow() const { return FieldCardinal(0); }
  int64_t LastRow() const { return FieldCardinal(4); }  // last used row + 1
  int32_t FirstCol() const { return FieldWord(8); }
  int32_t LastCol() const { return FieldWord(10); }     // last used column + 1
};

// CODEPAGE (0x42): stored only; BIFF8 texts carry their own encoding and
// the older loaders read the code page themselves.
class TCodePageRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t Id = 0x42;
  TCodePageRecord(int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) {}
  TBaseRecord* MemberwiseClone() const override;
};

constexpr int32_t kDateModeRecordId = 0x22;

// Where the option records go. The workbook globals and the sheets of the
// model implement these; the record dispatcher hands records through
// LoadOptionRecord.
class IWorkbookOptions {
 public:
  virtual ~IWorkbookOptions() = default;
  virtual void AddWindow1(TRecordPtr<TWindow1Record> record) = 0;
  virtual void SetDates1904(bool value) = 0;
  // The last CODEPAGE read replaces an earlier one.
  virtual void SetCodePage(TRecordPtr<TCodePageRecord> record) = 0;
};
class ISheetOptions {
 public:
  virtual ~ISheetOptions() = default;
  virtual void SetDefaultRowHeight(TRecordPtr<TDefaultRowHeightRecord> record) = 0;
  virtual void SetDimensions(TRecordPtr<TDimensionsRecord> record) = 0;
};

// Builds the record of an option id and stores it: with no sheet (the
// workbook globals are being read) into workbook; otherwise into sheet,
// except that a WINDOW1 inside a sheet belongs to the workbook only in a
// single-sheet file and is dropped in any other. A sheet record met while
// no sheet is being read is dropped. Takes the body (DATEMODE's is only
// read); false (and nothing taken) for an id that is not an option record.
// An option record is its body alone: the loaders pass over the
// continuations after it.
bool LoadOptionRecord(int32_t id, TBytes& data, IWorkbookOptions& workbook, ISheetOptions* sheet,
                      bool singleSheetFile);

}  // namespace kestrow
