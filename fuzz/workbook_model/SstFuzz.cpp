// Any bytes as a shared-string record and its CONTINUE records: the table
// loads or ends in the library's error, and every string it kept reads back.
#include "fuzz/common/Expected.h"
#include "fuzz/common/RecordBodies.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/SharedStrings.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

struct Fonts : IFontSource {
  TDzdFont GetFont(int32_t index) const override {
    TDzdFont f = TDzdFont::Create();
    f.Size20 = index;
    return f;
  }
};

struct List : ICellList {
  Fonts fonts;
  TWorkbookGlobals* Get_Globals() const override { return nullptr; }
  const IFontSource* Get_FontSource() const override { return &fonts; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<TBytes> bodies = RecordBodies(data, size);
  TContinueRecord* chain = ContinueChain(bodies);
  auto record = std::make_unique<TxBaseRecord>(0xFC, bodies[0], chain);
  TSST sst;
  Completes([&] { sst.Load(*record); });
  List list;
  Completes([&] {
    for (int64_t i = 0; i < sst.IndexCount(); ++i) {
      TSSTEntry* e = sst.AttachToSST(i);
      TCellValue v;
      e->GetValue(&list, nullptr, v);
      (void)v.ToSimpleString();
      e->ReleaseRef();
    }
  });
  return 0;
}
