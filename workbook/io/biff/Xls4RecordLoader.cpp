#include "workbook/io/biff/Xls4RecordLoader.h"

#include "workbook/core/Messages.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <array>

namespace kestrow {

namespace {

// Record ids of BIFF2-4 that the loader acts on: the shared ones and those
// of these versions only (named after the version that has them).
namespace Id {
using namespace BiffId;
constexpr uint16_t Blank2 = 0x0001;
constexpr uint16_t Integer2 = 0x0002;
constexpr uint16_t Number2 = 0x0003;
constexpr uint16_t Label2 = 0x0004;
constexpr uint16_t BoolErr2 = 0x0005;
constexpr uint16_t Formula2 = 0x0006;
constexpr uint16_t String2 = 0x0007;
constexpr uint16_t Row2 = 0x0008;
constexpr uint16_t Format2 = 0x001E;
constexpr uint16_t DateMode = 0x0022;
constexpr uint16_t DefRowHeight2 = 0x0025;
constexpr uint16_t Font2 = 0x0031;
constexpr uint16_t Font2Extra = 0x0032;  // keeps a BIFF2 font open for its FONTCOLOR
constexpr uint16_t Window2_2 = 0x003E;
constexpr uint16_t XF2 = 0x0043;
constexpr uint16_t IXFE = 0x0044;
constexpr uint16_t FontColor = 0x0045;
constexpr uint16_t XF5 = 0x00E0;
constexpr uint16_t Formula3 = 0x0206;
constexpr uint16_t Font3 = 0x0231;
constexpr uint16_t XF3 = 0x0243;
constexpr uint16_t Format4 = 0x041E;
constexpr uint16_t XF4 = 0x0443;
}  // namespace Id

// Records kept with the sheet as they are: nothing on the way to the text
// reads them, but a loaded workbook is complete.
bool IsKeptId(uint16_t id) {
  switch (id) {
    case 0x000C: case 0x000D: case 0x000E: case 0x000F: case 0x0010: case 0x0011: case 0x0012:
    case 0x0013: case 0x0014: case 0x0015: case 0x0017: case 0x0018: case 0x0019: case 0x001A:
    case 0x001B: case 0x001D: case 0x0020: case 0x0021: case 0x0024: case 0x0026: case 0x0027:
    case 0x0028: case 0x0029: case 0x002A: case 0x002B: case 0x0036: case 0x0037: case 0x0040:
    case 0x0041: case 0x005B: case 0x005C: case 0x005D: case 0x005F: case 0x0060: case 0x0063:
    case 0x007F: case 0x0080: case 0x0082: case 0x0083: case 0x0084: case 0x0086: case 0x008C:
    case 0x008D: case 0x0092: case 0x0099: case 0x00A0: case 0x00A1: case 0x00AB: case 0x00DD:
    case 0x01AF: case 0x01B7: case 0x01BC: case 0x0218: case 0x0221: case 0x0236:
      return true;
    default:
      return false;
  }
}

uint16_t Word(TByteView body, int64_t at) { return BitOps::GetWord(body.data(), body.size(), at); }
uint8_t Byte(TByteView body, int64_t at) { return BitOps::GetByte(body.data(), body.size(), at); }

void PutWord(TBytes& data, int64_t at, uint32_t value) { BitOps::SetWord(data, at, static_cast<uint16_t>(value)); }
void OrWord(TBytes& data, int64_t at, uint32_t value) {
  BitOps::SetWord(data, at, static_cast<uint16_t>(BitOps::GetWord(data, at) | value));
}

// The colour indexes of BIFF3/4 cell formats (5 bits) name the same
// entries as those of later versions.
uint32_t ColorIndex34(uint32_t index) { return index; }

// Fill (word at 6) and borders (bytes 8-11) of a BIFF3/4 XF into the BIFF5
// fields at 8-15.
void FillArea34(TByteView body, TBytes& xf) {
  const uint16_t fill = Word(body, 6);
  xf[10] = static_cast<uint8_t>(xf[10] | (fill & 0x3F));
  const uint32_t fore = ColorIndex34((fill >> 6) & 0x1F);
  const uint32_t back = ColorIndex34((Byte(body, 7) >> 3) & 0x1F);
  PutWord(xf, 8, (back << 7) | fore);
}

void FillBorder34(TByteView body, TBytes& xf) {
  const uint8_t top = Byte(body, 8);
  const uint8_t left = Byte(body, 9);
  const uint8_t bottom = Byte(body, 10);
  const uint8_t right = Byte(body, 11);
  auto style = [](uint8_t b) { return static_cast<uint32_t>(b & 0x07); };
  auto color = [](uint8_t b) { return ColorIndex34(b >> 3); };
  OrWord(xf, 10, (style(bottom) << 6) | (color(bottom) << 9));
  PutWord(xf, 12, style(top) | (style(left) << 3) | (style(right) << 6) | (color(top) << 9));
  PutWord(xf, 14, color(left) | (color(right) << 7));
}

void AppendWord(TBytes& data, uint16_t value) {
  data.push_back(static_cast<uint8_t>(value));
  data.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

// ---- layout rewritings

TBytes Biff2_4::XF2ToBiff5(TByteView body, bool style, bool useDefaults) {
  const uint8_t font = Byte(body, 0);
  const uint8_t b2 = Byte(body, 2);
  const uint8_t b3 = Byte(body, 3);
  TBytes xf(16, 0);
  xf[0] = font;
  if (!useDefaults) xf[2] = b2 & 0x3F;
  uint32_t word4 = ((b2 >> 6) & 1) | (((b2 >> 7) & 1) << 1);
  if (style) word4 |= 0x0004 | 0xFFF0;
  PutWord(xf, 4, word4);
  xf[6] = static_cast<uint8_t>((b3 & 0x07) | 0x20);
  xf[7] = 0xB4;
  xf[8] = 0xC0;
  xf[9] = 0x20;
  xf[10] = (b3 & 0x80) != 0 && !useDefaults ? 0x11 : 0;
  if (!useDefaults) {
    if (b3 & 0x40) {  // bottom
      OrWord(xf, 10, 0x40);
      xf[11] = 0x80;
    }
    if (b3 & 0x20) {  // top
      xf[12] |= 0x01;
      xf[13] |= 0x80;
    }
    if (b3 & 0x08) {  // left
      xf[12] |= 0x08;
      xf[14] |= 0x40;
    }
    if (b3 & 0x10) {  // right
      xf[12] |= 0x40;
      xf[14] |= 0x20;
    }
  }
  return xf;
}

TBytes Biff2_4::XF3ToBiff5(TByteView body) {
  BitOps::CheckRange(body.size(), 0, 12);
  TBytes xf(16, 0);
  xf[0] = Byte(body, 0);
  xf[2] = Byte(body, 1);
  PutWord(xf, 4, (Word(body, 4) & 0xFFF0) | (Byte(body, 2) & 0x07));
  xf[6] = static_cast<uint8_t>((Byte(body, 4) & 0x0F) | 0x20);
  xf[7] = Byte(body, 3) & 0xFC;
  FillArea34(body, xf);
  FillBorder34(body, xf);
  return xf;
}

TBytes Biff2_4::XF4ToBiff5(TByteView body) {
  BitOps::CheckRange(body.size(), 0, 12);
  TBytes xf(16, 0);
  xf[0] = Byte(body, 0);
  xf[2] = Byte(body, 1);
  PutWord(xf, 4, Word(body, 2));
  xf[6] = Byte(body, 4) & 0x3F;
  xf[7] = static_cast<uint8_t>((Byte(body, 5) & 0xFC) | ((Byte(body, 4) >> 6) & 0x03));
  FillArea34(body, xf);
  FillBorder34(body, xf);
  return xf;
}

TBytes Biff2_4::FontToBiff8(TByteView body, bool biff2, const Encoding* encoding) {
  const uint16_t height = Word(body, 0);
  const uint16_t options = Word(body, 2);
  const uint16_t color = biff2 ? 8 : Word(body, 4);
  UString name;
  StrOps::GetBiff5String(false, body, biff2 ? 4 : 6, encoding, name);
  if (name.size() > 0xFF) name.resize(0xFF);

  TBytes font;
  font.reserve(16 + 2 * name.size());
  AppendWord(font, height);
  AppendWord(font, options);
  AppendWord(font, color);
  AppendWord(font, (options & 0x01) != 0 ? 700 : 400);
  AppendWord(font, 0);                                           // script
  font.push_back((options & 0x04) != 0 ? 1 : 0);                 // underline
  font.push_back(0);                                             // family
  font.push_back(0);                                             // character set
  font.push_back(0);                                             // reserved
  const bool wide = StrOps::IsWide(name);
  font.push_back(static_cast<uint8_t>(name.size()));
  font.push_back(wide ? 1 : 0);
  for (char16_t c : name) {
    font.push_back(static_cast<uint8_t>(c));
    if (wide) font.push_back(static_cast<uint8_t>(c >> 8));
  }
  return font;
}

TBytes Biff2_4::Row2ToBiff8(TByteView body) {
  BitOps::CheckRange(body.size(), 0, 8);
  TBytes row(16, 0);
  std::copy(body.begin(), body.begin() + 8, row.begin());
  // The row's own format follows a flag byte, in the long form of the record.
  if (body.size() >= 18 && Byte(body, 10) == 1) PutWord(row, 14, Word(body, 16) & 0x0FFF);
  return row;
}

TBytes Biff2_4::Formula2ToBiff8(TByteView body) {
  BitOps::CheckRange(body.size(), 0, 17);
  const uint8_t count = Byte(body, 16);
  BitOps::CheckRange(body.size(), 17, count);
  TBytes formula(22 + count, 0);
  std::copy(body.begin(), body.begin() + 6, formula.begin());
  std::copy(body.begin() + 7, body.begin() + 16, formula.begin() + 6);  // result and flag byte
  PutWord(formula, 20, count);
  std::copy(body.begin() + 17, body.begin() + 17 + count, formula.begin() + 22);
  return formula;
}

TBytes Biff2_4::Formula3ToBiff8(TByteView body) {
  const uint16_t count = Word(body, 16);
  BitOps::CheckRange(body.size(), 18, count);
  TBytes formula(22 + static_cast<size_t>(count), 0);
  std::copy(body.begin(), body.begin() + 16, formula.begin());
  PutWord(formula, 20, count);
  std::copy(body.begin() + 18, body.begin() + 18 + count, formula.begin() + 22);
  return formula;
}

TBytes Biff2_4::Window2ToBiff8(TByteView body, bool biff2) {
  uint16_t options = 0;
  uint16_t row = 0;
  uint16_t col = 0;
  if (biff2) {
    for (int i = 0; i < 5; ++i)
      if (Byte(body, i) != 0) options |= static_cast<uint16_t>(1u << i);
    row = Word(body, 5);
    col = Word(body, 7);
  } else {
    options = Word(body, 0);
    row = Word(body, 2);
    col = Word(body, 4);
  }
  TBytes window;
  window.reserve(10);
  AppendWord(window, options);
  AppendWord(window, row);
  AppendWord(window, col);
  AppendWord(window, TWindow2Record::kAutomaticGridColorIndex);
  AppendWord(window, 0);
  return window;
}

TBytes Biff2_4::Window1ToBiff8(TByteView body) {
  TBytes window;
  window.reserve(18);
  for (int at = 0; at < 8; at += 2) AppendWord(window, Word(body, at));
  AppendWord(window, Byte(body, 8) & 0x01);  // hidden
  AppendWord(window, 0);                     // active sheet
  AppendWord(window, 0);                     // first tab shown
  AppendWord(window, 1);                     // selected tabs
  AppendWord(window, 600);                   // tab ratio
  return window;
}

// ---- the loader

bool TXls2_4RecordLoader::CheckHeader(TStream& stream, int32_t* version) {
  const int64_t start = stream.Position();
  const int64_t left = stream.Size() - start;
  if (left < 8) return false;
  std::array<uint8_t, 10> head{};
  const int64_t got = stream.Read(head.data(), std::min<int64_t>(left, 10));
  stream.SetPosition(start);
  const uint16_t id = static_cast<uint16_t>(head[0] | (head[1] << 8));
  const uint16_t size = static_cast<uint16_t>(head[2] | (head[3] << 8));
  if ((size != 4 && size != 6) || got < 4 + size) return false;
  if ((id & 0xFF) != 0x09) return false;
  int32_t v = 0;
  switch (id >> 8) {
    case 0x00: v = 2; break;
    case 0x02: v = 3; break;
    case 0x04: v = 4; break;
    case 0x08: v = head[4] | (head[5] << 8); break;
    default: return false;
  }
  const uint16_t type = static_cast<uint16_t>(head[6] | (head[7] << 8));
  if (type != kWorksheetType) return false;
  if (version != nullptr) *version = v;
  return true;
}

TXls2_4RecordLoader::TXls2_4RecordLoader(TStream& stream, TWorkbookGlobals& globals, TExcelFile* xls,
                                         UString fileName)
    : TBiffStreamLoader(stream, globals, nullptr, xls, IsContinueRecordId),
      FFileName(std::move(fileName)),
      FEncoding(BiffDefaultEncoding()) {}

TXls2_4RecordLoader::~TXls2_4RecordLoader() = default;

void TXls2_4RecordLoader::Prepare(const Encoding* encoding) {
  FEncodingFixed = encoding != nullptr;
  FEncoding = encoding != nullptr ? *encoding : BiffDefaultEncoding();
}

// ---- reading

void TXls2_4RecordLoader::ReadHeader() {
  uint16_t id = 0;
  if (!FReader.PeekId(id)) XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {static_cast<int64_t>(4)});
  // The BOF of any of these versions opens the sheet as a BIFF8 BOF does.
  SetHeader(FFirstRecord ? BiffId::Bof : id);
}

bool TXls2_4RecordLoader::Get_Eof() {
  // Once read, the made-up EOF stays current: nothing follows it.
  if (BodyMadeUp()) return true;
  if (HeaderRead()) return false;
  uint16_t id = 0;
  return !FReader.PeekId(id);
}

uint16_t TXls2_4RecordLoader::TakeRecord(TBiffRecordReader& reader) {
  if (!FFirstRecord) return reader.Id();
  FFirstRecord = false;
  return BiffId::Bof;
}

void TXls2_4RecordLoader::LoadRCX2(TRCX* rcx, TByteView body) const {
  rcx->Col = Word(body, 2);
  const int32_t x = Byte(body, 4) & 0x3F;
  // Two formats come before the file's own (see XF2); 63 stands for the
  // format the last IXFE record named.
  const int32_t fileXF = (FIXFE > 0 && x == 63) ? FIXFE + 2 : x + 2;
  rcx->XF = FXFMap->GetCellXF2007(fileXF);
}

void TXls2_4RecordLoader::AddXF(const TBytes& biff5Body) {
  FXFMap->Add(TXFRecord::FromBiff5(biff5Body, FGlobals.Borders(), FGlobals.Patterns(), FXFMap));
  ++XFCount;
  XFCRC = TXFCRCRecord::UpdateCRC(biff5Body, XFCRC);
}

void TXls2_4RecordLoader::LoadXF2(TByteView body) {
  if (FBiff2XFCount++ == 0) {
    // The style and the default cell format the file's formats build on.
    AddXF(Biff2_4::XF2ToBiff5(body, true, true));
    AddXF(Biff2_4::XF2ToBiff5(body, false, true));
  }
  AddXF(Biff2_4::XF2ToBiff5(body, false, false));
}

void TXls2_4RecordLoader::FlushPendingFont() {
  if (!FPendingFont) return;
  TBytes font = std::move(*FPendingFont);
  FPendingFont.reset();
  FDispatcher->LoadFontIntoWorkbook(font);
}

void TXls2_4RecordLoader::LoadEncoding(TByteView body) {
  if (FEncodingFixed) return;
  FEncoding = BiffCodePageEncoding(Word(body, 0));
}

// ---- the frame's reading operations

void TXls2_4RecordLoader::Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) {
  // A BIFF2 font waits for the FONTCOLOR record that may follow it.
  if (id != Id::FontColor && id != Id::Font2Extra) FlushPendingFont();
  RecordDispatcher& d = *FDispatcher;
  const bool inSheet = !inGlobals && d.CurrentSheet() != nullptr;
  const TByteView body = Body();
  const Encoding* encoding = Get_Encoding();
  if (DispatchSharedRecord(id, rcx, inSheet)) return;

  switch (id) {
    // ---- BIFF2 cells
    case Id::Blank2:
      if (!d.AcceptsCells()) return;
      LoadRCX2(rcx, body);
      d.LoadCellIntoSheet(*rcx, TBlankRecord::Instance());
      return;
    case Id::Integer2: {
      if (!d.AcceptsCells()) return;
      LoadRCX2(rcx, body);
      // Every unsigned 16-bit value fits an RK integer.
      const int32_t value = Word(body, 7);
      d.LoadRKIntoSheet(*rcx, (value << 2) | 2);
      return;
    }
    case Id::Number2:
      if (!d.AcceptsCells()) return;
      LoadRCX2(rcx, body);
      d.LoadNumberIntoSheet(*rcx, BitOps::GetDouble(body.data(), body.size(), 7));
      return;
    case Id::Label2: {
      if (!d.AcceptsCells()) return;
      LoadRCX2(rcx, body);
      TBytes label;
      StrOps::GetBiff8StringFromBiff5(false, body, 6, 7, encoding, label);
      d.LoadLabelIntoSheet(*rcx, TLabelRecord(std::move(label)));
      return;
    }
    case Id::BoolErr2: {
      if (!d.AcceptsCells()) return;
      LoadRCX2(rcx, body);
      // Without the third attribute byte the value lies where BIFF8 has it.
      BitOps::CheckRange(body.size(), 0, 9);
      TBytes value(body.begin(), body.begin() + 6);
      value.insert(value.end(), body.begin() + 7, body.end());
      d.LoadCellIntoSheet(*rcx, TBoolErrRecord::Create(value));
      return;
    }
    case Id::Formula2:
    case Id::Formula3:
    case Id::Formula4: {
      if (!d.AcceptsCells()) return;
      const bool biff2 = id == Id::Formula2;
      if (biff2) LoadRCX2(rcx, body);
      else LoadRCX(rcx, body);
      const TBytes formula = biff2 ? Biff2_4::Formula2ToBiff8(body) : Biff2_4::Formula3ToBiff8(body);
      d.LoadFormulaIntoSheet(*rcx, d.CurrentSheet()->Cells().NewRecord<TFormulaRecord>(TByteView(formula)));
      return;
    }
    case Id::String2:
    case Id::String: {
      if (!d.AcceptsCells()) return;
      UString text;
      StrOps::GetBiff5String(id == Id::String, body, 0, encoding, text);
      TRecordPtr<TStringRecord> record(TStringRecord::Create(text));
      d.LoadStringIntoSheet(*record);
      return;
    }
    case Id::Row2:
      if (!d.AcceptsCells()) return;
      d.LoadRowIntoSheet(*rcx, TRowRecord::Create(Biff2_4::Row2ToBiff8(body), FXFMap));
      return;

    // ---- BIFF3/4 cells
    case Id::Blank:
    case Id::BoolErr: {
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      d.LoadCellIntoSheet(*rcx, id == Id::Blank ? static_cast<TCellRecord*>(TBlankRecord::Instance())
                                                : TBoolErrRecord::Create(body));
      return;
    }
    case Id::Label: {
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      TBytes label;
      StrOps::GetBiff8StringFromBiff5(true, body, 6, encoding, label);
      d.LoadLabelIntoSheet(*rcx, TLabelRecord(std::move(label)));
      return;
    }
    case Id::Note:
      if (!inSheet) return;
      rcx->Col = Word(body, 2);
      d.LoadNoteIntoSheet(*rcx, TRecordPtr<TBaseRecord>(new TKeptRecords(KeptRecord(id))));
      return;

    // ---- sheet settings
    case Id::Window2_2:
    case Id::Window2:
      if (!inSheet) return;
      d.LoadWindow2IntoSheet(TRecordPtr<TBaseRecord>(
          new TWindow2Record(TWindow2Record::Id, Biff2_4::Window2ToBiff8(body, id == Id::Window2_2))));
      return;
    case Id::DefRowHeight2: {
      // Bit 15 of the height says only that no row was changed.
      TBytes data(4, 0);
      PutWord(data, 2, Word(body, 0) & 0x7FFF);
      d.LoadOptionRecord(Id::DefaultRowHeight, data);
      return;
    }

    // ---- formats and fonts
    case Id::Format2:
    case Id::Format4: {
      if (encoding == nullptr && id == Id::Format4) {
        d.LoadFormatIntoWorkbook(body);
        return;
      }
      // The file lists every format it uses, built-in ones too; cell formats
      // name them by their place in that list.
      UString text;
      StrOps::GetBiff5String(false, body, id == Id::Format4 ? 2 : 0, encoding, text);
      FGlobals.Formats().SetBucket(TFormatRecord::Create(text, FFormatCount++, false, FFileName));
      return;
    }
    case Id::Font2:
      FPendingFont = Biff2_4::FontToBiff8(body, true, encoding);
      return;
    case Id::Font3:
      d.LoadFontIntoWorkbook(Biff2_4::FontToBiff8(body, false, encoding));
      return;
    case Id::FontColor:
      if (FPendingFont) {
        PutWord(*FPendingFont, 4, Word(body, 0));
        FlushPendingFont();
      }
      return;
    case Id::Font2Extra:
      return;
    case Id::XF2:
      LoadXF2(body);
      return;
    case Id::XF3:
      AddXF(Biff2_4::XF3ToBiff5(body));
      return;
    case Id::XF4:
      AddXF(Biff2_4::XF4ToBiff5(body));
      return;
    case Id::XF5:
      AddXF(CopyBody());
      return;
    case Id::IXFE:
      FIXFE = Word(body, 0);
      return;
    case Id::Style: {
      TBytes style;
      if (Word(body, 0) & 0x8000) style = CopyBody();
      else StrOps::GetBiff8StringFromBiff5(false, body, 2, 2, encoding, style);
      d.LoadStyleIntoWorkbook(style);
      return;
    }

    // ---- workbook settings
    case Id::CodePage:
      LoadEncoding(body);
      return;
    case Id::Window1: {
      TBytes data = Biff2_4::Window1ToBiff8(body);
      d.LoadOptionRecord(id, data);
      return;
    }
    case Id::DateMode:
    case Id::DefaultRowHeight: {
      TBytes data = CopyBody();
      d.LoadOptionRecord(id, data);
      return;
    }
    case Id::FilePass:
      XlsMessages::ThrowException(XlsErr::EncryptionNotSupported);
    case BiffId::Obj:
      // Objects came with BIFF3; an embedded chart's object stands right
      // before the chart's own BOF...EOF, which must not end the worksheet.
      if (!inSheet || FVersion < 3) break;
      d.LoadOldObjIntoSheet(KeptRecord(id));
      if (BiffId::IsBof(Get_RecordHeader().Get_Id())) {
        ReadRecord();
        SkipSubstream();
      }
      return;
    default:
      break;
  }
  if (IsKeptId(id)) d.LoadBaseRecord(KeptRecord(id));
}

void TXls2_4RecordLoader::LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) {
  const uint16_t id = ReadRecord();
  if (id == BiffId::Eof) {
    records.emplace_back(new TEOFRecord());
    --level;
  } else {
    records.emplace_back(new TxBaseRecord(id, CopyBody()));
    if (BiffId::IsBof(id)) ++level;
  }
}

