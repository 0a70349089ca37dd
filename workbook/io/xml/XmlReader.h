// A forward-only XML pull reader for the XML parts of workbook packages.
//
// TXmlStreamReader turns the bytes of a stream into UTF-16 characters (UTF-8
// or UTF-16 in either byte order, told from the first bytes only). TXmlReader
// moves from tag to tag with Read and answers names, namespaces, attributes
// and the text content of the current element. There is no document type
// support: a DOCTYPE is refused, and only the five predefined entities and
// character references are expanded, so no input can grow beyond its size.
// Every failure raises Exception with one of the texts of XmlMessages, but
// for a document past one of XmlLimits.
#pragma once

#include "platform/KeyedHash.h"
#include "workbook/core/Streams.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrow {

enum class XmlErr { InvalidXml, EndOfFile, NamespaceNotFound, Unexpected, InvalidCharacters };

struct XmlMessages {
  static UString Text(XmlErr err);
  [[noreturn]] static void Raise(XmlErr err);
};

// Bounds that keep hostile input from costing more than its size suggests.
// Past any of them the reader raises XlsErr 0x64, which names the bound:
// a document past one may be well-formed, so "Invalid XML file." would
// blame the file for what is only this program's limit.
struct XmlLimits {
  static constexpr int MaxDepth = 4096;
  static constexpr int MaxNameLength = 4096;
  static constexpr int MaxAttributeLength = 1 << 24;
  // A cell holds at most 32767 characters; a text of millions more comes
  // from no spreadsheet program, and reading it whole costs its size twice.
  static constexpr int MaxTextLength = 1 << 24;
  // Attributes and namespace declarations of one start tag together.
  static constexpr int MaxAttributes = 65536;
  // The names and values of one start tag's attributes together: room for
  // the longest value beside some dozens of ordinary attributes. Real
  // writers put some hundreds of characters in a tag; a tag of thousands
  // of long names would otherwise be held whole until the next one. Past
  // it, XlsErr 0x64.
  static constexpr int MaxTagText = MaxAttributeLength + (1 << 16);
  // The prefixes and namespaces of the declarations in scope, each
  // distinct text counted once: real documents declare some dozens of
  // namespaces of some dozens of characters.
  static constexpr int MaxNamespaceText = 1 << 22;

  // Raises XlsErr 0x64: count of what (a plural: "attributes of ...") past
  // limit.
  [[noreturn]] static void Exceeded(UStringView what, int64_t count, int64_t limit);
  // The text of one element (or of one string made of several) at length
  // characters: past MaxTextLength, Exceeded.
  static void CheckTextLength(size_t length) {
    if (length > static_cast<size_t>(MaxTextLength)) TextTooLong(length);
  }
  [[noreturn]] static void TextTooLong(size_t length);
};

// The namespace of the xml prefix, bound in every document.
inline constexpr UStringView kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
// The namespace of the declarations themselves: the xmlns prefix is bound
// to it by definition, and a document never declares it.
inline constexpr UStringView kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

// A quick hash of a name or a namespace text, four characters a step, for
// tables that check what it finds or turn to the keyed hash when a file
// chooses texts that meet under it.
uint64_t XmlQuickHash(UStringView text);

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
//
// A declaration looks up its prefix and its namespace once each when it
// is made; closing its scope looks up nothing. A prefix or a namespace no
// longer bound keeps its entry, so that elements that declare the same
// prefixes one after another reuse them; the entries no binding holds are
// dropped together once they hold about as much as those in scope, which
// costs each declaration a bounded share.
class TNamespaceStack {
 public:
  // A namespace text and what its entry knows: the bindings in scope that
  // have it, and a number that tells it from every other namespace held.
  // Numbers are never given twice: an entry dropped and made again for the
  // same text gets a new one.
  struct THeld {
    int64_t Bindings = 0;
    uint64_t Id = 0;
  };
  using TNamespace = std::pair<const UString, THeld>;

