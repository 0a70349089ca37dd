#include "workbook/text/XlsFile.h"

#include "platform/Files.h"
#include "platform/LargeBlocks.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/biff/PxlRecordLoader.h"
#include "workbook/io/crypto/EncryptedPackage.h"
#include "workbook/io/biff/Xls4RecordLoader.h"
#include "workbook/io/biff/Xls5RecordLoader.h"
#include "workbook/io/biff/XlsRecordLoader.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/ole/Ole2Stream.h"
#include "workbook/io/xlsx/XlsxRecordLoader.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/text/export/TextDelim.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace kestrow {

namespace {

// A file's bytes, held whole, as a read-only stream. They are read straight
// into a block of large pages: a file of many megabytes then costs a few
// page faults instead of one per 4 KiB, and the readers above take its
// bytes where they lie (Bytes).
class TFileReadStream final : public TStream {
 public:
  explicit TFileReadStream(const std::filesystem::path& path) {
    try {
      ReadFilePieces(
          path, kMaxReadFileSize, [this](uint64_t size) { Reserve(static_cast<size_t>(size)); },
          [this](const uint8_t* piece, size_t count) {
            // A file that grew while it was read (within its allowance).
            if (count > FCapacity - FSize) Reserve(std::max(FSize + count, FCapacity + FCapacity / 2));
            std::memcpy(FData + FSize, piece, count);
            FSize += count;
          });
    } catch (...) {
      FreeLargeBlock(FData, FCapacity);
      throw;
    }
  }
  ~TFileReadStream() override { FreeLargeBlock(FData, FCapacity); }
  TFileReadStream(const TFileReadStream&) = delete;
  TFileReadStream& operator=(const TFileReadStream&) = delete;

  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::Beginning ? 0 : (origin == TSeekOrigin::Current ? FPosition : Size());
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
  }
  int64_t Size() override { return static_cast<int64_t>(FSize); }
  const uint8_t* Bytes() override { return FData; }

 private:
  void Reserve(size_t capacity) {
    capacity = std::max<size_t>(capacity, 1);
    auto* grown = static_cast<uint8_t*>(AllocateLargeBlock(capacity));
    if (FSize > 0) std::memcpy(grown, FData, FSize);
    FreeLargeBlock(FData, FCapacity);
    FData = grown;
    FCapacity = capacity;
  }

  uint8_t* FData = nullptr;
  size_t FCapacity = 0;
  size_t FSize = 0;
  int64_t FPosition = 0;
};

std::filesystem::path PathOf(const UString& fileName) { return std::filesystem::path(ToUtf8(fileName)); }

UString LowerExtension(const UString& fileName) {
  UString ext = FromUtf8(PathOf(fileName).extension().string());
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}

// The workbook's template flag is put back whatever a save does.
class TTemplateFlagKeeper {
 public:
  explicit TTemplateFlagKeeper(TWorkbook& book) : FBook(book), FSaved(book.Get_IsXltTemplate()) {}
  ~TTemplateFlagKeeper() { FBook.Set_IsXltTemplate(FSaved); }

 private:
  TWorkbook& FBook;
  bool FSaved;
};

}  // namespace

TXlsFile::TXlsFile() : FWorkbook(std::make_unique<TWorkbook>(this)) {}

TXlsFile::~TXlsFile() = default;

// ---- opening

void TXlsFile::Open(const UString& fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol) {
  (void)delimiter;
  (void)firstRow;
  (void)firstCol;
  FActiveFileName.clear();
  Close();
  TFileReadStream stream(PathOf(fileName));
  DoOpen(stream, fileFormat, fileName);
}

void TXlsFile::Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol) {
  (void)delimiter;
  (void)firstRow;
  (void)firstCol;
  DoOpen(stream, fileFormat, UString());
}

void TXlsFile::Close() {
  FActiveSheet = 0;
  FSheet = nullptr;
  FNeedsRecalc = false;
  FRecalculating = false;
  FWorkbook->NewFile();
}

void TXlsFile::CheckInvalidStream(TStream& stream) {
  const int64_t size = stream.Size();
  if (size == 0) XlsMessages::ThrowException(XlsErr::ZeroBytesFile);
  if (stream.Position() >= size) XlsMessages::ThrowException(XlsErr::StreamAtEnd);
}

