#include "workbook/io/biff/SheetList.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/RecordReading.h"
#include "workbook/model/SharedStrings.h"

#include <algorithm>

namespace kestrow {

namespace {
constexpr int64_t kNameOffset = 6;
constexpr size_t kMaxSheetNameLength = 31;
}  // namespace

TBoundSheetRecord::TBoundSheetRecord(int32_t id, TBytes data, TContinueRecord*& chain)
    : TxBaseRecord(id, std::move(data), chain) {
  // Position, visibility and kind must be there before the name is read.
  BitOps::CheckRange(FData.size(), 0, kNameOffset);
  TRecordCursor cursor(this, kNameOffset);
  FName = UString(TExcelString::Create(1, cursor, false).Text());
}

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, UString name, int64_t streamPosition)
    : TxBaseRecord(Id, TBytes()) {
  Build(optionFlags, streamPosition, std::move(name));
}

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, UString name, UString relationshipId)
    : TxBaseRecord(Id, TBytes()), FRelationshipId(std::move(relationshipId)) {
  Build(optionFlags, 0, std::move(name));
}

TBoundSheetRecord::TBoundSheetRecord(CopyTag, const TBoundSheetRecord& source)
    : TxBaseRecord(source.FId, source.FData), FName(source.FName), FRelationshipId(source.FRelationshipId) {}

TBaseRecord* TBoundSheetRecord::MemberwiseClone() const { return new TBoundSheetRecord(CopyTag{}, *this); }

void TBoundSheetRecord::Build(uint16_t optionFlags, int64_t streamPosition, UString name) {
  const TExcelString str = TExcelString::Create(1, name, TBytes(), false);
  FData.assign(static_cast<size_t>(kNameOffset + str.TotalSize()), 0);
  SetCardinal(0, streamPosition & 0xFFFFFFFF);
  SetWord(4, optionFlags);
  str.CopyToPtr(FData, kNameOffset, true);
  FName = std::move(name);
}

void TBoundSheetRecord::Set_OptionFlags1(uint8_t value) {
  BitOps::CheckRange(FData.size(), 4, 1);
  FData[4] = value;
}

void TBoundSheetRecord::Set_SheetName(UString name) {
  const uint16_t flags = GetWord(4);
  Build(flags, GetOffset(), std::move(name));
}

TXlsSheetVisible TBoundSheetRecord::VisibilityOf(uint8_t optionFlags1) {
  switch (optionFlags1 & 3) {
    case 1: return TXlsSheetVisible::Hidden;
    case 2: return TXlsSheetVisible::VeryHidden;
    default: return TXlsSheetVisible::Visible;
  }
}

TBoundSheetRecord& TBoundSheetRecordList::Get_Item(int32_t index) const {
  if (index < 0 || index >= Get_Count()) throw EArgumentOutOfRangeException();
  return *FItems[static_cast<size_t>(index)];
}

void TBoundSheetRecordList::Insert(int32_t index, TRecordPtr<TBoundSheetRecord> record) {
  if (index < 0 || index > Get_Count()) throw EArgumentOutOfRangeException();
  FItems.insert(FItems.begin() + index, std::move(record));
}

void TBoundSheetRecordList::Delete(int32_t index) {
  Get_Item(index);
  FItems.erase(FItems.begin() + index);
}

TXlsSheetVisible TBoundSheetRecordList::GetSheetVisible(int32_t index) const {
  return TBoundSheetRecord::VisibilityOf(Get_Item(index).Get_OptionFlags1());
}

void TBoundSheetRecordList::SetSheetVisible(int32_t index, TXlsSheetVisible value) {
  TBoundSheetRecord& record = Get_Item(index);
  const uint8_t bits = value == TXlsSheetVisible::Hidden ? 1 : value == TXlsSheetVisible::VeryHidden ? 2 : 0;
  record.Set_OptionFlags1(static_cast<uint8_t>((record.Get_OptionFlags1() & ~3) | bits));
}

TSheetNameList::TSheetNameList()
    : FNames(0, TDzdOrdinalStringComparer::Hash{&TDzdIStringComparer::Ordinal()},
             TDzdOrdinalStringComparer::Equal{&TDzdIStringComparer::Ordinal()}) {}

