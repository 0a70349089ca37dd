#include "workbook/io/xml/XmlReader.h"
#include "workbook/io/xml/XmlFlatLane.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace kestrow {
namespace {

TBytes Utf8(const std::string& s) { return TBytes(s.begin(), s.end()); }

TBytes Utf16(const std::string& s, bool bigEndian, bool mark) {
  const UString u = FromUtf8(s);
  TBytes b;
  if (mark) {
    b.push_back(bigEndian ? 0xFE : 0xFF);
    b.push_back(bigEndian ? 0xFF : 0xFE);
  }
  for (char16_t c : u) {
    const uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
    b.push_back(bigEndian ? hi : lo);
    b.push_back(bigEndian ? lo : hi);
  }
  return b;
}

// A reader with its stream kept alive beside it.
struct TDoc {
  explicit TDoc(const TBytes& bytes) : Stream(TMemoryStream_Create(bytes)), Reader(*Stream) {}
  explicit TDoc(const std::string& utf8) : TDoc(Utf8(utf8)) {}
  std::unique_ptr<TMemoryStream> Stream;
  TXmlReader Reader;
};

// What f ends in: "ok" or the exception's text.
std::string Outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const EConvertError&) {
    return "convert";
  } catch (const Exception& e) {
    return ToUtf8(e.Message);
  }
}

// Every tag of the document as "<name", "</name" or "<name/", with the text
// content of the elements named "t" in brackets (after which the reader
// already stands on the next node).
std::string Walk(TXmlReader& r) {
  std::string out;
  bool have = r.Read();
  while (have) {
    if (r.FIsEndElement) {
      out += "</" + ToUtf8(r.FFullName);
    } else {
      out += "<" + ToUtf8(r.FFullName) + (r.FIsEmptyElement ? "/" : "");
      if (r.FLocalName == u"t") {
        UString text;
        r.ReadElementContentAsString(text);
        out += "[" + ToUtf8(text) + "]";
        continue;
      }
    }
    have = r.Read();
  }
  return out;
}

std::string ContentOf(const TBytes& doc) {
  TDoc d(doc);
  std::string result;
  std::string outcome = Outcome([&] {
    if (!d.Reader.Read()) return;
    UString text;
    d.Reader.ReadElementContentAsString(text);
    result = ToUtf8(text);
  });
  return outcome == "ok" ? result : "error: " + outcome;
}

TEST(XmlReaderTest, ElementContentDecodesReferencesEscapesAndLineEnds) {
  struct Case {
    std::string xml, expected;
  } cases[] = {
      {"<t>a&amp;b&#65;&#x42;_x0043_</t>", "a&bABC"},
      {"<t>&lt;&gt;&quot;&apos;</t>", "<>\"'"},
      {"<t>&#x1F600;</t>", "\xF0\x9F\x98\x80"},
      {"<t>_x004G_|_x0041z|_X0041_</t>", "_x004G_|_x0041z|_X0041_"},
      {"<t>_x0041__x0042_</t>", "AB"},
      {"<t>_x0041_x0042_</t>", "Ax0042_"},
      {"<t>_x000D_</t>", "\r"},
      {"<t>_x_x</t>", "_x_x"},
      {"<t>a\r\nb\rc\nd</t>", "a\nb\nc\nd"},
      {"<t>  spaced\t </t>", "  spaced\t "},
      {"<t>ab<!--c-->cd<![CDATA[<e>]]>f</t>", "abcd<e>f"},
      {"<t><![CDATA[a]]b]]]>&amp;_x0041_</t>", "a]]b]&A"},
      {"<t>a<?pi x?>b</t>", "ab"},
      {"<t/>", ""},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xC3\xA9</t>", "\xC3\xA9"},
      {"<t>&bogus;</t>", "error: Invalid XML file."},
      {"<t>&ampampampamp;</t>", "error: Invalid XML file."},
      {"<t>&#zz;</t>", "error: convert"},
      {"<t>&#x110000;</t>", "error: Invalid XML file."},
      {"<t>abc", "error: Invalid XML file."},
      {"<t>abc&am", "error: Reached the end of the xml file."},
      {"<t>a<!-- never closed", "error: Reached the end of the xml file."},
      {"<t>a<![CDATA[ never closed", "error: Reached the end of the xml file."},
      {"<t>a<!-- x -- y --></t>", "error: Invalid XML file."},
      {"<si><t>x</t></si>", "error: Invalid XML file."},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentOf(Utf8(c.xml)), c.expected) << c.xml;
}

TEST(XmlReaderTest, EncodingsWithAndWithoutByteOrderMark) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>\xC3\xA9\xE2\x82\xAC</t>";
  TBytes bom = {0xEF, 0xBB, 0xBF};
  TBytes withBom = bom;
  for (uint8_t b : Utf8(xml)) withBom.push_back(b);
  struct Case {
    const char* name;
    TBytes bytes;
  } cases[] = {
      {"utf-8", Utf8(xml)},
      {"utf-8 with mark", withBom},
      {"utf-16le", Utf16(xml, false, false)},
      {"utf-16le with mark", Utf16(xml, false, true)},
      {"utf-16be", Utf16(xml, true, false)},
      {"utf-16be with mark", Utf16(xml, true, true)},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentOf(c.bytes), "\xC3\xA9\xE2\x82\xAC") << c.name;
}

TEST(XmlReaderTest, ShortStreams) {
  TDoc empty(TBytes{});
  EXPECT_FALSE(empty.Reader.Read());
  EXPECT_TRUE(empty.Reader.Eof());
  EXPECT_EQ(Outcome([] { TDoc one(TBytes{'<'}); }), "Invalid XML file.");
  TDoc odd(TBytes{0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0, 'x'});
  EXPECT_TRUE(odd.Reader.Read());
  EXPECT_FALSE(odd.Reader.Read());
}

TEST(XmlReaderTest, CharactersSplitAcrossBufferFills) {
  // The buffer holds 0x8300 bytes; put the split points right on them.
  const int size = TXmlStreamReader::BufferBytes;
  for (int shift = 0; shift < 4; ++shift) {
    std::string xml = "<t>" + std::string(static_cast<size_t>(size - 3 - 1 - shift), 'a');
    xml += "\xF0\x9F\x98\x80\xE2\x82\xAC\r\nz</t>";
    const std::string got = ContentOf(Utf8(xml));
    ASSERT_EQ(got.size(), static_cast<size_t>(size - 4 - shift) + 4 + 3 + 2) << shift;
    EXPECT_EQ(got.substr(got.size() - 9), "\xF0\x9F\x98\x80\xE2\x82\xAC\nz") << shift;
  }
  // CR at the end of one fill, LF at the start of the next.
  std::string xml = "<t>" + std::string(static_cast<size_t>(size - 4), 'b') + "\r\nc</t>";
  const std::string got = ContentOf(Utf8(xml));
  EXPECT_EQ(got.substr(got.size() - 3), "b\nc");
}

