#include "workbook/io/book/WorkbookGlobals.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <span>

namespace kestrow {

TWorkbookGlobals::TWorkbookGlobals(TExcelFile* xls) : FXlsFile(xls), FSST(std::make_unique<TSST>()) {}

TWorkbookGlobals::~TWorkbookGlobals() = default;

void TWorkbookGlobals::LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof) {
  {
    TWorkbookLoader workbookLoader(*this);
    loader.SetWorkbookLoader(&workbookLoader);
    // The loader must not keep the collector past this block, also when a
    // record fails.
    struct Clear {
      TBinRecordLoader& Loader;
      ~Clear() {
        try {
          Loader.SetWorkbookLoader(nullptr);
        } catch (...) {
        }
      }
    } clear{loader};

    const TSectionReader reader(loader);
    for (;;) {
      reader.BeforeRecord();  // the stream's last record is the EOF or this raises
      const uint16_t id = loader.Get_RecordHeader().Get_Id();
      static_cast<TBaseRecordLoader&>(loader).LoadRecord(true);
      if (id == BiffId::Eof) break;
    }

    // Colour extensions of the cell formats are trusted only when the file's
    // checksum says the XF records they index are the ones read.
    if (FBiff8XFMap && FLoadOption != 1 && !workbookLoader.XFExt().empty() &&
        workbookLoader.StatedXFCount() == loader.XFCount && workbookLoader.StatedXFCRC() == loader.XFCRC)
      FBiff8XFMap->AddExt(std::span<const TBytes>(workbookLoader.XFExt()));
  }
  EnsureRequiredRecords(!bof);
  MakeXFUnique();
  if (bof) SetBOF(std::move(bof));
}

void TWorkbookGlobals::EnsureRequiredRecords(bool createBOF) {
  if (createBOF && Get_BOF() == nullptr) SetBOF(TBOFRecord::CreateEmptyWorkbook(0, -1));
  if (!HasEOF()) SetEOF(TRecordPtr<TBaseRecord>(new TEOFRecord()));
  FWindow1.EnsureRequiredRecords();
  TXFGlobals globals = XFGlobals();
  FCellXF.EnsureMinimumCellXFs(globals);
  FStyleXF.EnsureMinimumStyles(FStyles, globals);
  if (FFonts.Count() == 0) FFonts.Add(TDzdFont::Create());
}

void TWorkbookGlobals::MakeXFsUnique(TXFRecordList& list, TBorderList& borders, TPatternList& fills) {
  for (int32_t i = 0; i < list.Get_Count(); ++i) {
    const TXFRecord& format = list.Get_Item(i);
    const TDzdBorders* sharedBorders = borders.MakeUnique(format.Get_Borders());
    const TDzdFillPattern* sharedFill = fills.MakeUnique(format.Get_Fill());
    if (sharedBorders == format.Get_Borders() && sharedFill == format.Get_Fill()) continue;
    list.InvalidateCache(i, [&](TXFRecord& r) {
      r.Set_Borders(sharedBorders);
      r.Set_Fill(sharedFill);
    });
  }
}

void TWorkbookGlobals::MakeXFUnique() {
  MakeXFsUnique(FCellXF, FBorders, FPatterns);
  MakeXFsUnique(FStyleXF, FBorders, FPatterns);
}

void TWorkbookGlobals::MergeFromPxlGlobals(TWorkbookGlobals& source) {
  if (&source == this) return;
  {
    TRecordPtr<TBOFRecord> bof(source.Get_BOF() != nullptr ? static_cast<TBOFRecord*>(source.Get_BOF()->MemberwiseClone()) : nullptr);
    if (bof) SetBOF(std::move(bof));
  }
  std::swap(FSST, source.FSST);
  std::swap(FBoundSheets, source.FBoundSheets);

  // The file numbers its fonts by position; font 0 stays the default font
  // and the others follow the fonts these globals have.
  if (FFonts.Count() == 0) FFonts.Add(TDzdFont::Create());
  const int32_t fontOffset = FFonts.Count() - 1;
  TXFGlobals target = XFGlobals();
  TXFGlobals from = source.XFGlobals();
  FCellXF.MergeFromPxlXF(source.FCellXF, fontOffset, target, from);
  FFonts.MergeFromPxlFont(source.FFonts);

  for (auto& record : source.FOtherRecords) FOtherRecords.push_back(std::move(record));
  source.FOtherRecords.clear();
  std::swap(FWindow1, source.FWindow1);
  if (source.FCodePage) FCodePage = std::move(source.FCodePage);
}

void TWorkbookGlobals::InitBiff8X() { FBiff8XFMap = std::make_unique<TBiff8XFMap>(FStyleXF, FCellXF); }

void TWorkbookGlobals::AddBoundSheetFromFile(uint32_t tabId, TRecordPtr<TBoundSheetRecord> record) {
  FBoundSheets.AddFromFile(std::move(record));
  FBoundSheets.AddTabIdFromFile(tabId);
}

int32_t TWorkbookGlobals::Get_ActiveSheet() const {
  if (FWindow1.Count() == 0) throw EArgumentOutOfRangeException();
  return FWindow1.Item(0).Get_ActiveSheet();
}

void TWorkbookGlobals::Set_ActiveSheet(int32_t value) {
  if (FWindow1.Count() == 0) throw EArgumentOutOfRangeException();
  FWindow1.Item(0).Set_ActiveSheet(static_cast<uint16_t>(value));
}

void TWorkbookGlobals::SetFirstSheetVisible(int32_t value) {
  if (FWindow1.Count() == 0) throw EArgumentOutOfRangeException();
  FWindow1.Item(0).Set_FirstSheetVisible(static_cast<uint16_t>(value));
}

const TXFRecord* TWorkbookGlobals::CellXFOrZero(int32_t xf) const {
  if (FCellXF.Get_Count() == 0) return nullptr;
  if (xf < 0 || xf >= FCellXF.Get_Count()) xf = 0;
  return &FCellXF.Get_Item(xf);
}

TDzdFormat TWorkbookGlobals::GetCellFormat(int32_t xf) const {
  const TXFRecord* format = CellXFOrZero(xf);
  if (format == nullptr) return TDzdFormat::CreateStandard2007();
  return format->DzdFormat(FStyles, FFonts, FFormats);
}

TDzdFormat TWorkbookGlobals::GetStyleFormat(int32_t index) const {
  if (FStyleXF.Get_Count() == 0) {
    TDzdFormat standard = TDzdFormat::CreateStandard2007();
    standard.IsStyle = true;
    return standard;
  }
  if (index < 0 || index >= FStyleXF.Get_Count()) index = 0;
  return FStyleXF.Get_Item(index).DzdFormat(FStyles, FFonts, FFormats);
}

UString TWorkbookGlobals::GetFormatString(int32_t xf) const {
  const TXFRecord* format = CellXFOrZero(xf);
  return FFormats.Format(format == nullptr ? 0 : format->Get_FormatIndex());
}

TDzdFont TWorkbookGlobals::GetFont(int32_t fontIndex) const {
  if (FFonts.Count() == 0) return TDzdFont::Null();
  int32_t position = fontIndex >= 4 ? fontIndex - 1 : fontIndex;
  if (position < 0 || position >= FFonts.Count()) position = 0;
  return FFonts.Get(position);
}

}  // namespace kestrow
