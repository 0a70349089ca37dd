// The number formats of a workbook by id. Cell formats hold only the id; the
// text export turns it into the format text through Format.
//
// A workbook stores its own formats (FORMAT records, numFmt elements); ids it
// does not store fall back to the built-in texts, and ids without either are
// the General format, the empty text. Ids are kept in a sparse map: an
// Office Open XML numFmtId can be any unsigned 32-bit number (hence the
// 64-bit id type) and must cost one entry, not an array up to it.
//
// Built-in ids 14 and 22 are the machine's short date (and time): they are
// computed from the settings in force at each lookup.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/KeyedHash.h"
#include "platform/UString.h"
#include "workbook/core/Messages.h"
#include "workbook/model/Records.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace kestrow {

// One number format: its id and its format code.
class TFormatRecord final : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x41E;  // the BIFF FORMAT record
  static constexpr size_t kMaxFormatLength = 255;
  static constexpr int64_t kMaxFormatId = 0xFFFFFFFF;

  // A format built from values. A text over kMaxFormatLength characters
  // raises XlsErr 0x51 unless recover is set; then it is kept and, when the
  // trace has a listener, reported as a TRecoveryInvalidFormat naming
  // fileName. An id below 0 (the numbering ran out, or a numFmt without
  // id) or above kMaxFormatId raises XlsErr 0x52.
  static TRecordPtr<TFormatRecord> Create(UStringView formatString, int64_t id, bool recover,
                                          const UString& fileName);
  // A format taken as it is: a BIFF8 FORMAT body has an unsigned 16-bit id
  // and its text is accepted whatever its length.
  static TRecordPtr<TFormatRecord> CreateUnchecked(int64_t id, UString formatString);

  int64_t Id() const { return FFormatId; }
  const UString& FormatString() const { return FFormatString; }

  // Equal when id and text are equal (the text compared case-sensitively).
  bool operator==(const TFormatRecord& other) const {
    return FFormatId == other.FFormatId && FFormatString == other.FFormatString;
  }
  uint32_t GetHashCode() const;

  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return kId; }
  // Sizes of the record in the BIFF8 layout: header, id word, string with a
  // 2-byte count and option byte.
  int64_t TotalSize() const override { return 4 + TotalSizeNoHeaders(); }
  int64_t TotalSizeNoHeaders() const override;

 private:
  TFormatRecord(int64_t id, UString formatString) : FFormatId(id), FFormatString(std::move(formatString)) {}

  int64_t FFormatId;
  UString FFormatString;
};

// The survived problem of a format text over 255 characters read with the
// recovery flag set.
class TRecoveryInvalidFormat : public TDazaDudErrorInfo {
 public:
  TRecoveryInvalidFormat(UString formatString, UString fileName);
  UString FormatString;
  UString FileName;
};

class TFormatRecordList {
 public:
  // New formats are numbered from here (or after the highest stored id).
  static constexpr int32_t kFirstCustomId = 164;
  static constexpr int32_t kLastBuiltInId = 49;
  static constexpr int32_t kLastPxlId = 157;

  TFormatRecordList() = default;
  TFormatRecordList(const TFormatRecordList&) = delete;
  TFormatRecordList& operator=(const TFormatRecordList&) = delete;

  // The built-in text of id 0..49, the empty text for any other id. Ids 14
  // and 22 are the regional date and date-and-time formats of settings.
  static UString XlsBuiltInFormats(int32_t id, const FormatSettings& settings);
  static UString XlsBuiltInFormats(int32_t id);  // with the settings in force
  // The text of a Pocket Excel format id 0..157 from its fixed table; the
  // empty text for any other id.
  static UString PxlBuiltInFormat(int32_t pxlId);

  // The machine's short date pattern ("dd.MM.yyyy") as a format text
  // ("dd\.mm\.yyyy"), and that text followed by the hour and minutes of the
  // long time pattern.
  static UString RegionalDateString(const FormatSettings& settings);
  static UString RegionalDateTimeString(const FormatSettings& settings);

  // The stored text of id, else its built-in text, else the empty text.
  UString Format(int64_t id, const FormatSettings& settings) const;
  UString Format(int64_t id) const;  // with the settings in force
  // The stored text of id, else the Pocket Excel text of id, else empty.
  UString FormatFromPxl(int32_t pxlId) const;

  // Stores record at its id; a record already there is released, and its
  // text stops mapping to the id (unless the text maps elsewhere already).
  // The new text maps to the id from now on.
  void SetBucket(TRecordPtr<TFormatRecord> record);
  // SetBucket of a record built from values (TFormatRecord::Create with
  // recover false): what the loaders of old formats and of numFmt do.
  void SetFormat(int64_t id, UStringView text);

  // The id of the text, for a cell format (whose id is 32-bit): a stored
  // format's, else a built-in one's, else a new id max(164, Length()) that
  // then holds the text. A new id past the signed 32-bit range raises XlsErr
  // 0x52; a stored id past it is not found.
  int32_t AddFormat(const UString& text);

  // Built-in text -> lowest id with it, ids 14 and 22 with the regional
  // texts of the first call; made on first use and kept.
  const TTextMap<int32_t>& Get_BuiltInDictionary();

  const TFormatRecord* Get(int64_t id) const;
  bool Contains(int64_t id) const { return FRecords.count(id) != 0; }
  // Number of stored records.
  int32_t Count() const { return static_cast<int32_t>(FRecords.size()); }
  // One past the highest stored id; 0 when nothing is stored.
  int64_t Length() const { return FRecords.empty() ? 0 : FRecords.rbegin()->first + 1; }
  // The smallest id ever stored; 0 before the first.
  int64_t Get_LowestId() const { return FLowestId; }
  // The characters of the stored records' texts.
  int64_t TextChars() const { return FTextChars; }
  // Stored records by ascending id.
  const std::map<int64_t, TRecordPtr<TFormatRecord>>& Records() const { return FRecords; }

  void Clear();

 private:
  std::map<int64_t, TRecordPtr<TFormatRecord>> FRecords;
  // The same records by id, for looking one up without walking the tree:
  // an export looks up every format its cells show, in their order.
  TNumberTable<const TFormatRecord*> FById;
  // Format code -> id; the code is a view of the text of that id's record.
  std::unordered_map<UStringView, int64_t, TKeyedHash> FStringMap;
  int64_t FLowestId = 0;
  int64_t FTextChars = 0;
  std::unique_ptr<TTextMap<int32_t>> FBuiltInMap;
};

}  // namespace kestrow
