// Reader of Open Packaging Conventions packages (".xlsx", ".xlsm"): a zip
// archive of parts, "[Content_Types].xml" giving each part its media type,
// and relationships parts ("_rels/.rels", "xl/_rels/workbook.xml.rels", ...)
// linking parts to each other.
//
//   TPackageReader package(stream);      // the stream stays the caller's
//   UString workbook = package.GetRelationshipByType(kOfficeDocumentRelationship);
//   if (workbook.empty() || !package.PartExists(workbook)) ...;  // no workbook
//   std::unique_ptr<TPackagePartReader> part = package.GetPart(workbook);
//   part->ContentType();                 // from [Content_Types].xml
//   TXmlReader xml(part->GetStream());   // the part inflates as it is read
//   for (const TRelationship& r : part->GetRelationshipsByType(type))
//     ... ResolvePartName(workbook, r.Target) ...  // "/xl/worksheets/sheet1.xml"
//
// Part names are absolute ("/xl/workbook.xml"); the zip entry of a part is
// its name without the leading "/". Names are compared without regard to
// case, as package part names are. Content types are read at the first
// GetPart, each part's relationships at their first use, and both kept while
// the package reader lives; a part reader (and its stream) must not outlive
// the package reader.
//
// Failures: the zip reader's (EZipException, see ZipReader.h) for the
// archive and for a missing part; EGeneralException with the texts of
// PackageMessages for bad content types or relationships; the XML reader's
// for malformed XML.
#pragma once

#include "platform/UString.h"
#include "workbook/core/RuntimeErrors.h"
#include "platform/KeyedHash.h"
#include "workbook/core/Streams.h"
#include "workbook/io/package/PackageNames.h"
#include "workbook/io/zip/ZipReader.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kestrow {

struct PackageMessages {
  static constexpr char16_t InvalidFile[] = u"Invalid file.";
  static constexpr char16_t NoContentType[] = u"File doesn't have a valid content-type";
};

// The relationship type of the package's main part (the workbook).
inline constexpr char16_t kOfficeDocumentRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The relationships of one part by id, in ordinal order of their ids.
using TRelationships = std::map<UString, TRelationship>;

// Fills relationships from a relationships part ("Invalid file." when its
// root is not Relationships, a child is not Relationship, or it ends early).
// A relationship without an id is dropped; a repeated id replaces the
// earlier one.
void ReadRelationships(TStream& stream, TRelationships& relationships);
// The same, handing each relationship with an id to take, in the part's
// order (a later one of an id stands for an earlier one).
void ReadRelationships(TStream& stream, const std::function<void(TRelationship&&)>& take);

// Media types of the parts: defaults by extension and overrides by part
// name, both compared without regard to case.
class TContentTypes {
 public:
  // "Invalid file." for a root other than Types, a child other than Default
  // or Override, or a part ending early.
  void ReadContentTypes(TStream& stream);
  bool Loaded() const { return FLoaded; }
  // The override of the part name (made absolute), else the default of its
  // extension; false when neither exists.
  bool TryGetContentType(const UString& partName, UString& contentType) const;
  // The same; "File doesn't have a valid content-type" when there is none.
  UString GetContentType(const UString& partName) const;

 private:
  bool FLoaded = false;
  TTextMap<UString> FDefaults;   // key: extension in upper case
  TTextMap<UString> FOverrides;  // key: part name in upper case
};

// One part handed out by the package reader.
class TPackagePartReader {
 public:
  TPackagePartReader(UString uri, UString contentType, std::unique_ptr<TStream> stream,
                     const TRelationships& relationships)
      : FUri(std::move(uri)), FContentType(std::move(contentType)), FStream(std::move(stream)),
        FRelationships(relationships) {}

  // The part name it was asked for.
  const UString& Uri() const { return FUri; }
  const UString& ContentType() const { return FContentType; }
  // The part's data, inflated as it is read.
  TStream& GetStream() { return *FStream; }
  const TRelationships& Relationships() const { return FRelationships; }
  // EZipException KeyNotFound for an id the part does not have.
  const TRelationship& GetRelationship(const UString& id) const;
  bool TryGetRelationship(const UString& id, TRelationship& relationship) const;
  // Those whose Type equals type exactly, in id order.
  std::vector<TRelationship> GetRelationshipsByType(const UString& type) const;
  // All of them, in id order.
  std::vector<TRelationship> GetAllRelations() const;

 private:
  UString FUri;
  UString FContentType;
  std::unique_ptr<TStream> FStream;
  const TRelationships& FRelationships;  // the package reader's cache
};

class TPackageReader {
 public:
  // Opens the archive in stream (the zip reader's checks apply); nothing
  // else is read yet. The stream must outlive the package reader.
  explicit TPackageReader(TStream& stream);
  ~TPackageReader();
  TPackageReader(const TPackageReader&) = delete;
  TPackageReader& operator=(const TPackageReader&) = delete;

  // Whether the archive has the part (leading "/" optional).
  bool PartExists(const UString& partName) const;
  // Every part name in archive order, absolute, relationships parts and
  // "[Content_Types].xml" included.
  std::vector<UString> PartNames() const;

  // A new reader of the part: its stream, content type and relationships.
  // A part not in the archive (or no "[Content_Types].xml") raises
  // EZipException KeyNotFound; a part without content type NoContentType.
  std::unique_ptr<TPackagePartReader> GetPart(const UString& partName);
  // The part's data with the same checks and failures, and its content
  // type when asked for; its relationships are not read. forwardOnly: the
  // data is read once from front to back, so a large compressed part
  // inflates ahead of its reader in a second thread (see
  // TZippyReader::GetFileReadAhead).
  std::unique_ptr<TStream> OpenPart(const UString& partName, bool forwardOnly, UString* contentType = nullptr);
  // The part's content type ("" when it has none).
  UString GetContentType(const UString& partName);

  // The relationships of a part ("" for the package itself), read on first
  // use; a part without relationships part has none.
  const TRelationships& GetRelations(const UString& partName);
  std::vector<TRelationship> GetRelationshipsByType(const UString& partName, const UString& type);
  const TRelationship& GetRelationship(const UString& partName, const UString& id);
  // The target of the first package-level relationship of the type, made
  // absolute; "" when there is none.
  UString GetRelationshipByType(const UString& type);

  TZippyReader& Zip() { return *FZip; }

 private:
  void EnsureContentTypes();
  std::unique_ptr<TZippyReader> FZip;
  TContentTypes FContentTypes;
  TTextMap<std::unique_ptr<TRelationships>> FRelations;  // key: part name in upper case
};

}  // namespace kestrow
