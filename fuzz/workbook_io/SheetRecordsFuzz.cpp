// Any bytes as a stream of MULRK, MULBLANK, BOUNDSHEET, TABID and option
// record bodies: runs become cells of one sheet, sheet entries go to one
// sheet list, options to their records; each is stored or refused with one
// of the library's errors, never read past its body.
#include "fuzz/common/Expected.h"
#include "workbook/io/biff/MulCellRecords.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"

#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/XFMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace kestrow;

namespace {

struct ShiftXF : TXFMap {
  int32_t GetCellXF2007(int32_t fileXF) const override { return fileXF + 1; }
  int32_t GetStyleXF2007(int32_t fileParent) const override { return fileParent; }
};

struct Options : IWorkbookOptions, ISheetOptions {
  TWindow1List windows;
  bool dates1904 = false;
  TRecordPtr<TCodePageRecord> codePage;
  TRecordPtr<TDefaultRowHeightRecord> defaultRow;
  TRecordPtr<TDimensionsRecord> dimensions;
  void AddWindow1(TRecordPtr<TWindow1Record> r) override { windows.Add(std::move(r)); }
  void SetDates1904(bool v) override { dates1904 = v; }
  void SetCodePage(TRecordPtr<TCodePageRecord> r) override { codePage = std::move(r); }
  void SetDefaultRowHeight(TRecordPtr<TDefaultRowHeightRecord> r) override { defaultRow = std::move(r); }
  void SetDimensions(TRecordPtr<TDimensionsRecord> r) override { dimensions = std::move(r); }
};

}  // namespace

// Each record: kind byte (bits 0-2 the record kind; for option records bits
// 3-5 the id, bit 6 inside a sheet, bit 7 a single-sheet file), body length
// (2 bytes, so runs can be long), body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ShiftXF map;
  TCellList cells;
  TBoundSheetList sheets;
  Options options;
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t kind = data[pos];
    const size_t length = std::min<size_t>(data[pos + 1] | (data[pos + 2] << 8), size - pos - 3);
    // A copy of exactly the body, so that a read past it is caught.
    const TBytes body(data + pos + 3, data + pos + 3 + length);
    pos += 3 + length;
    try {
      switch (kind & 7) {
        case 0:
        case 1: {
          std::unique_ptr<TMultipleValueRecordBase> run;
          if ((kind & 7) == 0) run = std::make_unique<TMulRKRecord>(body, map);
          else run = std::make_unique<TMulBlankRecord>(body, map);
          const int32_t row = run->Row();
          cells.AddMultipleCells(std::move(run), row);
          break;
        }
        case 2: {
          TContinueRecord* chain = nullptr;
          sheets.AddFromFile(TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(0x85, body, chain)));
          break;
        }
        case 3:
          sheets.AddTabIdFromFile(body);
          break;
        case 4: {
          const UString name(body.begin(), body.end());
          const UString valid = TSheetNameList::MakeValidSheetName(name);
          if (valid.size() > 31 || valid.empty()) __builtin_trap();
          sheets.Names().AddUniqueName(nullptr, 0, valid, sheets.Get_SheetCount());
          break;
        }
        default: {
          static constexpr int32_t ids[] = {0x3D, 0x22, 0x42, 0x225, 0x200};
          TBytes owned = body;
          LoadOptionRecord(ids[((kind >> 3) & 7) % 5], owned, options, (kind & 0x40) ? &options : nullptr,
                           (kind & 0x80) != 0);
          break;
        }
      }
    } catch (const Exception&) {
    }
  }
  // What was stored reads back, or ends in one of the library's errors.
  Completes([&] {
    for (int32_t i = 0; i < sheets.Get_SheetCount(); ++i) {
      (void)sheets.GetSheetVisible(i);
      (void)sheets.GetTabId(i);
      if (sheets.IndexOf(sheets.GetSheetName(i)) != i) __builtin_trap();
    }
    for (int32_t i = 0; i < options.windows.Count(); ++i) {
      const TWindow1Record& w = options.windows.Item(i);
      (void)(w.Get_xWin() + w.Get_dxWin() + w.Get_dyWin() + w.Get_TabRatio() + w.Get_SelectedTabs());
    }
    if (sheets.Get_SheetCount() > 0) {
      const int32_t active = options.windows.ResolveActiveSheet(sheets.Get_SheetCount());
      if (active < 0 || active >= sheets.Get_SheetCount()) __builtin_trap();
    }
    if (options.defaultRow) (void)(options.defaultRow->Get_Height() + options.defaultRow->Get_Flags());
    if (options.dimensions) (void)(options.dimensions->LastRow() + options.dimensions->LastCol());
    for (int32_t r = 0; r < cells.Get_Count(); ++r) {
      const int32_t n = cells.Get_Item(r).Count();
      for (int32_t i = 0; i < n; ++i) {
        TCellValue v;
        int32_t xf;
        cells.GetValue(r, -1, i, v, xf);
      }
    }
  });
  return 0;
}