  TNamespaceStack();
  TNamespaceStack(const TNamespaceStack&) = delete;
  TNamespaceStack& operator=(const TNamespaceStack&) = delete;
  int Level = 1;
  bool PendingDecrement = false;

  // Binds prefix at the current level. "Invalid XML file." for a prefix
  // bound twice at one level (an attribute repeated in one start tag) and
  // for a declaration of the reserved prefixes or namespaces: xml may be
  // bound again, but only to its own namespace; xmlns is never declared;
  // no other prefix, nor the default namespace, takes either namespace.
  void Add(UStringView prefix, UStringView uri);
  // The namespace bound to prefix; nullptr when none is. Valid while the
  // binding is in scope.
  const UString* Find(UStringView prefix) const {
    const TNamespace* ns = FindNamespace(prefix);
    return ns != nullptr ? &ns->first : nullptr;
  }
  const TNamespace* FindNamespace(UStringView prefix) const;
  bool TryGetValue(const UString& prefix, UString& uri) const;
  // The entry of a namespace some binding in scope has (the empty one
  // always); nullptr when none has it.
  const TNamespace* HeldNamespace(UStringView uri) const;
  const UString* Held(UStringView uri) const {
    const TNamespace* ns = HeldNamespace(uri);
    return ns != nullptr ? &ns->first : nullptr;
  }
  // The empty namespace, what an attribute without a prefix is in.
  const TNamespace& NoNamespaceEntry() const { return *FNoNamespace; }
  const UString* NoNamespace() const { return &FNoNamespace->first; }
  // The default namespace of what follows the tag read last (its children,
  // or after an end tag or an empty element its siblings).
  const TNamespace* DefaultEntryAfterTag() const;
  void IncLevel();
  void DoDecLevel();
  // Declarations made at the current level, newest first; their prefixes
  // join used.
  std::vector<std::pair<UString, UString>> GetPrefixes(TTextSet& used) const;

  // What the declarations cost so far: lookups of a prefix or a namespace
  // text in the tables (each hashes the text), and entries visited while
  // dropping those no binding holds.
  int64_t Lookups() const { return FLookups; }
  int64_t SweptEntries() const { return FSwept; }

 private:
  struct TBinding {
    int Level;
    TNamespace* Uri;
  };
  using TPrefixEntry = std::pair<const UString, std::vector<TBinding>>;
  // An entry of either table turned bound or unbound; the texts counted
  // are those of the entries in scope and of those waiting to be dropped.
  void Bound(size_t chars);
  void Unbound(size_t chars);
  void DropUnbound();
  // The entries of a prefix and of a namespace text, nullptr for none.
  // Each goes through a small cache of the entries found last, by the
  // quick hash of its text: a hit costs the quick hash and one comparison,
  // a miss (or a text a file chose to meet another there) the tables' own
  // keyed lookup.
  TPrefixEntry* LookupPrefix(UStringView prefix) const;
  TNamespace* LookupUri(UStringView uri) const;

  TTextMap<std::vector<TBinding>> FByPrefix;
  TTextMap<THeld> FUris;
  // Every binding in the order made: the stack it went on, and its level.
  struct TMade {
    TPrefixEntry* Entry;
    int Level;
  };
  std::vector<TMade> FOrder;
  const std::vector<TBinding>* FDefaults;
  const TNamespace* FNoNamespace;
  static constexpr size_t kCacheSlots = 256;
  mutable std::array<TPrefixEntry*, kCacheSlots> FPrefixCache{};
  mutable std::array<TNamespace*, kCacheSlots> FUriCache{};
  uint64_t FNextId = 0;
  int64_t FBoundEntries = 0;
  int64_t FBoundText = 0;
  int64_t FUnboundEntries = 0;
  int64_t FUnboundText = 0;
  int64_t FLookups = 0;
  int64_t FSwept = 0;
};

