#include "workbook/io/xlsx/XlsxPackage.h"

#include "workbook/io/package/PackageNames.h"
#include "workbook/io/package/PackageReader.h"
#include "workbook/io/zip/ZipReader.h"

#include <algorithm>
#include <numeric>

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
  // thousands of relationships would otherwise be held twice. A flat list
  // sorted once costs far less than a tree node per relationship.
  std::vector<TXlsxRelationship> result;
  const UString path = GetRelationsPath(sourcePartName);
  if (FPackage->Zip().FileExists(path)) {
    std::unique_ptr<TStream> stream = FPackage->Zip().GetFile(path);
    ReadRelationships(*stream, [&result](TRelationship&& r) {
      result.push_back({std::move(r.Id), std::move(r.Target), std::move(r.Type), r.TargetMode == TTargetMode::External});
    });
  }
  // In id order, and of relationships sharing an id the last one, as the
  // package's own lookup keeps them. The places are sorted, not the
  // relationships: moving relationships of three texts each through a merge
  // sort took a quarter of the open of a part of 600,000 of them.
  std::vector<size_t> order(result.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&result](size_t a, size_t b) { return result[a].Id < result[b].Id; });
  // Each relationship moved once, to its place, cycle by cycle.
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    TXlsxRelationship held = std::move(result[i]);
    size_t j = i;
    while (order[j] != i) {
      const size_t from = order[j];
      result[j] = std::move(result[from]);
      order[j] = j;
      j = from;
    }
    result[j] = std::move(held);
    order[j] = j;
  }
  size_t kept = 0;
  for (size_t i = 0; i < result.size(); ++i) {
    if (i + 1 < result.size() && result[i + 1].Id == result[i].Id) continue;
    if (kept != i) result[kept] = std::move(result[i]);
    ++kept;
  }
  result.resize(kept);
  return result;
}

}  // namespace kestrow
