// The in-memory workbook: the globals and the sheets, and the two drivers
// that fill them. A record stream (".xls", Pocket Excel) is read section by
// section through a record loader; a package (".xlsx", ".xlsm") part by part
// through a package loader.
#pragma once

#include "workbook/io/biff/BiffFrame.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TExcelFile;
class TProtection;
class TEncryptionData;

// What the package driver calls of a package loader, in this order: the
// theme; the workbook part (sheet entries into the globals' sheet list, the
// active tab into a WINDOW1, date1904, the full-recalculation flag; defined
// names and external links into lists of the loader's own); the document
// parts (properties, custom XML and data, user customisations, web add-in
// task panes, unknown parts); the references (the workbook's own sheets,
// each external link, the defined names); the styles (number formats,
// fonts, fills, borders, style and cell formats, named styles); connections
// and XML maps; the shared strings; the sheets; the macros. The parts off the
// reading road may do nothing.
class IPackageLoader {
 public:
  virtual ~IPackageLoader() = default;
  virtual void ReadTheme(TWorkbookGlobals&) {}
  // hasMacros: whether the workbook part is the macro-enabled kind.
  virtual void ReadWorkbook(TWorkbookGlobals& globals, bool& hasMacros) = 0;
  virtual void ReadDocumentParts() {}
  virtual void ReadReferences(TWorkbookGlobals&) {}
  virtual void ReadStyles(TWorkbookGlobals& globals) = 0;
  virtual void ReadConnectionsAndMaps(TWorkbookGlobals&) {}
  // Into the loader's shared-string table.
  virtual void ReadSST() = 0;
  virtual void SwitchSheets() {}
  // Reads the sheet part of that relationship and appends exactly one new
  // sheet (made with the globals and TSheet::NewGuid, InitXlsx called) to
  // sheets.
  virtual void ReadSheet(const UString& relationshipId, TSheetList& sheets, TWorkbookGlobals& globals) = 0;
  virtual void ReadMacros() {}
  // The encryption data of the open (null when the package was not
  // encrypted) and the shared-string table the loader filled.
  virtual TEncryptionData* Get_Encryption() const = 0;
  virtual TSST* Get_SST() const = 0;
};

class TWorkbook {
 public:
  // xls: the workbook object, not owned; handed to the globals.
  explicit TWorkbook(TExcelFile* xls = nullptr);
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;
  ~TWorkbook();

  // Empties the workbook for a new load: new globals, no sheets.
  void NewFile();
  // The empty workbook a new file starts as: the required globals records
  // (one cell format, the Normal style, a font, a window) and sheetCount
  // empty worksheets named Sheet1, Sheet2, ...
  void NewFile(int32_t sheetCount);

  // Takes over a workbook a Pocket Excel file was loaded into (made with
  // this workbook's cell-format count as its XF offset): the globals merge
  // (TWorkbookGlobals::MergeFromPxlGlobals), then sheet i of source merges
  // into sheet i of this workbook, which gets empty worksheets for the
  // sheets it lacks. This workbook keeps at least the sheets it had.
  void MergeFromPxlWorkbook(TWorkbook& source);

  // Loads a record stream. The loader must have been made with this
  // workbook's globals, their shared-string table and XF map (InitBiff8X).
  //
  // Sections are read in stream order: EOF records before the globals are
  // passed over, any other record there raises XlsErr 4; the globals come
  // first; after them each section starts where the previous one ended, or,
  // when no BOF stands there, at the next sheet's BOUNDSHEET offset (a BOF
  // must stand there, else XlsErr 4). A section's BOF type makes the sheet:
  // 0x10 worksheet, 0x20 chart, 0x40 macro sheet, any other an unsupported
  // sheet. Loading stops once the globals' sheets are all read (a stream
  // whose globals name none is read to its end). A stream without a globals
  // section, or one that ends inside a section, raises XlsErr 4.
  //
  // Each sheet drops its trailing empty rows when it has been read and only
  // then joins the sheet list: after a failure the list holds the sheets
  // read completely, never the one being read. At the end the shared-string
  // table drops its loading index, and the password that opened an
  // encrypted file is stored in protection (which may be null).
  void LoadFromStream(TBinRecordLoader& loader, TProtection* protection);
  // Loads a package; a workbook part without sheet entries raises XlsErr 4.
  // A loader that fails inside a sheet leaves the sheets before it.
  void LoadFromStream(IPackageLoader& loader, TProtection* protection, bool& hasMacros);

  // Every sheet drops its trailing empty rows.
  void FixRows();

  // The globals' active sheet, from 0.
  int32_t Get_ActiveSheet() const { return FGlobals->Get_ActiveSheet(); }
  // Every sheet is unselected, the first tab becomes the first visible one,
  // index becomes active and is selected. A sheet the list does not hold
  // raises EArgumentOutOfRangeException (and changes nothing).
  void Set_ActiveSheet(int32_t index);
  // The sheet to show after a load: the first window's active sheet, or
  // sheet 0 (made active) when that names no sheet that was read.
  int32_t ResolveActiveSheet();

  bool Get_IsXltTemplate() const { return FGlobals->Get_IsXltTemplate(); }
  void Set_IsXltTemplate(bool value) { FGlobals->Set_IsXltTemplate(value); }
  // False from the start of a load until its globals have been read.
  bool Get_GlobalsLoaded() const { return FGlobalsLoaded; }

  TWorkbookGlobals& Globals() const { return *FGlobals; }
  TSheetList& Sheets() const { return *FSheets; }

 private:
  void InitLoading() { FGlobalsLoaded = false; }
  void LoadBinWorkbook(TBinRecordLoader& loader);
  void LoadXlsxWorkbook(IPackageLoader& loader, bool& hasMacros);
  void EndLoading(TProtection* protection, TEncryptionData* encryption, TSST* sst);
  // The sheet object for a BOF type.
  std::unique_ptr<TSheet> NewSheet(int32_t bofType);

  TExcelFile* FXlsFile;
  std::unique_ptr<TWorkbookGlobals> FGlobals;
  std::unique_ptr<TSheetList> FSheets;  // after the globals: freed first
  bool FGlobalsLoaded = false;
};

}  // namespace kestrow