// A reference or an escape is read in the buffer when it stands there whole
// and a character at a time when a fill cuts it: both read it alike, in
// element text and in attribute values, wherever the cut falls.
TEST(XmlReaderTest, ReferencesCutByABufferFillReadAsWhole) {
  const int size = TXmlStreamReader::BufferBytes;
  struct Case {
    std::string written, expected;
  } cases[] = {
      {"&quot;", "\""},
      {"&amp;&lt;", "&<"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#000000065;", "A"},  // the longest name a reference may have
      {"&#0000000065;", "error: Invalid XML file."},  // one character longer
      {"_x0041_", "A"},
      {"_x004", "_x004"},
      {"&#x1100000;", "error: convert"},
      {"&qout;", "error: Invalid XML file."},
  };
  // What a document read: the error, or the filler's length and what
  // follows it (the filler itself is no news).
  const auto outcome = [](size_t filler, const std::function<UString()>& read) {
    UString got;
    const std::string error = Outcome([&] { got = read(); });
    if (error != "ok") return "error: " + error;
    if (got.size() < filler || got.find_first_not_of(u'a') != filler) return std::string("lost filler");
    return std::to_string(filler) + " + " + ToUtf8(got.substr(filler));
  };
  for (const Case& c : cases) {
    // The first character of the reference at each place from a dozen
    // before the fill's end to the one right after it.
    for (int before = -1; before <= 12; ++before) {
      const auto filler = static_cast<size_t>(size - before - 3);
      const std::string expected =
          c.expected.starts_with("error") ? c.expected : std::to_string(filler) + " + " + c.expected + "z";
      TDoc text("<t>" + std::string(filler, 'a') + c.written + "z</t>");
      EXPECT_EQ(outcome(filler, [&] {
                  UString got;
                  text.Reader.Read();
                  text.Reader.ReadElementContentAsString(got);
                  return got;
                }),
                expected)
          << c.written << " " << before;
      // "<a v='" is three characters longer than "<t>".
      TDoc value("<a v='" + std::string(filler - 3, 'a') + c.written + "z'/>");
      const std::string expectedValue =
          c.expected.starts_with("error") ? c.expected : std::to_string(filler - 3) + " + " + c.expected + "z";
      EXPECT_EQ(outcome(filler - 3, [&] {
                  value.Reader.Read();
                  return value.Reader.GetAttribute(u"v");
                }),
                expectedValue)
          << c.written << " " << before;
    }
  }
}

// Runs of ASCII and of other bytes, valid or not, decode as the whole text
// decodes at once.
TEST(XmlReaderTest, MixedAndInvalidUtf8DecodesAsOneText) {
  const std::string runs = std::string(40, 'a');
  const std::vector<std::string> cases = {
      runs + "\xC3\xA9" + runs,       "\xFF" + runs + "\x80",       "x\xE2\x82" + runs + "\xE2\x82\xAC",
      "\xC0\xAF\xED\xA0\x80" + runs, runs + "\xF0\x9F\x98\x80\xF0\x9F", std::string(17, 'b') + "\xF8\x88\x80\x80\x80z",
  };
  for (const std::string& c : cases) EXPECT_EQ(ContentOf(Utf8("<t>" + c + "</t>")), ToUtf8(FromUtf8(c))) << c;
}

// Every tag after the reader's position as Walk gives it, each with the
// namespace of its prefix.
std::string WalkWithNamespaces(TXmlReader& r) {
  std::string out;
  while (r.Read()) {
    UString uri;
    r.GetNamespace(uri);
    out += (r.FIsEndElement ? "</" : "<") + ToUtf8(r.FFullName) + (r.FIsEmptyElement ? "/" : "") + "{" +
           ToUtf8(uri) + "}";
  }
  return out;
}

// A c element with at most a v child, composed of the lane's steps as a
// sheet reader composes its cells: name, attributes and child as the lane
// saw them ("" when refused) and the characters to take.
std::string ScanCell(const TXmlReader& r, int64_t& length) {
  const char16_t* start;
  const char16_t* limit;
  if (!r.FlatWindow(start, limit)) return "";
  TXmlFlatScanner scan(start, limit);
  std::string found = "c";
  bool empty = false;
  const auto sink = [&found](UStringView name, UStringView value) {
    found += " " + ToUtf8(UString(name)) + "=" + ToUtf8(UString(value));
  };
  if (!scan.ToTag() || !scan.StartTag(u"c") || !scan.Attributes(empty, sink)) return "";
  if (empty) {
    found += "/";
  } else {
    UStringView text;
    if (scan.BareStartTag(u"v")) {
      if (!scan.Text(text) || !scan.EndTag(u"v")) return "";
      found += " (v:" + ToUtf8(UString(text)) + ")";
    }
    if (!scan.EndTag(u"c")) return "";
  }
  length = scan.Position() - start;
  return found;
}

TEST(XmlReaderTest, FlatLaneTakesWhatReadWouldRead) {
  struct Case {
    std::string element;
    std::string found;  // as ScanCell answers
  };
  const std::vector<Case> cases = {
      {R"(<c r="A1" s="1"><v>12.5</v></c>)", "c r=A1 s=1 (v:12.5)"},
      {" text\n <c/>", "c/"},
      {R"(<c a = 'x>y' b="2" d="3"></c>)", "c a=x>y b=2 d=3"},
      {R"(<c r="A1"><v></v></c>)", "c r=A1 (v:)"},
      {"<c r=\"\xC3\xA9\"><v>\xE2\x82\xAC \t</v></c>", "c r=\xC3\xA9 (v:\xE2\x82\xAC \t)"},
      // A prefixed attribute is in a namespace of its own, which a lookup
      // by name alone never asks for: it is passed over (an empty prefix
      // is none); declarations are left to Read.
      {R"(<c z:a="1" b:c:d="2"/>)", "c/"},
      {R"(<c z:t="s" r="A1" q:s="2"><v>0</v></c>)", "c r=A1 (v:0)"},
      {R"(<c :a="1"/>)", "c a=1/"},
      {R"(<c xmlns:q="urn:q"/>)", ""},
      {R"(<c :xmlns="urn:q"/>)", ""},
      {R"(<c z:="1"/>)", ""},
      {R"(<z:c/>)", ""},
      {R"(<cc/>)", ""},
      {R"(<c xmlns="urn:y"/>)", ""},
      {R"(<c a="x&amp;y"/>)", ""},
      {R"(<c a="_x0041_"/>)", ""},
      {R"(<c><v>a&amp;b</v></c>)", ""},
      {R"(<c><v>a_x0041_</v></c>)", ""},
      {"<c><v>a\r\nb</v></c>", ""},
      {R"(<c><!--x--><v>1</v></c>)", ""},
      {R"(<!--x--><c/>)", ""},
      {R"(<?pi?><c/>)", ""},
      {R"(<c><v>1</v><v>2</v></c>)", ""},
      {R"(<c><v a="1">1</v></c>)", ""},
      {R"(<c><v>1</v ></c>)", ""},
      {R"(<c><v>1</w></c>)", ""},
      {R"(<c a="1"b="2"/>)", ""},
      {R"(<c a="1" / >)", ""},
      {R"(<c><v><w/></v></c>)", ""},
      {R"(<c> <v>1</v></c>)", ""},
      {R"(<c a="1" b="2" c="3" d="4" e="5" f="6" g="7" h="8" i="9" j="10" k="11" l="12"/>)", ""},
      // A local name twice is left to Read, which refuses a repeated
      // attribute and knows whether two prefixes name one namespace.
      {R"(<c a="1" b="2" a="3"></c>)", ""},
      {R"(<c z:a="1" a="2"/>)", ""},
  };
  const std::string head = R"(<p xmlns:z="urn:z">)";
  const std::string tail = R"(<z:q/><r xmlns:z="urn:other"><z:q/></r></p>)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    TDoc lane(head + c.element + tail);
    ASSERT_TRUE(lane.Reader.Read());
    int64_t length = 0;
    const std::string found = ScanCell(lane.Reader, length);
    if (!found.empty()) {
      lane.Reader.TakeFlat(length);
      // Past the element the reader goes on as it does without it.
      TDoc without(head + tail);
      ASSERT_TRUE(without.Reader.Read());
      EXPECT_EQ(WalkWithNamespaces(lane.Reader), WalkWithNamespaces(without.Reader));
    } else {
      // Refused: nothing was taken.
      TDoc steps(head + c.element + tail);
      ASSERT_TRUE(steps.Reader.Read());
      std::string laneWalk, stepsWalk;
      EXPECT_EQ(Outcome([&] { laneWalk = WalkWithNamespaces(lane.Reader); }),
                Outcome([&] { stepsWalk = WalkWithNamespaces(steps.Reader); }));
      EXPECT_EQ(laneWalk, stepsWalk);
    }
    EXPECT_EQ(found, c.found);
  }
}