void TXlsFile::DoOpen(TStream& stream, TFileFormats fileFormat, const UString& streamFileName) {
  FActiveFileName.clear();
  Close();
  FOpeningFileName = streamFileName;
  try {
    bool opened = false;
    switch (fileFormat) {
      case TFileFormats::Automatic:
        CheckInvalidStream(stream);
        opened = OpenXls(stream) || OpenXlsx(stream) || OpenPxl(stream);
        break;
      case TFileFormats::Xls:
        CheckInvalidStream(stream);
        opened = OpenXls(stream);
        break;
      case TFileFormats::Pxl:
        CheckInvalidStream(stream);
        opened = OpenPxl(stream);
        break;
      case TFileFormats::Xlsx:
      case TFileFormats::Xlsm:
        CheckInvalidStream(stream);
        opened = OpenXlsx(stream);
        break;
      default:  // text import is not part of this program
        break;
    }
    // A format the caller forced whose stream its reader refused gets the
    // same answer as a file nothing recognises.
    if (!opened) XlsMessages::ThrowException(XlsErr::FileFormatNotSupported);
  } catch (...) {
    Close();
    throw;
  }
  FActiveFileName = streamFileName;
  Set_NeedsRecalc(FWorkbook->Globals().Get_FullRecalcOnLoad());
  FRecalculating = false;
}

bool TXlsFile::GetBOF97(TOle2File& ole) {
  const int64_t position = ole.Get_Position();
  if (ole.Get_Length() - position < 8) return false;
  TBytes head(8);
  ole.Read(head.data(), 8);
  ole.Set_Position(position);
  return BitOps::GetWord(head, 0) == 0x0809 && BitOps::GetWord(head, 4) == 0x0600 && BitOps::GetWord(head, 6) == 0x0005;
}

bool TXlsFile::OpenXls(TStream& stream) {
  const int64_t start = stream.Position();
  std::unique_ptr<TOle2File> ole = TOle2File::Create(stream, true);
  TXlsKind kind = TXlsKind::NotFound;
  if (ole->NotOle2()) kind = TXlsKind::Raw;
  else if (ole->SelectStream(u"Workbook", true)) kind = TXlsKind::Biff8;
  else if (ole->SelectStream(u"Book", true)) kind = GetBOF97(*ole) ? TXlsKind::Biff8 : TXlsKind::Biff5;

  // A stream that is no compound document may be a worksheet of Excel 2 to
  // 4, which is its record stream alone.
  if (kind == TXlsKind::Raw) {
    ole.reset();
    stream.SetPosition(start);
    return OpenRawBiff(stream);
  }

  if (kind == TXlsKind::Biff5) {
    LoadCompoundStream<TXls5RecordLoader>(*ole);
    return true;
  }

  // A compound document with neither stream holds no workbook.
  if (kind != TXlsKind::Biff8) {
    ole.reset();
    stream.SetPosition(start);
    return false;
  }

  LoadCompoundStream<TXlsRecordLoader>(*ole);
  return true;
}

template <class TLoader>
void TXlsFile::LoadCompoundStream(TOle2File& ole) {
  TWorkbookGlobals& globals = FWorkbook->Globals();
  globals.InitBiff8X();
  try {
    TOle2Stream stream(ole);
    TLoader loader(stream, globals, std::make_unique<TEncryptionData>(&Protection()), this);
    LoadRecords(loader, globals);
  } catch (...) {
    globals.DestroyBiff8X();
    throw;
  }
}

void TXlsFile::LoadRecords(TBinRecordLoader& loader, TWorkbookGlobals& globals) {
  FWorkbook->LoadFromStream(loader, &Protection());
  loader.FinishLoading(&globals);
  globals.DestroyBiff8X();
  ChooseActiveSheet();
  FFileFormatWhenOpened = TFileFormats::Xls;
  loader.AfterLoaded();
}

bool TXlsFile::OpenRawBiff(TStream& stream) {
  // Refused with the position where it was, so that the next format can try.
  if (!TXls2_4RecordLoader::CheckHeader(stream)) return false;

  TWorkbookGlobals& globals = FWorkbook->Globals();
  globals.InitBiff8X();
  try {
    // The file's one sheet is named after the file.
    UString name = FromUtf8(PathOf(FOpeningFileName).filename().string());
    const size_t dot = name.rfind(u'.');
    if (dot != UString::npos) name.resize(dot);  // ".xls" has an empty name
    if (name.empty()) name = u"Sheet";
    globals.AddBoundSheetFromFile(
        TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(0, TSheetNameList::MakeValidSheetName(name), 0)));
    TXls2_4RecordLoader loader(stream, globals, this, FOpeningFileName);
    loader.Prepare(nullptr);
    LoadRecords(loader, globals);
  } catch (...) {
    globals.DestroyBiff8X();
    throw;
  }
  return true;
}

