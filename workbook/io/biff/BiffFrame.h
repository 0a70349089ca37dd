// What every binary record loader shares: the record header, the loader
// base classes the workbook drivers call, the BOF and EOF records that open
// and close each substream, and reading data that runs on into the next
// record of the stream.
#pragma once

#include "workbook/io/biff/BiffRecordIds.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/model/Records.h"
#include "workbook/model/RecordReading.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrow {

class TExcelFile;
class TSST;
class TXFMap;
class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;
class TBaseRecordLoader;

// BIFF8 bodies hold at most 8224 bytes; files written by some programs go a
// little over, so the reader allows a few more.
inline constexpr int32_t kMaxBiffRecordSize = 8233;

// BOF version words.
inline constexpr uint16_t kBiff8Version = 0x0600;

// The 4-byte record header, little-endian: id, then the body size.
struct TRecordHeader {
  uint8_t Data[4] = {0, 0, 0, 0};

  uint16_t Get_Id() const { return static_cast<uint16_t>(Data[0] | (Data[1] << 8)); }
  // The body size as stored, unchecked.
  uint16_t RawSize() const { return static_cast<uint16_t>(Data[2] | (Data[3] << 8)); }
  // The body size; above kMaxBiffRecordSize raises XlsErr 4.
  int32_t Get_Size() const;
  void Set(uint16_t id, uint16_t size);
};

// Row, column and (mapped) cell format of the cell record being loaded; one
// per sheet substream, filled by the loader before each record is handed on.
struct TRCX {
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t XF = 0;
};

// A BOF record as read (always BIFF8 layout: version, substream type, build,
// year, history flags, lowest version, last-saved version) or as made for a
// substream that needs one.
class TBOFRecord : public TxBaseRecord {
 public:
  // Bodies read from a file: a version other than 0x0600 raises XlsErr 0x10,
  // a body too short for it XlsErr 0xE.
  TBOFRecord(int32_t id, TBytes data, TContinueRecord*& chain);
  TBOFRecord(int32_t id, TBytes data);

  TBaseRecord* MemberwiseClone() const override;

  // The substream type: 5 globals, 0x10 worksheet, 0x20 chart, 0x40 macro sheet.
  int32_t Get_BOFType() const { return GetWord(2); }

  // The 16-byte body of a BOF that is made rather than read.
  static const TBytes& Template();
  // A BIFF8 BOF from the body of a BIFF5 one (its type word at offset 2).
  static TRecordPtr<TBOFRecord> CreateFromBiff5(TByteView biff5Data);
  static TRecordPtr<TBOFRecord> CreateSheetFromBiff2_4();
  // excelVersion 5, or 6 and more (with build 14420 as the split between
  // the two later flag sets); build > 0 replaces the template's build.
  static TRecordPtr<TBOFRecord> CreateEmptyWorkbook(int32_t excelVersion, int32_t build);
  // kind 0 worksheet, 1 chart, 2 dialog sheet, 3 macro sheet; other kinds
  // keep the globals type.
  static TRecordPtr<TBOFRecord> CreateEmptyWorksheet(int32_t kind);

  // The check of Create on a body that is not (yet) a record.
  static void CheckVersion(TByteView data);

 private:
  struct Made {};
  TBOFRecord(Made, int32_t id, TBytes data);
};

class TEOFRecord : public TxBaseRecord {
 public:
  TEOFRecord() : TxBaseRecord(BiffId::Eof, TBytes()) {}
  TEOFRecord(int32_t id, TBytes data, TContinueRecord*& chain) : TxBaseRecord(id, std::move(data), chain) {}
  TBaseRecord* MemberwiseClone() const override { return new TEOFRecord(FId, FData); }

 private:
  TEOFRecord(int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) {}
};

// The part of the record dispatcher the frame calls. The dispatcher stores
// records in the workbook globals or the current sheet; a BIFF loader
// creates it and hands every record to it.
class IRecordDispatcher {
 public:
  virtual ~IRecordDispatcher() = default;
  virtual void SetWorkbookLoader(TWorkbookLoader* loader) = 0;
  virtual void PushCurrentSheet(TSheet* sheet) = 0;
  virtual void PopCurrentSheet() = 0;
  virtual void EndReadingConditionalFormats() = 0;
  // The id of the record last handed on.
  virtual void SetLastId(int32_t id) = 0;
};

// Records a loader hands to a container it keeps opaque (an unsupported
// sheet).
using TLoadedRecordList = std::vector<TRecordPtr<TBaseRecord>>;

// What all binary loaders hold, and the operations the workbook drivers
// call on any of them.
class TBaseRecordLoader {
 public:
  // encryption is owned from here on; sst, xls and xfMap are not owned and
  // may be null.
  TBaseRecordLoader(TSST* sst, TExcelFile* xls, std::unique_ptr<TEncryptionData> encryption, TXFMap* xfMap);
  TBaseRecordLoader(const TBaseRecordLoader&) = delete;
  TBaseRecordLoader& operator=(const TBaseRecordLoader&) = delete;
  virtual ~TBaseRecordLoader() = default;

