#include "workbook/io/xlsx/OpenXmlReader.h"

#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"
#include "workbook/io/zip/ZipReader.h"
#include "workbook/model/NameSwitches.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace kestrow {

namespace {

constexpr std::u16string_view kTransitionalRelationships = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::u16string_view kStrictRelationships = u"http://purl.oclc.org/ooxml/officeDocument/relationships";

TOpenXmlNamespaces MakeNamespaces(bool strict) {
  TOpenXmlNamespaces n;
  n.Strict = strict;
  const UString rels(strict ? kStrictRelationships : kTransitionalRelationships);
  n.Main = strict ? u"http://purl.oclc.org/ooxml/spreadsheetml/main"
                  : u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  n.Relationships = rels;
  n.DrawingMain = strict ? u"http://purl.oclc.org/ooxml/drawingml/main"
                         : u"http://schemas.openxmlformats.org/drawingml/2006/main";
  n.OfficeDocumentType = rels + u"/officeDocument";
  n.SharedStringsType = rels + u"/sharedStrings";
  n.StylesType = rels + u"/styles";
  n.ThemeType = rels + u"/theme";
  n.WorksheetType = rels + u"/worksheet";
  return n;
}

constexpr std::u16string_view kMacroWorkbook = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr std::u16string_view kMacroTemplate = u"application/vnd.ms-excel.template.macroEnabled.main+xml";
constexpr std::u16string_view kTemplate = u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";

// Extension namespaces a Choice may require, by the level they arrived with.
constexpr std::u16string_view kExtensions2010[] = {
    u"http://schemas.microsoft.com/office/drawing/2010/main",
    u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main",
};
constexpr std::u16string_view kExtensions2013[] = {
    u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main",
    u"http://schemas.microsoft.com/office/drawing/2012/timeslicer",
    u"http://schemas.microsoft.com/office/webextensions/webextension/2010/11",
    u"http://schemas.microsoft.com/office/drawing/2012/slicer",
};

bool IsAllowed(TExcelFileFormat level, const UString& uri) {
  if (level >= TExcelFileFormat::v2010)
    for (auto n : kExtensions2010)
      if (uri == n) return true;
  if (level >= TExcelFileFormat::v2013)
    for (auto n : kExtensions2013)
      if (uri == n) return true;
  return false;
}

}  // namespace

const TOpenXmlNamespaces& TOpenXmlNamespaces::Get(bool strict) {
  static const TOpenXmlNamespaces transitional = MakeNamespaces(false);
  static const TOpenXmlNamespaces strictTable = MakeNamespaces(true);
  return strict ? strictTable : transitional;
}

void TOpenXmlReader::FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

TOpenXmlReader::TOpenXmlReader(std::unique_ptr<IXlsxPackage> package, UString fileName)
    : FPackage(std::move(package)), FNamespaces(&TOpenXmlNamespaces::Get(false)), FFileName(std::move(fileName)) {
  const std::vector<TXlsxRelationship> rels = FPackage->Relationships(UString());
  for (bool strict : {false, true}) {
    const UString& type = TOpenXmlNamespaces::Get(strict).OfficeDocumentType;
    for (const TXlsxRelationship& r : rels) {
      if (r.Type != type) continue;
      FWorkbookUri = !r.Target.empty() && r.Target[0] == u'/' ? r.Target : u"/" + r.Target;
      FNamespaces = &TOpenXmlNamespaces::Get(strict);
      return;
    }
  }
  FileInvalid();
}

TOpenXmlReader::~TOpenXmlReader() {
  FXml.reset();
  FPartStream.reset();
}

// ---- parts

void TOpenXmlReader::Deselect() {
  FXml.reset();
  FPartStream.reset();
  FCurrentPartName.clear();
  FOnTag = false;
}

