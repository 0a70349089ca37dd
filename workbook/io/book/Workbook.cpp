/*
 * Builds and loads a workbook made of one globals object and an owned list of sheets that point to
 * it. A record stream is read section by section: a globals section fills the globals, and every
 * other section becomes a sheet of its BOF type that joins the list once read. A package is read
 * part by part through IPackageLoader, with the globals parts before the sheets. Both paths begin
 * with InitLoading and end with EndLoading. Set_ActiveSheet clears the selection of every sheet
 * before marking the one chosen.
 */
#include "workbook/io/book/Workbook.h"

#include "workbook/core/Messages.h"
#include "workbook/io/crypto/Protection.h"

#include <string>

namespace kestrow {

namespace {
[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

// These BOF types choose the sheet class in NewSheet; any other type becomes an unsupported sheet.
constexpr int32_t kGlobalsSection = 0x0005;
constexpr int32_t kWorksheetSection = 0x0010;
constexpr int32_t kChartSection = 0x0020;
constexpr int32_t kMacroSection = 0x0040;
}  // namespace

TWorkbook::TWorkbook(TExcelFile* xls)
    : FXlsFile(xls), FGlobals(std::make_unique<TWorkbookGlobals>(xls)), FSheets(std::make_unique<TSheetList>()) {}

TWorkbook::~TWorkbook() {
  // The sheets refer to the globals.
  FSheets.reset();
  FGlobals.reset();
}

void TWorkbook::NewFile() {
  // The sheets are replaced before the globals, so the old sheets never point at freed globals.
  FSheets = std::make_unique<TSheetList>();
  FGlobals = std::make_unique<TWorkbookGlobals>(FXlsFile);
}

void TWorkbook::NewFile(int32_t sheetCount) {
  NewFile();
  FGlobals->EnsureRequiredRecords(true);
  FGlobals->Patterns().EnsureRequiredFills();
  // A count of 3 gives bound sheets named Sheet1, Sheet2 and Sheet3 with offset 0, each with an
  // empty worksheet, and sheet 0 active.
  for (int32_t i = 0; i < sheetCount; ++i) {
    FGlobals->AddBoundSheetFromFile(TRecordPtr<TBoundSheetRecord>(
        new TBoundSheetRecord(uint16_t{0}, FromUtf8("Sheet" + std::to_string(i + 1)), int64_t{0})));
    std::unique_ptr<TSheet> sheet = NewSheet(kWorksheetSection);
    sheet->EnsureRequiredRecords();
    FSheets->Add(std::move(sheet));
  }
  if (sheetCount > 0) Set_ActiveSheet(0);
}

void TWorkbook::MergeFromPxlWorkbook(TWorkbook& source) {
  if (&source == this) return;
  FGlobals->MergeFromPxlGlobals(*source.FGlobals);
  for (int32_t i = 0; i < source.FSheets->Get_Count(); ++i) {
    // When source has more sheets than this workbook, empty worksheets are created to take the
    // extra ones.
    if (i >= FSheets->Get_Count()) {
      std::unique_ptr<TSheet> sheet = NewSheet(kWorksheetSection);
      sheet->EnsureRequiredRecords();
      FSheets->Add(std::move(sheet));
    }
    TSheet& sheet = FSheets->Get_Item(i);
    sheet.MergeFromPxlSheet(source.FSheets->Get_Item(i));
    sheet.EnsureRequiredRecords();
    sheet.DeleteEmptyRowRecords();
  }
}

std::unique_ptr<TSheet> TWorkbook::NewSheet(int32_t bofType) {
  TWorkbookGlobals* globals = FGlobals.get();
  const TSheetGuid guid = TSheet::NewGuid();
  switch (bofType) {
    case kWorksheetSection: return std::make_unique<TWorkSheet>(globals, guid);
    case kChartSection: return std::make_unique<TDzdChart>(globals, guid);
    case kMacroSection: return std::make_unique<TMacroSheet>(globals, guid);
    default: return std::make_unique<TDzdUnsupportedSheet>(globals, guid);
  }
}

// ---- record streams

void TWorkbook::LoadFromStream(TBinRecordLoader& loader, TProtection* protection) {
  InitLoading();
  FGlobals->Patterns().EnsureRequiredFills();
  LoadBinWorkbook(loader);
  EndLoading(protection, loader.Get_Encryption(), loader.Get_SST());
}

void TWorkbook::LoadBinWorkbook(TBinRecordLoader& loader) {
  if (!loader.Get_Eof()) loader.ReadHeader();  // an empty stream has no header to read
  while (!loader.Get_Eof()) {
    const uint16_t id = loader.Get_RecordHeader().Get_Id();
    if (id == 0) break;  // padding after the last section
    // This runs before every section that follows the globals.
    if (FGlobalsLoaded) loader.SwitchSheet();

    TRecordPtr<TBOFRecord> bof;
    if (id == BiffId::Bof) {
      bof = loader.LoadBOFRecord();
    } else if (id == BiffId::Eof) {
      loader.LoadBOFRecord();  // an EOF between sections is passed over
      continue;
    } else if (!FGlobalsLoaded) {
      // A record other than BOF or EOF before the globals means the stream does not start a
      // workbook.
      FileInvalid();
    } else {
      // Stray bytes where the previous section ended: the next sheet starts
      // at the offset its BOUNDSHEET names.
      const int32_t next = FSheets->Get_Count();
      // With 3 bound sheets and 3 sheets already read, index 3 has no offset to move to.
      if (next >= FGlobals->Get_SheetCount()) FileInvalid();
      loader.MoveToSheet(next, FGlobals.get());
      loader.ReadHeader();
      if (loader.Get_RecordHeader().Get_Id() != BiffId::Bof) FileInvalid();
      bof = loader.LoadBOFRecord();
    }
    if (!bof) FileInvalid();

    // This is the index the new sheet will get when it is added.
    loader.SheetIndex = FSheets->Get_Count();
    if (bof->Get_BOFType() == kGlobalsSection) {
      FGlobals->LoadFromStream(loader, std::move(bof));
      FGlobalsLoaded = true;
    } else {
      // The sheet joins the list only once it is complete.
      std::unique_ptr<TSheet> sheet = NewSheet(bof->Get_BOFType());
      sheet->LoadFromStream(loader, std::move(bof));
      sheet->DeleteEmptyRowRecords();
      FSheets->Add(std::move(sheet));
    }

    const int32_t declared = FGlobals->Get_SheetCount();
    // Reading stops at the declared count, so anything after the last sheet stays unread. With a
    // count of 0, reading goes on until the end of the stream or the padding.
    if (declared > 0 && FSheets->Get_Count() >= declared) break;
  }
  // Sheets without the globals have no formats, names or strings, except in
  // a file of one sheet, which holds its formats itself.
  if (!FGlobalsLoaded && loader.HasMultipleSheets()) FileInvalid();
}

// ---- packages

void TWorkbook::LoadFromStream(IPackageLoader& loader, TProtection* protection, bool& hasMacros) {
  InitLoading();
  LoadXlsxWorkbook(loader, hasMacros);
  // Unlike the record stream, the fills are ensured after the styles have been read.
  FGlobals->Patterns().EnsureRequiredFills();
  EndLoading(protection, loader.Get_Encryption(), loader.Get_SST());
}

void TWorkbook::LoadXlsxWorkbook(IPackageLoader& loader, bool& hasMacros) {
  TWorkbookGlobals& globals = *FGlobals;
  loader.ReadTheme(globals);
  loader.ReadWorkbook(globals, hasMacros);
  loader.ReadDocumentParts();
  loader.ReadReferences(globals);
  loader.ReadStyles(globals);
  loader.ReadConnectionsAndMaps(globals);
  // The globals are completed before any sheet is read, and the sheets' cells refer to them.
  globals.EnsureRequiredRecords(true);
  globals.MakeXFUnique();
  FGlobalsLoaded = true;

  // A package with no sheets is invalid.
  if (globals.Get_SheetCount() == 0) FileInvalid();
  loader.ReadSST();
  for (int32_t i = 0; i < globals.Get_SheetCount(); ++i) {
    loader.SwitchSheets();
    const int32_t before = FSheets->Get_Count();
    try {
      loader.ReadSheet(globals.SheetRelationshipId(i), *FSheets, globals);
      // Each ReadSheet call must add exactly one sheet; any other count is an internal error.
      if (FSheets->Get_Count() != before + 1) XlsMessages::ThrowException(XlsErr::InternalError);
      TSheet& sheet = FSheets->Get_Item(before);
      sheet.EnsureRequiredRecords();
      sheet.DeleteEmptyRowRecords();
    } catch (...) {
      // The sheets added by the failed call are dropped, so the list holds only complete sheets
      // when the error goes on.
      FSheets->Truncate(before);
      throw;
    }
  }
  loader.ReadMacros();
}

// ---- both

void TWorkbook::EndLoading(TProtection* protection, TEncryptionData* encryption, TSST* sst) {
  // The SST index data is cleared only after every sheet has been read.
  if (sst != nullptr) sst->ClearIndexData();
  // Trailing empty rows went as each sheet was read.
  if (protection != nullptr && encryption != nullptr && encryption->Get_Engine() != nullptr)
    protection->Set_OpenPassword(encryption->Get_ReadPassword());
  FGlobalsLoaded = true;
}

void TWorkbook::FixRows() {
  for (int32_t i = 0; i < FSheets->Get_Count(); ++i) FSheets->Get_Item(i).DeleteEmptyRowRecords();
}

void TWorkbook::Set_ActiveSheet(int32_t index) {
  // The index is checked first, so a bad index throws before any selection changes.
  TSheet& active = FSheets->Get_Item(index);
  for (int32_t i = 0; i < FSheets->Get_Count(); ++i) FSheets->Get_Item(i).Set_Selected(false);
  FGlobals->SetFirstSheetVisible(0);
  FGlobals->Set_ActiveSheet(index);
  active.Set_Selected(true);
}

int32_t TWorkbook::ResolveActiveSheet() {
  int32_t active = FGlobals->Get_ActiveSheet();
  // A stored index outside both the globals and the sheet list, such as 5 with 3 sheets, selects
  // sheet 0.
  if (active < 0 || active >= FGlobals->Get_SheetCount() || active >= FSheets->Get_Count()) {
    Set_ActiveSheet(0);
    active = 0;
  }
  return active;
}

}  // namespace kestrow