  virtual int32_t Get_GridSize() const = 0;
  // Reads one record and hands it on; rcx is the sheet's cell-position
  // holder (null in the globals).
  virtual void LoadRecord(TRCX* rcx, bool inGlobals) = 0;
  virtual void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) = 0;
  virtual void SkipRecord() = 0;
  virtual void ReadHeader() = 0;
  virtual bool HasMultipleSheets() const { return true; }
  virtual TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) = 0;
  virtual TRecordPtr<TxBaseRecord> LoadxBaseRecord() = 0;
  virtual TRecordPtr<TBaseRecord> LoadDrawingRecord() = 0;
  // The next record as a BOF, or null when it is no BOF (it is consumed).
  virtual TRecordPtr<TBOFRecord> LoadBOFRecord() = 0;
  virtual void SetWorkbookLoader(TWorkbookLoader*) {}
  virtual void PushCurrentSheet(TSheet*) {}
  virtual void PopCurrentSheet() {}
  // Loaders without chart cells raise XlsErr 0.
  virtual TRecordPtr<TBaseRecord> LoadCellForChartRecord(TRCX* rcx);
  virtual void EndReadingConditionalFormats() {}

  // Reads one record without a holder. The drivers call it through a
  // TBaseRecordLoader reference (a loader's override of the virtual form
  // hides it).
  void LoadRecord(bool inGlobals) { LoadRecord(nullptr, inGlobals); }

  const TRecordHeader& Get_RecordHeader() const { return FRecordHeader; }
  TSST* Get_SST() const { return FSST; }
  TExcelFile* Get_Xls() const { return FXls; }
  TEncryptionData* Get_Encryption() const { return FEncryption.get(); }
  TXFMap* Get_XFMap() const { return FXFMap; }
  // The workbook object's virtual reader; this program never has one.
  bool HasVirtualReader() const { return false; }

  // Running count and checksum of the XF records of the globals, compared
  // with the XFCRC record when the globals end.
  int32_t XFCount = 0;
  uint32_t XFCRC = 0;

 protected:
  TRecordHeader FRecordHeader;

 private:
  TSST* FSST;
  TExcelFile* FXls;
  std::unique_ptr<TEncryptionData> FEncryption;
  TXFMap* FXFMap;
};

// Base of the loaders of record streams with several substreams: owns the
// record dispatcher and knows the sheet being loaded.
class TBinRecordLoader : public TBaseRecordLoader {
 public:
  // Makes the dispatcher with the loader itself; an empty function leaves
  // the loader without one (then the dispatcher operations do nothing).
  using TDispatcherFactory = std::function<std::unique_ptr<IRecordDispatcher>(TBinRecordLoader&)>;

  TBinRecordLoader(TSST* sst, TExcelFile* xls, std::unique_ptr<TEncryptionData> encryption, TXFMap* xfMap,
                   const TDispatcherFactory& makeDispatcher);

  using TBaseRecordLoader::LoadRecord;

  void SetWorkbookLoader(TWorkbookLoader* loader) override;
  void PushCurrentSheet(TSheet* sheet) override;
  void PopCurrentSheet() override;
  void EndReadingConditionalFormats() override;

  virtual bool Get_Eof() = 0;
  virtual void FinishLoading(TWorkbookGlobals*) {}
  // Moves the stream to the substream of sheet index, from its BOUNDSHEET.
  virtual void MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) = 0;
  virtual void AfterLoaded() {}

  // Before each sheet substream: clears the virtual reader's sheet (there
  // is none in this program).
  void SwitchSheet() {}

  IRecordDispatcher* Get_Dispatcher() const { return FDispatcher.get(); }
  int32_t SheetIndex = -1;

 private:
  std::unique_ptr<IRecordDispatcher> FDispatcher;
};

namespace BitOpsXls {
// Reads count bytes from record at pos into dest + destOffset (skips them
// when dest is null), going on into the record's CONTINUE records. When a
// record has no CONTINUE and a loader is given, the loader's next record
// (which must have the same id) is linked as the continuation and reading
// goes on in it (from offset 14 for id 0x0866). Too few bytes: XlsErr 0xE.
// record and pos end where reading stopped.
void ReadMem(TxBaseRecord*& record, int64_t& pos, uint8_t* dest, int64_t count, int64_t destOffset,
             TBaseRecordLoader* loader);
void ReadMem(TxBaseRecord*& record, int64_t& pos, TBytes& dest, int64_t count, int64_t destOffset,
             TBaseRecordLoader* loader);
// The whole of dest, without a loader.
void ReadMem(TxBaseRecord*& record, int64_t& pos, TBytes& dest);
}  // namespace BitOpsXls

// BIFF8 stores the last row and column of its own grid where it means "to
// the end of the sheet"; the in-memory grid is larger.
namespace Biff8Utils {
int32_t ExpandBiff8Row(int32_t row);
int32_t ExpandBiff8Col(int32_t col);
}  // namespace Biff8Utils

}  // namespace kestrow
