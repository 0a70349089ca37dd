// A forward-only XML pull reader for the XML parts of workbook packages.
//
// TXmlStreamReader turns the bytes of a stream into UTF-16 characters (UTF-8
// or UTF-16 in either byte order, told from the first bytes only). TXmlReader
// moves from tag to tag with Read and answers names, namespaces, attributes
// and the text content of the current element. There is no document type
// support: a DOCTYPE is refused, and only the five predefined entities and
// character references are expanded, so no input can grow beyond its size.
// Every failure raises Exception with one of the texts of XmlMessages.
#pragma once

#include "workbook/core/Streams.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrow {

enum class XmlErr { InvalidXml, EndOfFile, NamespaceNotFound, Unexpected, InvalidCharacters };

struct XmlMessages {
  static UString Text(XmlErr err);
  [[noreturn]] static void Raise(XmlErr err);
};

// Bounds that keep hostile input from costing more than its size suggests.
struct XmlLimits {
  static constexpr int MaxDepth = 4096;
  static constexpr int MaxNameLength = 4096;
  static constexpr int MaxAttributeLength = 1 << 24;
  static constexpr int MaxTextLength = 1 << 26;
  static constexpr int MaxAttributes = 65536;
};

enum class TXmlEncodingKind { Utf8, Utf16LE, Utf16BE, Given };

class TXmlStreamReader {
 public:
  static constexpr int BufferBytes = 0x8300;

  // Reads from the stream's current position; the stream is not owned.
  explicit TXmlStreamReader(TStream& stream);

  TXmlEncodingKind EncodingKind() const { return FEncodingKind; }

  // The next character; "Reached the end of the xml file." at the end.
  char16_t NextChar() {
    if (FCharPos >= FCharEnd && !Refill()) XmlMessages::Raise(XmlErr::EndOfFile);
    return FChars[static_cast<size_t>(FCharPos++)];
  }
  char16_t PeekChar() {
    if (FCharPos >= FCharEnd && !Refill()) XmlMessages::Raise(XmlErr::EndOfFile);
    return FChars[static_cast<size_t>(FCharPos)];
  }
  // Only after the caller's own Eof test.
  char16_t NextCharNotEOF() { return FChars[static_cast<size_t>(FCharPos++)]; }
  void MoveNext() { ++FCharPos; }
  // One step back; always possible once after a character was taken.
  void Backup(char16_t c);
  UString NextString(int count);
  int CharsInBuffer();
  bool Eof() { return FCharPos >= FCharEnd && !Refill(); }
  // The characters that can be taken without a refill are [Here(), Limit());
  // Take(n) takes n of them. Readers scan runs of ordinary characters in
  // place instead of one call per character. *Limit() is always NUL.
  const char16_t* Here() const { return FChars.data() + FCharPos; }
  const char16_t* Limit() const { return FChars.data() + FCharEnd; }
  void Take(int64_t n) { FCharPos += static_cast<int>(n); }

 private:
  void DetectXmlEncoding();
  void AddToBuffer(const uint8_t* bytes, int count);
  void FillBuffer();
  // Fills until characters arrive or the stream ends; whether any arrived.
  bool Refill();

  TStream& FStream;
  TXmlEncodingKind FEncodingKind = TXmlEncodingKind::Utf8;
  std::vector<uint8_t> FBytes;
  int FByteCount = 0;
  std::vector<char16_t> FChars;
  int FCharPos = 1;
  int FCharEnd = 1;
  bool FStreamExhausted = false;
};

struct TXmlAtt {
  UString Name;
  UString Value;
  UString Prefix;
};

// Prefix scopes: declarations in order with the nesting level that made
// them, and an index by prefix so lookups never walk the whole list.
class TNamespaceStack {
 public:
  TNamespaceStack();
  int Level = 1;
  bool PendingDecrement = false;

  void Add(const UString& prefix, const UString& uri);
  bool TryGetValue(const UString& prefix, UString& uri);
  void IncLevel();
  void DoDecLevel();
  // Declarations made at the current level, newest first; their prefixes
  // join used.
  std::vector<std::pair<UString, UString>> GetPrefixes(std::unordered_set<UString>& used) const;

 private:
  struct TNamespaceAndLevel {
    int Level;
    UString Prefix;
    UString Uri;
  };
  std::vector<TNamespaceAndLevel> FList;
  std::unordered_map<UString, std::vector<int>> FIndex;
};

// An element of the simplest shape, read in place by
// TXmlReader::PeekFlatElement: a start tag with attributes, then either
// nothing more ("/>"), or at most one child of only text, then the end
// tag. The views point into the reader's buffer and stay valid until the
// reader moves on (TakeFlatElement included).
struct TXmlFlatElement {
  static constexpr int MaxAtts = 11;
  UStringView Name;
  std::array<UStringView, MaxAtts> AttNames;
  std::array<UStringView, MaxAtts> AttValues;
  int AttCount = 0;
  bool Empty = false;     // written "<name .../>"
  bool HasChild = false;
  UStringView ChildName;
  UStringView ChildText;
  int64_t Length = 0;     // characters from the reader's position to past the end tag

