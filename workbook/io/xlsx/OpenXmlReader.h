// The one object through which the workbook loader reads the XML parts of a
// package: it finds the workbook part, selects one part at a time by
// relationship, and offers element-level steps on the pull reader of the
// selected part. Markup-compatibility AlternateContent is resolved here, so
// the loaders only see the branch they can read.
//
// Element readers follow one protocol: standing on the start tag, read the
// attributes; an empty element ends with NextTag; otherwise remember
// RecordRawName, NextTag, and until AtEndElement(raw name) dispatch each
// child by RecordName, skipping the ones not understood (SkipElement), each
// child's reader leaving the reader on the tag after the child.
#pragma once

#include "platform/KeyedHash.h"
#include "platform/UString.h"
#include "workbook/io/xlsx/XlsxPackage.h"
#include "workbook/io/xml/XmlReader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrow {

// The namespace and relationship-type texts of one flavour of Office Open
// XML: transitional (ECMA-376) or strict (ISO/IEC 29500).
struct TOpenXmlNamespaces {
  bool Strict = false;
  UString Main;           // the spreadsheet main namespace
  UString Relationships;  // namespace of r:id attributes
  UString DrawingMain;
  UString OfficeDocumentType;
  UString SharedStringsType;
  UString StylesType;
  UString ThemeType;
  UString WorksheetType;

  static const TOpenXmlNamespaces& Get(bool strict);
};

// Markup-compatibility levels: which extension namespaces a Choice may require.
enum class TExcelFileFormat : int32_t { v2003, v2007, v2010, v2013, v2016, v2019 };

class TOpenXmlReader {
 public:
  // Nesting of entered Choice/Fallback branches allowed.
  static constexpr int32_t kMaxAlternateContentDepth = 100;

  // Finds the workbook part through the package relationship of the
  // transitional office-document type, else of the strict one (the package
  // is then strict). Neither: XlsErr 4.
  TOpenXmlReader(std::unique_ptr<IXlsxPackage> package, UString fileName);
  ~TOpenXmlReader();
  TOpenXmlReader(const TOpenXmlReader&) = delete;
  TOpenXmlReader& operator=(const TOpenXmlReader&) = delete;

  bool IsStrict() const { return FNamespaces->Strict; }
  const TOpenXmlNamespaces& Namespaces() const { return *FNamespaces; }
  const UString& FileName() const { return FFileName; }
  const UString& WorkbookUri() const { return FWorkbookUri; }

  // Parts. Each selection replaces the previous part.
  // The workbook part; its content type tells macros and templates.
  void SelectWorkbook(bool& hasMacros, bool& isTemplate);
  // The first part of that relationship type of the workbook part; false
  // (nothing selected, NextTag answers false) without one.
  bool SelectWorkbookPart(const UString& relationshipType, const UString& mainNamespace);
  bool SelectSST() { return SelectWorkbookPart(FNamespaces->SharedStringsType, FNamespaces->Main); }
  bool SelectStyles() { return SelectWorkbookPart(FNamespaces->StylesType, FNamespaces->Main); }
  // The part of the workbook relationship with that id; an id the workbook
  // part lacks raises EZipException KeyNotFound, as the package's lookup of
  // a relationship by id does; a target the package lacks the package's
  // error.
  void SelectSheet(const UString& relationshipId) { SelectPart(relationshipId, FNamespaces->Main); }
  void SelectPart(const UString& relationshipId, const UString& mainNamespace);
  void Deselect();
  // The name of the selected part; empty with none.
  const UString& CurrentPartName() const { return FCurrentPartName; }

  // A relative target resolved against the source part's folder, "/../"
  // segments removed.
  static UString ResolvePartUri(const UString& source, const UString& target);

