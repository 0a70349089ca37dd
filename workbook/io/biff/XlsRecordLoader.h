// The loader of BIFF8 record streams: the "Workbook" stream of an ".xls"
// file written by Excel 97 and later. It reads each record with the
// CONTINUE records after it, decrypts it once a FILEPASS record has installed
// an engine, fills the sheet's cell-position holder from the record and
// hands the record, built in its class, to the record dispatcher.
//
// The header of the next record is always read ahead; after the last record
// of the stream it is a made-up EOF header (Get_HeaderPastEnd), so that a
// section that the stream cuts short is seen to end without its EOF.
//
// Drawings, comments and charts are not read, but every file that has them
// loads its cells: MSODRAWING, OBJ and TXO records are kept as they are, and
// the substream of a chart embedded in a sheet (its own BOF to its own EOF)
// is passed over whole, so that the chart's EOF never ends the sheet. A
// chart sheet keeps its records and shows no cells.
#pragma once

#include "workbook/core/Streams.h"
#include "workbook/io/biff/BiffStreamLoader.h"
#include "workbook/io/book/Section.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TWorkbookGlobals;

class TXlsRecordLoader final : public TBiffStreamLoader, public IRecordStreamEnd {
 public:
  // Reads stream from its current position; positions in BOUNDSHEET records
  // and in the decryption are positions of this stream. The stream is not
  // owned and must outlive the loader. The globals must have their XF map
  // (TWorkbookGlobals::InitBiff8X; none raises XlsErr 0). encryption is the
  // password data of this open (null: the default password only). A
  // loadOption of 1 leaves XFEXT records unapplied.
  TXlsRecordLoader(TStream& stream, TWorkbookGlobals& globals, std::unique_ptr<TEncryptionData> encryption,
                   TExcelFile* xls = nullptr, int32_t loadOption = 0);
  ~TXlsRecordLoader() override;

  // ---- the frame
  int32_t Get_GridSize() const override { return 1; }
  // One record as read (CONTINUE records arrive on their own); BOF raises
  // level, EOF lowers it.
  void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) override;
  void SkipRecord() override;
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override;
  // OBJ or TXO as a plain record, else null (the record is consumed).
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override;
  TRecordPtr<TBOFRecord> LoadBOFRecord() override;
  // BLANK, NUMBER, LABEL or BOOLERR with the holder filled, else null.
  TRecordPtr<TBaseRecord> LoadCellForChartRecord(TRCX* rcx) override;

  // Fewer than 4 bytes after the current header (before the first header:
  // in the stream).
  bool Get_Eof() override;
  // Moves forward to the sheet's BOF as its BOUNDSHEET gives it; the header
  // read last (not yet taken) may be passed over. An offset before that
  // header raises XlsErr 4.
  void MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) override;

  // IRecordStreamEnd
  bool Get_HeaderPastEnd() const override { return PastEnd(); }

 private:
  // Records are read with their CONTINUE records and decrypted once a
  // FILEPASS record has installed an engine.
  uint16_t TakeRecord(TBiffRecordReader& reader) override;
  void Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) override;
};

}  // namespace kestrow
