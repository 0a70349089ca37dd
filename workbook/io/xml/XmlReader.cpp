#include "workbook/io/xml/XmlReader.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void Append(UString& s, char16_t c, int limit) {
  if (static_cast<int>(s.size()) >= limit) XmlMessages::Raise(XmlErr::InvalidXml);
  s.push_back(c);
}
void Append(UString& s, const UString& more, int limit) {
  if (static_cast<int>(s.size() + more.size()) > limit) XmlMessages::Raise(XmlErr::InvalidXml);
  s += more;
}

// A character reference's number: decimal, or hexadecimal after a lowercase x.
int64_t ReferenceNumber(const UString& text) {
  const bool hex = text.size() > 1 && text[0] == u'x';
  const size_t start = hex ? 1 : 0;
  int64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const int d = hex ? HexValue(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : -1);
    if (d < 0 || value > 0x10FFFF) throw EConvertError(u"'" + QuotedStart(text) + u"' is not a valid integer value");
    value = value * (hex ? 16 : 10) + d;
  }
  if (text.size() == start) throw EConvertError(u"'" + QuotedStart(text) + u"' is not a valid integer value");
  return value;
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
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (end + 16 <= span) {
          const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
          if (_mm_movemask_epi8(block) != 0) break;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
          out += 16;
          end += 16;
        }
#endif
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

TNamespaceStack::TNamespaceStack() {
  // The bindings every document starts with, at level 0: never popped.
  for (const char16_t* prefix : {u"xml", u""}) {
    const UString* uri = &FUris.try_emplace(UString(prefix), 0).first->first;
    ++FUris.find(*uri)->second;
    TPrefixEntry& entry = *FByPrefix.try_emplace(UString(prefix)).first;
    entry.second.push_back({0, uri});
    FOrder.push_back({&entry, 0});
  }
  FDefaults = &FByPrefix.find(UStringView())->second;
  FNoNamespace = Held(UStringView());
}

void TNamespaceStack::Add(const UString& prefix, const UString& uri) {
  TPrefixEntry& entry = *FByPrefix.try_emplace(prefix).first;
  std::vector<TBinding>& bindings = entry.second;
  if (!bindings.empty() && bindings.back().Level == Level) XmlMessages::Raise(XmlErr::InvalidXml);
  auto held = FUris.try_emplace(uri, 0).first;
  ++held->second;
  bindings.push_back({Level, &held->first});
  FOrder.push_back({&entry, Level});
}

const UString* TNamespaceStack::Find(UStringView prefix) const {
  auto it = FByPrefix.find(prefix);
  if (it == FByPrefix.end() || it->second.empty()) return nullptr;
  return it->second.back().Uri;
}

bool TNamespaceStack::TryGetValue(const UString& prefix, UString& uri) const {
  const UString* found = Find(prefix);
  if (found == nullptr) return false;
  uri = *found;
  return true;
}

const UString* TNamespaceStack::Held(UStringView uri) const {
  auto it = FUris.find(uri);
  return it == FUris.end() ? nullptr : &it->first;
}

const UString* TNamespaceStack::DefaultAfterTag() const {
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
  if (Level >= XmlLimits::MaxDepth) XmlMessages::Raise(XmlErr::InvalidXml);
  ++Level;
}

void TNamespaceStack::DoDecLevel() {
  --Level;
  while (FOrder.size() > 2 && FOrder.back().Level > Level) {
    TPrefixEntry* entry = FOrder.back().Entry;
    FOrder.pop_back();
    auto held = FUris.find(*entry->second.back().Uri);
    entry->second.pop_back();
    if (--held->second == 0) FUris.erase(held);
    // A prefix no longer bound leaves the table: a document that binds
    // ever new prefixes in turn keeps only those in scope.
    if (entry->second.empty()) FByPrefix.erase(FByPrefix.find(entry->first));
  }
  PendingDecrement = false;
}