class TXmlReader {
 public:
  // The attributes of a tag of up to FixedAtts are found by a walk over
  // them; those of a larger tag through a table.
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
  const UString& ElementNamespace() const { return ElementNamespaceEntry().first; }
  const UString& PrefixNamespace(UStringView prefix) const;
  // The namespace stack's entry of the current element's namespace, whose
  // number tells it from every other namespace the reader has held: a
  // caller that asks of many elements whether they are in one namespace
  // compares that number instead of the text. The first raises as
  // ElementNamespace does; the second answers nullptr for an element whose
  // prefix has no binding.
  const TNamespaceStack::TNamespace& ElementNamespaceEntry() const;
  const TNamespaceStack::TNamespace* FindElementNamespace() const { return FNamespaces.FindNamespace(FPrefix); }

  // The value of an attribute by its namespace and local name; empty when
  // the tag has none. Without a namespace only an unprefixed attribute
  // answers (an attribute without a prefix is in no namespace, whatever
  // the default); with one, only an attribute whose prefix is bound to it.
  // A prefix without a binding puts its attribute out of every lookup.
  UString GetAttribute(UStringView name);
  UString GetAttribute(UStringView name, UStringView namespaceUri);
  // The value of the attribute GetAttribute would answer, in place (its
  // data is never null, even when it is empty); false when the tag has
  // none. Valid until the next move of the reader.
  bool FindAttribute(UStringView name, UStringView namespaceUri, UStringView& value);
  bool FindAttribute(UStringView name, UStringView& value) { return FindAttribute(name, UStringView(), value); }
  int AttributeCount() const { return static_cast<int>(FAtts.size()); }
  // The attributes in document order.
  void GetAttributes(std::vector<TXmlAtt>& atts) const;

  // What reading attributes cost so far: characters stored (each name and
  // value once, as written or as its references give it), and slots of
  // the table that finds the later attributes of a tag visited by its
  // lookups (each lookup hashes a local name once).
  int64_t AttributeCharsKept() const { return FAttCharsKept; }
  int64_t AttributeProbes() const { return FAttProbes; }
  // The quick hash the table starts with (a file may choose names that
  // meet under it; the table then turns to the keyed hash).
  static uint64_t QuickNameHash(UStringView name) { return XmlQuickHash(name); }
  const TNamespaceStack& Namespaces() const { return FNamespaces; }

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
  const TNamespaceStack::TNamespace* FlatDefaultNamespaceEntry() const { return FNamespaces.DefaultEntryAfterTag(); }

 private:
  // An attribute of the current tag: its written name and its value, back
  // to back in FAttText. The prefix is what stands before the name's last
  // colon.
  struct TAttSpan {
    uint32_t Start;
    uint32_t PrefixEnd;   // the last colon, or Start when there is none
    uint32_t LocalStart;
    uint32_t ValueStart;  // where the name ends
    uint32_t ValueEnd;
  };
  UStringView Text(uint32_t from, uint32_t to) const { return UStringView(FAttText.data() + from, to - from); }
  UStringView Prefix(const TAttSpan& a) const { return Text(a.Start, a.PrefixEnd); }
  UStringView Local(const TAttSpan& a) const { return Text(a.LocalStart, a.ValueStart); }
  UStringView Value(const TAttSpan& a) const { return Text(a.ValueStart, a.ValueEnd); }