void TOpenXmlReader::SelectPartByName(const UString& partName, const UString& mainNamespace) {
  Deselect();
  FPartStream = FPackage->OpenPart(partName);
  FXml = std::make_unique<TXmlReader>(*FPartStream);
  FCurrentPartName = partName;
  FMainNamespace = mainNamespace;
  const TOpenXmlNamespaces& other = TOpenXmlNamespaces::Get(!FNamespaces->Strict);
  FOtherMainNamespace = mainNamespace == FNamespaces->Main ? other.Main : mainNamespace;
}

void TOpenXmlReader::SelectWorkbook(bool& hasMacros, bool& isTemplate) {
  Deselect();
  const UString type = FPackage->ContentType(FWorkbookUri);
  hasMacros = type == kMacroWorkbook || type == kMacroTemplate;
  isTemplate = type == kTemplate || type == kMacroTemplate;
  SelectPartByName(FWorkbookUri, FNamespaces->Main);
}

const std::vector<TXlsxRelationship>& TOpenXmlReader::WorkbookRelationships() {
  if (!FWorkbookRelationshipsRead) {
    FWorkbookRelationships = FPackage->Relationships(FWorkbookUri);
    if (FWorkbookRelationships.size() > std::numeric_limits<uint32_t>::max()) FileInvalid();
    FWorkbookRelationshipIds.resize(FWorkbookRelationships.size());
    for (size_t i = 0; i < FWorkbookRelationships.size(); ++i) FWorkbookRelationshipIds[i] = static_cast<uint32_t>(i);
    // The package gives them in id order already; a sort of what is in
    // order took a sixth of the open of a part of 600,000 of them.
    const auto byId = [&](uint32_t a, uint32_t b) {
      return FWorkbookRelationships[a].Id < FWorkbookRelationships[b].Id;
    };
    if (!std::is_sorted(FWorkbookRelationshipIds.begin(), FWorkbookRelationshipIds.end(), byId))
      std::stable_sort(FWorkbookRelationshipIds.begin(), FWorkbookRelationshipIds.end(), byId);
    FWorkbookRelationshipsRead = true;
  }
  return FWorkbookRelationships;
}

bool TOpenXmlReader::SelectWorkbookPart(const UString& relationshipType, const UString& mainNamespace) {
  Deselect();
  for (const TXlsxRelationship& r : WorkbookRelationships()) {
    if (r.Type != relationshipType || r.External) continue;
    SelectPartByName(ResolvePartUri(FWorkbookUri, r.Target), mainNamespace);
    return true;
  }
  return false;
}

void TOpenXmlReader::SelectPart(const UString& relationshipId, const UString& mainNamespace) {
  Deselect();
  const std::vector<TXlsxRelationship>& relationships = WorkbookRelationships();
  const auto it = std::lower_bound(FWorkbookRelationshipIds.begin(), FWorkbookRelationshipIds.end(), relationshipId,
                                   [&](uint32_t i, const UString& id) { return relationships[i].Id < id; });
  if (it == FWorkbookRelationshipIds.end() || relationships[*it].Id != relationshipId)
    throw EZipException(ZipMessages::KeyNotFound);
  SelectPartByName(ResolvePartUri(FWorkbookUri, relationships[*it].Target), mainNamespace);
}

UString TOpenXmlReader::ResolvePartUri(const UString& source, const UString& target) {
  if (!target.empty() && target[0] == u'/') return target;
  const UString base = source.empty() ? UString(u"/") : source;
  const UString path = base.substr(0, base.rfind(u'/')) + u"/" + target;
  // A ".." segment that a "/" follows takes the segment before it away (or
  // stays when there is none); one pass over the segments.
  std::vector<UStringView> segments;
  const UStringView view(path);
  size_t start = 0;
  for (;;) {
    const size_t slash = view.find(u'/', start);
    const UStringView segment = view.substr(start, slash == UStringView::npos ? UStringView::npos : slash - start);
    if (slash != UStringView::npos && segment == u"..") {
      if (segments.empty()) segments.push_back(segment);
      else segments.pop_back();
    } else {
      segments.push_back(segment);
    }
    if (slash == UStringView::npos) break;
    start = slash + 1;
  }
  UString result;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += u'/';
    result += segments[i];
  }
  return result;
}