  // Elements.
  // The next start or end tag; false at the end of the part or without a part.
  bool NextTag();
  // Whether the reader stands on a tag (the last move did not end the part).
  bool OnTag() const { return FXml && FOnTag; }
  bool Get_IsSimpleTag() const { return FOnTag && FXml->FIsEmptyElement; }
  // No part, or standing on an end tag; consumes nothing.
  bool AtEndElement() const { return !FXml || (FOnTag && FXml->FIsEndElement); }
  // The loop test of element readers: on an end tag it must be rawName's
  // (else XlsErr 4), which is consumed, and the answer is true. A part that
  // ends inside the element raises XlsErr 4.
  bool AtEndElement(const UString& rawName);
  bool AtEndElementAndPopAlternateContent(const UString& rawName);
  // The same test, leaving the reader on the end tag (for the fast lane to
  // go on after it).
  bool OnEndElement(const UString& rawName);
  // The fast lane of the pull reader (see XmlFlatLane.h): while standing
  // on a tag, and after what the lane took since, the characters that
  // follow the tag (children of a start tag, siblings after an end tag or
  // an empty element). What a loader takes this way it must read as it
  // would through the other steps.
  bool FlatWindow(const char16_t*& start, const char16_t*& limit) const {
    return InFlatLane() && FXml->FlatWindow(start, limit);
  }
  void TakeFlat(int64_t count) { FXml->TakeFlat(count); }
  // Whether unprefixed elements of the fast lane's window are in the
  // part's main namespace. The lane takes no declarations, so the answer
  // holds for all it takes until the reader next moves by a step.
  bool FlatInMainNamespace() const;
  // Moves past an element without child elements.
  void FinishTag();
  // Moves past the element and all it holds.
  void FinishTagAndIgnoreChildren();
  // The same for an element that is not read (what would be kept only for
  // writing the workbook back): nothing of it is held in memory.
  void SkipElement() { FinishTagAndIgnoreChildren(); }

  // The name switches get: the local name in the part's main namespace (of
  // either flavour), else namespace URI + ":" + local name; the empty text
  // for a namespace of more than kMaxSwitchNamespace characters. No word
  // of a switch is the name of an element of another namespace but the
  // markup-compatibility words, which are spelt with theirs.
  static constexpr size_t kMaxSwitchNamespace = 256;
  UString RecordName() const;
  const UString& RecordLocalName() const { return FXml->FLocalName; }
  const UString& RecordRawName() const { return FXml->FFullName; }
  // Valid until the reader moves.
  const UString& RecordNamespace() const;
  // Whether the current element is in the part's main namespace. An
  // element of any other namespace (or of a prefix without a binding) is
  // none of the spreadsheet's, whatever its local name: readers pass it
  // over whole.
  bool InMainNamespace() const {
    const TNamespaceStack::TNamespace* ns = FXml->FindElementNamespace();
    return ns != nullptr && IsMainNamespace(*ns);
  }
  // Whether the current element is the main namespace's of that local name.
  bool IsMainElement(UStringView localName) const { return FXml->FLocalName == localName && InMainNamespace(); }
  // The local name of an element of the main namespace when it is one
  // character long; NUL for any other element.
  char16_t MainNameChar() const {
    const char16_t c = FXml->GetLocalNameChar();
    return c != u'\0' && InMainNamespace() ? c : u'\0';
  }
  // The element's text; the reader then stands after its end tag.
  void ReadValueAsString(UString& text);

  void PushAlternateContent(TExcelFileFormat level);
  void PopAlternateContent();

  // The spreadsheet's attributes of the current start tag, by name: the
  // unprefixed ones (an attribute of another namespace of the same local
  // name is passed over). An empty value counts as absent.
  UString GetAttribute(UStringView name) { return FXml->GetAttribute(name); }
  UString GetAttribute(UStringView name, UStringView namespaceUri) { return FXml->GetAttribute(name, namespaceUri); }
  // The same without a copy; valid until the reader moves.
  UStringView GetAttributeView(UStringView name) {
    UStringView value;
    return FXml->FindAttribute(name, value) ? value : UStringView();
  }
  // The relationship-id attribute (r:id), in the relationships namespace of
  // either flavour.
  UString GetRelationship(UStringView name);
  bool HasAttribute(UStringView name) { return !GetAttributeView(name).empty(); }
  // Invalid texts: DzdErr 1 for booleans, EConvertError for numbers. A
  // double may also be NaN, INF or -INF, as XML writes them.
  bool GetAttributeAsBool(UStringView name, bool defaultValue) { return AsBool(GetAttributeView(name), defaultValue); }
  int32_t GetAttributeAsInt(UStringView name, int32_t defaultValue) { return AsInt(GetAttributeView(name), defaultValue); }
  int64_t GetAttributeAsLong(UStringView name, int64_t defaultValue) {
    return AsLong(GetAttributeView(name), defaultValue);
  }
  double GetAttributeAsDouble(UStringView name, double defaultValue) {
    return AsDouble(GetAttributeView(name), defaultValue);
  }
  // The same conversions of an attribute's text (empty: absent), for the
  // attributes of the fast lane.
  static bool AsBool(UStringView value, bool defaultValue);
  static int32_t AsInt(UStringView value, int32_t defaultValue);
  static int64_t AsLong(UStringView value, int64_t defaultValue);
  static double AsDouble(UStringView value, double defaultValue);

