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

// Prefix scopes. Each prefix ("" for the default namespace) has its own
// stack of bindings, innermost last, and the bindings are also kept in the
// order they were made, so that closing a scope pops only what it declared
// and no lookup walks the declarations in scope, however many there are.
// Every namespace text in scope is held once: the texts a lookup answers
// are the same object for the same namespace, so callers compare them by
// address and keep no copies.
class TNamespaceStack {
 public:
  TNamespaceStack();
  TNamespaceStack(const TNamespaceStack&) = delete;
  TNamespaceStack& operator=(const TNamespaceStack&) = delete;
  int Level = 1;
  bool PendingDecrement = false;

  // Binds prefix at the current level. A prefix bound twice at one level
  // is an attribute repeated in one start tag: "Invalid XML file."
  void Add(const UString& prefix, const UString& uri);
  // The namespace bound to prefix; nullptr when none is. Valid while the
  // binding is in scope.
  const UString* Find(UStringView prefix) const;
  bool TryGetValue(const UString& prefix, UString& uri) const;
  // The text held for a namespace some binding in scope has (the empty one
  // always); nullptr when none has it.
  const UString* Held(UStringView uri) const;
  // The text held for the empty namespace, what an attribute without a
  // prefix is in.
  const UString* NoNamespace() const { return FNoNamespace; }
  // The default namespace of what follows the tag read last (its children,
  // or after an end tag or an empty element its siblings).
  const UString* DefaultAfterTag() const;
  void IncLevel();
  void DoDecLevel();
  // Declarations made at the current level, newest first; their prefixes
  // join used.
  std::vector<std::pair<UString, UString>> GetPrefixes(TTextSet& used) const;

 private:
  struct TBinding {
    int Level;
    const UString* Uri;  // the key of its entry in FUris
  };
  using TPrefixEntry = std::pair<const UString, std::vector<TBinding>>;
  TTextMap<std::vector<TBinding>> FByPrefix;
  // The namespaces of the bindings in scope, each with how many have it.
  TTextMap<int64_t> FUris;
  // Every binding in the order made: the stack it went on, and its level.
  struct TMade {
    TPrefixEntry* Entry;
    int Level;
  };
  std::vector<TMade> FOrder;
  const std::vector<TBinding>* FDefaults;
  const UString* FNoNamespace;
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
  // The same without a copy: the namespace of the current element, of a
  // prefix (none for ""), as the namespace stack holds it; valid until the
  // reader moves. A prefix without a binding raises "Namespace not found."
  const UString& ElementNamespace() const;
  const UString& PrefixNamespace(UStringView prefix) const;

  UString GetAttribute(UStringView name);
  UString GetAttribute(UStringView name, UStringView namespaceUri);
  // The value of the attribute GetAttribute would answer; nullptr when the
  // tag has none. Valid until the next move of the reader.
  const UString* FindAttribute(UStringView name, UStringView namespaceUri = {});
  int AttributeCount() const { return FAttCount + static_cast<int>(FAttExtra.size()); }
  // The attributes in document order.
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
  // gives (the lane takes no declarations); nullptr when none is bound.
  const UString* FlatDefaultNamespace() const { return FNamespaces.DefaultAfterTag(); }

 private:
  char16_t TagChar();
  void ReadName();
  void ReadNameInto(UString& full, UString& prefix, UString& local);
  // After a name: whether the tag ended (with > or />) instead of having
  // attributes.
  bool EndOfTagAfterWhitespace();
  void ReadAttributes();
  // After the whole tag: the later attributes keyed by namespace and local
  // name (the tag may declare a prefix after using it).
  void FixAttExtra();
  // The attribute just read in place against the fixed ones before it.
  void CheckNewFixedAtt();
  // Fixed attributes of one local name and different prefixes: whether
  // their prefixes name one namespace.
  void CheckFixedNamespaces() const;
  // The namespace of an attribute; nullptr for an undeclared prefix.
  const UString* AttNamespace(const TXmlAtt& a) const;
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
  // Attributes past the fixed ones, and their places by namespace and
  // local name; the table is dropped, not cleared, when a tag had any (a
  // table's clear costs its buckets, however few entries it holds).
  std::vector<TXmlAtt> FAttExtra;
  TTextMap<int> FAttExtraIndex;
  bool FFixedNamesMeet = false;
  TXmlAtt FAttScratch;  // an attribute being read that may not stay
  UString FAttFullName;
};

}  // namespace kestrow
