// A section of a workbook: the part of a record stream between a BOF and its
// EOF record. The workbook globals and every sheet are sections; each keeps
// the two records that frame it.
#pragma once

#include "workbook/io/biff/BiffFrame.h"

#include <cstdint>
#include <vector>

namespace kestrow {

// Records kept only so that a workbook could be written back; nothing on the
// reading road looks at them again.
using TRecordList = std::vector<TRecordPtr<TBaseRecord>>;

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