// ---- tags

bool TOpenXmlReader::NextTag() {
  if (!FXml) return false;
  FOnTag = Settle(FXml->Read());
  return FOnTag;
}

bool TOpenXmlReader::IsMarkupCompatibilityElement(UStringView localName) const {
  return FXml->FLocalName == localName && RecordNamespace() == kMarkupCompatibilityNamespace;
}

bool TOpenXmlReader::IsBranchEnd() {
  if (!FXml->FIsEndElement) return false;
  const UString& local = FXml->FLocalName;
  if (local != u"Choice" && local != u"Fallback" && local != u"AlternateContent") return false;
  return RecordNamespace() == kMarkupCompatibilityNamespace;
}

bool TOpenXmlReader::Settle(bool ok) {
  for (;;) {
    if (!ok) return false;
    if (!FXml->FIsEndElement && IsMarkupCompatibilityElement(u"AlternateContent")) {
      if (FAlternateContentDepth > kMaxAlternateContentDepth) FileInvalid();
      ok = EnterAlternateContent();
      continue;
    }
    if (FAlternateContentDepth > 0 && IsBranchEnd()) {
      --FAlternateContentDepth;
      FAlternateContentNamespaces.pop_back();
      ok = LeaveAlternateContent();
      continue;
    }
    return true;
  }
}

void TOpenXmlReader::PassToEndTag() {
  if (!FXml->Read()) FileInvalid();
  while (!FXml->FIsEndElement)
    if (!(FXml->FIsEmptyElement ? FXml->Read() : FXml->Skip())) FileInvalid();
}

bool TOpenXmlReader::LeaveAlternateContent() {
  if (!IsMarkupCompatibilityElement(u"AlternateContent")) {
    // The branch's end tag: its siblings are passed over.
    PassToEndTag();
    if (!IsMarkupCompatibilityElement(u"AlternateContent")) FileInvalid();
  }
  return FXml->Read();
}

bool TOpenXmlReader::EnterAlternateContent() {
  if (FXml->FIsEmptyElement) return FXml->Read();
  const UString rawName = FXml->FFullName;
  bool ok = FXml->Read();
  for (;;) {
    if (!ok) return false;
    if (FXml->FIsEndElement) {
      if (FXml->FFullName != rawName) FileInvalid();
      return FXml->Read();
    }
    UString uri;
    bool enter = false;
    switch (XlsAdapterSwitch::HashReadAlternateContent(RecordName())) {
      case SwitchWord::kMcChoice:
        enter = IsChoiceSupported(GetAttribute(u"Requires"), uri);
        break;
      case SwitchWord::kMcFallback:
        enter = true;
        break;
      default:
        break;
    }
    if (!enter) {
      ok = FXml->FIsEmptyElement ? FXml->Read() : FXml->Skip();
      continue;
    }
    if (FXml->FIsEmptyElement) {
      // An empty branch holds nothing; the construct ends with it.
      PassToEndTag();
      if (FXml->FFullName != rawName) FileInvalid();
      return FXml->Read();
    }
    ++FAlternateContentDepth;
    FAlternateContentNamespaces.push_back(uri);
    return FXml->Read();
  }
}

bool TOpenXmlReader::IsChoiceSupported(const UString& required, UString& namespaceUri) {
  namespaceUri.clear();
  bool first = true;
  size_t i = 0;
  const size_t n = required.size();
  do {
    while (i < n && IsXmlSpace(required[i])) ++i;
    const size_t start = i;
    while (i < n && !IsXmlSpace(required[i])) ++i;
    if (!first && start == i) break;  // trailing blanks
    const UString& uri = FXml->PrefixNamespace(UStringView(required).substr(start, i - start));
    if (!IsAllowed(FAlternateContentLevel, uri)) return false;
    if (first) namespaceUri = uri;  // a branch remembers its first namespace
    first = false;
  } while (i < n);
  return true;
}