bool TXlsFile::OpenXlsx(TStream& stream) {
  const int64_t start = stream.Position();
  // An encrypted package is a compound document holding the encryption
  // descriptor and the encrypted zip; its descriptor is checked, and
  // decrypting then needs the cryptographic provider this program lacks.
  const bool encryptedPackage = EncryptedDocReader::IsValidFile(stream);
  stream.SetPosition(start);
  if (encryptedPackage) {
    TEncryptionData encryption(&Protection());
    EncryptedDocReader::Decrypt(stream, encryption);
    stream.SetPosition(start);
    return false;
  }

  // A package is a zip archive: it starts with a local file header.
  std::array<uint8_t, 4> signature{};
  int64_t got = 0;
  Stream_ReadUpTo(stream, signature.data(), 4, got);
  stream.SetPosition(start);
  if (signature != std::array<uint8_t, 4>{0x50, 0x4B, 0x03, 0x04}) return false;

  TOpenXmlReader reader(std::make_unique<TXlsxZipPackage>(stream), UString());
  TXlsxRecordLoader loader(reader, FWorkbook->Globals().SST());
  bool hasMacros = false;
  FWorkbook->LoadFromStream(loader, &Protection(), hasMacros);
  ChooseActiveSheet();
  FFileFormatWhenOpened = hasMacros ? TFileFormats::Xlsm : TFileFormats::Xlsx;
  return true;
}

bool TXlsFile::OpenPxl(TStream& stream) {
  // The file loads into a workbook of its own, which is then merged into
  // this object's workbook (emptied to a one-sheet workbook first).
  if (!TPxlRecordLoader::LoadInto(stream, *FWorkbook, this, &Protection())) return false;
  ChooseActiveSheet();
  FFileFormatWhenOpened = TFileFormats::Pxl;
  return true;
}

void TXlsFile::ChooseActiveSheet() {
  // Globals that name no sheet leave nothing to show: the sheets that the
  // record roads read without a name could never be read back, as every
  // read checks the sheet against the named ones. Such a file is invalid,
  // as a package whose workbook part names no sheet is.
  if (FWorkbook->Globals().Get_SheetCount() == 0) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  const int32_t active = FWorkbook->ResolveActiveSheet();
  FSheet = &FWorkbook->Sheets().Get_Item(active);
  FActiveSheet = active + 1;
}

// ---- the workbook

void TXlsFile::CheckOpen() const {
  if (FActiveSheet < 1 || FSheet == nullptr) TDzdMessages::ThrowException(DzdErr::NoOpenFile);
}

void TXlsFile::CheckRow(int32_t row) const {
  if (row < 1 || row > TDzdConsts::Get_Max_Rows() + 1) TDzdMessages::ThrowException(DzdErr::InvalidRowIndex, {row});
}

void TXlsFile::CheckCol(int32_t col) const {
  if (col < 1 || col > TDzdConsts::Get_Max_Columns() + 1)
    TDzdMessages::ThrowException(DzdErr::InvalidColumnIndex, {col});
}

TSheet& TXlsFile::SheetAt(int32_t sheet) const {
  const int32_t count = Get_SheetCount();
  if (sheet < 1 || sheet > count) XlsMessages::ThrowException(XlsErr::InvalidSheetNumber, {sheet, 1, count});
  return FWorkbook->Sheets().Get_Item(sheet - 1);
}

void TXlsFile::Set_ActiveSheet(int32_t sheet) {
  CheckOpen();
  const int32_t count = Get_SheetCount();
  if (sheet < 1 || sheet > count)
    TDzdMessages::ThrowException(DzdErr::InvalidParameterRange, {UString(u"ActiveSheet"), sheet, 1, count});
  TSheet& target = FWorkbook->Sheets().Get_Item(sheet - 1);
  FWorkbook->Set_ActiveSheet(sheet - 1);
  FActiveSheet = sheet;
  FSheet = &target;
}

bool TXlsFile::Get_HideZeroValues() const { return FSheet != nullptr && FSheet->Get_HideZeroValues(); }

bool TXlsFile::Get_OptionsFullRecalcOnLoad() const {
  CheckOpen();
  return FWorkbook->Globals().Get_FullRecalcOnLoad();
}

