// The loader of the worksheet files of Excel 2.x, 3.0 and 4.0 (BIFF2,
// BIFF3, BIFF4). Such a file is no compound document: the file is the
// record stream itself, and it holds exactly one worksheet, whose cell
// formats, fonts and number formats sit among its cells.
//
// Each old record that matters is rewritten into the layout of the BIFF8
// record of the same meaning (BIFF5 for cell formats) and handed to the
// same record classes and record dispatcher the BIFF8 loader uses. Texts are
// bytes in the workbook's code page: Windows-1252 until a CODEPAGE record
// names another. The fonts of these versions carry no character set, so the
// code page of every text is the workbook's.
//
// Cell formats: a BIFF2 cell names its format in 6 bits of its attribute
// bytes; 63 means "the format of the last IXFE record". The first BIFF2 XF
// record brings two formats of its own before the file's (a style format and
// a default cell format), so file format k is entry k + 2 of the XF map.
//
// A stream that ends without an EOF record ends the sheet as if it had one;
// a record that the stream cuts short is an error.
#pragma once

#include "platform/Encoding.h"
#include "workbook/core/Streams.h"
#include "workbook/io/biff/BiffStreamLoader.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrow {

class TWorkbookGlobals;

// Rewritings of BIFF2-4 record bodies into the layouts the record classes
// read. Every field is read through the bounds-checked accessors: a body
// shorter than the fields a rewriting reads raises XlsErr 0xE.
namespace Biff2_4 {

// The 16-byte BIFF5 XF of a BIFF2 XF body (4 bytes). style makes a style
// format (parent 0xFFF); useDefaults drops the number format, the shading
// and the borders.
TBytes XF2ToBiff5(TByteView body, bool style, bool useDefaults);
// The 16-byte BIFF5 XF of a BIFF3 (0x243) or BIFF4 (0x443) XF body (12 bytes).
TBytes XF3ToBiff5(TByteView body);
TBytes XF4ToBiff5(TByteView body);
// The BIFF8 FONT body of a BIFF2 (0x31) or BIFF3/4 (0x231) FONT body; the
// name is decoded with encoding (null: the name has the BIFF8 layout).
TBytes FontToBiff8(TByteView body, bool biff2, const Encoding* encoding);
// The 16-byte BIFF8 ROW body of a BIFF2 ROW body (at least 8 bytes).
TBytes Row2ToBiff8(TByteView body);
// The BIFF8 FORMULA body of a BIFF2 (0x06) or BIFF3/4 (0x206, 0x406)
// FORMULA body: the cached result at 6, the tokens kept as they are, at 22
// with their count at 20.
TBytes Formula2ToBiff8(TByteView body);
TBytes Formula3ToBiff8(TByteView body);
// The 10-byte BIFF8 WINDOW2 body of a BIFF2 WINDOW2 body (five flag bytes,
// first row, first column) or of a BIFF3/4 one (option word, first row,
// first column).
TBytes Window2ToBiff8(TByteView body, bool biff2);
// The 18-byte BIFF8 WINDOW1 body of a BIFF2-4 WINDOW1 body (position, size
// and the hidden flag): the sheet is active and selected.
TBytes Window1ToBiff8(TByteView body);

}  // namespace Biff2_4

class TXls2_4RecordLoader final : public TBiffStreamLoader {
 public:
  // BOF types and versions CheckHeader accepts.
  static constexpr uint16_t kWorksheetType = 0x0010;

  // Whether the stream, from its current position, starts with the BOF of a
  // BIFF2, 3 or 4 worksheet (id 0x09, 0x209, 0x409, or 0x809 with a 4- or
  // 6-byte body). The position is put back whatever the answer; a stream
  // shorter than 8 bytes is refused. version: 2, 3, 4, or the version word
  // of a 0x809 BOF.
  static bool CheckHeader(TStream& stream, int32_t* version = nullptr);

  // Reads stream from its current position, which must be where CheckHeader
  // accepted it. The stream is not owned and must outlive the loader. The
  // globals must have their XF map (TWorkbookGlobals::InitBiff8X; none
  // raises XlsErr 0). fileName is the name of the file being read (for the
  // number formats' reports).
  TXls2_4RecordLoader(TStream& stream, TWorkbookGlobals& globals, TExcelFile* xls = nullptr,
                      UString fileName = UString());
  ~TXls2_4RecordLoader() override;

  // The code page of the texts: a given encoding is used for the whole file
  // (CODEPAGE records are then ignored); null reads Windows-1252 until a
  // CODEPAGE record.
  void Prepare(const Encoding* encoding);

  // ---- the frame
  int32_t Get_GridSize() const override { return 0; }
  void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) override;
  void SkipRecord() override;
  // The first header is the BOF's, with id 0x809. At the end of the stream
  // raises XlsErr 0xD.
  void ReadHeader() override;
  bool HasMultipleSheets() const override { return false; }
  // Raises XlsErr 0.
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override;
  // Reads a record and answers none: drawings are not read.
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override;
  // The first record becomes a BIFF8 worksheet BOF; any later one answers
  // none (it is consumed).
  TRecordPtr<TBOFRecord> LoadBOFRecord() override;
  // True once every record, the EOF made up for a stream without one
  // included, has been read.
  bool Get_Eof() override;
  // Ensures the records a workbook must have (it has no globals section of
  // its own) and makes the formats unique.
  void FinishLoading(TWorkbookGlobals* globals) override;
  // There is one sheet only: raises XlsErr 0.
  void MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) override;

  int32_t Get_Version() const { return FVersion; }
  // The code page of the texts; null while strings have the BIFF8 layout.
  const Encoding* Get_Encoding() const { return FEncoding ? &*FEncoding : nullptr; }

 private:
  // Records are read with their CONTINUE records; the first one's id reads
  // as 0x809.
  uint16_t TakeRecord(TBiffRecordReader& reader) override;
  void Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) override;
  // Column and mapped XF of a BIFF2 cell (6-bit XF in the attribute byte at
  // 4, 63 for the IXFE value); a BIFF3/4 cell's are those of LoadRCX.
  void LoadRCX2(TRCX* rcx, TByteView body) const;
  // A BIFF5 XF body into the XF map; the XF count and checksum follow.
  void AddXF(const TBytes& biff5Body);
  void LoadXF2(TByteView body);
  // Hands on the BIFF2 font kept for a FONTCOLOR record after it.
  void FlushPendingFont();
  void LoadEncoding(TByteView body);

  UString FFileName;
  std::optional<Encoding> FEncoding;
  bool FEncodingFixed = false;
  int32_t FVersion = 0;
  bool FFirstRecord = true;
  int32_t FBiff2XFCount = 0;
  int32_t FIXFE = 0;
  int32_t FFormatCount = 0;
  std::optional<TBytes> FPendingFont;  // BIFF8 body of a BIFF2 font
};

}  // namespace kestrow
