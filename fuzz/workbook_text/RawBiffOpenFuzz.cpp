// Any bytes opened as a workbook file of a format to be detected, as a user's
// file is: every try (compound document, worksheet of Excel 2 to 4, package,
// Pocket Excel) either refuses the bytes or loads them, the open ends with a
// workbook or one of the library's errors, and what loaded can be read back
// cell by cell.
#include "workbook/text/XlsFile.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = TMemoryStream_Create(TBytes(data, data + size));
  TXlsFile xls;
  try {
    xls.Open(*stream, TFileFormats::Automatic, u',', 1, 1);
  } catch (const Exception&) {
    return 0;
  }
  if (xls.Get_ActiveSheet() < 1) __builtin_trap();  // an open that succeeded names its sheet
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
  return 0;
}
