// MULRK (0xBD) and MULBLANK (0xBE): a run of adjacent cells of one row in
// one record. The cell list takes the cells out one by one and then frees
// the run; nothing keeps the run itself.
//
// Body: row (word 0), first column (word 2), one entry per cell from offset
// 4 (MULRK: XF word and RK value, 6 bytes; MULBLANK: XF word, 2 bytes), then
// the last column as a word. Cell i exists while the body is longer than
// 4 + (i + 1) * entry size, so the number of cells comes from the length
// alone: the stored last column is not trusted, whatever it says (before
// the first column, past the grid, or past the entries), and a body too
// short for one entry holds no cell. A cell whose column lies past the
// grid ends the run with XlsErr 0x26 from the cell entry.
#pragma once

#include "workbook/model/CellStore.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TXFMap;

class TMultipleValueRecordBase : public TMultipleValueRecord {
 public:
  bool Eof() const override;
  // The row word, 0 for a body too short to hold it (such a body has no cells).
  int32_t Row() const;
  int32_t FirstCol() const;
  int32_t Index() const { return FIndex; }
  int32_t EntrySize() const { return FItemSize; }
  // The number of cells the body holds.
  int32_t CellCount() const;
  // A copy at the same position over the same body.
  virtual std::unique_ptr<TMultipleValueRecordBase> Clone() const = 0;

 protected:
  // The body is not copied: it must outlive the run (the loader's record
  // buffer does, since the cell list empties the run at once).
  TMultipleValueRecordBase(TByteView body, const TXFMap& xfMap, int32_t itemSize)
      : FBody(body), FXFMap(&xfMap), FItemSize(itemSize) {}
  // Offset of the current entry; raises XlsErr 0xE past the last cell.
  int64_t EntryOffset() const;

  TByteView FBody;
  const TXFMap* FXFMap;  // not owned
  int32_t FItemSize;
  int32_t FIndex = 0;
};

class TMulRKRecord final : public TMultipleValueRecordBase {
 public:
  static constexpr int32_t Id = 0xBD;
  TMulRKRecord(TByteView body, const TXFMap& xfMap) : TMultipleValueRecordBase(body, xfMap, 6) {}
  // A number cell with the mapped format and the RK value held in the entry.
  TCell ExtractOneRecord() override;
  std::unique_ptr<TMultipleValueRecordBase> Clone() const override;
};

class TMulBlankRecord final : public TMultipleValueRecordBase {
 public:
  static constexpr int32_t Id = 0xBE;
  TMulBlankRecord(TByteView body, const TXFMap& xfMap) : TMultipleValueRecordBase(body, xfMap, 2) {}
  // A blank cell (the shared blank record) with the mapped format.
  TCell ExtractOneRecord() override;
  std::unique_ptr<TMultipleValueRecordBase> Clone() const override;
};

}  // namespace kestrow
