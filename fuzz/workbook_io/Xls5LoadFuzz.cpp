// Any bytes as an Excel 95 workbook: as a compound document whose "Book"
// stream is loaded, and as a bare BIFF5 record stream; each load ends with
// the workbook or in one of the reader's errors, and what loaded can be read
// back cell by cell, notes handed to their sheets.
#include "fuzz/common/WorkbookReadBack.h"
#include "workbook/io/biff/Xls5RecordLoader.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadCompoundAndBare(data, size, u"Book", LoadAndReadBack<TXls5RecordLoader>);
  return 0;
}