bool TOpenXmlReader::OnEndElement(const UString& rawName) {
  if (!FXml) return true;
  if (!FOnTag) FileInvalid();  // the part ended inside the element
  if (!FXml->FIsEndElement) return false;
  if (FXml->FFullName != rawName) FileInvalid();
  return true;
}

bool TOpenXmlReader::AtEndElement(const UString& rawName) {
  if (!OnEndElement(rawName)) return false;
  NextTag();
  return true;
}

bool TOpenXmlReader::AtEndElementAndPopAlternateContent(const UString& rawName) {
  if (!OnEndElement(rawName)) return false;
  if (FXml) PopAlternateContent();
  NextTag();
  return true;
}

void TOpenXmlReader::FinishTag() {
  if (!FXml || !FOnTag) FileInvalid();
  if (FXml->FIsEmptyElement) {
    if (!NextTag()) FileInvalid();
    return;
  }
  const UString rawName = FXml->FFullName;
  if (!NextTag()) FileInvalid();
  if (FXml->FIsEndElement && FXml->FFullName == rawName && !NextTag()) FileInvalid();
}

void TOpenXmlReader::FinishTagAndIgnoreChildren() {
  if (!FXml || !FOnTag) FileInvalid();
  FOnTag = Settle(FXml->FIsEmptyElement ? FXml->Read() : FXml->Skip());
}

const UString& TOpenXmlReader::RecordNamespace() const { return FXml->ElementNamespace(); }

bool TOpenXmlReader::FlatInMainNamespace() const {
  if (!InFlatLane()) return false;
  const TNamespaceStack::TNamespace* ns = FXml->FlatDefaultNamespaceEntry();
  return ns != nullptr && IsMainNamespace(*ns);
}

UString TOpenXmlReader::RecordName() const {
  const TNamespaceStack::TNamespace& ns = FXml->ElementNamespaceEntry();
  if (IsMainNamespace(ns)) return FXml->FLocalName;
  const UString& uri = ns.first;
  // The switches know names of a few namespaces of some dozens of
  // characters. A namespace far longer names nothing they know, and
  // spelling it out for each of its elements would make every one of them
  // cost its length.
  if (uri.size() > kMaxSwitchNamespace) return UString();
  return uri + u":" + FXml->FLocalName;
}

void TOpenXmlReader::ReadValueAsString(UString& text) {
  if (!FXml || !FOnTag) FileInvalid();
  bool ok;
  if (FXml->FIsEmptyElement) {
    text.clear();
    ok = FXml->Read();
  } else {
    if (!FXml->TryReadElementContentAsString(text)) XmlMessages::Raise(XmlErr::InvalidXml);
    ok = FXml->Read();
  }
  FOnTag = Settle(ok);
}

void TOpenXmlReader::PushAlternateContent(TExcelFileFormat level) {
  FAlternateContentLevels.push_back(FAlternateContentLevel);
  FAlternateContentLevel = level;
}

void TOpenXmlReader::PopAlternateContent() {
  if (FAlternateContentLevels.empty()) return;
  FAlternateContentLevel = FAlternateContentLevels.back();
  FAlternateContentLevels.pop_back();
}

// ---- attributes

UString TOpenXmlReader::GetRelationship(UStringView name) {
  UString value = GetAttribute(name, FNamespaces->Relationships);
  if (value.empty()) value = GetAttribute(name, TOpenXmlNamespaces::Get(!FNamespaces->Strict).Relationships);
  return value;
}

bool TOpenXmlReader::AsBool(UStringView value, bool defaultValue) {
  if (value.empty()) return defaultValue;
  if (value.size() == 1 && (value[0] == u'0' || value[0] == u'1')) return value[0] == u'1';
  return DzdConvert::ToXlsxBoolean(value);
}

