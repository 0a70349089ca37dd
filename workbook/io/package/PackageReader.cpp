#include "workbook/io/package/PackageReader.h"

#include "workbook/io/StreamReading.h"
#include "workbook/io/xml/XmlReader.h"

namespace kestrow {

namespace {

constexpr char16_t kContentTypesEntry[] = u"[Content_Types].xml";

// The namespaces of the two kinds of package part, the same in both
// flavours of Office Open XML.
constexpr UStringView kRelationshipsNamespace = u"http://schemas.openxmlformats.org/package/2006/relationships";
constexpr UStringView kContentTypesNamespace = u"http://schemas.openxmlformats.org/package/2006/content-types";

[[noreturn]] void InvalidFile() { throw EGeneralException(PackageMessages::InvalidFile); }

// The next tag; the part ending first is an invalid part.
void Next(TXmlReader& reader) {
  if (!reader.Read()) InvalidFile();
}

// Whether the element is one of the part's vocabulary: in its namespace,
// or in none, as some writers leave the declaration out. An element of
// any other namespace (or of a prefix without a binding) is not the
// part's, whatever its local name.
bool InPartNamespace(const TXmlReader& reader, UStringView partNamespace) {
  const TNamespaceStack::TNamespace* ns = reader.FindElementNamespace();
  return ns != nullptr && (ns->first.empty() || ns->first == partNamespace);
}

// The part's root: its element of that local name, else an invalid part.
void ReadRoot(TXmlReader& reader, UStringView partNamespace, UStringView localName) {
  if (!reader.Read() || reader.FIsEndElement || reader.FLocalName != localName ||
      !InPartNamespace(reader, partNamespace))
    InvalidFile();
}

// Moves past an element of another namespace and all it holds.
void PassOver(TXmlReader& reader) {
  if (!(reader.FIsEmptyElement ? reader.Read() : reader.Skip())) InvalidFile();
}

// Whether the reader, among the root's children, stands on the root's end
// tag: the element's children go on until then, any other end tag is an
// invalid part.
bool AtRootEnd(const TXmlReader& reader, const UString& rootName) {
  if (!reader.FIsEndElement) return false;
  if (reader.FFullName != rootName) InvalidFile();
  return true;
}

// After an element has been taken: past its own end tag when it has one,
// then on to the next tag.
void PastElement(TXmlReader& reader) {
  const bool empty = reader.FIsEmptyElement;
  Next(reader);
  if (!empty && reader.FIsEndElement) Next(reader);
}

std::vector<TRelationship> OfType(const TRelationships& relationships, const UString& type) {
  std::vector<TRelationship> result;
  for (const auto& [id, r] : relationships)
    if (r.Type == type) result.push_back(r);
  return result;
}

const TRelationship& WithId(const TRelationships& relationships, const UString& id) {
  auto it = relationships.find(id);
  if (it == relationships.end()) throw EZipException(ZipMessages::KeyNotFound);
  return it->second;
}

}  // namespace

void ReadRelationships(TStream& stream, TRelationships& relationships) {
  ReadRelationships(stream, [&relationships](TRelationship&& r) {
    UString id = r.Id;
    relationships.insert_or_assign(std::move(id), std::move(r));
  });
}

void ReadRelationships(TStream& stream, const std::function<void(TRelationship&&)>& take) {
  TXmlReader reader(stream);
  ReadRoot(reader, kRelationshipsNamespace, u"Relationships");
  if (reader.FIsEmptyElement) return;
  const UString root = reader.FFullName;
  Next(reader);
  while (!AtRootEnd(reader, root)) {
    if (!InPartNamespace(reader, kRelationshipsNamespace)) {
      PassOver(reader);
      continue;
    }
    if (reader.FLocalName != u"Relationship") InvalidFile();
    TRelationship r;
    r.Id = reader.GetAttribute(u"Id");
    r.Target = reader.GetAttribute(u"Target");
    r.Type = reader.GetAttribute(u"Type");
    r.TargetMode = reader.GetAttribute(u"TargetMode") == u"External" ? TTargetMode::External : TTargetMode::Internal;
    if (!r.Id.empty()) take(std::move(r));
    PastElement(reader);
  }
}

// ---- content types

void TContentTypes::ReadContentTypes(TStream& stream) {
  FDefaults.clear();
  FOverrides.clear();
  FLoaded = true;
  TXmlReader reader(stream);
  ReadRoot(reader, kContentTypesNamespace, u"Types");
  if (reader.FIsEmptyElement) return;
  const UString root = reader.FFullName;
  Next(reader);
  while (!AtRootEnd(reader, root)) {
    if (!InPartNamespace(reader, kContentTypesNamespace)) {
      PassOver(reader);
      continue;
    }
    if (reader.FLocalName == u"Default") {
      FDefaults.insert_or_assign(UpperCase(reader.GetAttribute(u"Extension")), reader.GetAttribute(u"ContentType"));
    } else if (reader.FLocalName == u"Override") {
      UString name = reader.GetAttribute(u"PartName");
      if (!name.empty()) name = MakeAbsolute(name);
      FOverrides.insert_or_assign(UpperCase(name), reader.GetAttribute(u"ContentType"));
    } else {
      InvalidFile();
    }
    PastElement(reader);
  }
}

bool TContentTypes::TryGetContentType(const UString& partName, UString& contentType) const {
  // The keys are kept upper-cased; the names are looked up as they are.
  auto over = FOverrides.find(TMappedText{MakeAbsolute(partName)});
  if (over != FOverrides.end()) {
    contentType = over->second;
    return true;
  }
  auto def = FDefaults.find(TMappedText{GetExtension(partName)});
  if (def != FDefaults.end()) {
    contentType = def->second;
    return true;
  }
  return false;
}

UString TContentTypes::GetContentType(const UString& partName) const {
  UString contentType;
  if (!TryGetContentType(partName, contentType)) throw EGeneralException(PackageMessages::NoContentType);
  return contentType;
}

// ---- a part

bool TPackagePartReader::TryGetRelationship(const UString& id, TRelationship& relationship) const {
  auto it = FRelationships.find(id);
  if (it == FRelationships.end()) return false;
  relationship = it->second;
  return true;
}

const TRelationship& TPackagePartReader::GetRelationship(const UString& id) const { return WithId(FRelationships, id); }

std::vector<TRelationship> TPackagePartReader::GetRelationshipsByType(const UString& type) const {
  return OfType(FRelationships, type);
}

std::vector<TRelationship> TPackagePartReader::GetAllRelations() const {
  std::vector<TRelationship> result;
  result.reserve(FRelationships.size());
  for (const auto& [id, r] : FRelationships) result.push_back(r);
  return result;
}

// ---- the package

TPackageReader::TPackageReader(TStream& stream) : FZip(std::make_unique<TZippyReader>(true)) {
  FZip->Open(std::make_unique<TBufferedReadStream>(stream));
}

TPackageReader::~TPackageReader() = default;

bool TPackageReader::PartExists(const UString& partName) const { return FZip->FileExists(Uri2ZipFileName(partName)); }

std::vector<UString> TPackageReader::PartNames() const {
  std::vector<UString> names;
  const TZipFileList& files = FZip->Files();
  names.reserve(static_cast<size_t>(files.Count()));
  for (int i = 0; i < files.Count(); ++i) names.push_back(MakeAbsolute(files.Item(i).Name));
  return names;
}

void TPackageReader::EnsureContentTypes() {
  if (FContentTypes.Loaded()) return;
  std::unique_ptr<TStream> stream = FZip->GetFile(kContentTypesEntry);
  TContentTypes types;
  types.ReadContentTypes(*stream);
  FContentTypes = std::move(types);
}

UString TPackageReader::GetContentType(const UString& partName) {
  EnsureContentTypes();
  UString contentType;
  FContentTypes.TryGetContentType(partName, contentType);
  return contentType;
}

std::unique_ptr<TStream> TPackageReader::OpenPart(const UString& partName, bool forwardOnly, UString* contentType) {
  EnsureContentTypes();
  const UString entry = Uri2ZipFileName(partName);
  std::unique_ptr<TStream> stream = forwardOnly ? FZip->GetFileReadAhead(entry) : FZip->GetFile(entry);
  UString type = FContentTypes.GetContentType(partName);
  if (contentType != nullptr) *contentType = std::move(type);
  return stream;
}

std::unique_ptr<TPackagePartReader> TPackageReader::GetPart(const UString& partName) {
  UString contentType;
  std::unique_ptr<TStream> stream = OpenPart(partName, false, &contentType);
  const TRelationships& relationships = GetRelations(partName);
  return std::make_unique<TPackagePartReader>(partName, std::move(contentType), std::move(stream), relationships);
}

const TRelationships& TPackageReader::GetRelations(const UString& partName) {
  const UString name = MakeAbsolute(partName);
  auto it = FRelations.find(TMappedText{name});
  if (it != FRelations.end()) return *it->second;
  auto relationships = std::make_unique<TRelationships>();
  const UString path = GetRelationsPath(partName);
  if (FZip->FileExists(path)) {
    std::unique_ptr<TStream> stream = FZip->GetFile(path);
    ReadRelationships(*stream, *relationships);
  }
  return *FRelations.emplace(UpperCase(name), std::move(relationships)).first->second;
}

std::vector<TRelationship> TPackageReader::GetRelationshipsByType(const UString& partName, const UString& type) {
  return OfType(GetRelations(partName), type);
}

const TRelationship& TPackageReader::GetRelationship(const UString& partName, const UString& id) {
  return WithId(GetRelations(partName), id);
}

UString TPackageReader::GetRelationshipByType(const UString& type) {
  for (const auto& [id, r] : GetRelations(UString()))
    if (r.Type == type) return MakeAbsolute(r.Target);
  return UString();
}

}  // namespace kestrow
