// Any bytes as a record body and its CONTINUE records, read by every string
// reader and as LABEL, RSTRING, FORMULA, STRING, SHRFMLA and LABELSST
// bodies: each read gives a value or one of the library's errors.
#include "fuzz/common/Expected.h"
#include "fuzz/common/RecordBodies.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/io/biff/FormulaCells.h"
#include "workbook/io/biff/StringCells.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"

#include <cstddef>
#include <cstdint>

using namespace kestrow;

namespace {

struct Fonts : IFontSource {
  TFontList List;
  TBiffFontSource Source{List};
  Fonts() { List.Add(TDzdFont::Create()); }
  TDzdFont GetFont(int32_t index) const override { return Source.GetFont(index); }
};

struct List : ICellList {
  Fonts fonts;
  TWorkbookGlobals* Get_Globals() const override { return nullptr; }
  const IFontSource* Get_FontSource() const override { return &fonts; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<TBytes> bodies = RecordBodies(data, size);
  const TBytes& body = bodies[0];
  static const Encoding cp1252 = BiffDefaultEncoding();
  static const Encoding sjis = BiffCodePageEncoding(932);
  UString text;
  int64_t strSize = 0;
  TBytes out;
  const int64_t pos = size > 0 ? data[0] % 8 : 0;
  for (bool wide : {false, true}) {
    Completes([&] { StrOps::GetStrLen(wide, body, pos, false, 0); });
    Completes([&] { StrOps::GetSimpleString(wide, body, pos, false, 0, text, strSize); });
    Completes([&] { StrOps::GetSimpleString(wide, body, pos, true, static_cast<int64_t>(size), text, strSize); });
    for (const Encoding* e : {static_cast<const Encoding*>(nullptr), &cp1252, &sjis}) {
      Completes([&] { StrOps::GetBiff5String(wide, body, pos, e, text); });
      Completes([&] { StrOps::GetBiff5String(wide, body, pos, static_cast<int64_t>(size % 300), e, text); });
      Completes([&] { StrOps::GetBiff8StringFromBiff5(wide, body, pos, e, out); });
      Completes([&] { StrOps::GetBiff8StringFromBiff5(wide, body, 6, pos, e, out); });
    }
  }

  List list;
  TCellValue value;
  Completes([&] { TLabelRecord(body).GetValue(&list, nullptr, value); });
  Completes([&] { TRStringRecord(body).GetValue(&list, nullptr, value); });
  Completes([&] { TShrFmlaBody::Read(body); });
  Completes([&] { TLabelSSTBody::StringIndex(body); });

  // The chain as a STRING record and an SST record.
  TContinueRecord* chain = ContinueChain(bodies);
  const TStringRecord stringRecord(TStringRecord::kId, body, chain);
  chain = ContinueChain(bodies);
  const TSSTRecord sstRecord(TSSTRecord::kId, body, chain);
  TSST sst;
  Completes([&] { sst.Load(sstRecord); });
  Completes([&] { TLabelSSTBody::Attach(sst, body)->ReleaseRef(); });

  // A FORMULA cell stored as the loader does, then the STRING record.
  TCellList cells(nullptr, &list.fonts);
  TLastFormula last;
  Completes([&] {
    auto* formula = cells.NewRecord<TFormulaRecord>(TByteView(body));
    cells.AddRecord(TCell::Create(formula->Col() & 0xFF, 0, formula), formula->Row() & 0xFF);
    last.Set(cells, formula->Row() & 0xFF, formula->Col() & 0xFF);
  });
  Completes([&] { last.TakeString(stringRecord); });
  if (TFormulaRecord* f = last.Find()) {
    Completes([&] {
      f->GetValue(&cells, nullptr, value);
      (void)value.ToSimpleString();
      int32_t kind = 0, error = 0;
      f->GetNumericValue(kind, error);
    });
  }
  return 0;
}