// After an end tag or an empty element the lane reads siblings; text that
// is not kept is passed over; an element the window cuts is refused at
// every cut, and Read reads it.
TEST(XmlReaderTest, FlatLaneSiblingsPassedTextAndBufferEnds) {
  TDoc d(R"(<p><a/><c r="1"/><f t="x">A1&amp;"&lt;"</f><b/></p>)");
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  ASSERT_TRUE(r.Read());  // <a/>
  int64_t length = 0;
  ASSERT_EQ(ScanCell(r, length), "c r=1/");
  r.TakeFlat(length);
  const char16_t* start;
  const char16_t* limit;
  ASSERT_TRUE(r.FlatWindow(start, limit));
  EXPECT_EQ(*limit, u'\0');
  TXmlFlatScanner scan(start, limit);
  bool empty = true;
  ASSERT_TRUE(scan.StartTag(u"f") && scan.Attributes(empty, [](UStringView, UStringView) {}));
  EXPECT_FALSE(empty);
  UStringView kept;
  EXPECT_FALSE(TXmlFlatScanner(scan).Text(kept));  // a reference: not kept as it is
  ASSERT_TRUE(scan.PassText());
  ASSERT_TRUE(scan.EndTag(u"f"));
  r.TakeFlat(scan.Position() - start);
  EXPECT_EQ(WalkWithNamespaces(r), "<b/{}</p{}");

  const int size = TXmlStreamReader::BufferBytes;
  const std::string element = R"(<c r="A1"><v>1</v></c>)";
  for (size_t cut = 1; cut < element.size(); ++cut) {
    const std::string pad(static_cast<size_t>(size) - 3 - cut, ' ');
    TDoc cutDoc("<p>" + pad + element + "</p>");
    ASSERT_TRUE(cutDoc.Reader.Read());
    EXPECT_EQ(ScanCell(cutDoc.Reader, length), "") << cut;
    EXPECT_EQ(WalkWithNamespaces(cutDoc.Reader), "<c{}<v{}</v{}</c{}</p{}") << cut;
  }
}

TEST(XmlReaderTest, TagsAndStructureErrors) {
  struct Case {
    std::string xml, walk;
  } cases[] = {
      {"<?xml version=\"1.0\"?><!-- c --><a><b x='1'/><c ></c ></a>", "<a<b/<c</c</a"},
      {"text before<a>between<b/>after</a>trailing", "<a<b/</a"},
      {"<a><t>x</t><t/></a>", "<a<t[x]<t/[]</a"},
      {"<!DOCTYPE x><a/>", "error: Invalid XML file."},
      {"<a/ >", "error: Invalid XML file."},
      {"<a b></a>", "error: Invalid XML file."},
      {"<a b=1></a>", "error: Invalid XML file."},
      {"<a b='1></a>", "error: Invalid XML file."},
      {"<a", "error: Invalid XML file."},
      {"<a x:y='1' ", "error: Invalid XML file."},
      {"<![CDAT[x]]><a/>", "error: Invalid XML file."},
      {"<!-x--><a/>", "error: Invalid XML file."},
      {"<?pi", "error: Reached the end of the xml file."},
  };
  for (const Case& c : cases) {
    TDoc d(c.xml);
    std::string walk;
    const std::string outcome = Outcome([&] { walk = Walk(d.Reader); });
    EXPECT_EQ(outcome == "ok" ? walk : "error: " + outcome, c.walk) << c.xml;
  }
}

TEST(XmlReaderTest, NamespacesFollowTheNesting) {
  TDoc d(
      "<r xmlns='urn:d' xmlns:p='urn:p'><p:a xmlns:p='urn:inner' xmlns:q='urn:q'><q:b/></p:a>"
      "<p:c/><d/><z:e/></r>");
  TXmlReader& r = d.Reader;
  UString uri;
  struct Step {
    const char* full;
    const char* local;
    const char* prefix;
    const char* uri;  // nullptr: "Namespace not found."
  } steps[] = {
      {"r", "r", "", "urn:d"},         {"p:a", "a", "p", "urn:inner"}, {"q:b", "b", "q", "urn:q"},
      {"p:a", "a", "p", "urn:inner"},  {"p:c", "c", "p", "urn:p"},     {"d", "d", "", "urn:d"},
      {"z:e", "e", "z", nullptr},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(r.Read()) << s.full;
    EXPECT_EQ(ToUtf8(r.FFullName), s.full);
    EXPECT_EQ(ToUtf8(r.FLocalName), s.local);
    EXPECT_EQ(ToUtf8(r.FPrefix), s.prefix);
    const std::string got = Outcome([&] { r.GetNamespace(uri); });
    EXPECT_EQ(got == "ok" ? ToUtf8(uri) : got, s.uri ? s.uri : "Namespace not found.") << s.full;
  }
  // After the scopes closed, q is no longer bound.
  EXPECT_EQ(Outcome([&] { r.LookupNamespace(u"q", uri); }), "Namespace not found.");
  r.LookupNamespace(u"", uri);
  EXPECT_EQ(uri, u"");
  EXPECT_EQ(r.GetLocalNameChar(), u'e');
}

