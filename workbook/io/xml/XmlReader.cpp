#include "workbook/io/xml/XmlReader.h"

#include "platform/Errors.h"
#include "platform/Latin1.h"
#include "workbook/core/Messages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace kestrow {

UString XmlMessages::Text(XmlErr err) {
  switch (err) {
    case XmlErr::InvalidXml: return u"Invalid XML file.";
    case XmlErr::EndOfFile: return u"Reached the end of the xml file.";
    case XmlErr::NamespaceNotFound: return u"Namespace not found.";
    case XmlErr::Unexpected: return u"Unexpected error.";
    case XmlErr::InvalidCharacters: return u"The file has invalid characters for the encoding used.";
  }
  return u"Unexpected error.";
}

void XmlMessages::Raise(XmlErr err) { throw Exception(Text(err)); }

namespace {

bool EndsName(char16_t c) { return IsXmlSpace(c) || c == u'/' || c == u'=' || c == u'>'; }
bool IsPrefixChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'-' || c == u'.' || c >= 0x80;
}
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Text kept from an element, at most MaxTextLength characters.
void AppendText(UString& s, char16_t c) {
  XmlLimits::CheckTextLength(s.size() + 1);
  s.push_back(c);
}
void AppendText(UString& s, const char16_t* more, size_t n) {
  XmlLimits::CheckTextLength(s.size() + n);
  s.append(more, n);
}

// A character reference's number: decimal, or hexadecimal after a lowercase x.
int64_t ReferenceNumber(UStringView text) {
  const bool hex = text.size() > 1 && text[0] == u'x';
  const size_t start = hex ? 1 : 0;
  const auto notANumber = [&] { throw EConvertError(u"'" + QuotedStart(text) + u"' is not a valid integer value"); };
  int64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const int d = hex ? HexValue(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : -1);
    if (d < 0 || value > 0x10FFFF) notANumber();
    value = value * (hex ? 16 : 10) + d;
  }
  if (text.size() == start) notANumber();
  return value;
}

// The units of a name of N (at most four), the first lowest, in one word.
template <size_t N>
constexpr uint64_t PackedName(const char16_t* name) {
  uint64_t word = 0;
  for (size_t i = 0; i < N; ++i) word |= static_cast<uint64_t>(name[i]) << (16 * i);
  return word;
}

// What the reference name (between "&" and ";") stands for, written at
// out: one unit, or two for a character past the 16-bit range; the count.
inline size_t Dereference(UStringView name, char16_t* out) {
  if (name.size() > 1 && name[0] == u'#') {
    const int64_t v = ReferenceNumber(name.substr(1));
    if (v > 0x10FFFF) XmlMessages::Raise(XmlErr::InvalidXml);
    if (v > 0xFFFF) {
      const int64_t u = v - 0x10000;
      out[0] = static_cast<char16_t>(0xD800 + (u >> 10));
      out[1] = static_cast<char16_t>(0xDC00 + (u & 0x3FF));
      return 2;
    }
    out[0] = static_cast<char16_t>(v);
    return 1;
  }
  // The five predefined entities: a name's units in one word, compared
  // with theirs among the names of its length.
  char16_t c = 0;
  switch (name.size()) {
    case 2: {
      const uint64_t word = PackedName<2>(name.data());
      c = word == PackedName<2>(u"lt") ? u'<' : word == PackedName<2>(u"gt") ? u'>' : 0;
      break;
    }
    case 3: c = PackedName<3>(name.data()) == PackedName<3>(u"amp") ? u'&' : 0; break;
    case 4: {
      const uint64_t word = PackedName<4>(name.data());
      c = word == PackedName<4>(u"quot") ? u'"' : word == PackedName<4>(u"apos") ? u'\'' : 0;
      break;
    }
  }
  if (c == 0) XmlMessages::Raise(XmlErr::InvalidXml);
  out[0] = c;
  return 1;
}

