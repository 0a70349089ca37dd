// Any bytes as a Pocket Excel workbook: the header check, the load into a
// workbook of its own and the merge into the receiving one end with the
// workbook or in one of the reader's errors, and what loaded can be read
// back cell by cell with its number format. The first byte picks the file
// version the header claims, so that both versions are reached from any
// input.
#include "fuzz/common/WorkbookReadBack.h"
#include "workbook/io/biff/PxlRecordLoader.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytes bytes(data, data + size);
  // Inputs that start with a Pocket Excel BOF are taken as they are; others
  // get one in front.
  if (size < 5 || data[0] != 0x09) {
    const uint8_t version = size > 0 && (data[0] & 1) ? 0x09 : 0x0F;
    const TBytes bof = {0x09, version, static_cast<uint8_t>(version == 0x09 ? 0x00 : 0x01), 0x05, 0x00};
    bytes.insert(bytes.begin(), bof.begin(), bof.end());
  }
  auto stream = TMemoryStream_Create(bytes);
  TWorkbook book;
  Completes([&] { TPxlRecordLoader::LoadInto(*stream, book, nullptr, nullptr); });
  ReadBackCells(book, true);
  return 0;
}
