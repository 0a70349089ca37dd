// The records that hold a cell's content (numbers, RK numbers, booleans and
// errors, blanks, texts) and the row record. None of them stores its row,
// column or cell format: the cell store keeps those.
#pragma once

#include "workbook/core/FormulaMessages.h"
#include "workbook/core/Messages.h"
#include "workbook/model/Records.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TCellValue;
class TFormulaArg;  // the formula engine's evaluation argument; only formula records use it
class ICellList;
class TXFMap;

// The kinds a cell entry folds in or tells apart without a cast.
enum class TCellType : int32_t { Other = 0, RK = 1, Blank = 2, Number = 3, BoolErr = 4 };

// Cell-value kinds as GetNumericValue reports them.
enum : int32_t {
  kNumericKindEmpty = 0,
  kNumericKindNumber = 1,
  kNumericKindString = 3,
  kNumericKindBoolean = 4,
  kNumericKindError = 5,
};
constexpr int32_t kNoErrorCode = 255;

class TBaseRowColRecord : public TBaseRecord {
 public:
  virtual bool Get_AllowCopyOnOnlyFormula() const { return false; }
  virtual int32_t GetPxlId() const = 0;
  // Releases the record (shared records survive).
  virtual void FreeRec() { ReleaseRec(this); }
  virtual TCellType CellType() const { return TCellType::Other; }
  virtual void ArrangeCopyRange() {}

  TBaseRecord* DoCopyTo(TSheetInfo*) const override { return MemberwiseClone(); }
  int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int64_t TotalSizeNoHeaders() const override { return 4; }

  // value += delta; outside 0..max raises XlsErr errorId with (value + 1, max + 1).
  static void IncRef(int32_t& value, int32_t delta, int32_t max, XlsErr errorId);
};

class TCellRecord : public TBaseRowColRecord {
 public:
  // The cell's value; the base answers the empty value.
  virtual void GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const;
  // A text cell's characters where the record keeps them, the text its
  // value holds without its runs; false for a record of any other kind.
  // What reads only the characters (an export) needs neither the copy nor
  // the runs GetValue makes for each cell that shows the text.
  virtual bool TextView(UStringView& text) const {
    (void)text;
    return false;
  }
  // The content as a number with its kind and error code (255 for no error).
  virtual double GetNumericValue(int32_t& kind, int32_t& errorCode) const = 0;
  // Formula records answer true and take a new cached result through
  // SetCachedValue; nothing else does.
  virtual bool IsFormula() const { return false; }
  virtual void SetCachedValue(const TCellValue& value);
  // A shared-string entry answers true.
  virtual bool IsSharedString() const { return false; }
};

class TNumberRecord final : public TCellRecord {
 public:
  explicit TNumberRecord(double value) : FValue(value) {}
  // From a NUMBER body: row, column, XF, then the double at offset 6.
  static TNumberRecord* Create(TByteView body);

  TBaseRecord* MemberwiseClone() const override { return new TNumberRecord(FValue); }
  TCellType CellType() const override { return TCellType::Number; }
  int32_t Get_GetId() const override { return 0x0203; }
  int32_t GetPxlId() const override { return 3; }
  void GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  double Value() const { return FValue; }

 private:
  double FValue;
};

class TRKRecord final : public TCellRecord {
 public:
  explicit TRKRecord(int32_t rk) : FRK(rk) {}
  // From an RK body: row, column, XF, then the RK value at offset 6.
  static TRKRecord* Create(TByteView body);
  // A number in RK form; a number without one raises DzdErr 1.
  static TRKRecord* CreateFromValue(double value);

  TBaseRecord* MemberwiseClone() const override { return new TRKRecord(FRK); }
  int32_t Get_GetId() const override { return 0x027E; }
  int32_t GetPxlId() const override { return 3; }
  TCellType CellType() const override { return TCellType::RK; }
  void GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  int32_t RK() const { return FRK; }

  // The number an RK value stands for.
  static double GetValue(int32_t rk);
  // The RK form of a number, false when it has none.
  static bool EncodeRK(int32_t& rk, double value);
  static bool IsRK(double value);

