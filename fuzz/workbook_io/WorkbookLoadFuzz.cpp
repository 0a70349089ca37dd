// Any bytes as a workbook: as a compound document whose "Workbook" stream is
// loaded, and as a bare BIFF8 record stream; each load ends with the
// workbook or in one of the reader's errors, and what loaded can be read
// back cell by cell.
#include "fuzz/common/WorkbookReadBack.h"
#include "workbook/io/biff/XlsRecordLoader.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadCompoundAndBare(data, size, u"Workbook", LoadAndReadBack<TXlsRecordLoader>);
  return 0;
}
