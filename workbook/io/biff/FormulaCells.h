// Formula cells of BIFF workbooks. The export shows what the spreadsheet
// computed when it saved the file, so a formula cell keeps the cached
// result of its FORMULA record; the formula tokens are kept as opaque bytes
// for a formula engine (this program has none and evaluates nothing). A text
// result comes in the STRING record after the FORMULA record.
#pragma once

#include "workbook/model/CellRecords.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/FormulaValue.h"

#include <cstdint>

namespace kestrow {

class TCellList;

// FORMULA in the BIFF8 layout:
//   0 row, 2 column, 4 XF, 6 cached result (8 bytes), 14 option flags,
//   16 calculation chain field (4 bytes), 20 token byte count, 22 tokens,
//   then the extra data of array constants.
class TFormulaRecord final : public TCellRecord {
 public:
  static constexpr int32_t kId = 0x0006;
  static constexpr int64_t kTokenOffset = 22;

  // Flag bits of Flags().
  enum : uint8_t { kRecalculating = 1, kRecalculated = 2, kUsesSubtotal = 4, kUsesAggregate = 8 };

  // From FORMULA data in the BIFF8 layout. A body shorter than 22 bytes, or
  // than the token count says, raises XlsErr 0xE.
  explicit TFormulaRecord(TByteView data);
  static TFormulaRecord* CreateFromBiff8(TByteView data) { return new TFormulaRecord(data); }
  // Data a loader rewrote from the BIFF4 FORMULA layout: read alike.
  static TFormulaRecord* CreateFromFakeBiff4(TByteView data) { return new TFormulaRecord(data); }
  // A formula cell from values (package cells): the result is stored as by
  // SetFormulaResult, so it is never empty, and the record is marked
  // recalculated.
  TFormulaRecord(int32_t row, int32_t col, uint16_t optionFlags, TBytes tokens, const TCellValue& result);

  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return kId; }
  int32_t GetPxlId() const override { return 6; }
  int64_t TotalSizeNoHeaders() const override { return kTokenOffset + static_cast<int64_t>(FTokens.size()); }

  bool IsFormula() const override { return true; }
  // A value stored over a formula cell while loading becomes its result.
  void SetCachedValue(const TCellValue& value) override { SetFormulaResult(value); }
  // The formula value: empty formula text (no engine writes one), the cached
  // result and a one-cell span.
  void GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;

  // The text of a STRING record after the FORMULA record.
  void SetFormulaValue(UString text);
  // Stores a value as the result: empty and formula values become the
  // number 0; references, ranges and other kinds the error #N/A.
  void SetFormulaResult(const TCellValue& value);
  void SetFormulaResult(const TSingleFormulaValue& value);
  const TSingleFormulaValue& CachedResult() const { return FResult; }
  // The record announced a text result that no STRING record has given yet.
  bool HasPendingString() const { return FPendingString; }

  int32_t Row() const { return FRow; }
  int32_t Col() const { return FCol; }
  uint16_t OptionFlags() const { return FOptionFlags; }
  uint32_t ChainField() const { return FChain; }
  uint8_t Flags() const { return FFlags; }
  // The token bytes, and what follows them in the record (array constants).
  TByteView Tokens() const { return TByteView(FTokens).first(FTokenCount); }
  TByteView ExtraData() const { return TByteView(FTokens).subspan(FTokenCount); }
  // Whether the formula is a reference to a shared or array formula (its
  // tokens are one ptgExp), and the row and column that key it.
  bool IsExp(int32_t& row, int32_t& col) const;

 private:
  TFormulaRecord() = default;
  void DecodeResult(TByteView data);

  TSingleFormulaValue FResult;
  TBytes FTokens;  // tokens, then the extra data
  int32_t FRow = 0;
  int32_t FCol = 0;
  uint32_t FChain = 0;
  uint16_t FTokenCount = 0;
  uint16_t FOptionFlags = 0;
  uint8_t FFlags = 0;
  bool FPendingString = false;
};

// STRING: the text result of the formula before it, a BIFF8 string with a
// 2-byte count that may run on into CONTINUE records.
class TStringRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0207;
  TStringRecord(int32_t id, TBytes data, TContinueRecord*& chain) : TxBaseRecord(id, std::move(data), chain) {}
  TStringRecord(int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) {}
  // For a text an old-format loader has decoded already.
  static TStringRecord* Create(UStringView text);

  TBaseRecord* MemberwiseClone() const override { return new TStringRecord(FId, FData); }
  // The text. A count of 0 that ends the data needs no option byte; a text
  // that runs past the chain raises XlsErr 0xE.
  UString Value() const;
};

// The last FORMULA cell of the sheet being read, which a STRING record gives
// its text to. The loader sets it once it has stored a FORMULA record's cell
// and clears it when the sheet ends. It keeps the cell's position, not the
// record: a later cell record for the same position replaces (and frees)
// the formula, and its STRING then has nothing to go to.
class TLastFormula {
 public:
  void Set(TCellList& cells, int32_t row, int32_t col) {
    FCells = &cells;
    FRow = row;
    FCol = col;
  }
  void Clear() { FCells = nullptr; }
  bool HasFormula() const { return FCells != nullptr; }
  int32_t Row() const { return FRow; }
  int32_t Col() const { return FCol; }
  // The formula record at the position; null when none is set or a later
  // cell took its place.
  TFormulaRecord* Find() const;
  // The STRING text becomes the last formula's result (nothing happens when
  // the formula was replaced). No formula stored in this sheet: XlsErr 4.
  void TakeString(const TStringRecord& record);
  void TakeString(UString text);

 private:
  TCellList* FCells = nullptr;
  int32_t FRow = 0;
  int32_t FCol = 0;
};

// A SHRFMLA body: the cell range (rows as words, columns as bytes), a
// reserved byte, the use count, the token byte count at 8 and the tokens at
// 10, then extra data. Bounds checked: XlsErr 0xE for a body shorter than
// its fields or its token count.
struct TShrFmlaBody {
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  int32_t FirstCol = 0;
  int32_t LastCol = 0;
  int32_t UseCount = 0;
  TByteView Tokens;
  TByteView ExtraData;

  static TShrFmlaBody Read(TByteView data);
};

}  // namespace kestrow