void TSheetNameList::Add(const TBoundSheetRecordList* records, int32_t position, const UString& name,
                         int32_t index) {
  if (Contains(name)) XlsMessages::ThrowException(XlsErr::DuplicatedSheetName, {name});
  FixSheetPos(records, position, 1);
  FNames.emplace(name, index);
}

void TSheetNameList::FixSheetPos(const TBoundSheetRecordList* records, int32_t position, int32_t delta) {
  if (records == nullptr) return;
  for (int32_t i = std::max(position, 0); i < records->Get_Count(); ++i) {
    const auto it = FNames.find(records->GetSheetName(i));
    if (it != FNames.end()) it->second += delta;
  }
}

UString TSheetNameList::MakeValidSheetName(UStringView name) {
  UString result(name.substr(0, std::min(name.size(), kMaxSheetNameLength)));
  for (char16_t& c : result) {
    switch (c) {
      case u'/': case u'\\': case u'?': case u'[': case u']': case u'*': c = u'_'; break;
      case u':': c = u'.'; break;
      default: break;
    }
  }
  if (result.empty()) return u" ";
  // A leading apostrophe is allowed, a trailing one is not.
  if (result.back() == u'\'') result.back() = u'_';
  return result;
}

UString TSheetNameList::AddUniqueName(const TBoundSheetRecordList* records, int32_t position,
                                      const UString& baseName, int32_t index) {
  int64_t n = Count() + 1;
  UString candidate = baseName + IntToStr(n);
  while (Contains(candidate)) candidate = baseName + IntToStr(++n);
  Add(records, position, candidate, index);
  return candidate;
}

void TSheetNameList::Rename(const UString& oldName, const UString& newName) {
  if (oldName == newName) return;
  const int32_t index = GetSheet(oldName);
  const auto taken = FNames.find(newName);
  if (taken != FNames.end() && taken->second != index)
    XlsMessages::ThrowException(XlsErr::DuplicatedSheetName, {newName});
  FNames.erase(oldName);
  FNames.emplace(newName, index);
}

void TSheetNameList::DeleteSheet(const UString& name, const TBoundSheetRecordList* records, int32_t position) {
  FNames.erase(name);
  FixSheetPos(records, position + 1, -1);
}

int32_t TSheetNameList::GetSheet(const UString& name) const {
  const int32_t index = Get_Item(name);
  if (index < 0) TDzdMessages::ThrowException(DzdErr::SheetDoesNotExist, {name});
  return index;
}

int32_t TSheetNameList::Get_Item(const UString& name) const {
  const auto it = FNames.find(name);
  return it == FNames.end() ? -1 : it->second;
}

void TBoundSheetList::AddFromFile(TRecordPtr<TBoundSheetRecord> record) {
  FNames.Add(nullptr, 0, record->Get_SheetName(), FRecords.Get_Count());
  FRecords.Add(std::move(record));
}

void TBoundSheetList::AddTabIdFromFile(TByteView tabIdBody) {
  FMaxTabId = 0;
  for (size_t pos = 0; pos < tabIdBody.size(); pos += 2) {
    // A last odd byte still starts a word; its missing half reads as 0.
    const uint32_t id = pos + 1 < tabIdBody.size() ? BitOps::GetWord(tabIdBody.data(), tabIdBody.size(),
                                                                     static_cast<int64_t>(pos))
                                                   : tabIdBody[pos];
    if (id == 0) {
      FTabIds.Clear();
      FMaxTabId = 0;
      return;
    }
    AddTabIdFromFile(id);
  }
}

void TBoundSheetList::AddTabIdFromFile(uint32_t tabId) {
  FTabIds.Add(tabId);
  if (tabId > FMaxTabId) FMaxTabId = tabId;
}

void TBoundSheetList::CheckTabId() {
  if (FTabIds.Count() != FRecords.Get_Count()) FTabIds.Clear();
}

uint32_t TBoundSheetList::GetTabId(int32_t index) {
  CheckTabId();
  if (index < 0 || index >= FTabIds.Count()) return static_cast<uint32_t>(index + 1);
  return FTabIds.Get(index);
}

}  // namespace kestrow
