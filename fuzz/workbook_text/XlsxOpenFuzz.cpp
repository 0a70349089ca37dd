// Whole workbooks opened by the workbook object and saved as text. The first
// byte picks the form of the rest: odd, the bytes are the file as they come
// (zip damage, anything at all); even, they are the XML of a package's
// workbook, sheet, styles and shared-strings parts, split at NUL bytes and
// written into a valid zip, so that the loaders' XML is what gets mutated.
// Whatever the input, the open ends or raises the library's exceptions, and
// the text written stays within the loader's bound on a sheet's text.
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "workbook/text/XlsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kestrow;

namespace {

std::string PackageOf(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(4);
  size_t k = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && k + 1 < parts.size()) ++k;
    else parts[k] += static_cast<char>(data[i]);
  }
  xlsxtest::TBook book;
  book.Sheets = {parts[1]};
  book.Styles = parts[2];
  book.SST = parts[3];
  auto package = xlsxtest::MakePackage(book);
  if (!parts[0].empty()) package->Parts[u"/xl/workbook.xml"].Bytes = parts[0];
  return xlsxtest::ZipOf(*package);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string file =
      (data[0] & 1) != 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : PackageOf(data + 1, size - 1);
  auto stream = TMemoryStream_Create(TBytes(file.begin(), file.end()));
  TXlsFile xls;
  try {
    xls.Open(*stream, TFileFormats::Automatic, u',', 1, 1);
  } catch (const Exception&) {
    return 0;
  }
  try {
    TMemoryStream out;
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls.Save(out, TFileFormats::Text, u',', &utf8);
  } catch (const Exception&) {
  }
  return 0;
}
