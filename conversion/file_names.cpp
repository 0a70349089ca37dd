#include "conversion/file_names.h"

namespace kestrow {

namespace {

// Where the extension of the path's name starts; npos when it has none.
size_t ExtensionStart(const UString& path) {
  const size_t slash = path.rfind(u'/');
  const size_t dot = path.rfind(u'.');
  if (dot == UString::npos || (slash != UString::npos && dot < slash)) return UString::npos;
  return dot;
}

}  // namespace

UString ExtractFilePath(const UString& path) {
  const size_t slash = path.rfind(u'/');
  return slash == UString::npos ? UString() : path.substr(0, slash + 1);
}

UString ExtractFileName(const UString& path) {
  const size_t slash = path.rfind(u'/');
  return slash == UString::npos ? path : path.substr(slash + 1);
}

UString ChangeFileExt(const UString& path, const UString& extension) {
  const size_t dot = ExtensionStart(path);
  if (dot == UString::npos) return path + extension;
  return path.substr(0, dot) + extension;
}

UString UpperFileExt(const UString& fileName) {
  const size_t dot = ExtensionStart(fileName);
  if (dot == UString::npos) return UString();
  return UpperCase(UStringView(fileName).substr(dot));
}

UString ProposedIIFFileName(const UString& statement) {
  const UString name = ExtractFileName(statement);
  const UString base = ChangeFileExt(name, UString());  // the name without its extension
  const UString suffix = UpperFileExt(name) == kIIFExtension ? UString(u"-new") : UString();
  return ChangeFileExt(base + suffix, kIIFExtension);
}

UString IIFFileOfWorkbook(const UString& workbook) { return ChangeFileExt(workbook, kIIFExtension); }

}  // namespace kestrow
