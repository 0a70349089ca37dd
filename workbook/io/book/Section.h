// A section of a workbook: the part of a record stream between a BOF and its
// EOF record. The workbook globals and every sheet are sections; each keeps
// the two records that frame it.
#pragma once

#include "workbook/io/biff/BiffFrame.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrow {

// Records kept only so that a workbook could be written back; nothing on the
// reading road looks at them again.
using TRecordList = std::vector<TRecordPtr<TBaseRecord>>;

// A record such a list keeps as it was read: its body and the
// continuations after it, in one allocation. The continuations stay as they
// stood in the stream, each header before its body, so a record of many
// small continuations costs their bytes (an empty one its 4 header bytes)
// and not an object each. Nothing reads such a record across its
// continuations; records that do are made with their chain of
// TContinueRecord.
class TKeptRecord final : public TBaseRecord {
 public:
  // continues: the continuation records as in the stream (headers and
  // bodies), or empty. A piece that is not whole records raises XlsErr 4.
  static TRecordPtr<TKeptRecord> Make(uint16_t id, TByteView body, TByteView continues);

  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return FId; }
  void SaveToStream(TStream& stream) const override;
  int64_t TotalSize() const override { return 4 + FBodySize + static_cast<int64_t>(FContinueSize); }
  int64_t TotalSizeNoHeaders() const override;

  TByteView Body() const { return {Bytes(), FBodySize}; }
  // The continuations as in the stream.
  TByteView ContinueBytes() const { return {Bytes() + FBodySize, FContinueSize}; }
  // Calls visit(id, body) for each continuation in order.
  template <class F>
  void ForEachContinue(F&& visit) const {
    const TByteView all = ContinueBytes();
    for (size_t at = 0; at < all.size();) {
      const auto id = static_cast<uint16_t>(all[at] | (all[at + 1] << 8));
      const auto size = static_cast<size_t>(all[at + 2] | (all[at + 3] << 8));
      visit(id, all.subspan(at + 4, size));
      at += 4 + size;
    }
  }

  // Sized: the bytes follow the object.
  static void operator delete(void* p) { ::operator delete(p); }

 private:
  TKeptRecord(uint16_t id, uint16_t bodySize, uint32_t continueSize)
      : FId(id), FBodySize(bodySize), FContinueSize(continueSize) {}
  static TKeptRecord* Allocate(uint16_t id, TByteView body, TByteView continues);
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }

  uint16_t FId;
  uint16_t FBodySize;
  uint32_t FContinueSize;
};

// A loader that stands a made-up EOF header after the last record of its
// stream (so that a section never reads past the end) says so here; the
// sections then know that the EOF they are about to read is not in the file.
class IRecordStreamEnd {
 public:
  virtual ~IRecordStreamEnd() = default;
  // True while the current header holds no record of the stream.
  virtual bool Get_HeaderPastEnd() const = 0;
};

class TBaseSection {
 public:
  TBaseSection() = default;
  TBaseSection(const TBaseSection&) = delete;
  TBaseSection& operator=(const TBaseSection&) = delete;
  virtual ~TBaseSection() = default;

  // Each replaces (and releases) the record held so far.
  void SetBOF(TRecordPtr<TBOFRecord> record) { FBOF = std::move(record); }
  void SetEOF(TRecordPtr<TBaseRecord> record) { FEOF = std::move(record); }
  TBOFRecord* Get_BOF() const { return FBOF.get(); }
  TBaseRecord* Get_EOF() const { return FEOF.get(); }
  bool HasEOF() const { return FEOF != nullptr; }

 protected:
  // What a section's record loop asks before each record: raises XlsErr 4
  // when the stream has ended, or when the record about to be read is its
  // last one and no EOF (so the section cannot end as it must). Answers
  // whether the record is the stream's last, so that the loop can check
  // after reading it that the section did end.
  class TSectionReader {
   public:
    explicit TSectionReader(TBinRecordLoader& loader);
    bool BeforeRecord() const;
    // Raises XlsErr 4 unless ended, for the stream's last record.
    static void AfterLastRecord(bool ended);

   private:
    TBinRecordLoader& FLoader;
    const IRecordStreamEnd* FEnd;
  };

 private:
  TRecordPtr<TBOFRecord> FBOF;
  TRecordPtr<TBaseRecord> FEOF;
};

}  // namespace kestrow