uint32_t TXlsFile::GetColorPalette(int entry) const {
  if (entry < 1 || entry > 56) return 0;
  return 0xFF000000u | TExcelColor::StandardPaletteColor(entry + 7);
}

void TXlsFile::Set_RecalcMode(TRecalcMode mode) {
  if (FWorkbook->Sheets().Get_Count() > 0) TDzdMessages::ThrowException(static_cast<DzdErr>(0x3B));
  FRecalcMode = mode;
}

void TXlsFile::Set_NeedsRecalc(bool value) {
  FNeedsRecalc = value;
  if (FRecalcMode == TRecalcMode::OnEveryChange && value) Recalc(true);
}

void TXlsFile::Recalc(bool forced) {
  std::lock_guard<std::mutex> lock(FRecalcLock);
  CheckOpen();
  (void)forced;
  FRecalculating = true;
  // Without a formula engine every formula keeps its stored result, which
  // is all a save relies on.
  FNeedsRecalc = false;
  FRecalculating = false;
}

UString TXlsFile::GetFormatString(int32_t xf) const {
  const TWorkbookGlobals& globals = FWorkbook->Globals();
  const TXFRecordList& formats = globals.CellXF();
  if (formats.Get_Count() == 0) throw EArgumentOutOfRangeException();  // nothing was ever loaded
  if (xf < 0 || xf >= formats.Get_Count()) return UString();
  return globals.Formats().Format(formats.Get_Item(xf).Get_FormatIndex());
}

int64_t TXlsFile::GetFormatIndex(int32_t xf) const {
  const TXFRecordList& formats = FWorkbook->Globals().CellXF();
  if (xf < 0 || xf >= formats.Get_Count()) return -1;
  return formats.Get_Item(xf).Get_FormatIndex();
}

bool TXlsFile::GetStoredFormatText(int64_t index, UStringView& text) const {
  const TFormatRecord* stored = FWorkbook->Globals().Formats().Get(index);
  if (!stored) return false;
  text = stored->FormatString();
  return true;
}

// ---- the cells

int32_t TXlsFile::Get_RowCount() const {
  CheckOpen();
  return ActiveCells().Get_Count();
}

int32_t TXlsFile::GetRowCount(int32_t sheet) const { return FWorkbook->Sheets().Get_Item(sheet - 1).Cells().Get_Count(); }

int32_t TXlsFile::GetColCount(int32_t sheet, bool includeFormatted) const {
  const TSheet& s = FWorkbook->Sheets().Get_Item(sheet - 1);
  const int32_t cells = s.Cells().Get_ColCount();
  return includeFormatted ? std::max(cells, s.Columns().ColCount()) : cells;
}

bool TXlsFile::IsEmptyRow(int32_t row) const {
  CheckOpen();
  CheckRow(row);
  return row - 1 >= ActiveCells().Get_Count() || !ActiveCells().HasRow(row - 1);
}

bool TXlsFile::GetRowHidden(int32_t row) const {
  CheckOpen();
  CheckRow(row);
  return FSheet->GetRowHidden(row - 1);
}

bool TXlsFile::GetColHidden(int32_t col) const {
  CheckOpen();
  CheckCol(col);
  return FSheet->GetColHidden(col - 1);
}

int32_t TXlsFile::ColCountInRow(int32_t row) const {
  CheckOpen();
  CheckRow(row);
  if (row - 1 >= ActiveCells().Get_Count()) return 0;
  return ActiveCells().Get_Item(row - 1).Count();
}

int32_t TXlsFile::ColFromIndex(int32_t row, int32_t index) const {
  CheckOpen();
  CheckRow(row);
  if (IsEmptyRow(row)) return 0;
  TCellAndRowRecordList cells = ActiveCells().Get_Item(row - 1);
  if (index <= 0 || index > cells.Count()) return 0;
  return cells.Get_Item(index - 1).Get_Col() + 1;
}

int32_t TXlsFile::ColToIndex(int32_t row, int32_t col) const {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  if (IsEmptyRow(row)) return 0;
  int32_t index = 0;
  ActiveCells().Get_Item(row - 1).Find(col - 1, index);
  return index + 1;
}

TCellValue TXlsFile::GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const {
  CheckOpen();
  CheckRow(row);
  TSheet& s = SheetAt(sheet);
  TCellValue value;
  s.Cells().GetValue(row - 1, -1, index - 1, value, xf);
  return value;
}

