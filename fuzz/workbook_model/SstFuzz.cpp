// Any bytes as a shared-string record and its CONTINUE records: the table
// loads or ends in the reader's error, and every string it kept reads back.
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/SharedStrings.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

// The input is cut into record bodies: a length byte pair, then that many
// bytes (shorter at the end of the input).
std::unique_ptr<TxBaseRecord> Records(const uint8_t* data, size_t size) {
  std::unique_ptr<TxBaseRecord> head;
  TxBaseRecord* last = nullptr;
  size_t pos = 0;
  while (pos < size || head == nullptr) {
    size_t length = 0;
    if (pos + 2 <= size) {
      length = data[pos] | (data[pos + 1] << 8);
      pos += 2;
    } else {
      pos = size;
    }
    length = std::min(length, size - pos);
    TBytes body(data + pos, data + pos + length);
    pos += length;
    if (head == nullptr) {
      head = std::make_unique<TxBaseRecord>(0xFC, std::move(body));
      last = head.get();
    } else {
      auto next = std::make_unique<TContinueRecord>(0x3C, std::move(body));
      TContinueRecord* raw = next.get();
      TContinueRecord::AddContinue(*last, std::move(next));
      last = raw;
    }
  }
  return head;
}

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
  auto record = Records(data, size);
  TSST sst;
  try {
    sst.Load(*record);
  } catch (const EDazaDudException&) {
  }
  List list;
  for (int64_t i = 0; i < sst.IndexCount(); ++i) {
    TSSTEntry* e = sst.AttachToSST(i);
    TCellValue v;
    e->GetValue(&list, nullptr, v);
    (void)v.ToSimpleString();
    e->ReleaseRef();
  }
  return 0;
}
