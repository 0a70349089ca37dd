// The loader of Pocket Excel workbooks (".pxl"). Such a file is no compound
// document: the stream is the record sequence itself, and a record has a
// one-byte id and no size field. The size of a record's fixed part follows
// from its id and the file version (set by the first BOF); the text or the
// formula tokens of a record follow its fixed part in the stream, their
// length given inside the fixed part.
//
// Every record is rewritten into the BIFF8 record of the same meaning and
// handed to the record dispatcher, so that globals and sheets are built as
// for a BIFF8 file. The file loads into a workbook of its own, which is then
// merged into the receiving workbook (TWorkbook::MergeFromPxlWorkbook): that
// is why every cell-format index read here is shifted by the XF offset (the
// receiving workbook's cell formats come first), and why the XF records keep
// Pocket Excel number-format ids, resolved only at the merge.
//
// Version 1 texts are one byte per character (Windows-1252, which agrees
// with the ASCII the files hold), version 2 texts UTF-16LE.
#pragma once

#include "platform/Encoding.h"
#include "workbook/core/Streams.h"
#include "workbook/io/biff/RecordDispatcher.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TProtection;
class TWorkbook;
class TWorkbookGlobals;

// Record ids as a Pocket Excel file writes them.
namespace PxlId {
inline constexpr uint8_t Blank = 0x01;
inline constexpr uint8_t Number = 0x03;
inline constexpr uint8_t Label = 0x04;
inline constexpr uint8_t BoolErr = 0x05;
inline constexpr uint8_t Formula = 0x06;
inline constexpr uint8_t String = 0x07;
inline constexpr uint8_t Row = 0x08;
inline constexpr uint8_t Bof = 0x09;
inline constexpr uint8_t Eof = 0x0A;
inline constexpr uint8_t Name = 0x18;
inline constexpr uint8_t Selection = 0x1D;
inline constexpr uint8_t Format = 0x1E;
inline constexpr uint8_t DefaultRowHeight = 0x25;
inline constexpr uint8_t FilePass = 0x2F;
inline constexpr uint8_t Font = 0x31;
inline constexpr uint8_t Window1 = 0x3D;
inline constexpr uint8_t Window2 = 0x3E;
inline constexpr uint8_t Pane = 0x41;
inline constexpr uint8_t CodePage = 0x42;
inline constexpr uint8_t DefColWidth = 0x55;
inline constexpr uint8_t ColInfo = 0x7D;
inline constexpr uint8_t BoundSheet = 0x85;
inline constexpr uint8_t Country = 0x8C;
inline constexpr uint8_t XF = 0xE0;
}  // namespace PxlId

class TPxlRecordLoader final : public TBinRecordLoader {
 public:
  // The BOF record: id byte, version word, type word.
  static constexpr int64_t kHeaderSize = 5;
  // BOF version words: 9 is version 1, 0x10E and 0x10F version 2.
  static constexpr uint16_t kVersion1Word = 0x0009;
  static constexpr uint16_t kVersion2Word = 0x010E;
  static constexpr uint16_t kVersion2WordB = 0x010F;
  static constexpr int32_t kGlobalsType = 5;
  // The file's FORMAT records take ids from here on, in file order.
  static constexpr int32_t kFirstFormatId = 233;

  // Reads stream from its current position up to the size it has now; the
  // stream is not owned and must outlive the loader. globals is the
  // workbook the file loads into (no XF map is needed). xfOffset is added to
  // every cell-format index of the file. encryption is only held (Pocket
  // Excel files are never decrypted); xls gives the file name of messages.
  TPxlRecordLoader(TStream& stream, TWorkbookGlobals& globals, int32_t xfOffset,
                   std::unique_ptr<TEncryptionData> encryption, TExcelFile* xls = nullptr);
  ~TPxlRecordLoader() override;

  // Whether the stream starts with a Pocket Excel workbook-globals BOF: at
  // least 5 bytes, id 9, version word 9, 0x10E or 0x10F, type 5. Accepted,
  // the 5 bytes stay read and become the first record of the load; refused,
  // the stream is where it was. Never raises.
  bool CheckHeader();

  // 0 until the first BOF is loaded, then 1 or 2.
  int32_t Get_Version() const { return FVersion; }
  int32_t Get_XFOffset() const { return FXFOffset; }
  // Only before the load starts: the receiving workbook may be made after
  // the header check.
  void Set_XFOffset(int32_t value) { FXFOffset = value; }
  int32_t Get_NextFormatId() const { return FNextFormatId; }

