// Text cells of BIFF workbooks: the SST record that carries the shared
// strings, LABEL and RSTRING cells whose text sits in the record, and the
// LABELSST cell that points into the shared strings. Loaders of old formats
// rewrite their text records into these BIFF8 layouts first.
#pragma once

#include "workbook/model/CellFormats.h"
#include "workbook/model/CellRecords.h"
#include "workbook/model/Fonts.h"
#include "workbook/model/SharedStrings.h"

#include <cstdint>

namespace kestrow {

// The SST record with its CONTINUE chain, kept until the shared-string
// table reads it (TSST::Load).
class TSSTRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x00FC;
  TSSTRecord(int32_t id, TBytes data, TContinueRecord*& chain) : TxBaseRecord(id, std::move(data), chain) {}
  TSSTRecord(int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) {}

  TBaseRecord* MemberwiseClone() const override { return new TSSTRecord(FId, FData); }
  // The number of unique strings the header states (only a hint: the table
  // reads every string the body holds). A body shorter than 8 bytes: XlsErr 0xE.
  uint32_t Get_Count() const { return static_cast<uint32_t>(GetCardinal(4)); }
};

// A LABELSST body: row, column and XF words, then the 32-bit index of the
// string in the shared-string table.
struct TLabelSSTBody {
  static constexpr int32_t kId = 0x00FD;
  // Bounds checked: a body shorter than 10 bytes raises XlsErr 0xE.
  static uint32_t StringIndex(TByteView data);
  // The shared-string entry of the cell, with one more reference. An index
  // the table does not hold raises XlsErr 4.
  static TSSTEntry* Attach(TSST& sst, TByteView data);
};

// LABEL in the BIFF8 layout: row, column, XF, then a BIFF8 string with a
// 2-byte count. The record only gives the text; the loader stores a
// shared-string cell in its place.
class TLabelRecord final : public TCellRecord {
 public:
  static constexpr int32_t kId = 0x0204;
  explicit TLabelRecord(TBytes data) : FRecord(kId, std::move(data)) {}

  TBaseRecord* MemberwiseClone() const override { return new TLabelRecord(FRecord.Data()); }
  int32_t Get_GetId() const override { return kId; }
  int32_t GetPxlId() const override { return 4; }
  int64_t TotalSizeNoHeaders() const override { return FRecord.Get_DataSize(); }
  // The text as a plain string. A text that runs past the body: XlsErr 0xE.
  void GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  UString Text() const;
  const TBytes& Data() const { return FRecord.Data(); }

 private:
  TxBaseRecord FRecord;  // no chain: a LABEL has no CONTINUE records
};

// RSTRING in the BIFF8 layout: as LABEL, then a run count word and the runs
// (first character word, font index word each).
class TRStringRecord final : public TCellRecord {
 public:
  static constexpr int32_t kId = 0x00D6;
  explicit TRStringRecord(TBytes data) : FRecord(kId, std::move(data)) {}

  TBaseRecord* MemberwiseClone() const override { return new TRStringRecord(FRecord.Data()); }
  int32_t Get_GetId() const override { return kId; }
  int32_t GetPxlId() const override { return 4; }
  int64_t TotalSizeNoHeaders() const override { return FRecord.Get_DataSize(); }
  // A rich string: the text with one run per stored run, each font looked up
  // through the cell list's font source (null fonts without one). Text or
  // runs that run past the body: XlsErr 0xE.
  void GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const override;
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;
  TRichString Value(const IFontSource* fonts) const;
  const TBytes& Data() const { return FRecord.Data(); }

 private:
  TxBaseRecord FRecord;
};

// The fonts of a workbook's font list by the font index of its records
// (index 4 does not exist: index 5 is position 4). An index the list does
// not hold gives the workbook's default font, font 0 (the default font of a
// new workbook while the list is empty): a run never fails a load for its
// font.
class TBiffFontSource final : public IFontSource {
 public:
  explicit TBiffFontSource(const TFontList& fonts) : FFonts(fonts) {}
  TDzdFont GetFont(int32_t fontIndex) const override;

 private:
  const TFontList& FFonts;
};

}  // namespace kestrow