bool TXlsFile::GetCellTextOrValueIndexed(int32_t row, int32_t index, UStringView& text, TCellValue& value,
                                         int32_t& xf) const {
  CheckOpen();
  CheckRow(row);
  return ActiveCells().GetTextOrValue(row - 1, index - 1, text, value, xf);
}

// ---- saving

TFileFormats TXlsFile::GetFinalFileFormat(const UString& fileName, TFileFormats fileFormat, bool& isTemplate) const {
  struct Known {
    const char16_t* Ext;
    TFileFormats Format;
    int Template;  // -1 unchanged
  };
  static constexpr std::array<Known, 9> kKnown = {{{u".csv", TFileFormats::Text, -1},
                                                   {u".txt", TFileFormats::Text, -1},
                                                   {u".pxl", TFileFormats::Pxl, -1},
                                                   {u".xls", TFileFormats::Xls, 0},
                                                   {u".xlt", TFileFormats::Xls, 1},
                                                   {u".xlsx", TFileFormats::Xlsx, 0},
                                                   {u".xltx", TFileFormats::Xlsx, 1},
                                                   {u".xlsm", TFileFormats::Xlsm, 0},
                                                   {u".xltm", TFileFormats::Xlsm, 1}}};
  const Known* known = nullptr;
  if (!fileName.empty()) {
    const UString ext = LowerExtension(fileName);
    for (const Known& k : kKnown)
      if (ext == k.Ext) known = &k;
  }
  isTemplate = known != nullptr && known->Template >= 0 ? known->Template == 1 : FWorkbook->Get_IsXltTemplate();
  if (fileFormat == TFileFormats::Automatic) fileFormat = known != nullptr ? known->Format : FDefaultSaveFormat;
  if (fileFormat == TFileFormats::Automatic) fileFormat = FFileFormatWhenOpened;
  return fileFormat;
}

void TXlsFile::Save(const UString& fileName, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) {
  CheckOpen();
  TTemplateFlagKeeper keeper(*FWorkbook);
  bool isTemplate = false;
  const TFileFormats format = GetFinalFileFormat(fileName, fileFormat, isTemplate);
  FWorkbook->Set_IsXltTemplate(isTemplate);
  // The file appears complete or not at all: any failure on the way (the
  // library's, the encoding's, the disk's) leaves no file behind.
  AtomicFileWriter file(PathOf(fileName), AtomicFileWriter::IfExists::Refuse);
  TSinkStream stream(file);
  DoSave(stream, format, delimiter, encoding);
  file.Commit();
  FActiveFileName = fileName;
}

int64_t TSinkStream::Write(const uint8_t* buffer, int64_t count) {
  if (count <= 0) return 0;
  FSink.Write(buffer, static_cast<size_t>(count));
  FSize += count;
  return count;
}

void TXlsFile::Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) {
  CheckOpen();
  TTemplateFlagKeeper keeper(*FWorkbook);
  bool isTemplate = false;
  const TFileFormats format = GetFinalFileFormat(UString(), fileFormat, isTemplate);
  FWorkbook->Set_IsXltTemplate(isTemplate);
  DoSave(stream, format, delimiter, encoding);
}

void TXlsFile::DoSave(TStream& stream, TFileFormats fileFormat, char16_t delimiter, const Encoding* encoding) {
  CheckOpen();
  const TWorkbookGlobals& globals = FWorkbook->Globals();
  const int32_t sheets = std::min(FWorkbook->Sheets().Get_Count(), globals.Get_SheetCount());
  for (int32_t i = 0; i < sheets; ++i) {
    TSheet& sheet = FWorkbook->Sheets().Get_Item(i);
    if (i == FActiveSheet - 1) sheet.Set_Selected(true);
    else if (globals.GetSheetVisible(i) != TXlsSheetVisible::Visible) sheet.Set_Selected(false);
  }
  Recalc(false);

  switch (fileFormat) {
    case TFileFormats::Text: {
      TXmlStreamWriter writer(stream, encoding != nullptr ? *encoding : Encoding::UTF8(), 8192, true);
      TextDelim::Write(writer, *this, delimiter, TXlsCellRange::Null(), true, 0, FDateOrders);
      writer.Flush();
      return;
    }
    case TFileFormats::Automatic:
      XlsMessages::ThrowException(XlsErr::InternalError);
    default:
      // The workbook writers (xls, pxl, xlsx, xlsm) are not part of this
      // program.
      XlsMessages::ThrowException(XlsErr::FileFormatNotSupported);
  }
}

}  // namespace kestrow
