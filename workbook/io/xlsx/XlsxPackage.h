// What the workbook loader needs of an Open Packaging Conventions package:
// parts by absolute name ("/xl/workbook.xml"), each part's content type, and
// the relationships of a part (the package's own under the name ""). The zip
// and package readers provide it; tests give it parts held in memory.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Streams.h"

#include <memory>
#include <vector>

namespace kestrow {

struct TXlsxRelationship {
  UString Id;
  UString Target;  // as written, not resolved against the source part
  UString Type;    // the relationship-type URI
  bool External = false;
};

class IXlsxPackage {
 public:
  virtual ~IXlsxPackage() = default;
  // Whether the package holds the part.
  virtual bool PartExists(const UString& partName) = 0;
  // The part's content, read forward only (a compressed part inflates as
  // it is read; a large one ahead of the reader, in a second thread). A
  // part the package does not hold, or whose content type it does not
  // give, raises.
  virtual std::unique_ptr<TStream> OpenPart(const UString& partName) = 0;
  // The part's media type; empty when the package gives it none.
  virtual UString ContentType(const UString& partName) = 0;
  // The relationships of a part, one per id, in the order of their ids;
  // empty when it has none.
  virtual std::vector<TXlsxRelationship> Relationships(const UString& sourcePartName) = 0;
};

class TPackageReader;

// A zip package read through the package reader.
class TXlsxZipPackage final : public IXlsxPackage {
 public:
  // Opens the archive in stream, which must outlive the package; the zip
  // reader's failures pass on.
  explicit TXlsxZipPackage(TStream& stream);
  ~TXlsxZipPackage() override;

  bool PartExists(const UString& partName) override;
  std::unique_ptr<TStream> OpenPart(const UString& partName) override;
  UString ContentType(const UString& partName) override;
  std::vector<TXlsxRelationship> Relationships(const UString& sourcePartName) override;

 private:
  std::unique_ptr<TPackageReader> FPackage;
};

}  // namespace kestrow
