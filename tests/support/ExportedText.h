// A workbook's active sheet as text, as workbook_to_text writes it: for
// tests that compare what a hostile file shows with its plain twin.
#pragma once

#include "platform/Encoding.h"
#include "workbook/text/XlsFile.h"

#include <string>

namespace kestrow::testing {

inline std::string ExportedText(const TBytes& file) {
  auto stream = TMemoryStream_Create(file);
  TXlsFile xls;
  xls.Open(*stream);
  TMemoryStream text;
  const Encoding utf8 = Encoding::UTF8NoBOM();
  xls.Save(text, TFileFormats::Text, u',', &utf8);
  return std::string(text.Memory().begin(), text.Memory().end());
}

}  // namespace kestrow::testing
