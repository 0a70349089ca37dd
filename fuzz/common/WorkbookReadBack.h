// What the workbook-loading fuzz targets share: the input tried both as a
// compound document holding the record stream and as the bare record stream,
// and the loaded workbook read back cell by cell, so that a load that leaves
// its cells inconsistent shows when they are read.
#pragma once

#include "fuzz/common/Expected.h"
#include "workbook/core/Messages.h"
#include "workbook/core/Streams.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/ole/Ole2Stream.h"
#include "workbook/model/CellValue.h"

#include <cstddef>
#include <cstdint>

namespace kestrow {

// Reads the first 64 rows and 16 columns of every sheet; withFormats also
// asks for each cell's number format. A read may end in one of the library's
// errors.
inline void ReadBackCells(const TWorkbook& book, bool withFormats = false) {
  for (int32_t s = 0; s < book.Sheets().Get_Count(); ++s) {
    const TCellList& cells = book.Sheets().Get_Item(s).Cells();
    Completes([&] {
      for (int32_t row = 0; row < cells.Get_Count() && row < 64; ++row)
        for (int32_t col = 0; col < 16; ++col) {
          TCellValue value;
          int32_t xf = 0;
          cells.GetValue(row, col, -1, value, xf);
          if (withFormats) (void)book.Globals().GetFormatString(xf);
        }
    });
  }
}

// Loads the record stream with a loader of class TLoader, with the steps
// the workbook object's open takes around it, and reads back what loaded;
// the load may end in one of the reader's errors.
template <class TLoader>
void LoadAndReadBack(TStream& stream) {
  TWorkbook book;
  book.Globals().InitBiff8X();
  Completes([&] {
    TLoader loader(stream, book.Globals(), nullptr);
    book.LoadFromStream(loader, nullptr);
    loader.FinishLoading(&book.Globals());
    loader.AfterLoaded();
  });
  book.Globals().DestroyBiff8X();
  ReadBackCells(book);
}

// Calls load with the stream streamName of the input as a compound document
// (when it is one and has that stream), then with the input itself.
template <class TLoad>
void LoadCompoundAndBare(const uint8_t* data, size_t size, const char16_t* streamName, TLoad load) {
  const TBytes bytes(data, data + size);
  {
    auto stream = TMemoryStream_Create(bytes);
    Completes([&] {
      TOle2File ole(*stream, true);
      if (!ole.NotOle2() && ole.SelectStream(streamName, true)) {
        TOle2Stream inner(ole);
        load(static_cast<TStream&>(inner));
      }
    });
  }
  auto stream = TMemoryStream_Create(bytes);
  load(*stream);
}

}  // namespace kestrow
