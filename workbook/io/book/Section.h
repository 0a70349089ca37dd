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

// A record as read, for keeping: its id, body and the continuations after
// it as they stood in the stream (each header before its body).
struct TReadRecord {
  uint16_t Id = 0;
  TByteView Body;
  TByteView Continues;
};

// Records such a list keeps as they were read, one after another: each as
// its header, body and continuations stood in the stream. Records kept
// next to each other share one of these, so that a run of millions of small
// records (or one record of millions of small continuations) costs about
// its bytes and not an object each. Nothing reads such records across
// their continuations; records that do are made with their chain of
// TContinueRecord.
class TKeptRecords final : public TBaseRecord {
 public:
  // A run of the one record; continuations that are not whole records
  // raise XlsErr 4.
  explicit TKeptRecords(const TReadRecord& record);
  // Adds the record after the last one.
  void Add(const TReadRecord& record);

  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TBaseRecord* MemberwiseClone() const override;
  // The first record's id.
  int32_t Get_GetId() const override { return Id(0); }
  void SaveToStream(TStream& stream) const override;
  int64_t TotalSize() const override { return static_cast<int64_t>(FBytes.size()); }
  int64_t TotalSizeNoHeaders() const override;

  size_t Count() const { return FStarts.size() + 1; }
  uint16_t Id(size_t i) const { return Word(Start(i)); }
  TByteView Body(size_t i) const { return TByteView(FBytes).subspan(Start(i) + 4, Word(Start(i) + 2)); }
  // Record i's continuations as in the stream.
  TByteView ContinueBytes(size_t i) const {
    const size_t from = Start(i) + 4 + Word(Start(i) + 2);
    const size_t to = i + 1 < Count() ? Start(i + 1) : FBytes.size();
    return TByteView(FBytes).subspan(from, to - from);
  }
  // Calls visit(id, body) for each continuation of record i in order.
  template <class F>
  void ForEachContinue(size_t i, F&& visit) const {
    const TByteView all = ContinueBytes(i);
    for (size_t at = 0; at < all.size();) {
      const auto id = static_cast<uint16_t>(all[at] | (all[at + 1] << 8));
      const auto size = static_cast<size_t>(all[at + 2] | (all[at + 3] << 8));
      visit(id, all.subspan(at + 4, size));
      at += 4 + size;
    }
  }

 private:
  TKeptRecords() = default;
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(FBytes[at] | (FBytes[at + 1] << 8)); }
  size_t Start(size_t i) const { return i == 0 ? 0 : FStarts[i - 1]; }

  TBytes FBytes;                  // the records as in the stream
  std::vector<uint32_t> FStarts;  // where each record's header starts, after the first's (at 0)
};

// Keeps the record at the end of list: with the kept records there when the
// last entry holds some, else as a new entry.
void KeepRecord(TRecordList& list, const TReadRecord& record);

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