TEST(XmlReaderTest, AttributesWithReferencesPrefixesAndManyEntries) {
  std::string xml = "<a xmlns:r='urn:r' r:id='rId1' v=\"a&amp;b&#10;c\t&lt;_x0041_\" q = 'x\"y'";
  for (int i = 3; i < 13; ++i) xml += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  xml += " r:late='L'/><b z:w='1'/>";
  TDoc d(xml + "<c u:x='1' u:y='2' u:z='3' n4='' n5='' n6='' n7='' n8='' n9='' n10='' n11='' u:late='9'/>");
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  EXPECT_TRUE(r.FIsEmptyElement);
  EXPECT_EQ(r.AttributeCount(), 14);
  struct Case {
    UString name, ns, value;
  } cases[] = {
      {u"id", u"", u""},            {u"id", u"urn:r", u"rId1"}, {u"id", u"urn:other", u""},
      {u"v", u"", u"a&b\nc\t<A"},   {u"q", u"", u"x\"y"},       {u"n3", u"", u"3"},
      {u"n12", u"", u"12"},         {u"late", u"urn:r", u"L"},  {u"late", u"", u""},
      {u"missing", u"", u""},       {u"xmlns", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(r.GetAttribute(c.name, c.ns), c.value) << ToUtf8(c.name);
  std::vector<TXmlAtt> atts;
  r.GetAttributes(atts);
  ASSERT_EQ(atts.size(), 14u);
  EXPECT_EQ(atts[0].Name, u"id");
  EXPECT_EQ(atts[0].Prefix, u"r");
  // An undeclared prefix among the first eleven puts its attribute out of
  // every lookup.
  ASSERT_TRUE(r.Read());
  EXPECT_EQ(r.GetAttribute(u"w"), u"");
  EXPECT_EQ(r.GetAttribute(u"w", u"urn:x"), u"");
  // An undeclared prefix among the later ones cannot be keyed.
  EXPECT_EQ(Outcome([&] { r.Read(); }), "Namespace not found.");
}

// An attribute answers a lookup only in its own namespace: without a
// prefix in none, with one in its prefix's (the xml prefix's too), with an
// undeclared one in none a lookup can ask for. So a foreign attribute of
// the name asked for is passed over wherever it stands, in a tag the
// reader walks and in one of more attributes, which it looks up in a
// table.
TEST(XmlReaderTest, AnAttributeAnswersOnlyInItsOwnNamespace) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  struct Case {
    std::string attributes;
    UString name, ns;
    const char16_t* value;
  };
  const std::vector<Case> cases = {
      {" q:t='s' t='n'", u"t", u"", u"n"},
      {" t='n' q:t='s'", u"t", u"", u"n"},
      {" q:t='s'", u"t", u"", u""},
      {" q:t='s' t='n'", u"t", u"urn:q", u"s"},
      {" t='n'", u"t", u"urn:q", u""},
      {" z:t='s' t='n'", u"t", u"", u"n"},
      {" z:t='s'", u"t", u"", u""},
      {" z:t='s'", u"t", u"urn:z", u""},
      {" xml:space='keep'", u"space", u"", u""},
      {" xml:space='keep' space='x'", u"space", u"", u"x"},
      {" e:t='s'", u"t", u"", u""},  // e is bound to no namespace, but is a prefix
      {" r:id='rId1' id='plain'", u"id", u"urn:r", u"rId1"},
      {" q:id='rId2' r:id='rId1'", u"id", u"urn:r", u"rId1"},
      {" r:id='rId1'", u"id", u"urn:other", u""},
  };
  for (const Case& c : cases)
    for (bool many : {false, true}) {
      // z is undeclared; among the later attributes of a large tag it
      // cannot be keyed, so there it stands first.
      const std::string tag = "<a xmlns:q='urn:q' xmlns:r='urn:r'" + c.attributes + (many ? twelve : "") + "/>";
      TDoc d(std::regex_replace(tag, std::regex(" e:"), " xmlns:e='' e:"));
      ASSERT_TRUE(d.Reader.Read()) << tag;
      EXPECT_EQ(d.Reader.GetAttribute(c.name, c.ns), c.value) << tag << " " << ToUtf8(c.name) << " " << ToUtf8(c.ns);
    }
}

TEST(XmlReaderTest, FirstTagOfThirteenAttributesFindsAll) {
  std::string xml = "<a";
  for (int i = 0; i < 13; ++i) xml += " k" + std::to_string(i) + "='" + std::to_string(i * 7) + "'";
  TDoc d(xml + "/>");
  ASSERT_TRUE(d.Reader.Read());
  EXPECT_EQ(d.Reader.AttributeCount(), 13);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(ToUtf8(d.Reader.GetAttribute(FromUtf8("k" + std::to_string(i)))), std::to_string(i * 7));
}

TEST(XmlReaderTest, TryReadContentStopsAtAChildElement) {
  TDoc d("<si>lead<t>x</t></si>");
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  UString text = u"old";
  EXPECT_FALSE(r.TryReadElementContentAsString(text));
  EXPECT_EQ(text, u"");
  ASSERT_TRUE(r.Read());
  EXPECT_EQ(r.FFullName, u"t");
  r.ReadElementContentAsString(text);
  EXPECT_EQ(text, u"x");
  EXPECT_TRUE(r.FIsEndElement);
  EXPECT_EQ(r.FFullName, u"si");
}

TEST(XmlReaderTest, ContentAsIntAndStartElement) {
  TDoc d("<a><n> 42 </n><n>4x</n></a>");
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  EXPECT_EQ(Outcome([&] { r.ReadStartElement(u"b"); }), "Invalid XML file.");
  r.ReadStartElement(u"a");
  EXPECT_EQ(r.ReadElementContentAsInt(), 42);
  EXPECT_EQ(Outcome([&] { r.ReadElementContentAsInt(); }), "convert");
}

TEST(XmlReaderTest, SkipAndRawCopies) {
  {
    TDoc d("<r><a><a x=\"1\"/><b/></a><c/></r>");
    ASSERT_TRUE(d.Reader.Read());
    ASSERT_TRUE(d.Reader.Read());
    d.Reader.Skip();
    EXPECT_EQ(d.Reader.FFullName, u"c");
    EXPECT_TRUE(d.Reader.FIsEmptyElement);
  }
  {
    TDoc d("<r xmlns:x='urn:x' xmlns:y='urn:y'><a k='&amp;'><a>_x0041_<x:b/></a ><a /><ab>y:</ab></a><z/></r>");
    TXmlReader& r = d.Reader;
    ASSERT_TRUE(r.Read());
    ASSERT_TRUE(r.Read());
    UString inner;
    r.ReadUntilCloseTag(inner);
    EXPECT_EQ(ToUtf8(inner), "<a>_x0041_<x:b/></a ><a /><ab>y:</ab>");
    EXPECT_TRUE(r.FIsEndElement);
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(r.FFullName, u"z");
  }
  {
    TDoc d("<r xmlns:x='urn:x'><x:a xmlns:m='urn:m' m:k='a&lt;b'><x:c/></x:a><e/></r>");
    TXmlReader& r = d.Reader;
    ASSERT_TRUE(r.Read());
    ASSERT_TRUE(r.Read());
    UString outer;
    r.ReadOuterXml(outer);
    EXPECT_EQ(ToUtf8(outer), "<x:a xmlns:m = \"urn:m\" xmlns:x=\"urn:x\" m:k = \"a&lt;b\"><x:c/></x:a>");
    EXPECT_EQ(r.FFullName, u"e");
  }
  {
    TDoc d("<r><a>never closed<a>");
    ASSERT_TRUE(d.Reader.Read());
    ASSERT_TRUE(d.Reader.Read());
    EXPECT_EQ(Outcome([&] { d.Reader.Skip(); }), "Reached the end of the xml file.");
  }
}

TEST(XmlReaderTest, ReadUntilTagMatchesAnyPrefix) {
  TDoc d("<r>text <b>kept</b><mc:Choice Requires='x'/></r>");
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  UString text;
  r.ReadUntilTag(u"Choice", u"urn:any", text);
  EXPECT_EQ(ToUtf8(text), "text <b>kept</b>");
  EXPECT_TRUE(r.FIsEndElement);
  r.ReadUntilTag(u"Nothing", u"", text);
  EXPECT_EQ(ToUtf8(text), " Requires='x'/></r>");
}

// Malformed input ends in "Invalid XML file."; input past one of the
// reader's limits, which may be well-formed, in a message that names the
// limit, with the count reached and the limit.
TEST(XmlReaderTest, HostileSizesEndInTheReadersError) {
  const auto many = [](int count, const std::function<std::string(int)>& attribute) {
    std::string s = "<a";
    for (int i = 0; i < count; ++i) s += attribute(i);
    return s + "/>";
  };
  const std::string declarations = "Too many attributes and namespace declarations in one XML start tag (65537)";
  struct Case {
    const char* name;
    std::string xml;
    std::string outcome;  // the start of the message
  } cases[] = {
      // The reader takes the run for a name (it checks no name's characters).
      {"run of brackets", std::string(100000, '<'), "Too many characters in one XML name"},
      {"deep elements", [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "<a>";
         return s;
       }(), "Too many levels of nested XML elements (4097)"},
      {"huge name", "<" + std::string(100000, 'n') + "/>", "Too many characters in one XML name"},
      {"huge attribute name", "<a " + std::string(100000, 'n') + "='1'/>", "Too many characters in one XML name"},
      {"huge attribute", "<a v='" + std::string((1 << 24) + 10, 'v') + "'/>",
       "Too many characters in one XML attribute value"},
      {"huge text", "<t>" + std::string((1 << 24) + 10, 't') + "</t>", "Too many characters of text in one XML element"},
      {"many attributes", many(70000, [](int i) { return " a" + std::to_string(i) + "=''"; }), declarations},
      {"many prefix declarations",
       many(100000, [](int i) { return " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'"; }),
       declarations},
      {"declarations and attributes",
       many(40000, [](int i) {
         const std::string n = std::to_string(i);
         return " xmlns:p" + n + "='u" + n + "' p" + n + ":a='1'";
       }),
       declarations},
  };
  for (const Case& c : cases) {
    TDoc d(c.xml);
    const std::string outcome = Outcome([&] { Walk(d.Reader); });
    EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome) << c.name << ": " << outcome.substr(0, 200);
  }
  // The message gives the limit.
  TDoc deep(cases[1].xml);
  const std::string outcome = Outcome([&] { Walk(deep.Reader); });
  EXPECT_NE(outcome.find("is 4096"), std::string::npos) << outcome;
  // At the limits themselves everything still reads.
  std::string deepest;
  for (int i = 0; i < XmlLimits::MaxDepth; ++i) deepest += "<a>";
  for (int i = 0; i < XmlLimits::MaxDepth; ++i) deepest += "</a>";
  TDoc atDepth(deepest);
  EXPECT_EQ(Outcome([&] { Walk(atDepth.Reader); }), "ok");
  TDoc atCount(many(XmlLimits::MaxAttributes / 2,
                    [](int i) {
         const std::string n = std::to_string(i);
         return " xmlns:p" + n + "='u" + n + "' p" + n + ":a='1'";
       }));
  EXPECT_EQ(Outcome([&] { Walk(atCount.Reader); }), "ok");
  TDoc longName("<" + std::string(XmlLimits::MaxNameLength, 'n') + " " + std::string(XmlLimits::MaxNameLength, 'a') +
                "='1'/>");
  EXPECT_EQ(Outcome([&] { Walk(longName.Reader); }), "ok");
  // A big but allowed attribute still reads.
  TDoc big("<a v='" + std::string(1 << 20, 'v') + "'/>");
  ASSERT_TRUE(big.Reader.Read());
  EXPECT_EQ(big.Reader.GetAttribute(u"v").size(), static_cast<size_t>(1 << 20));
}

