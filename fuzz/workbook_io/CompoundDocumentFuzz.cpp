// Any bytes as a compound document: it opens or ends in the reader's error,
// and the workbook stream (then every other stream) reads to its end or to an
// error, in pieces of changing size, with a backward move in between; then
// the workbook stream is walked record by record as the loader would.
#include "workbook/io/biff/RecordStream.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/ole/Ole2Stream.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

void ReadAll(TOle2File& f) {
  TBytes buffer(4096);
  int64_t piece = 1;
  bool movedBack = false;
  while (f.Get_Position() < f.Get_Length()) {
    const int64_t n = std::min<int64_t>(piece, f.Get_Length() - f.Get_Position());
    f.Read(buffer.data(), n);
    piece = piece * 3 % 4093 + 1;
    if (!movedBack && f.Get_Position() > 5000) {
      movedBack = true;
      f.Set_Position(f.Get_Position() / 2);
    }
  }
  f.Read(nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = TMemoryStream_Create(TBytes(data, data + size));
  try {
    TOle2File f(*stream, true);
    if (f.NotOle2()) return 0;
    if (f.SelectStream(u"Workbook", true) || f.SelectStream(u"Book", true)) ReadAll(f);
  } catch (const Exception&) {
  }
  try {
    stream->SetPosition(0);
    TOle2File f(*stream, true);
    if (f.NotOle2()) return 0;
    if (f.SelectStream(u"Workbook", true)) {
      TOle2Stream records(f);
      (void)WalkRecords(records);
    }
  } catch (const Exception&) {
  }
  try {
    stream->SetPosition(0);
    TOle2File f(*stream, true);
    if (f.NotOle2()) return 0;
    f.SelectStream(u"Workbook", true);
    f.PrepareForWrite();
  } catch (const Exception&) {
  }
  return 0;
}
