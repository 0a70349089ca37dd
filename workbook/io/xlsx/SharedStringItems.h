// String items of a package: an si item of the shared-strings part or the is
// element of an inline-string cell. Both hold plain text in t elements, or
// runs (r) each with optional properties (rPr) and its own t, then optional
// phonetic elements whose text is not part of the string.
#pragma once

#include "workbook/io/xlsx/OpenXmlReader.h"
#include "workbook/model/RichString.h"
#include "workbook/model/SharedStrings.h"

#include <memory>

namespace kestrow {

struct TXlsxStringItem {
  // The text of one item (its longest text is the XML reader's element
  // limit; longer raises XlsErr 4). Standing on the si or is start tag; the
  // reader is left after the element. A run keeps its place only when it
  // has properties, and only while the item has fewer than kMaxRuns runs
  // (the text of later runs is kept all the same): nothing on the text road
  // reads runs, and a string of millions would keep a font for each.
  static constexpr size_t kMaxRuns = 0x7FFF;
  static std::unique_ptr<TxSSTRecord> LoadFromXml(TOpenXmlReader& reader);
  static TRichString LoadRichStringFromXml(TOpenXmlReader& reader);
};

// The properties of a font element (styles) or of a run (rPr). Standing on
// its start tag; the reader is left after the element. Colours are not read.
void ReadXlsxFont(TOpenXmlReader& reader, TDzdFont& font);

}  // namespace kestrow