  // The size of a record's fixed part, and the BIFF8 id of the same record.
  // An id the format does not have raises XlsErr 0x3D naming it. Version 0
  // (before the first BOF) reads as version 1.
  static int32_t GetLength(int32_t pxlId, int32_t version);
  static uint16_t GetId(int32_t pxlId);
  // A one-byte colour as a BIFF8 palette index: above 0x7F automatic (64),
  // else (c + 8) and 0x7F.
  static uint8_t GetColor(uint8_t pxlColor);

  // Layout conversions into BIFF8 bodies. Fields are read bounds checked: a
  // body shorter than its fields raises XlsErr 0xE.
  static TBytes GetBofData(TByteView pxl);
  static TBytes GetXFData(TByteView pxl, int32_t version);
  // The row's cell format is given already mapped (xf), and only its low
  // 12 bits fit the body.
  static TBytes GetRowData(TByteView pxl, int32_t version, int32_t xf);
  static TBytes GetWindow1Data(TByteView pxl);
  static TBytes GetWindow2Data(TByteView pxl);
  // The font body with its name (read from the stream before).
  static TBytes GetFontData(TByteView pxl, UStringView name);
  // The formula body: fixed part, the mapped cell format and the tokens,
  // which are kept as they are (nothing here evaluates formulas).
  static TBytes GetFormulaData(TByteView pxl, int32_t xf, TByteView tokens);

  // ---- the frame
  int32_t Get_GridSize() const override { return 0; }
  using TBinRecordLoader::LoadRecord;
  void LoadRecord(TRCX* rcx, bool inGlobals) override;
  // A Pocket Excel file has no section kinds that are held unread: XlsErr 4.
  void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) override;
  void SkipRecord() override;
  // The next record id: the BOF the header check read, else one byte of the
  // stream (at its end: the reader's error).
  void ReadHeader() override;
  // No charts: XlsErr 0x3C.
  TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;
  // Never asked of this loader: XlsErr 0.
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override;
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override;
  // The first BOF fixes the version (another version word: XlsErr 0x3C). A
  // record that is no BOF is consumed with its text and dropped (null).
  TRecordPtr<TBOFRecord> LoadBOFRecord() override;

  // Every byte of the stream read (the header check's bytes not yet taken
  // count as unread). After the last record the header is a made-up EOF, so
  // a stream that ends without EOF still closes its section.
  bool Get_Eof() override;
  // A Pocket Excel sheet has no stream position of its own (its BOUNDSHEET
  // says 0), so a section that does not start with a BOF cannot be found:
  // XlsErr 4 for any index, one outside the sheet list included.
  void MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) override;

  RecordDispatcher& Dispatcher() const { return *FDispatcher; }

  // Loads a Pocket Excel stream into target: when the header check accepts
  // it, target becomes an empty one-sheet workbook, the file loads into a
  // workbook of its own, which is then merged into target. False (stream
  // and target untouched) when the header check refuses the stream.
  static bool LoadInto(TStream& stream, TWorkbook& target, TExcelFile* xls, TProtection* protection);

 private:
  // Reads the current record's fixed part into FData (from the header
  // check's bytes for the first record) and fills the holder's row.
  void ProcessHeader(TRCX* rcx);
  // The header of the next record, or the made-up EOF after the last one.
  void ProcessFooter();
  // Exactly count bytes of the stream; too few: the reader's error.
  void ShRead(TBytes& buffer, int64_t count);
  // Text of count characters that follows a record.
  UString ReadString(int64_t count);
  TBytes ReadBytes(int64_t count);
  // The bytes of text and tokens that follow the fixed part of the record
  // just read.
  int64_t TrailingSize(uint16_t biffId, TByteView data) const;
  // Column and cell format of a cell record into the holder.
  void LoadRCX(TRCX* rcx, TByteView data) const;
  // The cell format at offset, shifted by the XF offset; an index past the
  // file's XF records is format 0.
  int32_t GetXF(TByteView data, int64_t offset) const;
  int32_t CharSize() const { return FVersion == 2 ? 2 : 1; }
  void Dispatch(uint16_t id, TRCX* rcx);

  TStream& FStream;
  TWorkbookGlobals& FGlobals;
  RecordDispatcher* FDispatcher;  // owned by the frame
  int64_t FSize;
  int64_t FPosition;     // stream position at creation plus every byte read since
  TBytes FBOFBuffer;     // the header check's 5 bytes until the first record takes them
  TBytes FData;          // the fixed part of the current record
  int32_t FVersion = 0;
  int32_t FNextFormatId = kFirstFormatId;
  int32_t FXFOffset;
  uint16_t FBiffId = 0;  // of the current header
  int32_t FFixedSize = 0;
  bool FHeaderMadeUp = false;
  Encoding FAnsi;
};

}  // namespace kestrow
