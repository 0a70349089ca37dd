#include "workbook/io/xlsx/XlsxPackage.h"

#include "workbook/io/package/PackageReader.h"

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
  std::vector<TXlsxRelationship> result;
  for (const auto& [id, r] : FPackage->GetRelations(sourcePartName))
    result.push_back({r.Id, r.Target, r.Type, r.TargetMode == TTargetMode::External});
  return result;
}

}  // namespace kestrow
