/*
 * Turns a stream of pxl records, each a one-byte id with no size field, into BIFF8 records for the
 * shared RecordDispatcher. A compile-time table gives each id its BIFF8 id and its fixed-part size
 * per version. ReadHeader looks the next id up, and ProcessHeader reads that many bytes into
 * FData. Dispatch or LoadBOFRecord then rewrites them and reads any text or tokens that trail
 * them, and ProcessFooter reads the next id or makes up an EOF at the stream's end. CheckHeader
 * has to run first: it stages the opening five bytes in FBOFBuffer, which the first record takes
 * instead of reading the stream; LoadInto runs the whole sequence into a separate workbook and
 * merges it into the target.
 */
#include "workbook/io/biff/PxlRecordLoader.h"

#include "workbook/core/Messages.h"
#include "workbook/io/StreamReading.h"
#include "workbook/io/biff/Biff8XFMap.h"
#include "workbook/io/biff/BiffStreamLoader.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/io/book/ExcelFile.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"

#include <array>

namespace kestrow {

namespace {

// Two error kinds: ExcelInvalid for frame operations a pxl stream cannot call for, InvalidPxlFile
// for content this loader does not accept, such as an unknown version word or a misplaced BOF.
[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }
[[noreturn]] void NotUnderstood() { XlsMessages::ThrowException(XlsErr::InvalidPxlFile); }

// The BIFF8 ids the records become: the shared ones and those only this
// loader makes.
namespace Id {
using namespace BiffId;
constexpr uint16_t Name = 0x0018;
constexpr uint16_t Selection = 0x001D;
constexpr uint16_t Pane = 0x0041;
constexpr uint16_t Country = 0x008C;
}  // namespace Id

// One table entry per one-byte id; the sizes leave out the id byte and any text or tokens that
// trail the fixed part.
struct TPxlRecordKind {
  uint16_t BiffId = 0;
  int8_t Size1 = -1;  // fixed part in version 1; -1: no such record
  int8_t Size2 = -1;  // in version 2
};

// Every slot not assigned keeps sizes of -1, so KindOf refuses it; only NAME (5 to 7), WINDOW2 (3
// to 5) and COLINFO (6 to 9) differ between the versions.
constexpr std::array<TPxlRecordKind, 256> MakeKinds() {
  std::array<TPxlRecordKind, 256> k{};
  k[PxlId::Blank] = {Id::Blank, 5, 5};
  k[PxlId::Number] = {Id::Number, 13, 13};
  k[PxlId::Label] = {Id::Label, 7, 7};
  k[PxlId::BoolErr] = {Id::BoolErr, 7, 7};
  k[PxlId::Formula] = {Id::Formula, 16, 16};
  k[PxlId::String] = {Id::String, 2, 2};
  k[PxlId::Row] = {Id::Row, 8, 8};
  k[PxlId::Bof] = {BiffId::Bof, 4, 4};
  k[PxlId::Eof] = {BiffId::Eof, 0, 0};
  k[PxlId::Name] = {Id::Name, 5, 7};
  k[PxlId::Selection] = {Id::Selection, 9, 9};
  k[PxlId::Format] = {Id::Format, 1, 1};
  k[PxlId::DefaultRowHeight] = {Id::DefaultRowHeight, 4, 4};
  k[PxlId::FilePass] = {Id::FilePass, 14, 14};
  k[PxlId::Font] = {Id::Font, 15, 15};
  k[PxlId::Window1] = {Id::Window1, 4, 4};
  k[PxlId::Window2] = {Id::Window2, 3, 5};
  k[PxlId::Pane] = {Id::Pane, 9, 9};
  k[PxlId::CodePage] = {Id::CodePage, 2, 2};
  k[PxlId::DefColWidth] = {Id::DefColWidth, 6, 6};
  k[PxlId::ColInfo] = {Id::ColInfo, 6, 9};
  k[PxlId::BoundSheet] = {Id::BoundSheet, 2, 2};
  k[PxlId::Country] = {Id::Country, 4, 4};
  k[PxlId::XF] = {Id::XF, 22, 22};
  return k;
}

constexpr std::array<TPxlRecordKind, 256> kKinds = MakeKinds();

// Rejects ids outside 0..0xFF and unassigned slots before indexing; only Size1 is tested, and
// every assigned entry sets both sizes. Example: id 0x02 has Size1 -1 and raises InvalidPxlToken
// naming 2.
const TPxlRecordKind& KindOf(int32_t pxlId) {
  if (pxlId < 0 || pxlId > 0xFF || kKinds[static_cast<size_t>(pxlId)].Size1 < 0)
    XlsMessages::ThrowException(XlsErr::InvalidPxlToken, {pxlId});
  return kKinds[static_cast<size_t>(pxlId)];
}

uint16_t Word(TByteView d, int64_t at) { return BitOps::GetWord(d.data(), d.size(), at); }
uint8_t Byte(TByteView d, int64_t at) { return BitOps::GetByte(d.data(), d.size(), at); }

void PutWord(TBytes& d, int64_t at, uint16_t v) { BitOps::SetWord(d, at, v); }

// A text as BIFF8 characters after an option byte: one byte each when none
// is above U+00FF, else two.
void AppendOptionAndChars(UStringView text, TBytes& dest) {
  // A first pass decides the width for the whole text, a second writes it, wide characters low
  // byte first. Example: "Ab" gives 00 41 62; a text holding U+0101 gives option 01 and two bytes
  // for every character.
  bool wide = false;
  for (char16_t c : text) wide = wide || c > 0xFF;
  dest.push_back(wide ? 1 : 0);
  for (char16_t c : text) {
    dest.push_back(static_cast<uint8_t>(c));
    if (wide) dest.push_back(static_cast<uint8_t>(c >> 8));
  }
}

}  // namespace

// FPosition starts at the stream's position and FSize is the whole stream size, so Get_Eof
// compares absolute offsets; FDispatcher is the frame's dispatcher made by
// RecordDispatcherFactory, kept as its concrete type for the calls Dispatch makes, and FAnsi
// decodes version-1 text.
TPxlRecordLoader::TPxlRecordLoader(TStream& stream, TWorkbookGlobals& globals, int32_t xfOffset,
                                   std::unique_ptr<TEncryptionData> encryption, TExcelFile* xls)
    : TBinRecordLoader(&globals.SST(), xls, EncryptionOrDefault(std::move(encryption)), nullptr,
                       RecordDispatcherFactory(globals)),
      FStream(stream),
      FGlobals(globals),
      FDispatcher(static_cast<RecordDispatcher*>(Get_Dispatcher())),
      FSize(stream.Size()),
      FPosition(stream.Position()),
      FXFOffset(xfOffset),
      FAnsi(BiffDefaultEncoding()) {}

TPxlRecordLoader::~TPxlRecordLoader() = default;

// ---- the record table

int32_t TPxlRecordLoader::GetLength(int32_t pxlId, int32_t version) {
  const TPxlRecordKind& kind = KindOf(pxlId);
  // Example: WINDOW2 gives 5 for version 2 and 3 for versions 0 and 1.
  return version == 2 ? kind.Size2 : kind.Size1;
}

uint16_t TPxlRecordLoader::GetId(int32_t pxlId) { return KindOf(pxlId).BiffId; }

uint8_t TPxlRecordLoader::GetColor(uint8_t pxlColor) {
  // Example: 0 becomes 8, 0x7A becomes (0x7A + 8) & 0x7F = 0x02, and any value from 0x80 up
  // becomes 64.
  if (pxlColor > 0x7F) return 64;
  return static_cast<uint8_t>((pxlColor + 8) & 0x7F);
}

// ---- reading

bool TPxlRecordLoader::CheckHeader() {
  // Refused once a check has staged bytes or a BOF has fixed the version, so the staged record can
  // only be the stream's first.
  if (!FBOFBuffer.empty() || FVersion != 0) return false;  // only before anything is read
  const int64_t start = FStream.Position();
  // Too few bytes for a BOF refuse without reading, so the stream is not moved.
  if (FSize - FPosition < kHeaderSize) return false;
  TBytes head(kHeaderSize);
  try {
    Sh::Read(FStream, head, 0, kHeaderSize);
  } catch (const Exception&) {
    FStream.SetPosition(start);
    return false;
  }
  // Bytes 09 0E 01 05 00 are accepted: id 9, version word 0x010E at offset 1, type word 5 at
  // offset 3.
  const uint16_t version = Word(head, 1);
  const bool accepted = Byte(head, 0) == PxlId::Bof &&
                        (version == kVersion1Word || version == kVersion2Word || version == kVersion2WordB) &&
                        Word(head, 3) == kGlobalsType;
  if (!accepted) {
    FStream.SetPosition(start);
    return false;
  }
  // The staged bytes count as read in FPosition, while Get_Eof still treats them as unread as long
  // as FBOFBuffer holds them.
  FBOFBuffer = std::move(head);
  FPosition += kHeaderSize;
  return true;
}

void TPxlRecordLoader::ShRead(TBytes& buffer, int64_t count) {
  // Resized first so the buffer always ends up exactly count bytes long; FPosition advances only
  // after Sh::Read returns, so a short read leaves it unchanged.
  buffer.resize(static_cast<size_t>(count));
  if (count == 0) return;
  Sh::Read(FStream, buffer, 0, count);
  FPosition += count;
}

TBytes TPxlRecordLoader::ReadBytes(int64_t count) {
  TBytes bytes;
  ShRead(bytes, count);
  return bytes;
}

UString TPxlRecordLoader::ReadString(int64_t count) {
  // count is in characters: version 2 reads two bytes each, so a count of 3 reads 6 bytes and
  // builds the characters from the words at 0, 2 and 4; versions 0 and 1 decode the bytes through
  // FAnsi.
  const TBytes bytes = ReadBytes(count * CharSize());
  if (CharSize() == 1) return FAnsi.Decode(bytes.data(), bytes.size());
  UString text(static_cast<size_t>(count), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(Word(bytes, static_cast<int64_t>(2 * i)));
  return text;
}

bool TPxlRecordLoader::Get_Eof() { return FBOFBuffer.empty() && FPosition >= FSize; }

void TPxlRecordLoader::ReadHeader() {
  int32_t pxlId = 0;
  // The staged BOF's id is read but not cleared: ProcessHeader still needs its remaining four
  // bytes as the fixed part.
  if (!FBOFBuffer.empty()) {
    pxlId = Byte(FBOFBuffer, 0);
  } else {
    TBytes id;
    ShRead(id, 1);
    pxlId = Byte(id, 0);
  }
  // FVersion is still 0 for the first BOF, so its size comes from the version-1 column; the header
  // records only the fixed part, never the trailing bytes.
  FFixedSize = GetLength(pxlId, FVersion);
  FBiffId = GetId(pxlId);
  FRecordHeader.Set(FBiffId, static_cast<uint16_t>(FFixedSize));
  FHeaderMadeUp = false;
}

void TPxlRecordLoader::ProcessHeader(TRCX* rcx) {
  // A made-up EOF has no bytes in the stream, so nothing is read.
  if (FHeaderMadeUp) {
    FData.clear();
  } else if (!FBOFBuffer.empty()) {
    // Skips the id byte: the four bytes left are exactly the BOF's fixed size.
    FData.assign(FBOFBuffer.begin() + 1, FBOFBuffer.end());
    FBOFBuffer.clear();
  } else {
    ShRead(FData, FFixedSize);
  }
  if (rcx != nullptr) {
    // The row word is taken only when the fixed part has more than two bytes, so STRING, CODEPAGE
    // and BOUNDSHEET get row 0; Col and XF are cleared here and set by LoadRCX for cell records.
    rcx->Row = FData.size() > 2 ? Word(FData, 0) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
}

// Runs only after a record's trailing bytes have been consumed, so the stream stands on the next
// id byte; at the end it marks the header as made up, so the following ProcessHeader reads
// nothing.
void TPxlRecordLoader::ProcessFooter() {
  if (Get_Eof()) {
    FBiffId = BiffId::Eof;
    FFixedSize = 0;
    FRecordHeader.Set(BiffId::Eof, 0);
    FHeaderMadeUp = true;
    return;
  }
  ReadHeader();
}

int64_t TPxlRecordLoader::TrailingSize(uint16_t biffId, TByteView data) const {
  // Each case reads the count from the offset Dispatch uses for that record, so skipping a record
  // lands on the next id. Example: a version-2 LABEL with 12 at offset 5 trails 24 bytes; FORMULA
  // tokens and the token part of NAME count in bytes, not characters.
  switch (biffId) {
    case Id::Label: return int64_t{Word(data, 5)} * CharSize();
    case Id::Formula: return Word(data, 14);
    case Id::String: return int64_t{FVersion == 2 ? Word(data, 0) : Byte(data, 0)} * CharSize();
    case Id::Name: {
      const int64_t at = FVersion == 2 ? 2 : 0;
      return int64_t{Byte(data, at)} * CharSize() + Word(data, at + 1);
    }
    case Id::Format: return int64_t{Byte(data, 0)} * CharSize();
    case Id::Font: return int64_t{Byte(data, 14)} * CharSize();
    case Id::BoundSheet: return int64_t{Byte(data, 1)} * CharSize();
    default: return 0;
  }
}

int32_t TPxlRecordLoader::GetXF(TByteView data, int64_t offset) const {
  // XFCount grows as XF records are read, so a cell naming an XF not read yet also falls back to
  // 0.
  const int32_t fileXF = Word(data, offset);
  // An index past the file's cell formats would name a format the merged
  // workbook does not have: it shows as the standard format, as an
  // out-of-range index of a BIFF8 file does.
  if (fileXF >= XFCount) return 0;
  return TBiff8XFMap::GetPxlCellXF2007(fileXF, FXFOffset);
}

void TPxlRecordLoader::LoadRCX(TRCX* rcx, TByteView data) const {
  // Cell fixed parts hold the row word at 0 (taken by ProcessHeader), the column as one byte at 2,
  // so columns run 0 to 255, and the XF word at 3.
  rcx->Col = Byte(data, 2);
  rcx->XF = GetXF(data, 3);
}

// ---- layout conversions

TBytes TPxlRecordLoader::GetBofData(TByteView pxl) {
  // pxl is the BOF's fixed part without its id byte: version word at 0 and type word at 2, which
  // is copied; offsets 8 to 11 stay zero.
  TBytes d(16, 0);
  PutWord(d, 0, kBiff8Version);
  PutWord(d, 2, Word(pxl, 2));
  PutWord(d, 4, 0x18D3);  // build
  PutWord(d, 6, 0x07CD);  // year
  BitOps::SetCardinal(d, 12, 0x306);  // lowest version
  return d;
}

TBytes TPxlRecordLoader::GetXFData(TByteView pxl, int32_t version) {
  // Version 2 has the format id, alignment and border bytes two bytes earlier than version 1; the
  // fill byte is at 14 in both.
  const bool v2 = version == 2;
  TBytes d(20, 0);
  PutWord(d, 0, Word(pxl, 0));
  PutWord(d, 2, Word(pxl, v2 ? 2 : 4));  // a Pocket Excel format id: the merge resolves it
  PutWord(d, 4, 0x0001);                 // locked cell format, parent 0
  const uint8_t align = Byte(pxl, v2 ? 10 : 12);
  // Vertical alignment is bits 4 and 5 lowered by one, with 0 wrapping to 3: align 0x12 gives byte
  // 6 = 0x02, align 0x02 gives 0x32.
  const uint8_t vertical = static_cast<uint8_t>((((align >> 4) & 3) - 1) & 3);
  d[6] = static_cast<uint8_t>((align & 0x0F) | (vertical << 4));
  d[9] = 0xFC;  // every attribute group is the format's own
  const uint8_t borders = Byte(pxl, v2 ? 11 : 13);
  // Each set border bit writes style value 1 in its nibble: borders 0x05, top and bottom, give
  // byte 10 = 0x00 and byte 11 = 0x11.
  const bool top = borders & 1;
  const bool left = borders & 2;
  const bool bottom = borders & 4;
  const bool right = borders & 8;
  d[10] = static_cast<uint8_t>((left ? 0x01 : 0) | (right ? 0x10 : 0));
  d[11] = static_cast<uint8_t>((top ? 0x01 : 0) | (bottom ? 0x10 : 0));
  // Version 2 stores four colour bytes, each mapped through GetColor and packed as two 7-bit
  // indices per word.
  if (v2) {
    PutWord(d, 12, static_cast<uint16_t>(GetColor(Byte(pxl, 17)) | (GetColor(Byte(pxl, 19)) << 7)));
    PutWord(d, 14, static_cast<uint16_t>(GetColor(Byte(pxl, 16)) | (GetColor(Byte(pxl, 18)) << 7)));
  } else {
    PutWord(d, 12, 0x2040);  // automatic colours
    PutWord(d, 14, 0x2040);
  }
  const uint8_t fill = Byte(pxl, 14);
  // 0xFF means no fill. Example: fill 0x02 maps to 0x0A, so byte 18 is 0x8A; bit 7 of byte 18 with
  // 0x20 in byte 19 makes the background index 1 + 0x20 * 2 = 65.
  const bool filled = fill != 0xFF;
  d[17] = filled ? 0x04 : 0;  // solid
  // Foreground the fill colour (automatic without fill), background 65.
  d[18] = filled ? static_cast<uint8_t>(GetColor(fill) + 0x80) : 0xC0;
  d[19] = 0x20;
  return d;
}

TBytes TPxlRecordLoader::GetRowData(TByteView pxl, int32_t version, int32_t xf) {
  // Raises before any read when the fixed part is shorter than 8 bytes, the ROW size of both
  // versions.
  BitOps::CheckRange(pxl.size(), 0, 8);  // the XF word at 6 comes mapped
  TBytes d(16, 0);
  PutWord(d, 0, Word(pxl, 0));
  const uint16_t height = Word(pxl, 2);
  // Version 1 gives the height in points x 4/3 (a fifteenth of a
  // twentieth); version 2 in twentieths of a point.
  PutWord(d, 6, version == 2 ? height : static_cast<uint16_t>(static_cast<uint32_t>(height) * 15));
  d[12] = (Byte(pxl, 4) & 1) ? 0xE0 : 0xC0;
  // Only the low 12 bits of the mapped XF fit; Dispatch sets the full value on the record when it
  // is larger.
  PutWord(d, 14, static_cast<uint16_t>(xf & 0x0FFF));
  return d;
}

TBytes TPxlRecordLoader::GetWindow1Data(TByteView pxl) {
  // Only the word at offset 2 comes from the file; it lands at offset 10, and the other fields are
  // fixed values.
  TBytes d(18, 0);
  PutWord(d, 8, 0x0038);  // both scroll bars and the sheet tabs shown
  PutWord(d, 10, Word(pxl, 2));
  PutWord(d, 16, 600);
  return d;
}

TBytes TPxlRecordLoader::GetWindow2Data(TByteView pxl) {
  TBytes d(18, 0);
  uint16_t options = TWindow2Record::kDefaultOptions;
  // Version-1 bodies have three bytes, so each freeze flag is tested only when its byte exists;
  // top row word 0 and left column byte 2 fill offsets 2 and 4.
  if (pxl.size() > 3 && (Byte(pxl, 3) & 0x08)) options |= TWindow2Record::kFrozen;
  if (pxl.size() > 4 && (Byte(pxl, 4) & 0x01)) options |= TWindow2Record::kFrozenNoSplit;
  PutWord(d, 0, options);
  PutWord(d, 2, Word(pxl, 0));
  PutWord(d, 4, Byte(pxl, 2));
  PutWord(d, 6, TWindow2Record::kAutomaticGridColorIndex);
  return d;
}

TBytes TPxlRecordLoader::GetFontData(TByteView pxl, UStringView name) {
  // Raises unless the fixed part holds the 15 bytes copied below.
  BitOps::CheckRange(pxl.size(), 0, 15);
  // The count byte at 14 is the BIFF8 name's one-byte count.
  TBytes d(pxl.begin(), pxl.begin() + 15);
  // Only the low byte of the colour word is read and replaced by its palette index, so 0 becomes
  // 8.
  PutWord(d, 4, GetColor(Byte(pxl, 4)));
  AppendOptionAndChars(name, d);
  return d;
}

TBytes TPxlRecordLoader::GetFormulaData(TByteView pxl, int32_t xf, TByteView tokens) {
  // The pxl fixed part holds the row at 0, the column byte at 2, its own XF at 3 (replaced by the
  // mapped xf), the result at 5 to 12, flags at 13 and the token length at 14; the BIFF8 body puts
  // the result at 6, flags at 14 and the token length at 20, and leaves 15 to 19 zero.
  BitOps::CheckRange(pxl.size(), 0, 16);
  TBytes d(22, 0);
  PutWord(d, 0, Word(pxl, 0));
  PutWord(d, 2, Byte(pxl, 2));
  PutWord(d, 4, static_cast<uint16_t>(xf));
  for (int i = 0; i < 8; ++i) d[6 + i] = Byte(pxl, 5 + i);  // the cached result as stored
  d[14] = static_cast<uint8_t>(Byte(pxl, 13) & 0x5B);
  PutWord(d, 20, static_cast<uint16_t>(tokens.size()));
  d.insert(d.end(), tokens.begin(), tokens.end());
  return d;
}

// ---- the frame's reading operations

void TPxlRecordLoader::LoadRecord(TRCX* rcx, bool inGlobals) {
  (void)inGlobals;  // the dispatcher knows whether a sheet is current
  // FBiffId is read first because ProcessFooter overwrites it with the next record's id.
  const uint16_t id = FBiffId;
  TRCX local;
  // A caller without a holder still gets one, since ProcessHeader and the cell cases write to it.
  TRCX* holder = rcx != nullptr ? rcx : &local;
  // The order is fixed: fixed part, then Dispatch, which consumes any trailing bytes, then the
  // next header; SetLastId gets the id just handled, so order checks such as SCREENTIP after HLINK
  // see it.
  ProcessHeader(holder);
  Dispatch(id, holder);
  ProcessFooter();
  FDispatcher->SetLastId(id);
}

void TPxlRecordLoader::Dispatch(uint16_t id, TRCX* rcx) {
  RecordDispatcher& d = *FDispatcher;
  const TByteView data(FData);

  switch (id) {
    // ---- cells
    case Id::Blank:
      LoadRCX(rcx, data);
      d.LoadCellIntoSheet(*rcx, TBlankRecord::Instance());
      return;
    case Id::Number:
      LoadRCX(rcx, data);
      d.LoadNumberIntoSheet(*rcx, BitOps::GetDouble(data.data(), data.size(), 5));
      return;
    case Id::BoolErr:
      LoadRCX(rcx, data);
      // AcceptsCells is tested before new, so no record is made when the current section takes no
      // cells.
      if (d.AcceptsCells()) d.LoadCellIntoSheet(*rcx, new TBoolErrRecord(Byte(data, 5), Byte(data, 6) != 0));
      return;
    case Id::Label: {
      LoadRCX(rcx, data);
      // The text is read before the AcceptsCells test, so the stream stays on the next id even
      // when the cell is dropped.
      UString text = ReadString(Word(data, 5));
      if (d.AcceptsCells()) d.LoadCellIntoSheet(*rcx, FGlobals.SST().AddString(std::move(text), TBytes()));
      return;
    }
    case Id::Formula: {
      LoadRCX(rcx, data);
      // The tokens are consumed whatever becomes of them.
      const TBytes tokens = ReadBytes(Word(data, 14));
      const TBytes body = GetFormulaData(data, rcx->XF, tokens);
      if (d.AcceptsCells()) d.LoadFormulaIntoSheet(*rcx, d.CurrentSheet()->Cells().NewRecord<TFormulaRecord>(body));
      return;
    }
    case Id::String: {
      // The count is a byte in version 1 and a word in version 2, as TrailingSize reads it; the
      // text goes to the formula the dispatcher remembered last.
      const UString text = ReadString(FVersion == 2 ? Word(data, 0) : Byte(data, 0));
      if (!d.AcceptsCells()) return;
      TRecordPtr<TStringRecord> record(TStringRecord::Create(text));
      d.LoadStringIntoSheet(*record);
      return;
    }
    case Id::Row: {
      // The XF is mapped before the body is built. Example: 0x1005 goes into the body as 0x005 and
      // is set back whole by Set_XF; rcx->Row came from ProcessHeader.
      const int32_t xf = GetXF(data, 6);
      TRowRecord* row = TRowRecord::Create(GetRowData(data, FVersion, xf), nullptr);
      if (xf > 0x0FFF) row->Set_XF(xf);  // past what the body holds
      d.LoadRowIntoSheet(*rcx, row);
      return;
    }

    // ---- sheet settings
    case Id::Window2: {
      const TBytes body = GetWindow2Data(data);
      d.LoadWindow2IntoSheet(TRecordPtr<TBaseRecord>(new TWindow2Record(id, body)));
      return;
    }
    case Id::DefaultRowHeight: {
      // Flags word, height word; version 1 heights are converted as ROW's.
      TBytes body(data.begin(), data.end());
      // Example: a version-1 height of 20 is stored as 300.
      if (FVersion != 2) PutWord(body, 2, static_cast<uint16_t>(static_cast<uint32_t>(Word(data, 2)) * 15));
      d.LoadOptionRecord(id, body);
      return;
    }
    case Id::DefColWidth:
      // The fixed part goes unchanged: the dispatcher reads its word and scales it by 256.
      d.LoadDefColWidthIntoSheet(data);
      return;
    case Id::Selection:
    case Id::Pane:
    case Id::ColInfo:
      // Off the reading road: kept as read, under their BIFF8 ids.
      d.LoadBaseRecord(TReadRecord{id, data, {}});
      return;

    // ---- workbook globals
    case Id::FilePass: {
      // The file name is empty without an owning file; the loader never decrypts, so a FILEPASS
      // always ends the load.
      const UString fileName = Get_Xls() != nullptr ? Get_Xls()->Get_ActiveFileName() : UString();
      XlsMessages::ThrowException(XlsErr::FileIsPasswordProtected, {fileName});
    }
    case Id::Font: {
      // The name follows the fixed part, with its count in byte 14.
      const UString name = ReadString(Byte(data, 14));
      d.LoadFontIntoWorkbook(GetFontData(data, name));
      return;
    }
    case Id::Window1: {
      TBytes body = GetWindow1Data(data);
      d.LoadOptionRecord(id, body);
      return;
    }
    case Id::CodePage: {
      // Stored only: it does not change how this loader decodes text.
      TBytes body(data.begin(), data.end());
      d.LoadOptionRecord(id, body);
      return;
    }
    case Id::BoundSheet: {
      // Each BOUNDSHEET gets stream position 0 and option word 0; only the name comes from the
      // file, with its count at byte 1.
      UString name = ReadString(Byte(data, 1));
      d.LoadBoundSheetIntoWorkbook(
          TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(uint16_t{0}, std::move(name), int64_t{0})));
      return;
    }
    case Id::Country:
      KeepRecord(FGlobals.OtherRecords(), TReadRecord{id, data, {}});
      return;
    case Id::XF:
      // XF records go straight into the cell XF list without any XF map; XFCount counts them for
      // GetXF.
      FGlobals.CellXF().Add(
          TXFRecord::FromBiff8(GetXFData(data, FVersion), FGlobals.Borders(), FGlobals.Patterns(), nullptr));
      ++XFCount;
      return;
    case Id::Format: {
      const UString text = ReadString(Byte(data, 0));
      const UString fileName = Get_Xls() != nullptr ? Get_Xls()->Get_ActiveFileName() : UString();
      // Ids run in file order from kFirstFormatId, so the first FORMAT gets 233 and the second
      // 234.
      FGlobals.Formats().SetBucket(TFormatRecord::Create(text, FNextFormatId, false, fileName));
      ++FNextFormatId;
      return;
    }
    case Id::Name: {
      // Version 2 puts two bytes before the name length. Example: a 3-character name with no
      // character above U+00FF and 7 token bytes gives a body of 14 + 1 + 3 + 7 = 25 bytes.
      const int64_t at = FVersion == 2 ? 2 : 0;
      const uint8_t nameLength = Byte(data, at);
      const uint16_t tokenCount = Word(data, at + 1);
      const UString name = ReadString(nameLength);
      const TBytes tokens = ReadBytes(tokenCount);
      // A BIFF8 NAME body for the formula engine; nothing of it is exported.
      TBytes body(14, 0);
      body[3] = nameLength;
      PutWord(body, 4, tokenCount);
      AppendOptionAndChars(name, body);
      body.insert(body.end(), tokens.begin(), tokens.end());
      KeepRecord(FGlobals.OtherRecords(), TReadRecord{id, body, {}});
      return;
    }

    // ---- either place
    case BiffId::Eof:
      // EOF goes to the current sheet, or to the globals when no sheet is current.
      d.LoadEOF(TRecordPtr<TBaseRecord>(new TEOFRecord()));
      return;
    default:
      // A BOF inside a section.
      NotUnderstood();
  }
}

void TPxlRecordLoader::LoadUnsupportedRecord(TLoadedRecordList&, int32_t&) { FileInvalid(); }

void TPxlRecordLoader::SkipRecord() { FileInvalid(); }

TRecordPtr<TBaseRecord> TPxlRecordLoader::LoadChartRecord(TRCX*) { NotUnderstood(); }

TRecordPtr<TxBaseRecord> TPxlRecordLoader::LoadxBaseRecord() {
  XlsMessages::ThrowException(XlsErr::InternalError);
}

TRecordPtr<TBaseRecord> TPxlRecordLoader::LoadDrawingRecord() { XlsMessages::ThrowException(XlsErr::InternalError); }

TRecordPtr<TBOFRecord> TPxlRecordLoader::LoadBOFRecord() {
  const uint16_t id = FBiffId;
  ProcessHeader(nullptr);
  TRecordPtr<TBOFRecord> bof;
  if (id == BiffId::Bof) {
    // Only the first BOF fixes the version; later BOFs keep it, and their version words are not
    // checked.
    if (FVersion == 0) {
      const uint16_t version = Word(FData, 0);
      if (version == kVersion1Word) FVersion = 1;
      else if (version == kVersion2Word || version == kVersion2WordB) FVersion = 2;
      else NotUnderstood();
    }
    // FData holds the version word at 0 and the type at 2, which GetBofData reads.
    bof.reset(new TBOFRecord(id, GetBofData(FData)));
  } else {
    // Dropped, with what follows it in the stream.
    TBytes skipped;
    // TrailingSize gives the bytes after this record's fixed part, so after the skip the stream
    // stands on the next id and ProcessFooter can read it.
    ShRead(skipped, TrailingSize(id, FData));
  }
  ProcessFooter();
  FDispatcher->SetLastId(id);
  return bof;
}

void TPxlRecordLoader::MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) {
  (void)sheetIndex;
  (void)globals;
  FileInvalid();
}

// ---- the open

bool TPxlRecordLoader::LoadInto(TStream& stream, TWorkbook& target, TExcelFile* xls, TProtection* protection) {
  // The file loads into a workbook of its own, so the target is touched only after CheckHeader
  // accepts.
  TWorkbook source(xls);
  // The XF offset starts at 0 because the target's cell formats exist only after NewFile below.
  TPxlRecordLoader loader(stream, source.Globals(), 0, std::make_unique<TEncryptionData>(protection), xls);
  if (!loader.CheckHeader()) return false;
  // The file's cell formats go after those of the empty workbook.
  target.NewFile(1);
  // Set before LoadFromStream, since GetXF adds it to every cell format during the load.
  loader.Set_XFOffset(target.Globals().CellXF().Get_Count());
  source.LoadFromStream(loader, protection);
  target.MergeFromPxlWorkbook(source);
  return true;
}

}  // namespace kestrow
