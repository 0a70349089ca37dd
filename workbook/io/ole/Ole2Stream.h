// The selected stream of a compound document as a plain read-only stream,
// for the record readers that take any stream.
#pragma once

#include "workbook/core/Streams.h"
#include "workbook/io/ole/CompoundDocument.h"

namespace kestrow {

class TOle2Stream : public TStream {
 public:
  explicit TOle2Stream(TOle2File& file) : FFile(file) {}
  // Up to count bytes: what is left of the stream when it is less.
  int64_t Read(uint8_t* buffer, int64_t count) override;
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  // Positions are kept inside the stream.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FFile.Get_Length(); }

 private:
  TOle2File& FFile;
};

}  // namespace kestrow
