// Any bytes opened as a workbook file of a format to be detected, as a user's
// file is: every try (compound document, worksheet of Excel 2 to 4, package,
// Pocket Excel) either refuses the bytes or loads them, the open ends with a
// workbook or one of the library's errors, and what loaded can be read back
// cell by cell, or refused with one of the library's errors.
#include "fuzz/common/Expected.h"
#include "workbook/text/XlsFile.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = TMemoryStream_Create(TBytes(data, data + size));
  TXlsFile xls;
  if (!Completes([&] { xls.Open(*stream, TFileFormats::Automatic, u',', 1, 1); })) return 0;
  // An open that succeeded names one of the sheets its workbook names.
  if (xls.Get_ActiveSheet() < 1 || xls.Get_ActiveSheet() > xls.Get_SheetCount()) __builtin_trap();
  Completes([&] {
    const int32_t rows = xls.Get_RowCount();
    for (int32_t row = 1; row <= rows && row <= 256; ++row) {
      const int32_t cells = xls.ColCountInRow(row);
      for (int32_t index = 1; index <= cells && index <= 64; ++index) {
        int32_t xf = 0;
        const TCellValue value = xls.GetCellValueIndexed(row, index, xf);
        (void)value;
        (void)xls.GetFormatString(xf);
      }
    }
  });
  return 0;
}
