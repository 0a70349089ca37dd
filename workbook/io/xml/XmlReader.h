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

#include "platform/KeyedHash.h"
#include "workbook/core/Streams.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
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
  // A cell holds at most 32767 characters; a text of millions more comes
  // from no spreadsheet program, and reading it whole costs its size twice.
  static constexpr int MaxTextLength = 1 << 24;
  static constexpr int MaxAttributes = 65536;
};

// The white space of XML: between attributes, around "=", in tags.
inline bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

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
  // The default namespace of what follows the tag read last (its children,
  // or after an end tag or an empty element its siblings).
  bool DefaultAfterTag(UString& uri) const;
  void IncLevel();
  void DoDecLevel();
  // Declarations made at the current level, newest first; their prefixes
  // join used.
  std::vector<std::pair<UString, UString>> GetPrefixes(TTextSet& used) const;

 private:
  struct TNamespaceAndLevel {
    int Level;
    UString Prefix;
    UString Uri;
  };
  std::vector<TNamespaceAndLevel> FList;
  TTextMap<std::vector<int>> FIndex;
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

  // The characters the fast lane may scan (see XmlFlatLane.h): from the
  // reader's position, right after Read or after what the lane took since,
  // to the end of what the buffer holds; *limit is a NUL. False when the
  // lane is closed (nothing buffered, or too near the nesting limit).
  bool FlatWindow(const char16_t*& start, const char16_t*& limit) const;
  // Moves past count characters of the window, leaving the reader where
  // Read would stand had it read the elements they hold.
  void TakeFlat(int64_t count) { FReader->Take(count); }
  // The namespace of the unprefixed elements in the window FlatWindow
  // gives (the lane takes no declarations).
  bool FlatDefaultNamespace(UString& uri) const;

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
  void ScanToCloseTag(bool keep, UString& declarations, UString& xml, TTextSet& usedPrefixes);
  void NoteUsedPrefix(const UString& prefix, UString& declarations, TTextSet& usedPrefixes);
  void StandOnEndTag();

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