 private:
  bool InFlatLane() const { return FXml && FOnTag; }
  // Whether a namespace the XML reader holds is the part's main one, of
  // either flavour.
  bool IsMainNamespace(const TNamespaceStack::TNamespace& ns) const {
    return SameText(ns.first, FMainNamespace) || SameText(ns.first, FOtherMainNamespace);
  }
  // Whole texts compared as bytes: most elements of a sheet ask, the
  // fast lane's rows aside.
  static bool SameText(const UString& a, const UString& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  }
  // Whether the current element is the markup-compatibility one of that
  // local name.
  bool IsMarkupCompatibilityElement(UStringView localName) const;
  void SelectPartByName(const UString& partName, const UString& mainNamespace);
  // After the pull reader moved (ok: it stands on a tag): AlternateContent
  // starts are resolved and ends of entered branches left, until a tag the
  // loader may see stands or the part ends.
  bool Settle(bool ok);
  // Standing on an AlternateContent start tag: enters the branch to read or
  // passes the whole construct; the result of the last move.
  bool EnterAlternateContent();
  // Just after the end of an entered branch: the rest of the construct is
  // passed; the result of the move after its end tag.
  bool LeaveAlternateContent();
  // Reads on to the next end tag, passing whole elements; a part that ends
  // first raises XlsErr 4.
  void PassToEndTag();
  bool IsChoiceSupported(const UString& required, UString& namespaceUri);
  bool IsBranchEnd();
  [[noreturn]] static void FileInvalid();
  // The workbook part's relationships, read from the package once: every
  // sheet is found through them, and a copy per sheet would make a
  // workbook of many sheets cost their square.
  const std::vector<TXlsxRelationship>& WorkbookRelationships();

  std::unique_ptr<IXlsxPackage> FPackage;
  bool FWorkbookRelationshipsRead = false;
  std::vector<TXlsxRelationship> FWorkbookRelationships;
  // Positions of FWorkbookRelationships in the order of their ids (the
  // first of equal ids first): four bytes a relationship.
  std::vector<uint32_t> FWorkbookRelationshipIds;
  const TOpenXmlNamespaces* FNamespaces;
  UString FFileName;
  UString FWorkbookUri;
  UString FCurrentPartName;
  std::unique_ptr<TStream> FPartStream;
  std::unique_ptr<TXmlReader> FXml;  // after the stream it reads: freed first
  UString FMainNamespace;
  UString FOtherMainNamespace;  // the same namespace of the other flavour
  bool FOnTag = false;
  std::vector<TExcelFileFormat> FAlternateContentLevels;
  TExcelFileFormat FAlternateContentLevel = TExcelFileFormat::v2007;
  int32_t FAlternateContentDepth = 0;
  std::vector<UString> FAlternateContentNamespaces;
};

// Quick readings of the plain texts that fill sheets, giving what
// Convert::ToInt64 and Convert::ToDouble (invariant) give for them; false
// for any other text, which is then left to those conversions. Plain: up
// to 18 decimal digits without a leading zero; "-"? digits ("." digits)?
// (("e" | "E") ("+" | "-")? digits)? of at most 40 characters that is a
// finite double.
bool TryPlainDecimal(UStringView text, int64_t& value);
bool TryPlainDouble(UStringView text, double& value);

// The element protocol of the loaders: each child of the element the reader
// is on is handed to readChild, which must leave the reader on the tag after
// it; the reader ends after the element.
template <class F>
void ForEachChild(TOpenXmlReader& reader, F&& readChild) {
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return;
  }
  const UString raw = reader.RecordRawName();
  reader.NextTag();
  while (!reader.AtEndElement(raw)) readChild();
}

}  // namespace kestrow
