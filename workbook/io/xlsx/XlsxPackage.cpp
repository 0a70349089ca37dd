#include "workbook/io/xlsx/XlsxPackage.h"

#include "workbook/io/package/PackageNames.h"
#include "workbook/io/package/PackageReader.h"
#include "workbook/io/zip/ZipReader.h"

namespace kestrow {

TXlsxZipPackage::TXlsxZipPackage(TStream& stream) : FPackage(std::make_unique<TPackageReader>(stream)) {}

TXlsxZipPackage::~TXlsxZipPackage() = default;

bool TXlsxZipPackage::PartExists(const UString& partName) { return FPackage->PartExists(partName); }

std::unique_ptr<TStream> TXlsxZipPackage::OpenPart(const UString& partName) {
  // Parts are read once, front to back, by the XML reader: a large one
  // inflates while the loader works on what arrived. The package's lookup
  // refuses a part that has no content type.
  return FPackage->OpenPart(partName, true);
}

UString TXlsxZipPackage::ContentType(const UString& partName) { return FPackage->GetContentType(partName); }

std::vector<TXlsxRelationship> TXlsxZipPackage::Relationships(const UString& sourcePartName) {
  // Read from the relationships part itself, not through the package's
  // cache: the caller keeps what it gets, and a part of hundreds of
  // thousands of relationships would otherwise be held twice. Each one is
  // moved over and its node freed as the list grows.
  TRelationships read;
  const UString path = GetRelationsPath(sourcePartName);
  if (FPackage->Zip().FileExists(path)) {
    std::unique_ptr<TStream> stream = FPackage->Zip().GetFile(path);
    ReadRelationships(*stream, read);
  }
  std::vector<TXlsxRelationship> result;
  result.reserve(read.size());
  for (auto it = read.begin(); it != read.end(); it = read.erase(it)) {
    TRelationship& r = it->second;
    result.push_back({std::move(r.Id), std::move(r.Target), std::move(r.Type), r.TargetMode == TTargetMode::External});
  }
  return result;
}

}  // namespace kestrow