// An attribute may stand once in a start tag, by its written name and by
// its namespace and local name, whether it is among the attributes kept in
// place or the later ones, and a namespace declaration is an attribute too.
TEST(XmlReaderTest, ARepeatedAttributeIsInvalidXml) {
  // Twelve attributes n0..n11: the twelfth and any after it are the later
  // ones.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const std::string invalid = "Invalid XML file.";
  struct Case {
    std::string tag;
    std::string outcome;
  } cases[] = {
      {"<a xmlns:p='u' xmlns:p='u'/>", invalid},
      {"<a xmlns='u' xmlns='v'/>", invalid},
      {"<a x='1' x='2'/>", invalid},
      {"<a u:x='1' u:x='2'/>", invalid},
      {"<a p:x='1' q:x='2'/>", "ok"},  // undeclared prefixes among the first: found by name alone
      {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", invalid},
      {"<a p:x='1' q:x='2' xmlns:p='u' xmlns:q='u'/>", invalid},
      {"<a xmlns:p='u' xmlns:q='v' p:x='1' q:x='2'/>", "ok"},
      {"<a xmlns:p='u' x='1' p:x='2'/>", "ok"},
      {"<a xmlns:p='' x='1' p:x='2'/>", invalid},  // no namespace both
      {"<a xmlns:p='u'><b xmlns:p='v'/></a>", "ok"},
      {"<a xmlns:p='u'/><b xmlns:p='u'/>", "ok"},
      {"<a" + twelve + " n0='x'/>", invalid},
      {"<a" + twelve + " n11='x'/>", invalid},
      {"<a xmlns:p='u' xmlns:q='u'" + twelve + " p:y='1' q:y='2'/>", invalid},
      {"<a xmlns:p='u' xmlns:q='u' p:n0='0'" + twelve + " q:n0='2'/>", invalid},
      {"<a xmlns:p='u' xmlns:q='v'" + twelve + " p:y='1' q:y='2' y='3'/>", "ok"},
      {"<a" + twelve + " z:y='1'/>", "Namespace not found."},
  };
  for (const Case& c : cases) {
    TDoc d(c.tag);
    EXPECT_EQ(Outcome([&] { Walk(d.Reader); }), c.outcome) << c.tag;
  }
}

// The later attributes of a tag are found through a table, and the check
// for a repeat goes through it too: comparing 65,000 names with each other
// would take two billion steps.
TEST(XmlReaderTest, TagsOfThousandsOfAttributesCostTheirNumber) {
  const int count = 65000;
  std::string tag = "<a xmlns:p='urn:p'";
  for (int i = 0; i < count; ++i) tag += " p:k" + std::to_string(i) + "='" + std::to_string(i) + "'";
  {
    TDoc d(tag + " k20='twenty'/>");
    ASSERT_TRUE(d.Reader.Read());
    EXPECT_EQ(d.Reader.AttributeCount(), count + 1);
    EXPECT_EQ(d.Reader.GetAttribute(u"k64999", u"urn:p"), u"64999");
    EXPECT_EQ(d.Reader.GetAttribute(u"k20"), u"twenty");
    EXPECT_EQ(d.Reader.GetAttribute(u"k20", u"urn:p"), u"20");
    EXPECT_EQ(d.Reader.GetAttribute(u"k20", u"urn:other"), u"");
    std::vector<TXmlAtt> atts;
    d.Reader.GetAttributes(atts);
    ASSERT_EQ(atts.size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(atts[20].Name, u"k20");  // in the order written
    EXPECT_EQ(atts.back().Name, u"k20");
    EXPECT_FALSE(d.Reader.Read());
  }
  TDoc repeated(tag + " p:k3='again'/>");
  EXPECT_EQ(Outcome([&] { repeated.Reader.Read(); }), "Invalid XML file.");
  // After a tag of many later attributes the reader goes on as before.
  TDoc next(tag + "/><b x='1'/>");
  ASSERT_TRUE(next.Reader.Read());
  ASSERT_TRUE(next.Reader.Read());
  EXPECT_EQ(next.Reader.AttributeCount(), 1);
  EXPECT_EQ(next.Reader.GetAttribute(u"x"), u"1");
}

// The text of the namespace the lane's unprefixed elements are in; nullptr
// when none is bound.
const UString* LaneDefault(const TXmlReader& r) {
  const TNamespaceStack::TNamespace* ns = r.FlatDefaultNamespaceEntry();
  return ns != nullptr ? &ns->first : nullptr;
}

// The default namespace the lane sees after each tag: a child's
// declaration holds for its children only, an empty element's for nothing
// after it.
TEST(XmlReaderTest, TheLanesDefaultNamespaceFollowsTheScopes) {
  TDoc d("<r xmlns='a'><x xmlns='b' xmlns:p='1'><y/><p:y xmlns:p='2' xmlns='c'/></x><z xmlns='d'/><w/></r>");
  TXmlReader& r = d.Reader;
  std::string seen;
  while (r.Read()) {
    const UString* uri = LaneDefault(r);
    ASSERT_NE(uri, nullptr);
    seen += (r.FIsEndElement ? "/" : "") + ToUtf8(r.FLocalName) + "=" + ToUtf8(*uri) + " ";
  }
  EXPECT_EQ(seen, "r=a x=b y=b y=b /x=a z=a w=a /r= ");
}

// Declarations in scope, of one prefix or of tens of thousands, cost an
// element nothing: each lookup of a prefix or of the default namespace
// looks at its own bindings. Were it to walk the declarations, the walk
// below would take 65,000 steps for each of 100,000 elements.
TEST(XmlReaderTest, ManyDeclarationsInScopeCostAnElementNothing) {
  const int prefixes = 65000;
  const int elements = 100000;
  std::string xml = "<r xmlns='urn:d'";
  for (int i = 0; i < prefixes; ++i) xml += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  xml += "><s xmlns='urn:s' xmlns:p7='urn:inner'>";
  for (int i = 0; i < elements; ++i) xml += i % 2 == 0 ? "<e/>" : "<p7:e p64999:k='v'/>";
  xml += "</s><p7:t/></r>";
  TDoc d(xml);
  TXmlReader& r = d.Reader;
  ASSERT_TRUE(r.Read());
  ASSERT_TRUE(r.Read());
  int seen = 0;
  std::string odd;
  while (r.Read() && !r.FIsEndElement) {
    const UString* lane = LaneDefault(r);
    ASSERT_NE(lane, nullptr);
    if (*lane != u"urn:s" || r.ElementNamespace() != (seen % 2 == 0 ? u"urn:s" : u"urn:inner") ||
        (seen % 2 == 1 && r.GetAttribute(u"k", u"urn:64999") != u"v"))
      odd += std::to_string(seen) + " ";
    ++seen;
  }
  EXPECT_EQ(seen, elements);
  EXPECT_EQ(odd, "");
  ASSERT_TRUE(r.Read());
  EXPECT_EQ(r.ElementNamespace(), u"urn:7");  // the outer binding again
  EXPECT_EQ(*LaneDefault(r), u"urn:d");
}


// One attribute as written, and what its value stands for.
struct TWrittenAtt {
  std::string name, value, stored;
};

std::string TagOf(const std::vector<TWrittenAtt>& atts, const std::string& head = "<a") {
  std::string tag = head;
  for (const TWrittenAtt& a : atts) tag += " " + a.name + "='" + a.value + "'";
  return tag + "/>";
}

// count attributes named prefix + stem + their number, each of value.
std::vector<TWrittenAtt> Numbered(int count, const std::string& stem, const std::string& value,
                                  const std::string& prefix = "") {
  std::vector<TWrittenAtt> atts;
  for (int i = 0; i < count; ++i) atts.push_back({prefix + stem + std::to_string(i), value, value});
  return atts;
}

// A tag's attributes are stored once each: every character of a name and
// of a value (as its references give it) is copied once, whatever their
// lengths and however many the tag holds; a declaration's text passes
// through on its way to the namespaces. Each stays found by its name.
TEST(XmlReaderTest, EachAttributeIsStoredOnce) {
  const std::string longName(3000, 'n');
  struct Case {
    const char* shape;
    std::vector<TWrittenAtt> atts;
  };
  std::vector<Case> cases = {
      {"three short", {{"x", "1", "1"}, {"yy", "22", "22"}, {"zzz", "", ""}}},
      {"references and escapes", {{"v", "a&amp;b&#65;", "a&bA"}, {"w", "_x0041_z", "Az"}, {"p:q", "&lt;", "<"}}},
      {"long names", Numbered(40, longName, "1")},
      {"long values", Numbered(30, "v", std::string(5000, 'v'))},
      {"many short", Numbered(5000, "k", "")},
      {"prefixed", Numbered(200, "k", "12", "p:")},
      {"declarations", Numbered(50, "d", "urn:d", "xmlns:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TDoc d("<r xmlns:p='urn:p'>" + TagOf(c.atts) + "</r>");
    ASSERT_TRUE(d.Reader.Read());
    const int64_t before = d.Reader.AttributeCharsKept();
    ASSERT_TRUE(d.Reader.Read());
    int64_t written = 0;
    int kept = 0;
    for (const TWrittenAtt& a : c.atts) {
      written += static_cast<int64_t>(a.name.size() + FromUtf8(a.stored).size());
      if (a.name.rfind("xmlns:", 0) == 0) continue;
      ++kept;
      const UString name = FromUtf8(a.name.substr(a.name.find(':') + 1));
      const UString ns = a.name.find(':') != std::string::npos ? u"urn:p" : u"";
      EXPECT_EQ(ToUtf8(d.Reader.GetAttribute(name, ns)), a.stored) << a.name.substr(0, 20);
    }
    EXPECT_EQ(d.Reader.AttributeCharsKept() - before, written);
    EXPECT_EQ(d.Reader.AttributeCount(), kept);
  }
}

// A declaration looks up its prefix and its namespace once each when it is
// made (once more each when its text is new), and closing its scope looks
// up nothing: elements that declare the same prefixes one after another
// reuse their entries. Entries of prefixes no longer in scope are dropped
// together, a bounded share of work for each declaration.
TEST(XmlReaderTest, ADeclarationCostsTwoLookupsAndClosingNone) {
  const auto declaring = [](int prefixes, bool shared, const std::string& name) {
    std::string tag = "<" + name;
    for (int i = 0; i < prefixes; ++i)
      tag += " xmlns:p" + std::to_string(i) + "='urn:" + (shared ? "s" : std::to_string(i)) + "'";
    for (int i = 0; i < prefixes; ++i) tag += " p" + std::to_string(i) + ":a" + std::to_string(i) + "='1'";
    return tag;
  };
  struct Case {
    const char* shape;
    std::string element;  // one element of the run
    int declarations;     // that each element makes
  };
  const std::vector<Case> cases = {
      {"empty elements", declaring(18, false, "c") + "/>", 18},
      {"one namespace", declaring(20, true, "c") + "/>", 20},
      {"end tags", declaring(16, false, "c") + "></c>", 16},
      {"children declare again", declaring(16, false, "c") + "><p0:is xmlns:p0='urn:main' xmlns='urn:d'/></c>", 18},
      {"default namespace", "<c xmlns='urn:x'><d xmlns='urn:y'/></c>", 2},
  };
  const int elements = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    std::string xml = "<r>";
    for (int i = 0; i < elements; ++i) xml += c.element;
    TDoc d(xml + "</r>");
    TXmlReader& r = d.Reader;
    ASSERT_TRUE(r.Read());
    // The lookups made by the time each element's start tag is read.
    std::vector<int64_t> atStart;
    while (r.Read()) {
      if (r.FLocalName == u"c" && !r.FIsEndElement) atStart.push_back(r.Namespaces().Lookups());
    }
    ASSERT_EQ(atStart.size(), static_cast<size_t>(elements));
    // The first element makes the entries; from one start tag to the next
    // the others then cost the declarations of one element, and nothing
    // for closing its scopes.
    std::string odd;
    for (size_t i = 2; i < atStart.size(); ++i)
      if (atStart[i] - atStart[i - 1] != 2 * c.declarations) odd += std::to_string(i) + " ";
    EXPECT_EQ(odd, "");
    EXPECT_EQ(r.Namespaces().SweptEntries(), 0);
  }
  // Ever new prefixes and namespaces: each declaration makes its entries;
  // those out of scope are dropped in batches.
  std::string xml = "<r>";
  const int distinct = 20000;
  for (int i = 0; i < distinct; ++i) xml += "<c xmlns:q" + std::to_string(i) + "='urn:" + std::to_string(i) + "'/>";
  TDoc d(xml + "</r>");
  while (d.Reader.Read()) {
  }
  EXPECT_EQ(d.Reader.Namespaces().Lookups(), int64_t{4} * distinct);
  EXPECT_GT(d.Reader.Namespaces().SweptEntries(), 0);
  EXPECT_LE(d.Reader.Namespaces().SweptEntries(), int64_t{3} * distinct);
}

// The xml prefix names the XML namespace, so an attribute of another
// prefix bound to that namespace and of the same local name repeats it; a
// prefix bound to the text "xml" names another namespace.
TEST(XmlReaderTest, TheXmlPrefixNamesTheXmlNamespace) {
  const std::string xmlNs = "http://www.w3.org/XML/1998/namespace";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const std::string invalid = "Invalid XML file.";
  struct Case {
    std::string tag;
    std::string outcome;
  } cases[] = {
      {"<a xml:space='preserve' p:space='x' xmlns:p='" + xmlNs + "'/>", invalid},
      {"<a xmlns:p='" + xmlNs + "' p:space='x' xml:space='preserve'/>", invalid},
      {"<a xmlns:p='" + xmlNs + "'" + twelve + " xml:space='1' p:space='2'/>", invalid},
      {"<a xmlns:p='" + xmlNs + "' xml:space='1'" + twelve + " p:space='2'/>", invalid},
      {"<a xmlns:xml='" + xmlNs + "' xml:space='1' xml:lang='en'/>", "ok"},
      {"<a xml:space='1' p:space='2' xmlns:p='xml'/>", "ok"},
      {"<a xml:space='1' p:space='2' xmlns:p='urn:other'/>", "ok"},
  };
  for (const Case& c : cases) {
    TDoc d(c.tag);
    EXPECT_EQ(Outcome([&] { Walk(d.Reader); }), c.outcome) << c.tag;
  }
  TDoc d("<xml:a xml:lang='en'" + twelve + " xml:space='keep'/>");
  ASSERT_TRUE(d.Reader.Read());
  EXPECT_EQ(ToUtf8(d.Reader.ElementNamespace()), xmlNs);
  EXPECT_EQ(d.Reader.GetAttribute(u"lang", FromUtf8(xmlNs)), u"en");
  EXPECT_EQ(d.Reader.GetAttribute(u"space", FromUtf8(xmlNs)), u"keep");
  EXPECT_EQ(d.Reader.GetAttribute(u"space"), u"");
}

// Two prefixes are reserved with their namespaces: xml is bound to the XML
// namespace (a document may say so again, but bind it to nothing else),
// xmlns is never declared, and neither namespace is bound to any other
// prefix or made the default; a declaration that breaks this is refused
// wherever it stands in the tag or in the document, however written.
TEST(XmlReaderTest, TheReservedPrefixesKeepTheirNamespaces) {
  const std::string xmlNs = "http://www.w3.org/XML/1998/namespace";
  const std::string xmlnsNs = "http://www.w3.org/2000/xmlns/";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const std::string invalid = "Invalid XML file.";
  struct Case {
    std::string doc;
    std::string outcome;
  } cases[] = {
      // xml to another namespace, however close to its own.
      {"<a xmlns:xml='urn:other'/>", invalid},
      {"<a xmlns:xml=\"" + xmlNs + "/\"/>", invalid},
      {"<a xmlns:xml='HTTP://www.w3.org/XML/1998/namespace'/>", invalid},
      {"<a xmlns:xml=''/>", invalid},
      {"<a xmlns:xml='" + xmlnsNs + "'/>", invalid},
      {"<a\n\txmlns:xml\r\n=\t\"urn:other\" />", invalid},
      // xml to its own namespace: allowed, here and again below.
      {"<a xmlns:xml='" + xmlNs + "'/>", "ok"},
      {"<a\n\txmlns:xml \n= \"" + xmlNs + "\"\n/>", "ok"},
      {"<a xmlns:xml='http://www.w3.org/XML/1998/namespac&#x65;'/>", "ok"},
      {"<r xmlns:xml='" + xmlNs + "'><b xmlns:xml='" + xmlNs + "' xml:lang='en'/></r>", "ok"},
      {"<a xmlns:xml='" + xmlNs + "' xmlns:xml='" + xmlNs + "'/>", invalid},  // repeated
      // xmlns declared, to whatever namespace.
      {"<a xmlns:xmlns='urn:x'/>", invalid},
      {"<a xmlns:xmlns='" + xmlnsNs + "'/>", invalid},
      {"<a xmlns:xmlns=''/>", invalid},
      {"<a xmlns:xmlns = \"" + xmlNs + "\"/>", invalid},
      // Another prefix, or the default, to either namespace.
      {"<a xmlns:p='" + xmlNs + "'/>", invalid},
      {"<a xmlns:p='" + xmlnsNs + "'/>", invalid},
      {"<a xmlns:p='http://www.w3.org/2000/xmlns&#47;'/>", invalid},
      {"<a xmlns:XML='" + xmlNs + "'/>", invalid},
      {"<a xmlns='" + xmlNs + "'/>", invalid},
      {"<a xmlns = \"" + xmlnsNs + "\"/>", invalid},
      {"<r xmlns='urn:d'><b xmlns='" + xmlNs + "'/></r>", invalid},
      // Where it stands: among the attributes, after them, past the first
      // twelve, before the prefix it uses, deep in the document.
      {"<a x='1' p:y='2' xmlns:p='urn:p' xmlns:xml='urn:other'/>", invalid},
      {"<a xmlns:xmlns='urn:x' x='1'/>", invalid},
      {"<a" + twelve + " xmlns:xmlns='urn:x'/>", invalid},
      {"<a" + twelve + " xmlns:q='" + xmlnsNs + "' q:n0='1'/>", invalid},
      {"<a q:x='1' xmlns:q='" + xmlNs + "'/>", invalid},
      {"<r><s><t><u xmlns:xml='urn:other'/></t></s></r>", invalid},
      {"<r><s/><s><t xmlns='" + xmlnsNs + "'>text</t></s></r>", invalid},
      // Near misses are ordinary prefixes and namespaces.
      {"<a xmlns:xmlfoo='urn:x' xmlns:XML='urn:y' xmlns:Xmlns='urn:z'/>", "ok"},
      {"<a xmlns:p='" + xmlNs + "/' xmlns:q='http://www.w3.org/2000/xmlns'/>", "ok"},
      {"<a xmlns='urn:d'><b xmlns=''/></a>", "ok"},
  };
  for (const Case& c : cases) {
    TDoc d(c.doc);
    EXPECT_EQ(Outcome([&] { Walk(d.Reader); }), c.outcome) << c.doc;
  }
  // The xml prefix bound again still names the XML namespace.
  TDoc again("<r xmlns:xml='" + xmlNs + "'><b xml:lang='en'/></r>");
  ASSERT_TRUE(again.Reader.Read());
  ASSERT_TRUE(again.Reader.Read());
  EXPECT_EQ(again.Reader.GetAttribute(u"lang", FromUtf8(xmlNs)), u"en");
}

// A repeat is found through a table whatever the names: one local name in
// thousands of namespaces, thousands of names in one, long names. Each
// attribute costs a few of its slots, never a walk of the others.
TEST(XmlReaderTest, RepeatsAreFoundInAFewSlotsEach) {
  struct Case {
    const char* shape;
    std::string declarations;
    std::vector<TWrittenAtt> atts;
  };
  const int count = 10000;
  std::string manyNamespaces;
  std::vector<TWrittenAtt> oneName;
  for (int i = 0; i < count; ++i) {
    manyNamespaces += " xmlns:q" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
    oneName.push_back({"q" + std::to_string(i) + ":a", "1", "1"});
  }
  const std::vector<Case> cases = {
      {"one name, many namespaces", manyNamespaces, oneName},
      {"many names, one namespace", " xmlns:p='urn:p'", Numbered(count, "k", "1", "p:")},
      {"unprefixed", "", Numbered(count, "k", "1")},
      {"long names", "", Numbered(500, std::string(2000, 'n'), "1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TDoc d("<r" + c.declarations + ">" + TagOf(c.atts) + "</r>");
    ASSERT_TRUE(d.Reader.Read());
    const int64_t before = d.Reader.AttributeProbes();
    ASSERT_TRUE(d.Reader.Read());
    const int64_t n = static_cast<int64_t>(c.atts.size());
    EXPECT_LE(d.Reader.AttributeProbes() - before, 4 * n);
    // The same tag with its first attribute again at the end.
    std::vector<TWrittenAtt> again = c.atts;
    again.push_back(c.atts.front());
    TDoc repeated("<r" + c.declarations + ">" + TagOf(again) + "</r>");
    ASSERT_TRUE(repeated.Reader.Read());
    EXPECT_EQ(Outcome([&] { repeated.Reader.Read(); }), "Invalid XML file.");
    EXPECT_LE(repeated.Reader.AttributeProbes(), 4 * (n + 1));
  }
  // Every prefix bound to one namespace: the second attribute of the name
  // past the fixed ones repeats the first.
  std::string oneNamespace;
  for (int i = 0; i < count; ++i) oneNamespace += " xmlns:q" + std::to_string(i) + "='urn:same'";
  TDoc same("<r" + oneNamespace + ">" + TagOf(oneName) + "</r>");
  ASSERT_TRUE(same.Reader.Read());
  EXPECT_EQ(Outcome([&] { same.Reader.Read(); }), "Invalid XML file.");
}

// Names chosen to meet under the table's quick hash put each attribute on
// a long run of slots; the table then turns to the keyed hash, and each
// attribute still costs a bounded number of slots.
TEST(XmlReaderTest, NamesChosenToMeetInTheTableCostABoundedShare) {
  const size_t count = 400;  // a table of 1,024 slots
  std::vector<std::vector<std::string>> byHome(1024);
  std::vector<std::string>* meeting = nullptr;
  std::string name = "aaaa";
  for (int i = 0; meeting == nullptr && i < 26 * 26 * 26 * 26; ++i) {
    for (int k = 0, n = i; k < 4; ++k, n /= 26) name[static_cast<size_t>(k)] = static_cast<char>('a' + n % 26);
    auto& home = byHome[TXmlReader::QuickNameHash(FromUtf8(name)) & 1023];
    home.push_back(name);
    if (home.size() == count) meeting = &home;
  }
  ASSERT_NE(meeting, nullptr);
  std::vector<TWrittenAtt> atts;
  for (const std::string& n : *meeting) atts.push_back({n, n, n});
  TDoc d(TagOf(atts));
  ASSERT_TRUE(d.Reader.Read());
  EXPECT_LE(d.Reader.AttributeProbes(), int64_t{40} * static_cast<int64_t>(count));
  std::string missing;
  for (const std::string& n : *meeting)
    if (ToUtf8(d.Reader.GetAttribute(FromUtf8(n))) != n) missing += n + " ";
  EXPECT_EQ(missing, "");
  atts.push_back(atts[200]);
  TDoc repeated(TagOf(atts));
  EXPECT_EQ(Outcome([&] { repeated.Reader.Read(); }), "Invalid XML file.");
}

// What a tag's attributes hold together, and the namespaces in scope, are
// bounded: past the limits the reader says which one, having stored no more
// than the limit.
TEST(XmlReaderTest, TagsAndNamespacesPastTheirLimitsAreRefused) {
  TDoc names(TagOf(Numbered(5000, std::string(4000, 'n'), "1")));
  std::string outcome = Outcome([&] { names.Reader.Read(); });
  EXPECT_NE(outcome.find("characters in the attributes of one XML start tag"), std::string::npos) << outcome;
  EXPECT_LE(names.Reader.AttributeCharsKept(), XmlLimits::MaxTagText);

  TDoc values(TagOf(Numbered(5000, "v", std::string(4000, 'v'))));
  outcome = Outcome([&] { values.Reader.Read(); });
  EXPECT_NE(outcome.find("characters in the attributes of one XML start tag"), std::string::npos) << outcome;

  // The longest value still fits beside the ordinary attributes of a tag.
  TDoc longest("<c r='A1' s='1' t='inlineStr' v='" + std::string(XmlLimits::MaxAttributeLength - 1, 'v') + "'/>");
  ASSERT_TRUE(longest.Reader.Read());
  EXPECT_EQ(longest.Reader.GetAttribute(u"v").size(), static_cast<size_t>(XmlLimits::MaxAttributeLength - 1));

  std::string declarations = "<a";
  for (int i = 0; i < 2000; ++i) declarations += " xmlns:p" + std::to_string(i) + "='urn:" + std::string(4000, 'u') + std::to_string(i) + "'";
  TDoc spaces(declarations + "/>");
  outcome = Outcome([&] { spaces.Reader.Read(); });
  EXPECT_NE(outcome.find("characters of XML namespaces in scope"), std::string::npos) << outcome;
  // Declarations in turn, each out of scope before the next: no limit.
  std::string turns = "<r>";
  for (int i = 0; i < 2000; ++i) turns += "<a xmlns:p" + std::to_string(i) + "='urn:" + std::string(4000, 'u') + std::to_string(i) + "'/>";
  TDoc inTurn(turns + "</r>");
  EXPECT_EQ(Outcome([&] { Walk(inTurn.Reader); }), "ok");
}

}  // namespace
}  // namespace kestrow