int32_t TOpenXmlReader::AsInt(UStringView value, int32_t defaultValue) {
  if (value.empty()) return defaultValue;
  int64_t v;
  if (TryPlainDecimal(value, v) && v <= std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(v);
  return Convert::ToInt32(value);
}

int64_t TOpenXmlReader::AsLong(UStringView value, int64_t defaultValue) {
  if (value.empty()) return defaultValue;
  int64_t v;
  if (TryPlainDecimal(value, v)) return v;
  return Convert::ToInt64(value);
}

double TOpenXmlReader::AsDouble(UStringView value, double defaultValue) {
  if (value.empty()) return defaultValue;
  // The special values of an XML double; callers range-check what they get.
  if (value == u"NaN") return std::numeric_limits<double>::quiet_NaN();
  if (value == u"INF") return std::numeric_limits<double>::infinity();
  if (value == u"-INF") return -std::numeric_limits<double>::infinity();
  double v;
  if (TryPlainDouble(value, v)) return v;
  return Convert::ToDouble(value, 0);
}

bool TryPlainDecimal(UStringView text, int64_t& value) {
  // At most 18 digits always fit; a leading zero is left to the full
  // conversion (it may start a hexadecimal number).
  if (text.empty() || text.size() > 18 || (text[0] == u'0' && text.size() > 1)) return false;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = v;
  return true;
}

bool TryPlainDouble(UStringView text, double& value) {
  // "-"? digits ("." digits)? (("e" | "E") ("+" | "-")? digits)?, as the
  // full conversion reads it; anything else (blanks, "+", long texts) is
  // left to it. One pass checks the shape and gathers the digits.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr size_t kMaxChars = 40;
  const size_t n = text.size();
  if (n == 0 || n > kMaxChars) return false;
  const char16_t* s = text.data();
  const char16_t* const end = s + n;
  const bool negative = *s == u'-';
  if (negative) ++s;
  // Up to 19 digits the mantissa holds them all exactly.
  uint64_t mantissa = 0;
  const char16_t* const intStart = s;
  while (s < end && static_cast<unsigned>(*s - u'0') <= 9) mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - u'0');
  size_t digits = static_cast<size_t>(s - intStart);
  int places = 0;  // digits after the point
  if (s < end && *s == u'.') {
    const char16_t* const fracStart = ++s;
    while (s < end && static_cast<unsigned>(*s - u'0') <= 9) mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - u'0');
    places = static_cast<int>(s - fracStart);
    digits += static_cast<size_t>(places);
  }
  if (digits == 0) return false;
  int exponent = 0;
  if (s < end && (*s == u'e' || *s == u'E')) {
    ++s;
    bool negativeExponent = false;
    if (s < end && (*s == u'+' || *s == u'-')) negativeExponent = *s++ == u'-';
    const char16_t* const expStart = s;
    for (; s < end && *s >= u'0' && *s <= u'9'; ++s)
      if (exponent < 100000) exponent = exponent * 10 + (*s - u'0');
    if (s == expStart) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (s != end) return false;
  // A whole number of at most 2^53 and a power of ten of at most 22 are
  // both doubles exactly, so one multiplication or division rounds their
  // product or quotient correctly: the double nearest the text, which is
  // what the full conversion gives.
  const int power = exponent - places;
  if (digits <= 19 && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
    double v = static_cast<double>(mantissa);
    if (power >= 0) v *= kPowers[power];
    else v /= kPowers[-power];
    value = negative ? -v : v;
    return true;
  }
  // The shape is checked: every character is ASCII.
  char ascii[kMaxChars];
  for (size_t k = 0; k < n; ++k) ascii[k] = static_cast<char>(text[k]);
  double v = 0;
  const auto r = std::from_chars(ascii, ascii + n, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != ascii + n || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace kestrow