UString EscapeAttribute(const UString& value) {
  UString out;
  out.reserve(value.size());
  for (char16_t c : value) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\t': out += u"&#9;"; break;
      case u'\n': out += u"&#10;"; break;
      case u'\r': out += u"&#13;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- characters

TXmlStreamReader::TXmlStreamReader(TStream& stream)
    : FStream(stream), FBytes(BufferBytes), FChars(static_cast<size_t>(BufferBytes) + 2) {
  DetectXmlEncoding();
}

void TXmlStreamReader::AddToBuffer(const uint8_t* bytes, int count) {
  if (FByteCount + count > BufferBytes) XmlMessages::Raise(XmlErr::Unexpected);
  std::memcpy(FBytes.data() + FByteCount, bytes, static_cast<size_t>(count));
  FByteCount += count;
}

void TXmlStreamReader::DetectXmlEncoding() {
  uint8_t b[2];
  const int64_t got = FStream.Read(b, 2);
  if (got <= 0) {
    FStreamExhausted = true;
    FEncodingKind = TXmlEncodingKind::Utf8;
    return;
  }
  if (got == 1) {
    // A second attempt: streams may return fewer bytes than asked.
    if (FStream.Read(b + 1, 1) != 1) XmlMessages::Raise(XmlErr::InvalidXml);
  }
  switch (b[0]) {
    case 0xEF: {
      FEncodingKind = TXmlEncodingKind::Utf8;
      uint8_t third;
      (void)FStream.Read(&third, 1);
      return;
    }
    case 0xFE: FEncodingKind = TXmlEncodingKind::Utf16BE; return;
    case 0xFF: FEncodingKind = TXmlEncodingKind::Utf16LE; return;
    case 0x00: FEncodingKind = TXmlEncodingKind::Utf16BE; break;
    case u'<': FEncodingKind = b[1] == 0 ? TXmlEncodingKind::Utf16LE : TXmlEncodingKind::Utf8; break;
    default: FEncodingKind = TXmlEncodingKind::Utf8; break;
  }
  AddToBuffer(b, 2);
}

void TXmlStreamReader::FillBuffer() {
  if (FStreamExhausted) return;
  const int want = BufferBytes - FByteCount;
  int64_t got = 0;
  if (want > 0) got = FStream.Read(FBytes.data() + FByteCount, want);
  if (got < 0) got = 0;
  if (got < want) FStreamExhausted = true;
  FByteCount += static_cast<int>(got);

  int span = FByteCount;
  if (FEncodingKind == TXmlEncodingKind::Utf8) {
    if (!FStreamExhausted) {
      // Keep a sequence that may continue in the next read; never more than
      // one sequence's worth, so a run of stray continuation bytes still
      // decodes.
      int p = span;
      int back = 0;
      while (p > 0 && back < 3 && (FBytes[static_cast<size_t>(p - 1)] & 0xC0) == 0x80) {
        --p;
        ++back;
      }
      if (p > 0 && (FBytes[static_cast<size_t>(p - 1)] & 0xC0) == 0xC0) span = p - 1;
    }
    // Each byte gives at most one unit. ASCII bytes are widened in place;
    // a run of other bytes goes through the decoder, which never takes an
    // ASCII byte into a sequence, so cutting the runs there changes nothing.
    if (static_cast<size_t>(span) + 2 > FChars.size()) FChars.resize(static_cast<size_t>(span) + 2);
    const uint8_t* bytes = FBytes.data();
    char16_t* out = FChars.data() + 1;
    int i = 0;
    while (i < span) {
      if (bytes[i] < 0x80) {
        // The ASCII run, sixteen bytes at a time where the processor can.
        int end = i;
        while (end + 16 <= span) {
          // A block that is not all ASCII is written over below.
          if (WidenSixteen(bytes + end, out) != 0) break;
          out += 16;
          end += 16;
        }
        while (end < span && bytes[end] < 0x80) *out++ = bytes[end++];
        i = end;
        continue;
      }
      const int start = i;
      while (i < span && bytes[i] >= 0x80) ++i;
      const UString text = FromUtf8(
          std::string_view(reinterpret_cast<const char*>(bytes + start), static_cast<size_t>(i - start)));
      std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
      out += text.size();
    }
    FCharEnd = static_cast<int>(out - FChars.data());
  } else {
    span &= ~1;
    const bool le = FEncodingKind == TXmlEncodingKind::Utf16LE;
    int n = 1;
    for (int i = 0; i < span; i += 2) {
      const uint8_t lo = FBytes[static_cast<size_t>(le ? i : i + 1)];
      const uint8_t hi = FBytes[static_cast<size_t>(le ? i + 1 : i)];
      FChars[static_cast<size_t>(n++)] = static_cast<char16_t>(lo | (hi << 8));
    }
    FCharEnd = n;
  }
  // The character past the last one is always a NUL, which no name, value
  // or text of the fast lane may hold: its scans stop there without a
  // bounds test per character.
  FChars[static_cast<size_t>(FCharEnd)] = u'\0';
  std::memmove(FBytes.data(), FBytes.data() + span, static_cast<size_t>(FByteCount - span));
  FByteCount -= span;
  FCharPos = 1;
}

bool TXmlStreamReader::Refill() {
  while (FCharPos >= FCharEnd) {
    if (FStreamExhausted) {
      // Bytes that never completed a character (an odd UTF-16 byte) end here.
      return false;
    }
    FillBuffer();
  }
  return true;
}

void TXmlStreamReader::Backup(char16_t c) {
  --FCharPos;
  if (FCharPos <= 0) {
    FCharPos = 0;
    FChars[0] = c;
  }
}

UString TXmlStreamReader::NextString(int count) {
  UString s;
  for (int i = 0; i < count; ++i) s.push_back(NextChar());
  return s;
}

int TXmlStreamReader::CharsInBuffer() {
  if (FCharPos >= FCharEnd) Refill();
  return FCharEnd - FCharPos;
}

// ---------------------------------------------------------------- namespaces

namespace {

[[noreturn]] void TooMuchNamespaceText(int64_t count) {
  XmlLimits::Exceeded(u"characters of XML namespaces in scope", count, XmlLimits::MaxNamespaceText);
}

// Namespaces in XML reserves two prefixes and their namespaces.
bool ReservedBindingOk(UStringView prefix, UStringView uri) {
  if (prefix == u"xml") return uri == kXmlNamespace;
  if (prefix == u"xmlns") return false;
  return uri != kXmlNamespace && uri != kXmlnsNamespace;
}

}  // namespace

void XmlLimits::Exceeded(UStringView what, int64_t count, int64_t limit) {
  XlsMessages::ThrowException(XlsErr::WorkbookTooLarge, {UString(what), count, limit});
}

void XmlLimits::TextTooLong(size_t length) {
  Exceeded(u"characters of text in one XML element", static_cast<int64_t>(length), MaxTextLength);
}

TNamespaceStack::TNamespaceStack() {
  // The bindings every document starts with, at level 0: never popped.
  const std::pair<UStringView, UStringView> initial[] = {{u"xml", kXmlNamespace}, {u"", u""}};
  for (const auto& [prefix, uri] : initial) {
    TNamespace& ns = *FUris.emplace(UString(uri), THeld{0, FNextId++}).first;
    TPrefixEntry& entry = *FByPrefix.emplace(UString(prefix), std::vector<TBinding>()).first;
    ++ns.second.Bindings;
    entry.second.push_back({0, &ns});
    FOrder.push_back({&entry, 0});
    Bound(prefix.size());
    Bound(uri.size());
  }
  FDefaults = &FByPrefix.find(UStringView())->second;
  FNoNamespace = HeldNamespace(UStringView());
}

void TNamespaceStack::Bound(size_t chars) {
  ++FBoundEntries;
  FBoundText += static_cast<int64_t>(chars);
}

void TNamespaceStack::Unbound(size_t chars) {
  --FBoundEntries;
  FBoundText -= static_cast<int64_t>(chars);
  ++FUnboundEntries;
  FUnboundText += static_cast<int64_t>(chars);
}

TNamespaceStack::TPrefixEntry* TNamespaceStack::LookupPrefix(UStringView prefix) const {
  TPrefixEntry*& cached = FPrefixCache[XmlQuickHash(prefix) % kCacheSlots];
  if (cached != nullptr && UStringView(cached->first) == prefix) return cached;
  auto it = const_cast<TTextMap<std::vector<TBinding>>&>(FByPrefix).find(prefix);
  if (it == FByPrefix.end()) return nullptr;
  cached = &*it;
  return cached;
}

TNamespaceStack::TNamespace* TNamespaceStack::LookupUri(UStringView uri) const {
  TNamespace*& cached = FUriCache[XmlQuickHash(uri) % kCacheSlots];
  if (cached != nullptr && UStringView(cached->first) == uri) return cached;
  auto it = const_cast<TTextMap<THeld>&>(FUris).find(uri);
  if (it == FUris.end()) return nullptr;
  cached = &*it;
  return cached;
}

void TNamespaceStack::Add(UStringView prefix, UStringView uri) {
  if (!ReservedBindingOk(prefix, uri)) XmlMessages::Raise(XmlErr::InvalidXml);
  ++FLookups;
  TPrefixEntry* p = LookupPrefix(prefix);
  const bool prefixBound = p != nullptr && !p->second.empty();
  if (prefixBound && p->second.back().Level == Level) XmlMessages::Raise(XmlErr::InvalidXml);
  ++FLookups;
  TNamespace* u = LookupUri(uri);
  const bool uriBound = u != nullptr && u->second.Bindings > 0;
  // What the declaration adds to the texts in scope, before any is copied.
  const int64_t more =
      (prefixBound ? 0 : static_cast<int64_t>(prefix.size())) + (uriBound ? 0 : static_cast<int64_t>(uri.size()));
  if (FBoundText + more > XmlLimits::MaxNamespaceText) TooMuchNamespaceText(FBoundText + more);
  if (p == nullptr) {
    ++FLookups;
    p = &*FByPrefix.emplace(UString(prefix), std::vector<TBinding>()).first;
  } else if (!prefixBound) {
    --FUnboundEntries;
    FUnboundText -= static_cast<int64_t>(prefix.size());
  }
  if (u == nullptr) {
    ++FLookups;
    u = &*FUris.emplace(UString(uri), THeld{0, FNextId++}).first;
  } else if (!uriBound) {
    --FUnboundEntries;
    FUnboundText -= static_cast<int64_t>(uri.size());
  }
  if (!prefixBound) Bound(prefix.size());
  if (!uriBound) Bound(uri.size());
  ++u->second.Bindings;
  p->second.push_back({Level, u});
  FOrder.push_back({p, Level});
}

const TNamespaceStack::TNamespace* TNamespaceStack::FindNamespace(UStringView prefix) const {
  // Unprefixed elements ask most: the default namespace's stack is at hand.
  const std::vector<TBinding>* bindings = FDefaults;
  if (!prefix.empty()) {
    const TPrefixEntry* entry = LookupPrefix(prefix);
    if (entry == nullptr) return nullptr;
    bindings = &entry->second;
  }
  return bindings->empty() ? nullptr : bindings->back().Uri;
}

bool TNamespaceStack::TryGetValue(const UString& prefix, UString& uri) const {
  const UString* found = Find(prefix);
  if (found == nullptr) return false;
  uri = *found;
  return true;
}

const TNamespaceStack::TNamespace* TNamespaceStack::HeldNamespace(UStringView uri) const {
  const TNamespace* ns = LookupUri(uri);
  return ns == nullptr || ns->second.Bindings == 0 ? nullptr : ns;
}

const TNamespaceStack::TNamespace* TNamespaceStack::DefaultEntryAfterTag() const {
  // A decrement still pending closes the scope of the tag read last: what
  // it declared no longer holds after it. A level binds a prefix at most
  // once, so this looks at two bindings at most.
  const int level = PendingDecrement ? Level - 1 : Level;
  for (size_t i = FDefaults->size(); i > 0; --i) {
    const TBinding& b = (*FDefaults)[i - 1];
    if (b.Level <= level) return b.Uri;
  }
  return nullptr;
}

void TNamespaceStack::IncLevel() {
  // Level is the depth of the element about to open.
  if (Level > XmlLimits::MaxDepth) XmlLimits::Exceeded(u"levels of nested XML elements", Level, XmlLimits::MaxDepth);
  ++Level;
}

void TNamespaceStack::DoDecLevel() {
  --Level;
  while (FOrder.size() > 2 && FOrder.back().Level > Level) {
    TPrefixEntry& entry = *FOrder.back().Entry;
    FOrder.pop_back();
    TNamespace& uri = *entry.second.back().Uri;
    entry.second.pop_back();
    if (--uri.second.Bindings == 0) Unbound(uri.first.size());
    if (entry.second.empty()) Unbound(entry.first.size());
  }
  PendingDecrement = false;
  // The entries no binding holds are kept for the declarations to come,
  // until they hold more than those in scope (and a little): dropping them
  // then visits every entry, as many as the bindings closed since the last
  // time or as the characters they hold.
  if (FUnboundEntries > FBoundEntries + 256 || FUnboundText > FBoundText + (1 << 16)) DropUnbound();
}

void TNamespaceStack::DropUnbound() {
  for (auto it = FByPrefix.begin(); it != FByPrefix.end();) {
    ++FSwept;
    it = it->second.empty() ? FByPrefix.erase(it) : std::next(it);
  }
  for (auto it = FUris.begin(); it != FUris.end();) {
    ++FSwept;
    it = it->second.Bindings == 0 ? FUris.erase(it) : std::next(it);
  }
  FUnboundEntries = 0;
  FUnboundText = 0;
  FPrefixCache.fill(nullptr);
  FUriCache.fill(nullptr);
}

std::vector<std::pair<UString, UString>> TNamespaceStack::GetPrefixes(TTextSet& used) const {
  std::vector<std::pair<UString, UString>> result;
  for (size_t i = FOrder.size(); i > 2; --i) {
    if (FOrder[i - 1].Level != Level) break;
    // Made at the innermost level: the last binding of its prefix.
    const TPrefixEntry& entry = *FOrder[i - 1].Entry;
    result.emplace_back(entry.first, entry.second.back().Uri->first);
    used.insert(entry.first);
  }
  return result;
}

// ---------------------------------------------------------------- the reader

TXmlReader::TXmlReader(TStream& stream) : FReader(std::make_unique<TXmlStreamReader>(stream)) {
  // Never without room: a value in place has a data pointer even when it
  // is empty.
  FAttText.Room(1);
}

void TXmlReader::TTagText::Grow(size_t need) {
  const size_t limit = static_cast<size_t>(XmlLimits::MaxTagText);
  if (need > limit)
    XmlLimits::Exceeded(u"characters in the attributes of one XML start tag", static_cast<int64_t>(need),
                        XmlLimits::MaxTagText);
  size_t room = std::max<size_t>(FRoom * 2, 256);
  if (room > limit / 2) room = limit;
  room = std::max(room, need);
  auto data = std::make_unique_for_overwrite<char16_t[]>(room);
  if (FSize > 0) std::memcpy(data.get(), FData.get(), FSize * sizeof(char16_t));
  FData = std::move(data);
  FRoom = room;
}

void TXmlReader::TTagText::Clear(size_t keep) {
  FSize = 0;
  if (FRoom > keep) {
    FData.reset();
    FRoom = 0;
    Grow(256);
  }
}

void TXmlReader::ClearAttributes() {
  FAtts.clear();
  FFixedNamesMeet = false;
  // A tag of a long text leaves no room of its size behind for the ones
  // after it.
  FAttText.Clear(size_t{1} << 16);
}

// A character inside a tag: the data ending there cuts the tag short.
char16_t TXmlReader::TagChar() {
  if (FReader->Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
  return FReader->NextCharNotEOF();
}

bool TXmlReader::Read() {
  ClearAttributes();
  FIsEndElement = false;
  FIsEmptyElement = false;
  TXmlStreamReader& r = *FReader;
  for (;;) {
    for (;;) {
      if (r.Eof()) return false;
      const char16_t* here = r.Here();
      const char16_t* limit = r.Limit();
      const char16_t* lt = std::find(here, limit, u'<');
      if (lt != limit) {
        r.Take(lt - here + 1);
        break;
      }
      r.Take(limit - here);
    }
    if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
    const char16_t c = r.PeekChar();
    if (c == u'!') {
      r.MoveNext();
      SkipCommentOrCData(nullptr);
      continue;
    }
    if (c == u'?') {
      r.MoveNext();
      SkipProcessingInstruction();
      continue;
    }
    if (c == u'/') {
      r.MoveNext();
      FIsEndElement = true;
      if (FNamespaces.PendingDecrement) FNamespaces.DoDecLevel();
      FNamespaces.PendingDecrement = true;
    } else {
      if (FNamespaces.PendingDecrement) FNamespaces.DoDecLevel();
      FNamespaces.IncLevel();
    }
    ReadName();
    if (!EndOfTagAfterWhitespace()) ReadAttributes();
    return true;
  }
}

bool TXmlReader::FlatWindow(const char16_t*& start, const char16_t*& limit) const {
  // Callers enter at most four levels below the current one; near the
  // depth limit Read must do it, to raise where it would. A decrement still
  // pending (after an end tag or an empty element) stays so: the elements
  // taken declare nothing, so Read makes it as it would have.
  if (FNamespaces.Level + 6 >= XmlLimits::MaxDepth) return false;
  start = FReader->Here();
  limit = FReader->Limit();
  return start < limit;
}

void TXmlReader::ReadNameInto(UString& full, UString& prefix, UString& local) {
  full.clear();
  TXmlStreamReader& r = *FReader;
  for (;;) {
    if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
    const char16_t* here = r.Here();
    const char16_t* limit = r.Limit();
    const char16_t* end = here;
    while (end < limit && !EndsName(*end)) ++end;
    const size_t n = static_cast<size_t>(end - here);
    if (full.size() + n > static_cast<size_t>(XmlLimits::MaxNameLength))
      XmlLimits::Exceeded(u"characters in one XML name", static_cast<int64_t>(full.size() + n), XmlLimits::MaxNameLength);
    full.append(here, n);
    r.Take(end - here);
    if (end < limit) break;  // on the character that ends the name
  }
  const size_t colon = full.rfind(u':');
  if (colon == UString::npos) {
    prefix.clear();
    local = full;
  } else {
    prefix.assign(full, 0, colon);
    local.assign(full, colon + 1);
  }
}

void TXmlReader::ReadName() { ReadNameInto(FFullName, FPrefix, FLocalName); }

bool TXmlReader::EndOfTagAfterWhitespace() {
  TXmlStreamReader& r = *FReader;
  char16_t c;
  for (;;) {
    if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
    c = r.PeekChar();
    if (!IsXmlSpace(c)) break;
    r.MoveNext();
  }
  if (c == u'/') {
    r.MoveNext();
    if (TagChar() != u'>') XmlMessages::Raise(XmlErr::InvalidXml);
    FIsEmptyElement = true;
    FNamespaces.PendingDecrement = true;
    return true;
  }
  if (c == u'>') {
    r.MoveNext();
    return true;
  }
  return false;
}

namespace {

// What ends a name, as EndsName tells it.
constexpr std::array<bool, 128> kEndsName = [] {
  std::array<bool, 128> table{};
  for (char16_t c : std::u16string_view(u" \t\n\r/=>")) table[c] = true;
  return table;
}();

}  // namespace

void TXmlReader::ReadAttributeName(TAttSpan& a) {
  TXmlStreamReader& r = *FReader;
  a.Start = static_cast<uint32_t>(FAttText.size());
  size_t colon = SIZE_MAX;
  for (;;) {
    if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
    const char16_t* here = r.Here();
    const char16_t* limit = r.Limit();
    const char16_t* end = here;
    for (; end < limit; ++end) {
      const char16_t c = *end;
      if (c < 128) {
        if (kEndsName[c]) break;
        if (c == u':') colon = FAttText.size() + static_cast<size_t>(end - here);
      }
    }
    const size_t n = static_cast<size_t>(end - here);
    const size_t length = FAttText.size() - a.Start + n;
    if (length > static_cast<size_t>(XmlLimits::MaxNameLength))
      XmlLimits::Exceeded(u"characters in one XML name", static_cast<int64_t>(length), XmlLimits::MaxNameLength);
    FAttText.Room(n);
    FAttText.Append(here, n);
    FAttCharsKept += static_cast<int64_t>(n);
    r.Take(end - here);
    if (end < limit) break;  // on the character that ends the name
  }
  a.ValueStart = static_cast<uint32_t>(FAttText.size());
  a.PrefixEnd = colon == SIZE_MAX ? a.Start : static_cast<uint32_t>(colon);
  a.LocalStart = colon == SIZE_MAX ? a.Start : static_cast<uint32_t>(colon + 1);
}

void TXmlReader::ReadAttributeValue(char16_t quote, uint32_t valueStart) {
  TXmlStreamReader& r = *FReader;
  const auto room = [&](size_t n) {
    const size_t length = FAttText.size() - valueStart + n;
    if (length > static_cast<size_t>(XmlLimits::MaxAttributeLength))
      XmlLimits::Exceeded(u"characters in one XML attribute value", static_cast<int64_t>(length),
                          XmlLimits::MaxAttributeLength);
    FAttText.Room(n);
  };
  for (;;) {
    if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
    // The run of characters that stand for themselves.
    const char16_t* here = r.Here();
    const char16_t* limit = r.Limit();
    const char16_t* end = here;
    while (end < limit && *end != quote && *end != u'&' && *end != u'_') ++end;
    if (end != here) {
      const size_t n = static_cast<size_t>(end - here);
      room(n);
      FAttText.Append(here, n);
      FAttCharsKept += static_cast<int64_t>(n);
      r.Take(end - here);
      if (end < limit && *end == quote) {
        r.Take(1);
        return;
      }
      continue;
    }
    const char16_t c = r.NextCharNotEOF();
    if (c == quote) return;
    char16_t units[kMaxEscapeUnits];
    size_t n = 1;
    if (c == u'&') n = Unquote(units);
    else if (c == u'_' && !r.Eof() && r.PeekChar() == u'x') n = TryUnescape(units);
    else units[0] = c;
    room(n);
    FAttText.Append(units, n);
    FAttCharsKept += static_cast<int64_t>(n);
  }
}

bool TXmlReader::TakeWholeAttribute(TAttSpan& a) {
  // The name, "=" and the quote right after it, and a value without
  // references or escapes, all in what the buffer holds.
  TXmlStreamReader& r = *FReader;
  const char16_t* const start = r.Here();
  const char16_t* const limit = r.Limit();
  const char16_t* colon = nullptr;
  const char16_t* p = start;
  for (; p < limit; ++p) {
    const char16_t c = *p;
    if (c < 128) {
      if (kEndsName[c]) break;
      if (c == u':') colon = p;
    }
  }
  if (limit - p < 3 || p[0] != u'=' || (p[1] != u'"' && p[1] != u'\'') ||
      p - start > XmlLimits::MaxNameLength)
    return false;
  const char16_t quote = p[1];
  const char16_t* const value = p + 2;
  const char16_t* end = value;
  while (end < limit && *end != quote && *end != u'&' && *end != u'_') ++end;
  if (end == limit || *end != quote || end - value > XmlLimits::MaxAttributeLength) return false;
  const size_t nameLength = static_cast<size_t>(p - start);
  const size_t valueLength = static_cast<size_t>(end - value);
  FAttText.Room(nameLength + valueLength);
  const auto at = static_cast<uint32_t>(FAttText.size());
  a.Start = at;
  a.PrefixEnd = colon == nullptr ? at : at + static_cast<uint32_t>(colon - start);
  a.LocalStart = colon == nullptr ? at : a.PrefixEnd + 1;
  a.ValueStart = at + static_cast<uint32_t>(nameLength);
  a.ValueEnd = a.ValueStart + static_cast<uint32_t>(valueLength);
  FAttText.Append(start, nameLength);
  FAttText.Append(value, valueLength);
  FAttCharsKept += static_cast<int64_t>(nameLength + valueLength);
  r.Take(end + 1 - start);
  return true;
}

void TXmlReader::ReadAttributes() {
  TXmlStreamReader& r = *FReader;
  int count = 0;
  for (;;) {
    if (++count > XmlLimits::MaxAttributes)
      XmlLimits::Exceeded(u"attributes and namespace declarations in one XML start tag", count, XmlLimits::MaxAttributes);
    TAttSpan a;
    if (!TakeWholeAttribute(a)) {
      ReadAttributeName(a);
      char16_t c;
      do c = TagChar();
      while (IsXmlSpace(c));
      if (c != u'=') XmlMessages::Raise(XmlErr::InvalidXml);
      do c = TagChar();
      while (IsXmlSpace(c));
      if (c != u'"' && c != u'\'') XmlMessages::Raise(XmlErr::InvalidXml);
      ReadAttributeValue(c, a.ValueStart);
      a.ValueEnd = static_cast<uint32_t>(FAttText.size());
    }
    const UStringView prefix = Prefix(a);
    if (prefix.size() == 5 && prefix == u"xmlns") {
      FNamespaces.Add(Local(a), Value(a));
      FAttText.Cut(a.Start);  // the stack keeps what it needs
    } else if (prefix.empty() && a.ValueStart - a.LocalStart == 5 && Local(a) == u"xmlns") {
      FNamespaces.Add(UStringView(), Value(a));
      FAttText.Cut(a.Start);
    } else {
      FAtts.push_back(a);
      if (FAtts.size() <= static_cast<size_t>(FixedAtts)) CheckNewFixedAtt();
    }
    // Mostly one blank and the next name.
    const char16_t* here = r.Here();
    if (r.Limit() - here > 2 && here[0] == u' ' && !IsXmlSpace(here[1]) && here[1] != u'/' && here[1] != u'>') {
      r.Take(1);
      continue;
    }
    if (EndOfTagAfterWhitespace()) break;
  }
  if (FFixedNamesMeet) CheckFixedNamespaces();
  if (FAtts.size() > static_cast<size_t>(FixedAtts)) IndexAttributes();
}

// XML allows an attribute once in a start tag, by its written name and by
// its namespace and local name; real writers never repeat one.
void TXmlReader::CheckNewFixedAtt() {
  const TAttSpan& a = FAtts.back();
  const UStringView local = Local(a);
  for (size_t i = 0; i + 1 < FAtts.size(); ++i) {
    const TAttSpan& b = FAtts[i];
    if (Local(b) != local) continue;
    if (Prefix(b) == Prefix(a)) XmlMessages::Raise(XmlErr::InvalidXml);
    // Two prefixes may name one namespace; the tag may still declare them.
    FFixedNamesMeet = true;
  }
}

const TNamespaceStack::TNamespace* TXmlReader::AttNamespace(const TAttSpan& a) const {
  const UStringView prefix = Prefix(a);
  return prefix.empty() ? &FNamespaces.NoNamespaceEntry() : FNamespaces.FindNamespace(prefix);
}

void TXmlReader::CheckFixedNamespaces() const {
  // A fixed attribute of an undeclared prefix is in no namespace a lookup
  // can name: it meets no other.
  const size_t fixed = std::min(FAtts.size(), static_cast<size_t>(FixedAtts));
  for (size_t i = 0; i < fixed; ++i)
    for (size_t j = 0; j < i; ++j) {
      if (Local(FAtts[i]) != Local(FAtts[j])) continue;
      const TNamespaceStack::TNamespace* uri = AttNamespace(FAtts[i]);
      if (uri != nullptr && uri == AttNamespace(FAtts[j])) XmlMessages::Raise(XmlErr::InvalidXml);
    }
}

uint64_t XmlQuickHash(UStringView text) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  uint64_t last = 0;
  for (size_t k = 0; i + k < text.size(); ++k) last |= static_cast<uint64_t>(text[i + k]) << (16 * k);
  h = (h ^ last) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

uint64_t TXmlReader::AttKey(const TNamespaceStack::TNamespace& ns, UStringView local) const {
  // The hash of the local name, and the namespace's number spread over all
  // bits: the numbers of the namespaces in scope differ, and multiplying
  // by an odd number keeps them apart in the low bits the table uses.
  return (FAttKeyed ? KeyedHash(local) : QuickNameHash(local)) ^ (ns.second.Id * 0x9E3779B97F4A7C15ull);
}

bool TXmlReader::PlaceAttribute(size_t i) {
  const TNamespaceStack::TNamespace* ns = FAttNamespaces[i];
  const UStringView local = Local(FAtts[i]);
  const uint64_t key = AttKey(*ns, local);
  FAttKeys[i] = key;
  const size_t mask = FAttSlots.size() - 1;
  int probes = 0;
  for (size_t slot = key & mask;; slot = (slot + 1) & mask) {
    ++FAttProbes;
    const uint32_t placed = FAttSlots[slot];
    if (placed == 0) {
      FAttSlots[slot] = static_cast<uint32_t>(i + 1);
      return true;
    }
    const size_t j = placed - 1;
    if (FAttKeys[j] == key && FAttNamespaces[j] == ns && Local(FAtts[j]) == local) XmlMessages::Raise(XmlErr::InvalidXml);
    if (++probes > kMaxProbes && !FAttKeyed) return false;
  }
}

void TXmlReader::IndexAttributes() {
  // Each attribute meets the ones before it through the table: a tag of
  // thousands of attributes costs their number, never its square. A fixed
  // one meets the later ones by namespace too, unless its prefix is
  // undeclared: then no lookup finds it, and a later one of the same
  // prefix has no namespace to be keyed by.
  const size_t count = FAtts.size();
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  FAttSlots.assign(size, 0);
  FAttNamespaces.resize(count);
  FAttKeys.resize(count);
  FAttKeyed = false;
  // Consecutive attributes mostly share their prefix: its namespace is
  // looked up once for them.
  UStringView lastPrefix;
  const TNamespaceStack::TNamespace* lastNamespace = &FNamespaces.NoNamespaceEntry();
  for (size_t i = 0; i < count; ++i) {
    const UStringView prefix = Prefix(FAtts[i]);
    if (prefix != lastPrefix || lastNamespace == nullptr) {
      lastPrefix = prefix;
      lastNamespace = prefix.empty() ? &FNamespaces.NoNamespaceEntry() : FNamespaces.FindNamespace(prefix);
    }
    FAttNamespaces[i] = lastNamespace;
    if (lastNamespace == nullptr) {
      if (i >= static_cast<size_t>(FixedAtts)) XmlMessages::Raise(XmlErr::NamespaceNotFound);
      continue;
    }
    if (PlaceAttribute(i)) continue;
    // Names chosen to meet under the quick hash: the ones so far go in
    // again under the keyed one, which no file can foresee. Each has cost
    // at most kMaxProbes slots until here.
    FAttKeyed = true;
    std::fill(FAttSlots.begin(), FAttSlots.end(), 0);
    for (size_t j = 0; j <= i; ++j)
      if (FAttNamespaces[j] != nullptr) PlaceAttribute(j);
  }
}

void TXmlReader::SkipCommentOrCData(UString* cdataText) {
  TXmlStreamReader& r = *FReader;
  const char16_t c = r.NextChar();
  if (c == u'-') {
    if (r.NextChar() != u'-') XmlMessages::Raise(XmlErr::InvalidXml);
    char16_t prev = 0;
    for (;;) {
      const char16_t d = r.NextChar();
      if (prev == u'-' && d == u'-') {
        if (r.NextChar() != u'>') XmlMessages::Raise(XmlErr::InvalidXml);
        return;
      }
      prev = d;
    }
  }
  if (c != u'[') XmlMessages::Raise(XmlErr::InvalidXml);
  if (r.NextString(6) != u"CDATA[") XmlMessages::Raise(XmlErr::InvalidXml);
  // Characters go out once they can no longer be part of "]]>".
  int brackets = 0;
  for (;;) {
    const char16_t d = r.NextChar();
    if (d == u']') {
      ++brackets;
      continue;
    }
    if (d == u'>' && brackets >= 2) {
      if (cdataText)
        for (int i = 0; i < brackets - 2; ++i) AppendText(*cdataText, u']');
      return;
    }
    if (cdataText) {
      for (int i = 0; i < brackets; ++i) AppendText(*cdataText, u']');
      AppendText(*cdataText, d);
    }
    brackets = 0;
  }
}

void TXmlReader::SkipProcessingInstruction() {
  TXmlStreamReader& r = *FReader;
  char16_t prev = 0;
  for (;;) {
    const char16_t d = r.NextChar();
    if (prev == u'?' && d == u'>') return;
    prev = d;
  }
}

size_t TXmlReader::Unquote(char16_t* out) {
  TXmlStreamReader& r = *FReader;
  // Mostly the whole reference stands in the buffer: it is read there.
  const char16_t* const here = r.Here();
  const char16_t* const stop = here + std::min<ptrdiff_t>(r.Limit() - here, kMaxReferenceName);
  for (const char16_t* end = here; end < stop; ++end) {
    if (*end != u';') continue;
    const size_t n = Dereference(UStringView(here, static_cast<size_t>(end - here)), out);
    r.Take(end + 1 - here);
    return n;
  }
  // Cut by the buffer's end (or too long, which the same steps tell): it
  // is gathered a character at a time.
  char16_t name[kMaxReferenceName];
  size_t n = 0;
  for (;;) {
    const char16_t c = r.NextChar();
    if (c == u';') break;
    name[n++] = c;
    if (n >= kMaxReferenceName) XmlMessages::Raise(XmlErr::InvalidXml);
  }
  return Dereference(UStringView(name, n), out);
}

size_t TXmlReader::TryUnescape(char16_t* out) {
  TXmlStreamReader& r = *FReader;
  r.MoveNext();  // the x
  out[0] = u'_';
  out[1] = u'x';
  size_t n = 2;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const char16_t c = r.PeekChar();
    const int d = c > 0xFF ? -1 : HexValue(c);
    if (d < 0) return n;
    r.MoveNext();
    out[n++] = c;
    value = value * 16 + d;
  }
  if (r.PeekChar() != u'_') return n;
  r.MoveNext();
  out[0] = static_cast<char16_t>(value);
  return 1;
}

const UString& TXmlReader::PrefixNamespace(UStringView prefix) const {
  // An attribute without a prefix is in no namespace, whatever the default.
  const UString* uri = prefix.empty() ? FNamespaces.NoNamespace() : FNamespaces.Find(prefix);
  if (uri == nullptr) XmlMessages::Raise(XmlErr::NamespaceNotFound);
  return *uri;
}

const TNamespaceStack::TNamespace& TXmlReader::ElementNamespaceEntry() const {
  const TNamespaceStack::TNamespace* ns = FindElementNamespace();
  if (ns == nullptr) XmlMessages::Raise(XmlErr::NamespaceNotFound);
  return *ns;
}

void TXmlReader::LookupNamespace(const UString& prefix, UString& uri) { uri = PrefixNamespace(prefix); }

void TXmlReader::GetNamespace(UString& uri) { uri = ElementNamespace(); }

UString TXmlReader::GetAttribute(UStringView name) { return GetAttribute(name, UStringView()); }

UString TXmlReader::GetAttribute(UStringView name, UStringView namespaceUri) {
  UStringView value;
  return FindAttribute(name, namespaceUri, value) ? UString(value) : UString();
}

bool TXmlReader::FindAttribute(UStringView name, UStringView namespaceUri, UStringView& value) {
  // An attribute is found in its own namespace only. One without a prefix
  // is in none (a default namespace is no attribute's), which is what a
  // lookup without a namespace asks for; a prefixed one is in its prefix's,
  // and one whose prefix has no binding in none a lookup can ask for. So
  // an attribute of another namespace that shares a local name with the
  // one asked for (q:t before t) is passed over, wherever it stands.
  if (FAtts.size() > static_cast<size_t>(FixedAtts)) return FindIndexedAttribute(name, namespaceUri, value);
  if (namespaceUri.empty()) {
    for (const TAttSpan& a : FAtts) {
      if (a.PrefixEnd != a.Start || Local(a) != name) continue;
      value = Value(a);
      return true;
    }
    return false;
  }
  const TNamespaceStack::TNamespace* ns = FNamespaces.HeldNamespace(namespaceUri);
  if (ns == nullptr) return false;  // no binding in scope names it
  for (const TAttSpan& a : FAtts) {
    if (a.PrefixEnd == a.Start || Local(a) != name || AttNamespace(a) != ns) continue;
    value = Value(a);
    return true;
  }
  return false;
}

bool TXmlReader::FindIndexedAttribute(UStringView name, UStringView namespaceUri, UStringView& value) {
  // Every attribute of a declared prefix or of none is in the table, keyed
  // by its namespace and local name.
  const TNamespaceStack::TNamespace* ns =
      namespaceUri.empty() ? &FNamespaces.NoNamespaceEntry() : FNamespaces.HeldNamespace(namespaceUri);
  if (ns == nullptr) return false;
  const uint64_t key = AttKey(*ns, name);
  const size_t mask = FAttSlots.size() - 1;
  for (size_t slot = key & mask;; slot = (slot + 1) & mask) {
    ++FAttProbes;
    const uint32_t placed = FAttSlots[slot];
    if (placed == 0) return false;
    const size_t j = placed - 1;
    if (FAttKeys[j] == key && FAttNamespaces[j] == ns && Local(FAtts[j]) == name) {
      // Asked for no namespace, only an unprefixed attribute answers: the
      // tag holds at most one attribute of this namespace and name.
      if (namespaceUri.empty() && FAtts[j].PrefixEnd != FAtts[j].Start) return false;
      value = Value(FAtts[j]);
      return true;
    }
  }
}

void TXmlReader::GetAttributes(std::vector<TXmlAtt>& atts) const {
  atts.clear();
  atts.reserve(FAtts.size());
  for (const TAttSpan& a : FAtts) atts.push_back({UString(Local(a)), UString(Value(a)), UString(Prefix(a))});
}

bool TXmlReader::TryReadElementContentAsString(UString& text) {
  TXmlStreamReader& r = *FReader;
  text.clear();
  bool afterCrLf = false;
  for (;;) {
    if (r.Eof()) {
      if (afterCrLf) return false;
      XmlMessages::Raise(XmlErr::InvalidXml);
    }
    afterCrLf = false;
    // The run of characters that stand for themselves.
    const char16_t* here = r.Here();
    const char16_t* limit = r.Limit();
    const char16_t* end = here;
    while (end < limit && *end != u'<' && *end != u'&' && *end != u'_' && *end != u'\r') ++end;
    if (end != here) {
      const size_t n = static_cast<size_t>(end - here);
      XmlLimits::CheckTextLength(text.size() + n);
      text.append(here, n);
      r.Take(end - here);
      continue;
    }
    const char16_t c = r.NextCharNotEOF();
    switch (c) {
      case u'&': {
        char16_t units[kMaxEscapeUnits];
        AppendText(text, units, Unquote(units));
        break;
      }
      case u'_':
        if (!r.Eof() && r.PeekChar() == u'x') {
          char16_t units[kMaxEscapeUnits];
          AppendText(text, units, TryUnescape(units));
        } else {
          AppendText(text, c);
        }
        break;
      case u'\r':
        if (!r.Eof() && r.PeekChar() == u'\n') {
          r.MoveNext();
          afterCrLf = true;
        }
        AppendText(text, u'\n');
        break;
      case u'<': {
        if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
        const char16_t n = r.PeekChar();
        if (n == u'/') {
          r.Backup(u'<');
          Read();
          return true;
        }
        if (n == u'?') {
          r.MoveNext();
          SkipProcessingInstruction();
        } else if (n == u'!') {
          r.MoveNext();
          SkipCommentOrCData(&text);
        } else {
          r.Backup(u'<');
          text.clear();
          return false;
        }
        break;
      }
      default:
        AppendText(text, c);
    }
  }
}

void TXmlReader::ReadElementContentAsString(UString& text) {
  if (FIsEmptyElement) {
    text.clear();
    Read();
    return;
  }
  if (!TryReadElementContentAsString(text)) XmlMessages::Raise(XmlErr::InvalidXml);
  Read();
}

int32_t TXmlReader::ReadElementContentAsInt() {
  UString text;
  ReadElementContentAsString(text);
  const UString t = Trim(text);
  int32_t v;
  if (!TryStrToInt(t, v)) throw EConvertError(u"'" + QuotedStart(t) + u"' is not a valid integer value");
  return v;
}

void TXmlReader::ReadStartElement(const UString& name) {
  if (FFullName != name) XmlMessages::Raise(XmlErr::InvalidXml);
  Read();
}

void TXmlReader::StandOnEndTag() {
  ClearAttributes();
  FIsEndElement = true;
  FNamespaces.PendingDecrement = true;
}

void TXmlReader::NoteUsedPrefix(const UString& prefix, UString& declarations,
                                TTextSet& usedPrefixes) {
  if (prefix.empty() || prefix == u"xml" || prefix == u"xmlns" || usedPrefixes.count(prefix)) return;
  UString uri;
  if (!FNamespaces.TryGetValue(prefix, uri)) return;
  usedPrefixes.insert(prefix);
  declarations += u" xmlns:" + prefix + u"=\"" + EscapeAttribute(uri) + u"\"";
}

// Scans characters (not tags) to the end tag that closes the current
// element, counting nested elements of the same name.
void TXmlReader::ScanToCloseTag(bool keep, UString& declarations, UString& xml,
                                TTextSet& usedPrefixes) {
  xml.clear();
  if (FIsEmptyElement) return;
  TXmlStreamReader& r = *FReader;
  const UString& name = FFullName;
  const size_t n = name.size();
  int depth = 1;
  // Candidate state: 0 none; 1 after "<"; 2 matching "</" + name; 3 after
  // the end marker's name (whitespace allowed before ">"); 4 matching
  // "<" + name (matched = SIZE_MAX once the whole name matched); 5 inside a
  // nested start tag of the same name, up to its ">".
  int state = 0;
  size_t matched = 0;
  size_t candidateStart = 0;
  char16_t quote = 0;
  char16_t prevInTag = 0;
  UString run;  // the run of name characters before a possible "prefix:"
  for (;;) {
    const char16_t c = r.NextChar();
    if (keep) {
      if (c == u':' && !run.empty()) NoteUsedPrefix(run, declarations, usedPrefixes);
      if (IsPrefixChar(c)) {
        if (run.size() < static_cast<size_t>(XmlLimits::MaxNameLength)) run.push_back(c);
      } else {
        run.clear();
      }
      AppendText(xml, c);
    }
    bool again = true;
    while (again) {
      again = false;
      switch (state) {
        case 0:
          if (c == u'<') {
            state = 1;
            candidateStart = keep ? xml.size() - 1 : 0;
          }
          break;
        case 1:
          if (c == u'/') {
            state = 2;
            matched = 0;
            if (n == 0) state = 3;
          } else if (n > 0 && c == name[0]) {
            state = 4;
            matched = n == 1 ? SIZE_MAX : 1;
          } else {
            state = 0;
            again = c == u'<';
          }
          break;
        case 2:
          if (c == name[matched]) {
            if (++matched == n) state = 3;
          } else {
            state = 0;
            again = c == u'<';
          }
          break;
        case 3:
          if (c == u'>') {
            state = 0;
            if (--depth == 0) {
              if (keep) xml.resize(candidateStart);
              StandOnEndTag();
              return;
            }
          } else if (!IsXmlSpace(c)) {
            state = 0;
            again = c == u'<';
          }
          break;
        case 4:
          if (matched == SIZE_MAX) {
            // Just after "<" + name: the name must end here.
            if (c == u'>') {
              ++depth;
              state = 0;
            } else if (IsXmlSpace(c) || c == u'/') {
              state = 5;
              quote = 0;
              prevInTag = c;
            } else {
              state = 0;
              again = c == u'<';
            }
          } else if (c == name[matched]) {
            if (++matched == n) matched = SIZE_MAX;
          } else {
            state = 0;
            again = c == u'<';
          }
          break;
        case 5:
          if (quote != 0) {
            if (c == quote) quote = 0;
          } else if (c == u'"' || c == u'\'') {
            quote = c;
          } else if (c == u'>') {
            if (prevInTag != u'/') ++depth;
            state = 0;
            break;
          }
          prevInTag = c;
          break;
      }
    }
  }
}

bool TXmlReader::Skip() {
  UString declarations, xml;
  TTextSet used;
  ScanToCloseTag(false, declarations, xml, used);
  return Read();
}

void TXmlReader::ReadUntilCloseTag(UString& xml) {
  UString declarations;
  TTextSet used;
  ScanToCloseTag(true, declarations, xml, used);
}

void TXmlReader::ReadOuterXml(UString& xml) {
  TTextSet used;
  UString head = u"<" + FFullName;
  for (const auto& [prefix, uri] : FNamespaces.GetPrefixes(used)) {
    if (prefix.empty())
      head += u" xmlns = \"" + EscapeAttribute(uri) + u"\"";
    else
      head += u" xmlns:" + prefix + u" = \"" + EscapeAttribute(uri) + u"\"";
  }
  std::vector<TXmlAtt> atts;
  GetAttributes(atts);
  for (const TXmlAtt& a : atts) NoteUsedPrefix(a.Prefix, head, used);
  NoteUsedPrefix(FPrefix, head, used);
  UString tail;
  for (const TXmlAtt& a : atts) {
    tail += u" ";
    if (!a.Prefix.empty()) tail += a.Prefix + u":";
    tail += a.Name + u" = \"" + EscapeAttribute(a.Value) + u"\"";
  }
  if (FIsEmptyElement) {
    xml = head + tail + u" />";
    Read();
    return;
  }
  tail += u">";
  const UString fullName = FFullName;
  UString declarations, inner;
  ScanToCloseTag(true, declarations, inner, used);
  xml = head + declarations + tail + inner + u"</" + fullName + u">";
  Read();
}

void TXmlReader::ReadUntilTag(const UString& localName, const UString& namespaceUri, UString& text) {
  (void)namespaceUri;  // any prefix matches
  TXmlStreamReader& r = *FReader;
  text.clear();
  size_t lastLt = UString::npos;
  size_t colon = UString::npos;
  bool bad = true;
  const size_t want = localName.size();
  while (!r.Eof()) {
    const char16_t c = r.NextCharNotEOF();
    AppendText(text, c);
    if (c == u'<') {
      lastLt = text.size() - 1;
      colon = UString::npos;
      bad = false;
      continue;
    }
    if (bad) continue;
    if (c == u':' && colon == UString::npos) {
      colon = text.size() - 1;
      if (colon == lastLt + 1) bad = true;
    } else if (c == u':' || EndsName(c)) {
      bad = true;
      continue;
    }
    if (colon != UString::npos && text.size() - (colon + 1) == want &&
        text.compare(colon + 1, want, localName) == 0) {
      text.resize(lastLt);
      break;
    }
  }
  ClearAttributes();
  FIsEndElement = true;
}

}  // namespace kestrow