 private:
  int32_t FRK;
};

class TBoolErrRecord final : public TCellRecord {
 public:
  TBoolErrRecord(uint8_t value, bool isError) : FValue(value), FIsError(isError) {}
  explicit TBoolErrRecord(bool value) : FValue(value ? 1 : 0), FIsError(false) {}
  explicit TBoolErrRecord(TDzdFormulaErrorValue code) : FValue(static_cast<uint8_t>(code)), FIsError(true) {}
  // From a BOOLERR body: row, column, XF, value byte, error flag byte.
  static TBoolErrRecord* Create(TByteView body);
  TCellType CellType() const override { return TCellType::BoolErr; }

  TBaseRecord* MemberwiseClone() const override { return new TBoolErrRecord(FValue, FIsError); }
  int32_t Get_GetId() const override { return 0x0205; }
  int32_t GetPxlId() const override { return 5; }
  void GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  uint8_t Value() const { return FValue; }
  bool IsError() const { return FIsError; }

  // One of the eight error codes, or #N/A for any other byte.
  static TDzdFormulaErrorValue ErrCodeToDzdFormulaErrorValue(int32_t code);

 private:
  uint8_t FValue;
  bool FIsError;
};

// The one blank record every blank cell refers to. It is never freed by a
// cell and holds no state, so sharing it across workbooks is safe.
class TBlankRecord final : public TCellRecord {
 public:
  static TBlankRecord* Instance();

  TBaseRecord* MemberwiseClone() const override { return Instance(); }
  TBaseRecord* DoCopyTo(TSheetInfo*) const override { return Instance(); }
  void ReleaseRecVirt() override {}
  int32_t Get_GetId() const override { return 0x0201; }
  int32_t GetPxlId() const override { return 1; }
  TCellType CellType() const override { return TCellType::Blank; }
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;

 private:
  TBlankRecord() = default;
};

// A text cell whose text stays with the cell instead of the shared strings.
// It cannot be written back: saving raises DzdErr 0.
class TxLabelRecord final : public TCellRecord {
 public:
  explicit TxLabelRecord(UString text) : FText(std::move(text)) {}

  TBaseRecord* MemberwiseClone() const override { return new TxLabelRecord(FText); }
  int32_t Get_GetId() const override { return 0x0204; }
  int32_t GetPxlId() const override { return 4; }
  void SaveToStream(TStream& stream) const override;
  void GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const override;
  bool TextView(UStringView& text) const override {
    text = FText;
    return true;
  }
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  const UString& Text() const { return FText; }

 private:
  UString FText;
};

// A text cell of its own, as a package's inline string is: the text is the
// cell's alone, so it is neither looked up nor kept in the shared strings.
// Made in a sheet's record pool, the text lies in the pool too and goes
// with it; a copy owns its text.
class TCellTextRecord final : public TCellRecord {
 public:
  // The text stays where it is: the caller keeps it alive while the record lives.
  explicit TCellTextRecord(UStringView text) : FText(text) {}

  TBaseRecord* MemberwiseClone() const override;
  // Read as a shared-string cell reads: the same record ids and kind.
  int32_t Get_GetId() const override { return 0x00FD; }
  int32_t GetPxlId() const override { return 4; }
  bool IsSharedString() const override { return true; }
  void GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const override;
  bool TextView(UStringView& text) const override {
    text = FText;
    return true;
  }
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  UStringView Text() const { return FText; }

 private:
  UStringView FText;
  std::unique_ptr<char16_t[]> FOwned;  // a copy's text
};

enum class TRowFlag : uint8_t { ThickTop = 1, ThickBottom = 2, Phonetic = 4, MarkForAutofit = 8, HasMergedCell = 16 };

