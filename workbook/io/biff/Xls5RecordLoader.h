// The loader of BIFF5 and BIFF7 record streams: the "Book" stream of an
// ".xls" file written by Excel 5.0 or Excel 95. It rewrites every record the
// text export reads into the BIFF8 layout and hands it to the same record
// dispatcher and record classes as the BIFF8 loader, so both fill one cell
// model.
//
// What differs from BIFF8 is mostly the text: BIFF5 strings are bytes in a
// code page. The workbook's code page comes from its CODEPAGE record
// (Windows-1252 before one); the text of a LABEL or RSTRING cell follows the
// character set of its cell's font instead when that names a code page (a
// Cyrillic font reads its bytes as Windows-1251 whatever CODEPAGE says).
// Every other byte string (sheet names, formats, fonts, styles, STRING
// results, notes) uses the workbook's code page. Converters are looked up
// once per code page and kept for the load; the character set of each XF is
// looked up once and remembered.
//
// Formulas stay opaque: their tokens are kept as read and the cell shows the
// result the file stored with it. A FILEPASS record stops the load: BIFF5
// files are never decrypted.
//
// Unlike the BIFF8 loader, a stream that ends inside a sheet ends that sheet
// cleanly (a made-up EOF stands after the last record), as the files some
// old writers leave without their final EOF are read to their last cell.
#pragma once

#include "platform/Encoding.h"
#include "workbook/core/Streams.h"
#include "workbook/io/biff/BiffStreamLoader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrow {

class TBiff8XFMap;
class TWorkbookGlobals;

// The font character set of each file XF, looked up once, and the code page
// each character set names.
class TFontCodepageCache {
 public:
  // xfMap and globals are not owned and outlive the cache.
  TFontCodepageCache(const TBiff8XFMap& xfMap, const TWorkbookGlobals& globals);

  // The character set of the font of a file XF: 0 for an XF outside those
  // read.
  uint8_t GetCharSetFromXF(int32_t fileXF);
  // The code page a font character set names, 0 for one that names none
  // (the workbook's code page holds then).
  static int32_t CodePageOfCharSet(uint8_t charSet);

 private:
  const TBiff8XFMap& FXFMap;
  const TWorkbookGlobals& FGlobals;
  std::vector<int16_t> FCharSets;  // per file XF: charset + 1, 0 not looked up yet
};

class TXls5RecordLoader final : public TBiffStreamLoader {
 public:
  // Reads stream from its current position; positions in BOUNDSHEET records
  // are positions of this stream. The stream is not owned and must outlive
  // the loader. The globals must have their XF map (InitBiff8X; none raises
  // XlsErr 0). encoding, when given, is the code page of every byte string
  // and CODEPAGE records are ignored; without one the workbook's code page
  // is Windows-1252 until a CODEPAGE record names another.
  TXls5RecordLoader(TStream& stream, TWorkbookGlobals& globals, std::unique_ptr<TEncryptionData> encryption,
                    TExcelFile* xls = nullptr, std::optional<Encoding> encoding = std::nullopt);
  ~TXls5RecordLoader() override;

  // ---- the frame
  int32_t Get_GridSize() const override { return 0; }
  // One record as read; BOF raises level, EOF lowers it.
  void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) override;
  void SkipRecord() override;
  // Neither exists in BIFF5: both raise XlsErr 0.
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override;
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override;
  // A BIFF5 BOF becomes a BIFF8 one; a BOF that says BIFF8 globals switches
  // the byte strings after it to the BIFF8 layout (unless the encoding was
  // given).
  TRecordPtr<TBOFRecord> LoadBOFRecord() override;
  // Remembers which sheet collects the notes of this section.
  void PushCurrentSheet(TSheet* sheet) override;

  // The made-up EOF after the last record is current (before the first
  // header: fewer than 4 bytes in the stream).
  bool Get_Eof() override;
  // Moves forward to the sheet's BOF as its BOUNDSHEET gives it. A sheet
  // index the list does not hold, or an offset behind the records read,
  // raises XlsErr 4.
  void MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) override;
  // The notes read become the comments of their sheets.
  void AfterLoaded() override;

  // The code page of the workbook's byte strings; null once they have the
  // BIFF8 layout.
  const Encoding* WorkbookEncoding() const { return FEncoding ? &*FEncoding : nullptr; }

  struct TNote {
    int32_t Row = 0;  // from 0
    int32_t Col = 0;
    UString Text;
  };
  // Notes read and not yet handed to their sheets, per sheet index.
  const std::map<int32_t, std::vector<TNote>>& PendingNotes() const { return FNotes; }

 private:
  void Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) override;
  // The body with its continuations, one after the other.
  TBytes JoinedBody() const;

  // CODEPAGE: the workbook's code page from now on.
  void SetCodePage(TByteView body);
  // The code page of a cell's text: its font's, else the workbook's.
  const Encoding* CellEncoding(TByteView body);
  // A BIFF5 RSTRING body in the BIFF8 layout.
  TBytes Biff8RString(TByteView body);
  void LoadNote(TByteView body);

  std::optional<Encoding> FEncoding;
  bool FEncodingFixed = false;
  TFontCodepageCache FCharSets;
  std::map<int32_t, Encoding> FCodePages;  // converters of the font code pages met

  std::map<int32_t, std::vector<TNote>> FNotes;
  std::map<int32_t, TSheet*> FNoteSheets;  // the sheet of each section index
  // The last note of the section is still incomplete: a NOTE with row 0xFFFF
  // continues its text.
  bool FNoteOpen = false;
};

}  // namespace kestrow
