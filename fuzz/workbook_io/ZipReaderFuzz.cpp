// Any bytes as a zip archive and as a package: the archive opens or ends in
// the zip reader's error; every entry that opens is read to its end in
// pieces of changing size, once with a seek back in between, and must give
// exactly its declared size unless it fails, and once more as an entry read
// ahead (in a second thread when it declares enough). Then the same bytes as a
// package: relationships, content types and every part.
#include "platform/Errors.h"
#include "workbook/io/package/PackageReader.h"
#include "workbook/io/zip/ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kestrow;

namespace {

void ReadToEnd(TStream& s, bool seekBack) {
  std::vector<uint8_t> buffer(8192);
  int64_t piece = 1;
  int64_t total = 0;
  bool movedBack = false;
  while (true) {
    const int64_t n = s.Read(buffer.data(), piece);
    if (n < 0 || n > piece) __builtin_trap();
    if (n == 0) break;
    total += n;
    piece = piece * 5 % 8191 + 1;
    if (seekBack && !movedBack && total > 100) {
      movedBack = true;
      total = s.Seek(total / 3, TSeekOrigin::Beginning);
    }
  }
  if (total != s.Size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = TMemoryStream_Create(TBytes(data, data + size));
  try {
    TZippyReader zip;
    zip.Open(*stream);
    for (int i = 0; i < zip.Files().Count(); ++i) {
      for (bool seekBack : {false, true}) {
        try {
          auto entry = zip.GetFile(zip.Files().Item(i));
          ReadToEnd(*entry, seekBack);
        } catch (const Exception&) {
        }
      }
      try {
        auto entry = zip.GetFileReadAhead(zip.Files().Item(i).Name);
        ReadToEnd(*entry, false);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  try {
    TPackageReader package(*stream);
    (void)package.GetRelationshipByType(kOfficeDocumentRelationship);
    for (const UString& name : package.PartNames()) {
      try {
        auto part = package.GetPart(name);
        ReadToEnd(part->GetStream(), false);
        (void)part->GetAllRelations();
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