class TRowRecord final : public TBaseRowColRecord {
 public:
  // A default row: options 0, XF 0.
  explicit TRowRecord(int32_t height);
  // From a ROW body; with an XF map the file's XF becomes the workbook's.
  static TRowRecord* Create(TByteView body, const TXFMap* xfMap);
  // The same on a default row made elsewhere (a store's record pool); a
  // body shorter than 16 bytes raises before anything is set.
  void LoadBody(TByteView body, const TXFMap* xfMap);
  // From the attributes of a package row.
  static TRowRecord* Create(int32_t xf, bool formatted, int32_t height, bool customHeight, bool collapsed, bool hidden,
                            int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom);
  // The same on a default row made elsewhere (a store's record pool).
  void SetAttributes(int32_t xf, bool formatted, int32_t height, bool customHeight, bool collapsed, bool hidden,
                     int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom);

  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return 0x0208; }
  int32_t GetPxlId() const override { return 8; }
  int64_t TotalSizeNoHeaders() const override { return 16; }

  int32_t Get_XF() const { return IsFormatted() ? FXF : 0; }
  void Set_XF(int32_t xf) { FXF = xf; FOptions |= 0x80; }
  int32_t Get_Height() const { return FHeight; }
  void Set_Height(int32_t height);
  uint16_t RawWord() const { return FRawWord; }

  bool IsHidden() const { return (FOptions & 0x20) != 0; }
  bool IsCollapsed() const { return (FOptions & 0x10) != 0; }
  bool IsFormatted() const { return (FOptions & 0x80) != 0; }
  bool IsAutoHeight() const { return (FOptions & 0x40) == 0; }
  void ManualHeight() { FOptions |= 0x40; }
  void AutoHeight() { FOptions &= static_cast<uint8_t>(~0x40); }
  void Hide(bool value);
  int32_t GetRowOutlineLevel() const { return FOptions & 7; }
  void SetRowOutlineLevel(int32_t level) { FOptions = static_cast<uint8_t>((FOptions & ~7) | (level & 7)); }
  int32_t GetOptions() const { return FOptions + 0x100; }
  void SetOptions(int32_t word) { FOptions = static_cast<uint8_t>(word); }
  int32_t XFPlusFlags(int32_t xf) const;

  bool GetBoolFlag(TRowFlag flag) const { return (FFlags & static_cast<uint8_t>(flag)) != 0; }
  void SetBoolFlag(TRowFlag flag, bool value);
  bool Get_ThickTop() const { return GetBoolFlag(TRowFlag::ThickTop); }
  void Set_ThickTop(bool v) { SetBoolFlag(TRowFlag::ThickTop, v); }
  bool Get_ThickBottom() const { return GetBoolFlag(TRowFlag::ThickBottom); }
  void Set_ThickBottom(bool v) { SetBoolFlag(TRowFlag::ThickBottom, v); }
  bool Get_Phonetic() const { return GetBoolFlag(TRowFlag::Phonetic); }
  void Set_Phonetic(bool v) { SetBoolFlag(TRowFlag::Phonetic, v); }
  bool Get_MarkForAutofit() const { return GetBoolFlag(TRowFlag::MarkForAutofit); }
  void Set_MarkForAutofit(bool v) { SetBoolFlag(TRowFlag::MarkForAutofit, v); }
  bool Get_HasMergedCell() const { return GetBoolFlag(TRowFlag::HasMergedCell); }
  void Set_HasMergedCell(bool v) { SetBoolFlag(TRowFlag::HasMergedCell, v); }

  // Whether the row differs from the sheet's default rows.
  bool IsModified(int32_t defaultHeight, bool rowsHiddenByDefault) const;
  // The outline operation of the row (Mode 1 sets, 2 clears the collapsed bit).
  void Collapse(int32_t level, int32_t mode, bool expanding);

  // Package row content kept for saving; this program keeps none.
  void AddFutureStorage(UString xml) { FFutureStorage.push_back(std::move(xml)); }

 private:
  TRowRecord() = default;
  uint8_t FOptions = 0;
  int32_t FXF = 0;
  uint8_t FFlags = 0;
  uint16_t FHeight = 0;
  uint16_t FRawWord = 0;
  std::vector<UString> FFutureStorage;
};

}  // namespace kestrow
