// Any bytes as a run of cell and row records added to one sheet: every
// record is decoded, stored or refused with one of the library's errors, and
// the sheet then reads back whole or ends in one of them.
#include "fuzz/common/Expected.h"
#include "workbook/model/CellStore.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/XFMap.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

struct ShiftXF : TXFMap {
  int32_t GetCellXF2007(int32_t fileXF) const override { return fileXF + 1; }
  int32_t GetStyleXF2007(int32_t fileParent) const override { return fileParent; }
};

}  // namespace

// Each record: kind byte, row (2 bytes; a third byte 0xFF puts the row at
// the grid's last rows and past them), column (2 bytes), body length byte,
// body. Most rows stay small so that runs are quick.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ShiftXF map;
  TCellList list;
  size_t pos = 0;
  while (pos + 7 <= size) {
    const uint8_t kind = data[pos];
    const int32_t row = data[pos + 3] == 0xFF ? 1048573 + data[pos + 1] % 5 : data[pos + 1] | (data[pos + 2] << 8);
    const int32_t col = static_cast<int16_t>(data[pos + 4] | (data[pos + 5] << 8));
    const size_t length = std::min<size_t>(data[pos + 6], size - pos - 7);
    const TByteView body(data + pos + 7, length);
    pos += 7 + length;
    try {
      switch (kind % 8) {
        case 0: list.AddRecord(TCell::Create(col, 0, TNumberRecord::Create(body)), row); break;
        case 1: list.AddRecord(TCell::Create(col, 1, TRKRecord::Create(body)), row); break;
        case 2: list.AddRecord(TCell::Create(col, 2, TBoolErrRecord::Create(body)), row); break;
        case 3: list.AddRecord(TCell::CreateBlank(col, 3), row); break;
        case 4: list.AddRecord(TCell::Create(col, 4, list.NewRecord<TxLabelRecord>(UString(body.begin(), body.end()))), row); break;
        case 5: list.AddRowRecord(row, TRowRecord::Create(body, kind & 8 ? &map : nullptr)); break;
        case 6: list.AddRecord(TCell::CreateNumber(col, 6, static_cast<double>(row) / 7), row, true, nullptr); break;
        default:
          if (row < list.Get_Count() && list.Get_Item(row).Count() > 0) list.Get_Item(row).RemoveAt(0);
          break;
      }
    } catch (const Exception&) {
    }
  }
  Completes([&] {
    list.DeleteEmptyRowRecords(255, 0, nullptr);
    (void)list.Get_ColCount();
    for (int32_t r = 0; r < list.Get_Count(); ++r) {
      const int32_t n = list.Get_Item(r).Count();
      for (int32_t i = 0; i < n; ++i) {
        TCellValue v;
        int32_t xf;
        list.GetValue(r, -1, i, v, xf);
        (void)v.ToSimpleString();
      }
    }
  });
  return 0;
}