void TXls2_4RecordLoader::SkipRecord() { ReadRecord(); }

TRecordPtr<TxBaseRecord> TXls2_4RecordLoader::LoadxBaseRecord() { XlsMessages::ThrowException(XlsErr::InternalError); }

TRecordPtr<TBaseRecord> TXls2_4RecordLoader::LoadDrawingRecord() {
  ReadRecord();
  return nullptr;
}

TRecordPtr<TBOFRecord> TXls2_4RecordLoader::LoadBOFRecord() {
  const bool first = FFirstRecord;
  const uint16_t id = ReadRecord();
  FDispatcher->SetLastId(id);
  if (!first || id != BiffId::Bof || BodyMadeUp()) return nullptr;
  const TByteView body = Body();
  switch (FReader.Id() >> 8) {
    case 0x00: FVersion = 2; break;
    case 0x02: FVersion = 3; break;
    case 0x04: FVersion = 4; break;
    default: FVersion = Word(body, 0); break;
  }
  // A worksheet of a later version on its own has BIFF8 strings.
  if (FReader.Id() == BiffId::Bof && FVersion == kBiff8Version && !FEncodingFixed) FEncoding.reset();
  return TBOFRecord::CreateSheetFromBiff2_4();
}

void TXls2_4RecordLoader::FinishLoading(TWorkbookGlobals* globals) {
  FlushPendingFont();
  TWorkbookGlobals& g = globals != nullptr ? *globals : FGlobals;
  g.EnsureRequiredRecords(true);
  g.MakeXFUnique();
}

void TXls2_4RecordLoader::MoveToSheet(int32_t, TWorkbookGlobals*) { XlsMessages::ThrowException(XlsErr::InternalError); }

}  // namespace kestrow