  // The first attribute of that name, as GetAttribute answers it.
  UStringView Attribute(UStringView name) const {
    for (int i = 0; i < AttCount; ++i)
      if (AttNames[static_cast<size_t>(i)] == name) return AttValues[static_cast<size_t>(i)];
    return {};
  }
};

class TXmlReader {
 public:
  static constexpr int FixedAtts = 11;

  explicit TXmlReader(TStream& stream);

  bool Read();
  bool Eof() { return FReader->Eof(); }

  bool FIsEndElement = false;
  bool FIsEmptyElement = false;
  UString FFullName;
  UString FLocalName;
  UString FPrefix;

  char16_t GetLocalNameChar() const { return FLocalName.size() == 1 ? FLocalName[0] : u'\0'; }
  void GetNamespace(UString& uri);
  void LookupNamespace(const UString& prefix, UString& uri);

  UString GetAttribute(UStringView name);
  UString GetAttribute(UStringView name, UStringView namespaceUri);
  // The value of the attribute GetAttribute would answer; nullptr when the
  // tag has none. Valid until the next move of the reader.
  const UString* FindAttribute(UStringView name, UStringView namespaceUri = {});
  int AttributeCount() const { return FAttCount + static_cast<int>(FAttExtra.size()); }
  void GetAttributes(std::vector<TXmlAtt>& atts) const;

  void ReadElementContentAsString(UString& text);
  int32_t ReadElementContentAsInt();
  bool TryReadElementContentAsString(UString& text);
  void ReadStartElement(const UString& name);
  // Moves past the current element and everything in it; what the Read
  // after it answered.
  bool Skip();
  void ReadUntilCloseTag(UString& xml);
  void ReadOuterXml(UString& xml);
  void ReadUntilTag(const UString& localName, const UString& namespaceUri, UString& text);

  TXmlStreamReader& Reader() { return *FReader; }

  // A fast lane for long runs of small elements (the cells of a row). Only
  // right after Read, and after elements taken here since: the next element
  // after the tag Read stood on (its first child when it is a start tag that
  // is not empty, else its next sibling) when it is a flat element
  // lying whole in the buffer, without prefixes, namespace declarations,
  // references, escapes, comments, carriage returns or other markup (text
  // before it, which Read passes over too, is allowed). Anything else
  // answers false and leaves the reader as it was, so that Read goes on
  // with it; TakeFlatElement then moves past an element found, leaving the
  // reader where Read would stand had it read the element and its end tag.
  //
  // The other peeks extend the lane to an element of flat children (a row):
  // each looks from offset characters past the reader's position (the
  // Length of what was peeked before it), so that a whole element can be
  // checked before anything of it is used. PeekFlatStartTag reads a start
  // tag only (Length: through its ">", Empty when "/>"); PeekEndTag an end
  // tag written exactly "</" name ">" (after text). Take(count) moves past
  // everything peeked, which must close every element it opens.
  bool PeekFlatElement(TXmlFlatElement& element, int64_t offset = 0);
  bool PeekFlatStartTag(TXmlFlatElement& element, int64_t offset = 0);
  bool PeekEndTag(UStringView name, int64_t offset, int64_t& length);
  void TakeFlatElement(const TXmlFlatElement& element) { FReader->Take(element.Length); }
  void TakeFlat(int64_t count) { FReader->Take(count); }

 private:
  char16_t TagChar();
  void ReadName();
  void ReadNameInto(UString& full, UString& prefix, UString& local);
  // After a name: whether the tag ended (with > or />) instead of having
  // attributes.
  bool EndOfTagAfterWhitespace();
  void ReadAttributes();
  void FixAttExtra();
  void ClearAttributes();
  void SkipCommentOrCData(UString* cdataText);
  void SkipProcessingInstruction();
  UString Unquote();
  void TryUnescape(UString& out);
  void ScanToCloseTag(bool keep, UString& declarations, UString& xml, std::unordered_set<UString>& usedPrefixes);
  void NoteUsedPrefix(const UString& prefix, UString& declarations, std::unordered_set<UString>& usedPrefixes);
  void StandOnEndTag();
  // Whether the fast lane may look from offset; start: where.
  bool FlatLaneOpen(int64_t offset, const char16_t*& start) const;

  std::unique_ptr<TXmlStreamReader> FReader;
  TNamespaceStack FNamespaces;
  std::array<TXmlAtt, FixedAtts> FAtts;
  int FAttCount = 0;
  std::vector<TXmlAtt> FPendingExtra;
  std::map<UString, TXmlAtt> FAttExtra;
  TXmlAtt FAttScratch;  // an attribute being read that may not stay
  UString FAttFullName;
};

}  // namespace kestrow