std::vector<std::pair<UString, UString>> TNamespaceStack::GetPrefixes(TTextSet& used) const {
  std::vector<std::pair<UString, UString>> result;
  for (size_t i = FOrder.size(); i > 2; --i) {
    if (FOrder[i - 1].Level != Level) break;
    // Made at the innermost level: the last binding of its prefix.
    const TPrefixEntry& entry = *FOrder[i - 1].Entry;
    result.emplace_back(entry.first, *entry.second.back().Uri);
    used.insert(entry.first);
  }
  return result;
}

// ---------------------------------------------------------------- the reader

TXmlReader::TXmlReader(TStream& stream) : FReader(std::make_unique<TXmlStreamReader>(stream)) {}

void TXmlReader::ClearAttributes() {
  FAttCount = 0;
  FFixedNamesMeet = false;
  if (!FAttExtra.empty()) {
    FAttExtra.clear();
    FAttExtraIndex = TTextMap<int>();
  }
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
    if (full.size() + n > static_cast<size_t>(XmlLimits::MaxNameLength)) XmlMessages::Raise(XmlErr::InvalidXml);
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

void TXmlReader::ReadAttributes() {
  TXmlStreamReader& r = *FReader;
  int count = 0;
  for (;;) {
    if (++count > XmlLimits::MaxAttributes) XmlMessages::Raise(XmlErr::InvalidXml);
    // Read in place when it may stay among the fixed ones.
    TXmlAtt& att = FAttCount < FixedAtts ? FAtts[static_cast<size_t>(FAttCount)] : FAttScratch;
    ReadNameInto(FAttFullName, att.Prefix, att.Name);
    char16_t c;
    do c = TagChar();
    while (IsXmlSpace(c));
    if (c != u'=') XmlMessages::Raise(XmlErr::InvalidXml);
    do c = TagChar();
    while (IsXmlSpace(c));
    if (c != u'"' && c != u'\'') XmlMessages::Raise(XmlErr::InvalidXml);
    const char16_t quote = c;
    att.Value.clear();
    for (;;) {
      if (r.Eof()) XmlMessages::Raise(XmlErr::InvalidXml);
      // The run of characters that stand for themselves.
      const char16_t* here = r.Here();
      const char16_t* limit = r.Limit();
      const char16_t* end = here;
      while (end < limit && *end != quote && *end != u'&' && *end != u'_') ++end;
      if (end != here) {
        const size_t n = static_cast<size_t>(end - here);
        if (att.Value.size() + n > static_cast<size_t>(XmlLimits::MaxAttributeLength))
          XmlMessages::Raise(XmlErr::InvalidXml);
        att.Value.append(here, n);
        r.Take(end - here);
        continue;
      }
      c = r.NextCharNotEOF();
      if (c == quote) break;
      if (c == u'&') {
        Append(att.Value, Unquote(), XmlLimits::MaxAttributeLength);
      } else if (c == u'_' && !r.Eof() && r.PeekChar() == u'x') {
        TryUnescape(att.Value);
        if (static_cast<int>(att.Value.size()) > XmlLimits::MaxAttributeLength) XmlMessages::Raise(XmlErr::InvalidXml);
      } else {
        Append(att.Value, c, XmlLimits::MaxAttributeLength);
      }
    }
    if (att.Prefix.size() == 5 && att.Prefix == u"xmlns") {
      FNamespaces.Add(att.Name, att.Value);
    } else if (att.Prefix.empty() && att.Name.size() == 5 && att.Name == u"xmlns") {
      FNamespaces.Add(u"", att.Value);
    } else if (&att != &FAttScratch) {
      CheckNewFixedAtt();
      ++FAttCount;
    } else {
      FAttExtra.push_back(std::move(FAttScratch));
    }
    if (EndOfTagAfterWhitespace()) break;
  }
  if (FFixedNamesMeet) CheckFixedNamespaces();
  if (!FAttExtra.empty()) FixAttExtra();
}

// XML allows an attribute once in a start tag, by its written name and by
// its namespace and local name; real writers never repeat one.
void TXmlReader::CheckNewFixedAtt() {
  const TXmlAtt& a = FAtts[static_cast<size_t>(FAttCount)];
  for (int i = 0; i < FAttCount; ++i) {
    const TXmlAtt& b = FAtts[static_cast<size_t>(i)];
    if (b.Name != a.Name) continue;
    if (b.Prefix == a.Prefix) XmlMessages::Raise(XmlErr::InvalidXml);
    // Two prefixes may name one namespace; the tag may still declare them.
    FFixedNamesMeet = true;
  }
}

const UString* TXmlReader::AttNamespace(const TXmlAtt& a) const {
  return a.Prefix.empty() ? FNamespaces.NoNamespace() : FNamespaces.Find(a.Prefix);
}

void TXmlReader::CheckFixedNamespaces() const {
  // A fixed attribute of an undeclared prefix is found by its name alone:
  // it meets no other.
  for (int i = 0; i < FAttCount; ++i)
    for (int j = 0; j < i; ++j) {
      const TXmlAtt& a = FAtts[static_cast<size_t>(i)];
      const TXmlAtt& b = FAtts[static_cast<size_t>(j)];
      if (a.Name != b.Name) continue;
      const UString* uri = AttNamespace(a);
      if (uri != nullptr && uri == AttNamespace(b)) XmlMessages::Raise(XmlErr::InvalidXml);
    }
}

namespace {

// The key of an attribute among the later ones: the address of its
// namespace as the stack holds it (one address a namespace) and its local
// name.
void ExtraKey(const UString& uri, UStringView name, UString& key) {
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&uri));
  key.clear();
  for (int shift = 0; shift < 64; shift += 16) key.push_back(static_cast<char16_t>(bits >> shift));
  key += name;
}

}  // namespace

