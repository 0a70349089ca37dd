// The record model: every piece of a loaded workbook that came from a BIFF
// record, or stands in for one, is a TBaseRecord. TxBaseRecord keeps a raw
// body and the CONTINUE records that followed it in the file.
#pragma once

#include "workbook/core/Strings.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kestrow {

class TStream;
class TSheetInfo;  // copy context of the writers' range copies; reading never uses it
class TContinueRecord;

using TByteView = std::span<const uint8_t>;

class TBaseRecord {
 public:
  TBaseRecord() = default;
  TBaseRecord(const TBaseRecord&) = delete;
  TBaseRecord& operator=(const TBaseRecord&) = delete;
  virtual ~TBaseRecord() = default;

  // A deep copy: shares nothing with this record.
  virtual TBaseRecord* DoCopyTo(TSheetInfo* info) const = 0;
  // A new record of the same class with the same fields. Owned parts that
  // cannot be shared under single ownership (a CONTINUE chain) are left out;
  // DoCopyTo adds copies of them.
  virtual TBaseRecord* MemberwiseClone() const = 0;
  virtual int32_t Get_GetId() const = 0;
  // What releasing means: an ordinary record is freed (a record that lives
  // in a sheet's record pool is only destroyed; the pool keeps its bytes
  // until the sheet goes); shared records (the one blank record, shared
  // strings) override it.
  virtual void ReleaseRecVirt();
  virtual void SaveToStream(TStream& stream) const;
  virtual void SaveToPxl(TStream& stream) const;
  virtual int64_t TotalSize() const = 0;
  virtual int64_t TotalSizeNoHeaders() const = 0;
  virtual int CompareTo(const TBaseRecord& other) const;

  static TBaseRecord* Clone(const TBaseRecord* record, TSheetInfo* info);
  // Owners release records through here, never by deleting them.
  static void ReleaseRec(TBaseRecord* record);

 private:
  friend class TRecordPool;
  bool FInPool = false;
};

// Owning handle that releases through ReleaseRec.
struct TRecordReleaser {
  void operator()(TBaseRecord* record) const { TBaseRecord::ReleaseRec(record); }
};
template <class T>
using TRecordPtr = std::unique_ptr<T, TRecordReleaser>;

class TxBaseRecord : public TBaseRecord {
 public:
  // Takes the body and the chain; the caller's chain variable becomes null.
  TxBaseRecord(int32_t id, TBytes data, TContinueRecord*& chain);
  TxBaseRecord(int32_t id, TBytes data);
  ~TxBaseRecord() override;  // frees the whole chain, without recursion

  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return FId; }
  void SaveToStream(TStream& stream) const override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

  int64_t Get_DataSize() const { return static_cast<int64_t>(FData.size()); }
  const TBytes& Data() const { return FData; }
  TBytes& Data() { return FData; }
  TContinueRecord* Continue() const { return FContinue; }
  // Detaches the chain; the caller owns it.
  TContinueRecord* ReleaseContinue();

  // Bounds-checked little-endian reads and writes of the body: an offset
  // outside it raises XlsErr 0xE.
  uint16_t GetWord(int64_t offset) const;
  int16_t GetInt16(int64_t offset) const;
  void SetWord(int64_t offset, uint16_t value);
  int64_t GetCardinal(int64_t offset) const;
  void SetCardinal(int64_t offset, int64_t value);
  void GetArray(int64_t offset, int64_t count, TBytes& bytes) const;

 protected:
  void SaveDataToStream(TStream& stream, const TBytes& data) const;

  int32_t FId = 0;
  TBytes FData;
  TContinueRecord* FContinue = nullptr;  // owned

 private:
  friend class TContinueRecord;
  void CopyChainFrom(const TxBaseRecord& source, TSheetInfo* info);
};

class TContinueRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  TBaseRecord* MemberwiseClone() const override;
  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TContinueRecord* Next() const { return FContinue; }

  // Attaches next as the chain of a record that has none. A record that has
  // one raises DzdErr 0 (and next is freed): loaders append to the last
  // record of a chain, not to its head.
  static void AddContinue(TxBaseRecord& record, std::unique_ptr<TContinueRecord> next);
};

}  // namespace kestrow
