// The sheets of a workbook as its BOUNDSHEET records list them, in tab
// order: a record's position is the sheet's index everywhere else. Beside
// the records the workbook keeps a dictionary from name to index, in which
// names are compared ignoring case, and the tab ids.
#pragma once

#include "workbook/model/ByteAccess.h"
#include "workbook/model/Records.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "workbook/core/FormatSettings.h"

namespace kestrow {

enum class TXlsSheetVisible : int32_t { Hidden = 0, VeryHidden = 1, Visible = 2 };

// BOUNDSHEET (0x85), BIFF8 form: stream position of the sheet's BOF (dword
// 0), visibility byte (4, bits 0-1; the other bits carried along), sheet
// kind byte (5, carried along), name as a BIFF8 string with a one-byte
// count (6). The name is read once, when the record is made, so a body too
// short for its fields or its name fails there with XlsErr 0xE.
class TBoundSheetRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t Id = 0x85;

  // The record of a file.
  TBoundSheetRecord(int32_t id, TBytes data, TContinueRecord*& chain);
  // From values: option word (low byte visibility, high byte kind), name
  // and the low 32 bits of the stream position. A name of more than 255
  // characters raises XlsErr 0xF.
  TBoundSheetRecord(uint16_t optionFlags, UString name, int64_t streamPosition);
  // The same at stream position 0 for a sheet of a package, which keeps the
  // relationship id of its part (empty for a single-sheet file).
  TBoundSheetRecord(uint16_t optionFlags, UString name, UString relationshipId);

  TBaseRecord* MemberwiseClone() const override;

  int64_t GetOffset() const { return GetCardinal(0); }
  void SetOffset(int64_t offset) { SetCardinal(0, offset & 0xFFFFFFFF); }
  uint16_t Get_OptionFlags() const { return GetWord(4); }
  uint8_t Get_OptionFlags1() const { return BitOps::GetByte(FData, 4); }
  uint8_t Get_OptionFlags2() const { return BitOps::GetByte(FData, 5); }
  void Set_OptionFlags1(uint8_t value);
  const UString& Get_SheetName() const { return FName; }
  // Keeps the first six bytes and writes the new name after them.
  void Set_SheetName(UString name);
  const UString& RelationshipId() const { return FRelationshipId; }

  // 0 and 3 are visible, 1 hidden, 2 very hidden.
  static TXlsSheetVisible VisibilityOf(uint8_t optionFlags1);

 private:
  struct CopyTag {};
  TBoundSheetRecord(CopyTag, const TBoundSheetRecord& source);
  void Build(uint16_t optionFlags, int64_t streamPosition, UString name);

  UString FName;
  UString FRelationshipId;
};

// The BOUNDSHEET records in tab order; owns them.
class TBoundSheetRecordList {
 public:
  int32_t Get_Count() const { return static_cast<int32_t>(FItems.size()); }
  // An index outside 0..count-1 raises EArgumentOutOfRangeException.
  TBoundSheetRecord& Get_Item(int32_t index) const;
  void Add(TRecordPtr<TBoundSheetRecord> record) { FItems.push_back(std::move(record)); }
  void Insert(int32_t index, TRecordPtr<TBoundSheetRecord> record);
  void Delete(int32_t index);
  const UString& GetSheetName(int32_t index) const { return Get_Item(index).Get_SheetName(); }
  void SetSheetName(int32_t index, UString name) { Get_Item(index).Set_SheetName(std::move(name)); }
  TXlsSheetVisible GetSheetVisible(int32_t index) const;
  // Sets bits 0-1 (1 hidden, 2 very hidden, 0 anything else), keeps 2-7.
  void SetSheetVisible(int32_t index, TXlsSheetVisible value);

 private:
  std::vector<TRecordPtr<TBoundSheetRecord>> FItems;
};

// Sheet name -> sheet index; names are equal when they differ only in case.
class TSheetNameList {
 public:
  TSheetNameList();

  // Adds name -> index after moving the sheets at and after position one
  // index up (only when records is given). A name already present, in any
  // case, raises XlsErr 0x23 "Sheet name already exists" with the new name.
  void Add(const TBoundSheetRecordList* records, int32_t position, const UString& name, int32_t index);
  // At most 31 characters; "/", "\", "?", "[", "]", "*" become "_" and ":"
  // becomes "."; an empty name becomes " "; a trailing "'" becomes "_".
  static UString MakeValidSheetName(UStringView name);
  // baseName followed by the first free number from count + 1; adds it.
  UString AddUniqueName(const TBoundSheetRecordList* records, int32_t position, const UString& baseName,
                        int32_t index);
  // A change of case alone keeps the entry's index; a new name taken by
  // another sheet raises XlsErr 0x23.
  void Rename(const UString& oldName, const UString& newName);
  // Removes the name and moves the sheets after position one index down.
  void DeleteSheet(const UString& name, const TBoundSheetRecordList* records, int32_t position);
  // The index of a name; one no sheet has raises DzdErr 9.
  int32_t GetSheet(const UString& name) const;
  // The index of a name, or -1.
  int32_t Get_Item(const UString& name) const;
  int32_t Count() const { return static_cast<int32_t>(FNames.size()); }
  bool Contains(const UString& name) const { return FNames.find(name) != FNames.end(); }

 private:
  void FixSheetPos(const TBoundSheetRecordList* records, int32_t position, int32_t delta);
  using Map = std::unordered_map<UString, int32_t, TDzdOrdinalStringComparer::Hash, TDzdOrdinalStringComparer::Equal>;
  Map FNames;
};

// The sheet list of the workbook globals.
class TBoundSheetList {
 public:
  // The loading path for every source: the record's name takes the next
  // index; a name already taken raises XlsErr 0x23 and the record is freed.
  void AddFromFile(TRecordPtr<TBoundSheetRecord> record);
  // A TABID body: words read while one starts inside the body; a 0 drops
  // every id read so far and ends the reading.
  void AddTabIdFromFile(TByteView tabIdBody);
  void AddTabIdFromFile(uint32_t tabId);
  // Drops the tab ids unless there is exactly one per sheet.
  void CheckTabId();
  // The stored id, or index + 1 for a sheet without one.
  uint32_t GetTabId(int32_t index);
  uint32_t MaxTabId() const { return FMaxTabId; }
  const UInt32List& TabIds() const { return FTabIds; }

  int32_t Get_SheetCount() const { return FRecords.Get_Count(); }
  const UString& GetSheetName(int32_t index) const { return FRecords.GetSheetName(index); }
  TXlsSheetVisible GetSheetVisible(int32_t index) const { return FRecords.GetSheetVisible(index); }
  const UString& SheetRelationshipId(int32_t index) const { return FRecords.Get_Item(index).RelationshipId(); }
  // The index of a sheet name, ignoring case; -1 for none.
  int32_t IndexOf(const UString& name) const { return FNames.Get_Item(name); }
  const TBoundSheetRecordList& Records() const { return FRecords; }
  TSheetNameList& Names() { return FNames; }

 private:
  TSheetNameList FNames;
  TBoundSheetRecordList FRecords;
  UInt32List FTabIds;
  uint32_t FMaxTabId = 0;
};

}  // namespace kestrow
