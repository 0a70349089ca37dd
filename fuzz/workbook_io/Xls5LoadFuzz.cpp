// Any bytes as an Excel 95 workbook: as a compound document whose "Book"
// stream is loaded, and as a bare BIFF5 record stream; each load ends with
// the workbook or in one of the reader's errors, and what loaded can be read
// back cell by cell, notes handed to their sheets.
#include "workbook/io/biff/Xls5RecordLoader.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/ole/Ole2Stream.h"
#include "workbook/model/CellValue.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

void LoadAndRead(TStream& stream) {
  TWorkbook book;
  book.Globals().InitBiff8X();
  try {
    TXls5RecordLoader loader(stream, book.Globals(), nullptr);
    book.LoadFromStream(loader, nullptr);
    loader.FinishLoading(&book.Globals());
    loader.AfterLoaded();
  } catch (const Exception&) {
  }
  book.Globals().DestroyBiff8X();
  for (int32_t s = 0; s < book.Sheets().Get_Count(); ++s) {
    const TCellList& cells = book.Sheets().Get_Item(s).Cells();
    for (int32_t row = 0; row < cells.Get_Count() && row < 64; ++row)
      for (int32_t col = 0; col < 16; ++col) {
        TCellValue value;
        int32_t xf = 0;
        cells.GetValue(row, col, -1, value, xf);
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TBytes bytes(data, data + size);
  {
    auto stream = TMemoryStream_Create(bytes);
    try {
      TOle2File ole(*stream, true);
      if (!ole.NotOle2() && ole.SelectStream(u"Book", true)) {
        TOle2Stream book(ole);
        LoadAndRead(book);
      }
    } catch (const Exception&) {
    }
  }
  auto stream = TMemoryStream_Create(bytes);
  LoadAndRead(*stream);
  return 0;
}