  char16_t TagChar();
  void ReadName();
  void ReadNameInto(UString& full, UString& prefix, UString& local);
  // After a name: whether the tag ended (with > or />) instead of having
  // attributes.
  bool EndOfTagAfterWhitespace();
  void ReadAttributes();
  // An attribute's name and its value, appended to FAttText: at once when
  // all of it stands in the buffer as it is stored (false, having taken
  // nothing, otherwise), or step by step.
  bool TakeWholeAttribute(TAttSpan& a);
  void ReadAttributeName(TAttSpan& a);
  void ReadAttributeValue(char16_t quote, uint32_t valueStart);
  // The attribute just read against the fixed ones before it.
  void CheckNewFixedAtt();
  // Fixed attributes of one local name and different prefixes: whether
  // their prefixes name one namespace.
  void CheckFixedNamespaces() const;
  // After the whole tag (which may declare a prefix after using it): the
  // attributes of a tag of more than FixedAtts keyed by namespace and local
  // name, each later one checked against all before it.
  void IndexAttributes();
  // FindAttribute for a tag of more than FixedAtts attributes.
  bool FindIndexedAttribute(UStringView name, UStringView namespaceUri, UStringView& value);
  // The namespace of a fixed attribute; nullptr for an undeclared prefix.
  const TNamespaceStack::TNamespace* AttNamespace(const TAttSpan& a) const;
  // The table's key of a local name in a namespace: a quick hash, or the
  // keyed one once the quick one has put a tag's names on long runs of
  // slots (FAttKeyed).
  uint64_t AttKey(const TNamespaceStack::TNamespace& ns, UStringView local) const;
  // Places attribute i in the table; false when that took more than
  // kMaxProbes slots.
  bool PlaceAttribute(size_t i);
  static constexpr int kMaxProbes = 32;
  void ClearAttributes();
  void SkipCommentOrCData(UString* cdataText);
  void SkipProcessingInstruction();
  // After "&": the reference up to its ";", and what it stands for written
  // at out (one unit, or a surrogate pair); the count written. A name (what
  // stands between "&" and ";") of kMaxReferenceName characters or more is
  // invalid XML.
  static constexpr size_t kMaxReferenceName = 11;
  size_t Unquote(char16_t* out);
  // After "_" with "x" next: the escape "_xHHHH_" as the unit it stands
  // for, or what was taken of it as written when it is none (up to "_x"
  // and four hex digits); the count written at out.
  size_t TryUnescape(char16_t* out);
  // Room that either of them writes at most.
  static constexpr size_t kMaxEscapeUnits = 6;
  void ScanToCloseTag(bool keep, UString& declarations, UString& xml, TTextSet& usedPrefixes);
  void NoteUsedPrefix(const UString& prefix, UString& declarations, TTextSet& usedPrefixes);
  void StandOnEndTag();

  // The characters of a tag's attributes, its room grown here: by
  // doubling, but never past the tag's limit (the last step goes right to
  // it), so that the text is never moved into room of twice the limit.
  class TTagText {
   public:
    const char16_t* data() const { return FData.get(); }
    size_t size() const { return FSize; }
    size_t capacity() const { return FRoom; }
    // Room for n more characters, within the limit (XlsErr 0x64 past it).
    void Room(size_t n) {
      if (FSize + n > FRoom) Grow(FSize + n);
    }
    // After Room.
    void Append(const char16_t* from, size_t n) {
      char16_t* to = FData.get() + FSize;
      if (n <= 8) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
      } else {
        std::memcpy(to, from, n * sizeof(char16_t));
      }
      FSize += n;
    }
    void Cut(size_t size) { FSize = size; }
    // Empty again; a text of more than keep characters gives its room back.
    void Clear(size_t keep);

   private:
    void Grow(size_t need);
    std::unique_ptr<char16_t[]> FData;
    size_t FSize = 0;
    size_t FRoom = 0;
  };

  std::unique_ptr<TXmlStreamReader> FReader;
  TNamespaceStack FNamespaces;
  // The attributes of the current tag (declarations are not kept here).
  TTagText FAttText;
  std::vector<TAttSpan> FAtts;
  bool FFixedNamesMeet = false;
  // For a tag of more than FixedAtts attributes: each one's namespace and
  // key (nullptr for a fixed one of an undeclared prefix, which no lookup
  // finds), and an open-addressed table of their places plus
  // one, its size a power of two at least twice their number.
  std::vector<const TNamespaceStack::TNamespace*> FAttNamespaces;
  std::vector<uint64_t> FAttKeys;
  std::vector<uint32_t> FAttSlots;
  bool FAttKeyed = false;
  int64_t FAttCharsKept = 0;
  int64_t FAttProbes = 0;
};

}  // namespace kestrow
