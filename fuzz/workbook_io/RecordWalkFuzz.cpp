// Any bytes as a BIFF record stream: the walk ends or raises one of the
// library's errors, and reading record by record accounts for every byte,
// with copies of the records as long as what was read.
#include "fuzz/common/Expected.h"
#include "workbook/core/Messages.h"
#include "workbook/io/biff/RecordStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TBytes bytes(data, data + size);
  {
    auto stream = TMemoryStream_Create(bytes);
    Completes([&] { (void)WalkRecords(*stream); });
  }
  auto stream = TMemoryStream_Create(bytes);
  TBiffRecordReader reader(*stream);
  Completes([&] {
    int64_t total = 0;
    while (reader.Next(IsContinueRecordId)) {
      int64_t read = 4 + static_cast<int64_t>(reader.Body().size());
      for (int32_t i = 0; i < reader.ContinueCount(); ++i)
        read += 4 + static_cast<int64_t>(reader.ContinueBody(i).size());
      if (reader.MakeRecord()->TotalSize() != read) std::abort();
      total += read;
      if (total != reader.Position()) std::abort();
    }
    if (total + reader.TrailingBytes() != static_cast<int64_t>(size)) std::abort();
  });
  return 0;
}
