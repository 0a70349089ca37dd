#include "workbook/io/biff/Biff8XFMap.h"

namespace kestrow {

void TBiff8XFMap::Add(TRecordPtr<TXFRecord> xf) {
  const bool isStyle = xf->Get_IsStyle();
  TXFRecordList& list = isStyle ? FStyleXFs : FCellXFs;
  const int32_t index = list.Count();
  FPositions.emplace_back(isStyle ? 0 : index, isStyle ? index : 0, isStyle);
  list.Add(std::move(xf));
}

const TBiff8XFPos* TBiff8XFMap::Entry(int32_t fileXF) const {
  if (fileXF < 0 || fileXF >= EntryCount()) return nullptr;
  return &FPositions[static_cast<size_t>(fileXF)];
}

int32_t TBiff8XFMap::GetCellXF2007(int32_t fileXF) const {
  if (fileXF == 0) return 0;
  const TBiff8XFPos* e = Entry(fileXF);
  return e == nullptr || e->IsStyle ? 0 : e->CellXF;
}

int32_t TBiff8XFMap::GetStyleXF2007(int32_t fileParent) const {
  const TBiff8XFPos* e = Entry(fileParent);
  return e == nullptr || !e->IsStyle ? 0 : e->StyleXF;
}

int32_t TBiff8XFMap::GetXF2007(int32_t fileXF, bool& isStyle) const {
  isStyle = false;
  const TBiff8XFPos* e = Entry(fileXF);
  if (e == nullptr) return 0;
  isStyle = e->IsStyle;
  return isStyle ? e->StyleXF : e->CellXF;
}

void TBiff8XFMap::AddExt(const TBytes& xfExtBody) {
  if (static_cast<int64_t>(xfExtBody.size()) < kXFExtTargetOffset + 2) return;
  const int32_t target = xfExtBody[kXFExtTargetOffset] | (xfExtBody[kXFExtTargetOffset + 1] << 8);
  const TBiff8XFPos* e = Entry(target);
  if (e == nullptr) return;
  if (e->IsStyle) FStyleXFs.AddExt(e->StyleXF, xfExtBody);
  else FCellXFs.AddExt(e->CellXF, xfExtBody);
}

void TBiff8XFMap::AddExt(std::span<const TBytes> xfExtBodies) {
  for (const TBytes& body : xfExtBodies) AddExt(body);
}

}  // namespace kestrow