void TXmlReader::FixAttExtra() {
  // Each later attribute meets the fixed ones one by one and the other
  // later ones through the table: a tag of thousands of attributes costs
  // their number, never its square.
  UString key;
  for (size_t i = 0; i < FAttExtra.size(); ++i) {
    const TXmlAtt& a = FAttExtra[i];
    const UString& uri = PrefixNamespace(a.Prefix);
    for (int j = 0; j < FAttCount; ++j) {
      const TXmlAtt& b = FAtts[static_cast<size_t>(j)];
      if (b.Name == a.Name && (b.Prefix == a.Prefix || AttNamespace(b) == &uri)) XmlMessages::Raise(XmlErr::InvalidXml);
    }
    ExtraKey(uri, a.Name, key);
    if (!FAttExtraIndex.try_emplace(key, static_cast<int>(i)).second) XmlMessages::Raise(XmlErr::InvalidXml);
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
        for (int i = 0; i < brackets - 2; ++i) Append(*cdataText, u']', XmlLimits::MaxTextLength);
      return;
    }
    if (cdataText) {
      for (int i = 0; i < brackets; ++i) Append(*cdataText, u']', XmlLimits::MaxTextLength);
      Append(*cdataText, d, XmlLimits::MaxTextLength);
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

UString TXmlReader::Unquote() {
  TXmlStreamReader& r = *FReader;
  UString name;
  for (;;) {
    const char16_t c = r.NextChar();
    if (c == u';') break;
    name.push_back(c);
    if (name.size() >= 11) XmlMessages::Raise(XmlErr::InvalidXml);
  }
  if (name.size() > 1 && name[0] == u'#') {
    const int64_t v = ReferenceNumber(name.substr(1));
    if (v > 0x10FFFF) XmlMessages::Raise(XmlErr::InvalidXml);
    if (v > 0xFFFF) {
      const int64_t u = v - 0x10000;
      return UString{static_cast<char16_t>(0xD800 + (u >> 10)), static_cast<char16_t>(0xDC00 + (u & 0x3FF))};
    }
    return UString(1, static_cast<char16_t>(v));
  }
  if (name == u"amp") return u"&";
  if (name == u"quot") return u"\"";
  if (name == u"lt") return u"<";
  if (name == u"gt") return u">";
  if (name == u"apos") return u"'";
  XmlMessages::Raise(XmlErr::InvalidXml);
}

void TXmlReader::TryUnescape(UString& out) {
  TXmlStreamReader& r = *FReader;
  r.MoveNext();  // the x
  UString literal = u"_x";
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const char16_t c = r.PeekChar();
    const int d = c > 0xFF ? -1 : HexValue(c);
    if (d < 0) {
      out += literal;
      return;
    }
    r.MoveNext();
    literal.push_back(c);
    value = value * 16 + d;
  }
  if (r.PeekChar() == u'_') {
    r.MoveNext();
    out.push_back(static_cast<char16_t>(value));
  } else {
    out += literal;
  }
}

const UString& TXmlReader::PrefixNamespace(UStringView prefix) const {
  // An attribute without a prefix is in no namespace, whatever the default.
  const UString* uri = prefix.empty() ? FNamespaces.NoNamespace() : FNamespaces.Find(prefix);
  if (uri == nullptr) XmlMessages::Raise(XmlErr::NamespaceNotFound);
  return *uri;
}

const UString& TXmlReader::ElementNamespace() const {
  const UString* uri = FNamespaces.Find(FPrefix);
  if (uri == nullptr) XmlMessages::Raise(XmlErr::NamespaceNotFound);
  return *uri;
}

void TXmlReader::LookupNamespace(const UString& prefix, UString& uri) { uri = PrefixNamespace(prefix); }

void TXmlReader::GetNamespace(UString& uri) { uri = ElementNamespace(); }

UString TXmlReader::GetAttribute(UStringView name) { return GetAttribute(name, UStringView()); }

UString TXmlReader::GetAttribute(UStringView name, UStringView namespaceUri) {
  const UString* value = FindAttribute(name, namespaceUri);
  return value != nullptr ? *value : UString();
}

const UString* TXmlReader::FindAttribute(UStringView name, UStringView namespaceUri) {
  for (int i = 0; i < FAttCount; ++i) {
    const TXmlAtt& a = FAtts[static_cast<size_t>(i)];
    if (a.Name != name) continue;
    if (namespaceUri.empty()) return &a.Value;
    if (PrefixNamespace(a.Prefix) == namespaceUri) return &a.Value;
  }
  if (FAttExtra.empty()) return nullptr;
  const UString* uri = FNamespaces.Held(namespaceUri);
  if (uri == nullptr) return nullptr;  // no binding in scope names it
  UString key;
  ExtraKey(*uri, name, key);
  auto it = FAttExtraIndex.find(key);
  return it == FAttExtraIndex.end() ? nullptr : &FAttExtra[static_cast<size_t>(it->second)].Value;
}

void TXmlReader::GetAttributes(std::vector<TXmlAtt>& atts) const {
  atts.assign(FAtts.begin(), FAtts.begin() + FAttCount);
  atts.insert(atts.end(), FAttExtra.begin(), FAttExtra.end());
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
      if (text.size() + n > static_cast<size_t>(XmlLimits::MaxTextLength)) XmlMessages::Raise(XmlErr::InvalidXml);
      text.append(here, n);
      r.Take(end - here);
      continue;
    }
    const char16_t c = r.NextCharNotEOF();
    switch (c) {
      case u'&':
        Append(text, Unquote(), XmlLimits::MaxTextLength);
        break;
      case u'_':
        if (!r.Eof() && r.PeekChar() == u'x') {
          TryUnescape(text);
          if (static_cast<int>(text.size()) > XmlLimits::MaxTextLength) XmlMessages::Raise(XmlErr::InvalidXml);
        } else {
          Append(text, c, XmlLimits::MaxTextLength);
        }
        break;
      case u'\r':
        if (!r.Eof() && r.PeekChar() == u'\n') {
          r.MoveNext();
          afterCrLf = true;
        }
        Append(text, u'\n', XmlLimits::MaxTextLength);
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
        Append(text, c, XmlLimits::MaxTextLength);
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
      Append(xml, c, XmlLimits::MaxTextLength);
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
    Append(text, c, XmlLimits::MaxTextLength);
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
