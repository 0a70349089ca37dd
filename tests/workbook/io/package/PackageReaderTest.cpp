/*
 * Tests the package reader of a zip-based workbook: how part names map to zip entries and
 * relationship parts, how content types come from defaults and overrides, how relationships are
 * read, looked up and cached, and which malformed packages are refused and with what message. Each
 * test builds a zip in memory with TPackageBuilder or TZipBuilder, opens it through TOpenPackage,
 * and compares what the reader returns. Failures are turned into strings by Outcome, so a thrown
 * error can be compared like any other result. Some tests also open the same bytes through
 * TXlsxZipPackage to check that its flat relationship list agrees with the reader's own lookup.
 */
#include "workbook/io/package/PackageReader.h"
#include "workbook/io/xlsx/XlsxPackage.h"

#include "tests/support/ForeignElements.h"
#include "tests/support/TestFiles.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrow {
namespace {

using testing::Bytes;
using testing::kOfficeDocumentType;
using testing::Text;
using testing::TPackageBuilder;
using testing::TZipBuilder;

// Content type given to the workbook part's override in SmallWorkbook, and expected back both
// there and from the corpus file.
constexpr char kWorkbookType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// Relationship type the workbook uses for its sheets; GetRelationshipsByType filters on it.
constexpr char kSheetRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// Runs f and returns "ok", or the message of the exception it threw; an EZipException's message
// gets a "zip: " prefix so tests can tell zip-level failures from other package errors.
std::string Outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const EZipException& e) {
    return "zip: " + ToUtf8(e.Message);
  } catch (const Exception& e) {
    return ToUtf8(e.Message);
  }
}

// Drains s in 100-byte reads until Read returns 0, so any part longer than 100 bytes is read over
// several calls.
std::string ReadAll(TStream& s) {
  std::string out;
  uint8_t piece[100];
  while (int64_t n = s.Read(piece, sizeof piece)) out.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
  return out;
}

// The png is added with an empty content type, so its type has to come from the png default. rId10
// points at sheet2.xml, which is never added as a part, so relationships and parts are checked
// separately. The trailing true marks rId3 as external.
TPackageBuilder SmallWorkbook() {
  TPackageBuilder p;
  p.Part("/xl/workbook.xml", "<workbook/>", kWorkbookType)
      .Part("/xl/worksheets/sheet1.xml", "<worksheet/>")
      .Part("/xl/media/image1.png", "png", "")
      .Default("png", "image/png")
      .Relationship("", "rId1", kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId2", kSheetRel, "worksheets/sheet1.xml")
      .Relationship("/xl/workbook.xml", "rId10", kSheetRel, "worksheets/sheet2.xml")
      .Relationship("/xl/workbook.xml", "rId3", "other", "http://example.com", true);
  return p;
}

// Owns the memory stream that the reader reads from; members are built in declaration order, so
// stream exists before package is constructed over *stream.
struct TOpenPackage {
  explicit TOpenPackage(const Bytes& bytes) : stream(TMemoryStream_Create(bytes)), package(*stream) {}
  std::unique_ptr<TMemoryStream> stream;
  TPackageReader package;
};

// Each row gives the zip entry name, the absolute part name, the extension and the relationships
// part for one input. For example, "xl/media/image1.png" gains a leading slash from MakeAbsolute,
// and its relationships live in a _rels folder beside it with ".rels" appended. Both the empty
// name and "/" map to the package relationships "_rels/.rels".
TEST(PackageNames, PathsOfParts) {
  struct Case {
    UString in, zip, absolute, extension, rels;
  };
  const std::vector<Case> cases = {
      {u"/xl/workbook.xml", u"xl/workbook.xml", u"/xl/workbook.xml", u"xml", u"xl/_rels/workbook.xml.rels"},
      {u"/word/document.xml", u"word/document.xml", u"/word/document.xml", u"xml", u"word/_rels/document.xml.rels"},
      {u"xl/media/image1.png", u"xl/media/image1.png", u"/xl/media/image1.png", u"png", u"xl/media/_rels/image1.png.rels"},
      {u"readme", u"readme", u"/readme", u"readme", u"_rels/readme.rels"},
      {u"", u"", u"/", u"", u"_rels/.rels"},
      {u"/", u"", u"/", u"/", u"_rels/.rels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(Uri2ZipFileName(c.in), c.zip);
    EXPECT_EQ(MakeAbsolute(c.in), c.absolute);
    EXPECT_EQ(GetExtension(c.in), c.extension);
    EXPECT_EQ(GetRelationsPath(c.in), c.rels);
  }
  struct Resolve {
    UString source, target, part;
  };
  // A relative target is resolved against the source's folder, and an absolute one is kept as it
  // is. An empty source means the root. Trace of the last row: from /xl, "." stays, "a" gives
  // /xl/a, ".." gives /xl, ".." gives /, and the next ".." stays at /, so the result is /b.xml.
  const std::vector<Resolve> resolves = {
      {u"/xl/workbook.xml", u"worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml"},
      {u"/xl/worksheets/sheet1.xml", u"../drawings/d.xml", u"/xl/drawings/d.xml"},
      {u"/xl/workbook.xml", u"/xl/styles.xml", u"/xl/styles.xml"},
      {u"", u"xl/workbook.xml", u"/xl/workbook.xml"},
      {u"/xl/workbook.xml", u"./a/../../../b.xml", u"/b.xml"},
  };
  for (const Resolve& r : resolves) EXPECT_EQ(ResolvePartName(r.source, r.target), r.part) << ToUtf8(r.target);
}

TEST(PackageReader, PartsComeWithContentTypeAndRelationships) {
  TOpenPackage open(SmallWorkbook().Build());
  TPackageReader& package = open.package;
  // The package-level lookup returns the resolved absolute part name rather than the raw target
  // "xl/workbook.xml"; an unknown type gives an empty string.
  const UString workbook = package.GetRelationshipByType(FromUtf8(kOfficeDocumentType));
  EXPECT_EQ(workbook, u"/xl/workbook.xml");
  EXPECT_EQ(package.GetRelationshipByType(u"no such type"), u"");

  auto part = package.GetPart(workbook);
  EXPECT_EQ(part->Uri(), u"/xl/workbook.xml");
  EXPECT_EQ(part->ContentType(), FromUtf8(kWorkbookType));
  EXPECT_EQ(ReadAll(part->GetStream()), "<workbook/>");
  const std::vector<TRelationship> sheets = part->GetRelationshipsByType(FromUtf8(kSheetRel));
  ASSERT_EQ(sheets.size(), 2u);
  // Ids are ordered as strings, so "rId10" comes before "rId2". rId10 is returned even though no
  // sheet2 part exists.
  EXPECT_EQ(sheets[0].Id, u"rId10");  // ordinal order of ids
  EXPECT_EQ(sheets[1].Target, u"worksheets/sheet1.xml");
  EXPECT_EQ(part->GetRelationship(u"rId3").TargetMode, TTargetMode::External);
  EXPECT_EQ(part->GetRelationship(u"rId2").TargetMode, TTargetMode::Internal);
  // An unknown id is a failed dictionary lookup, reported as a zip exception.
  EXPECT_EQ(Outcome([&] { part->GetRelationship(u"rId9"); }), "zip: Key not found in uDictionary");
  // Three relationships: the two sheets and the external rId3.
  EXPECT_EQ(part->GetAllRelations().size(), 3u);

  // Names ignore case; defaults answer by extension; a part without a
  // relationships part has none.
  EXPECT_TRUE(package.PartExists(u"/XL/Worksheets/SHEET1.xml"));
  // A name without its leading slash is made absolute before the lookup.
  EXPECT_TRUE(package.PartExists(u"xl/worksheets/sheet1.xml"));
  EXPECT_FALSE(package.PartExists(u"/xl/worksheets/sheet2.xml"));
  // The lookup ignores case, so this mixed-case name opens the same sheet1 part.
  auto sheet = package.GetPart(u"/XL/worksheets/sheet1.xml");
  EXPECT_EQ(sheet->ContentType(), u"application/xml");
  EXPECT_TRUE(sheet->Relationships().empty());
  EXPECT_EQ(ReadAll(sheet->GetStream()), "<worksheet/>");
  EXPECT_EQ(package.GetContentType(u"/xl/media/image1.png"), u"image/png");
  // sheet2 is only a relationship target, not a zip entry, so GetPart fails on the lookup.
  EXPECT_EQ(Outcome([&] { package.GetPart(u"/xl/worksheets/sheet2.xml"); }), "zip: Key not found in uDictionary");

  const std::vector<UString> names = package.PartNames();
  EXPECT_EQ(names.front(), u"/[Content_Types].xml");
  // Six names: [Content_Types].xml first, the three added parts, and the two relationships parts
  // the builder writes.
  EXPECT_EQ(names.size(), 6u);
}

// Content types and relationships as written by hand: the details that
// other writers get wrong or do differently.
TEST(PackageReader, ContentTypesAndRelationshipsAsWritten) {
  // Two defaults for the same extension in different case, the first one prefixed, and two
  // overrides: one in different case and one without a leading slash. Both overrides must still
  // match their parts.
  const std::string types =
      "<?xml version=\"1.0\"?><ct:Types xmlns:ct=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<ct:Default Extension=\"XML\" ContentType=\"first\"></ct:Default>"
      "<Default Extension=\"xml\" ContentType=\"text/xml\"/>"
      "<Override PartName=\"/XL/Workbook.XML\" ContentType=\"wb\"/>"
      "<Override PartName=\"xl/styles.xml\" ContentType=\"styles\"></Override>"
      "</ct:Types>";
  // rId1 appears twice and the later one must win. The entry without an Id is dropped. A lowercase
  // "external" target mode does not count as external.
  const std::string rels =
      "<Relationships>"
      "<Relationship Id=\"rId1\" Type=\"t\" Target=\"old.xml\"/>"
      "<Relationship Id=\"rId1\" Type=\"t\" Target=\"xl/workbook.xml\"></Relationship>"
      "<Relationship Type=\"t\" Target=\"dropped.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"u\" Target=\"a\" TargetMode=\"external\"/>"
      "</Relationships>";
  // xl/data.bin matches no default and no override, so it has no content type at all.
  TZipBuilder zip;
  zip.Deflated("[Content_Types].xml", Text(types))
      .Stored("_rels/.rels", Text(rels))
      .Deflated("xl/workbook.xml", Text("w"))
      .Deflated("xl/styles.xml", Text("s"))
      .Deflated("xl/data.bin", Text("b"))
      .Stored("xl/_rels/workbook.xml.rels", Text("<Relationships/>"));
  const Bytes bytes = zip.Build().bytes;
  TOpenPackage open(bytes);
  TPackageReader& package = open.package;
  EXPECT_EQ(package.GetPart(u"/xl/workbook.xml")->ContentType(), u"wb");
  EXPECT_EQ(package.GetPart(u"/xl/styles.xml")->ContentType(), u"styles");
  // The extension matches without regard to case, and of the two xml defaults the later one,
  // text/xml, is kept.
  EXPECT_EQ(package.GetContentType(u"/other.Xml"), u"text/xml");  // the later default
  EXPECT_EQ(Outcome([&] { package.GetPart(u"/xl/data.bin"); }), "File doesn't have a valid content-type");
  // An empty Relationships element gives an empty set rather than an error.
  EXPECT_TRUE(package.GetRelations(u"/xl/workbook.xml").empty());

  const TRelationships& top = package.GetRelations(u"");
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top.at(u"rId1").Target, u"xl/workbook.xml");
  EXPECT_EQ(top.at(u"rId2").TargetMode, TTargetMode::Internal);  // only "External" counts
  EXPECT_EQ(package.GetRelationshipByType(u"t"), u"/xl/workbook.xml");
  // "" and "/" name the same package relationships, and the second call returns the same cached
  // object.
  EXPECT_EQ(&package.GetRelations(u"/"), &top);  // read once

  // The workbook loader's flat list keeps the same ones, in the same order.
  auto stream = TMemoryStream_Create(bytes);
  // Opened on its own stream, so the two readers do not share a stream position.
  TXlsxZipPackage xlsx(*stream);
  const std::vector<TXlsxRelationship> flat = xlsx.Relationships(u"");
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[0].Id, u"rId1");
  EXPECT_EQ(flat[0].Target, u"xl/workbook.xml");
  EXPECT_EQ(flat[1].Id, u"rId2");
  EXPECT_FALSE(flat[1].External);
}

// Relationships written out of id order, some ids twice: the workbook
// loader's flat list is in id order and keeps what the package's own lookup
// keeps for each id (the last one written).
TEST(PackageReader, FlatRelationshipsAreInIdOrderAndKeepTheLastOfAnId) {
  std::string rels = "<Relationships>";
  for (int i = 0; i < 300; ++i) {
    // 113 and 200 share no factor, so i = 0..199 hits every id 0..199 once. For i = 200..299,
    // i*113 mod 200 repeats the ids of i = 0..99. For example, id 113 is first written with target
    // p1 (i = 1) and again with target p201 (i = 201).
    const int id = (i * 113) % 200;  // every id once in a scrambled order, then 100 of them again
    rels += "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"t\" Target=\"p" + std::to_string(i) + ".xml\"/>";
  }
  rels += "</Relationships>";
  TZipBuilder zip;
  zip.Deflated("[Content_Types].xml", Text("<Types><Default Extension=\"xml\" ContentType=\"x\"/></Types>"))
      .Stored("_rels/.rels", Text(rels));
  const Bytes bytes = zip.Build().bytes;
  TOpenPackage open(bytes);
  const TRelationships& kept = open.package.GetRelations(u"");
  auto stream = TMemoryStream_Create(bytes);
  TXlsxZipPackage xlsx(*stream);
  const std::vector<TXlsxRelationship> flat = xlsx.Relationships(u"");
  ASSERT_EQ(flat.size(), 200u);
  ASSERT_EQ(kept.size(), 200u);
  for (size_t k = 0; k < flat.size(); ++k) {
    // String order, so for example "rId10" sorts before "rId2".
    if (k > 0) EXPECT_LT(flat[k - 1].Id, flat[k].Id);
    // Both views must hold the last target written for each id, such as p201 for rId113.
    EXPECT_EQ(flat[k].Target, kept.at(flat[k].Id).Target) << ToUtf8(flat[k].Id);
  }
}

TEST(PackageReader, BrokenContentTypesAndRelationshipsAreRefused) {
  struct Case {
    const char* what;
    std::string types;
    std::string rels;
    std::string outcome;
  };
  const std::string goodTypes = "<Types><Default Extension=\"xml\" ContentType=\"x\"/></Types>";
  const std::string goodRels = "<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"p.xml\"/></Relationships>";
  // "Invalid file." marks XML that parses but has the wrong root, a wrong child or a missing end.
  // "Invalid XML file." marks text that does not parse, or that carries a DOCTYPE.
  const std::vector<Case> cases = {
      {"types root", "<Type/>", goodRels, "Invalid file."},
      {"types child", "<Types><Defaults Extension=\"xml\"/></Types>", goodRels, "Invalid file."},
      {"types ending early", "<Types><Default Extension=\"xml\" ContentType=\"x\"/>", goodRels, "Invalid file."},
      {"types empty", "", goodRels, "Invalid file."},
      {"types malformed", "<Types><Default Extension=\"xml\" ContentType=\"x\"</Types>", goodRels, "Invalid XML file."},
      {"rels root", goodTypes, "<Relationship Id=\"a\"/>", "Invalid file."},
      {"rels child", goodTypes, "<Relationships><Rel Id=\"a\"/></Relationships>", "Invalid file."},
      {"rels ending early", goodTypes, "<Relationships><Relationship Id=\"a\"/>", "Invalid file."},
      {"rels with a doctype", goodTypes, "<!DOCTYPE x [<!ENTITY a \"b\">]><Relationships/>", "Invalid XML file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZipBuilder zip;
    // Both parts are deflated and p.xml is stored, so each broken part has to be inflated before
    // it can be parsed.
    zip.Deflated("[Content_Types].xml", Text(c.types)).Deflated("_rels/.rels", Text(c.rels)).Stored("p.xml", Text("p"));
    TOpenPackage open(zip.Build().bytes);
    EXPECT_EQ(Outcome([&] {
                // Both calls run inside one Outcome, so whichever part is broken stops the
                // sequence with its own message.
                open.package.GetRelations(u"");
                open.package.GetPart(u"/p.xml");
              }),
              c.outcome);
  }
  // Without [Content_Types].xml no part can be had; a failed read caches
  // nothing.
  TPackageBuilder bare = SmallWorkbook();
  // With no [Content_Types].xml entry, the first GetPart fails on the missing zip entry.
  TOpenPackage open(bare.WithoutContentTypes().Build());
  EXPECT_EQ(Outcome([&] { open.package.GetPart(u"/xl/workbook.xml"); }), "zip: Key not found in uDictionary");
  // Not a zip at all.
  EXPECT_EQ(Outcome([&] { TOpenPackage none(Text("PK not really")); }), "zip: Invalid zip file.");
}

// A package of these content types and package relationships and a part
// /p.xml: the content type of /p.xml and the target of relationship a, or
// why it was refused.
std::string ReadBack(const std::string& types, const std::string& rels) {
  TZipBuilder zip;
  zip.Deflated("[Content_Types].xml", Text(types)).Deflated("_rels/.rels", Text(rels)).Stored("p.xml", Text("p"));
  TOpenPackage open(zip.Build().bytes);
  std::string out;
  // If either lookup throws, out is discarded and the message is returned instead.
  const std::string error = Outcome([&] {
    out = ToUtf8(open.package.GetContentType(u"/p.xml")) + " " + ToUtf8(open.package.GetRelationship(u"", u"a").Target);
  });
  return error == "ok" ? out : error;
}

// Content types and relationships are elements of their own namespaces
// (or, as some writers leave the declaration out, of none): an element of
// any other namespace is passed over with all it holds, as if it were not
// there, and a root of one is no such part. The foreign elements are
// marked {...} (see ForeignElements.h).
TEST(PackageReader, ElementsOfAnotherNamespaceAreNotThePackages) {
  const std::string ct = "http://schemas.openxmlformats.org/package/2006/content-types";
  const std::string rel = "http://schemas.openxmlformats.org/package/2006/relationships";
  // types and rels are left unclosed here; each case appends its own foreign elements and the
  // closing tag.
  const std::string types = "<Types xmlns=\"" + ct + "\" xmlns:q=\"urn:q\"><Default Extension=\"xml\" ContentType=\"x\"/>";
  const std::string rels = "<Relationships xmlns=\"" + rel + "\" xmlns:q=\"urn:q\">"
                           "<Relationship Id=\"a\" Type=\"t\" Target=\"p.xml\"/>";
  struct Case {
    const char* what;
    std::string types;
    std::string rels;
    std::string outcome;  // the content type of /p.xml and the target of relationship a
  };
  // Same id as the real relationship a; if it were read, a's target would become foreign.xml.
  const std::string foreignRelationship = R"({<q:Relationship Id="a" Type="t" Target="foreign.xml"/>})";
  // "x p.xml" means that the foreign content was ignored: the xml default still gives type x, and
  // relationship a still targets p.xml.
  const std::vector<Case> cases = {
      {"an override", types + R"({<q:Override PartName="/p.xml" ContentType="foreign"/>}</Types>)",
       rels + "</Relationships>", "x p.xml"},
      {"an override holding one",
       types + R"({<q:Override><Override PartName="/p.xml" ContentType="foreign"/></q:Override>}</Types>)",
       rels + "</Relationships>", "x p.xml"},
      {"an element of no name of the part", types + "{<q:Other><x/></q:Other>}</Types>",
       rels + "{<q:Other/>}</Relationships>", "x p.xml"},
      {"a relationship", types + "</Types>", rels + foreignRelationship + "</Relationships>", "x p.xml"},
      // A root of another namespace (or none left) is no such part.
      {"the content types' root",
       R"({<q:Types xmlns:q="urn:q">}<Default Extension="xml" ContentType="x"/>{</q:Types>})",
       rels + "</Relationships>", "Invalid file."},
      {"the relationships' root", types + "</Types>",
       R"({<q:Relationships xmlns:q="urn:q">}<Relationship Id="a" Type="t" Target="p.xml"/>{</q:Relationships>})",
       "Invalid file."},
  };
  // Every case must give the same outcome in each form that ForeignForm produces; the form number
  // is printed on a failure.
  auto outcome = [](const Case& c, testing::TForeignForm form) {
    return ReadBack(testing::ForeignForm(c.types, form), testing::ForeignForm(c.rels, form));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto form : {testing::TForeignForm::Prefixed, testing::TForeignForm::DefaultNamespace,
                      testing::TForeignForm::Dropped})
      EXPECT_EQ(outcome(c, form), c.outcome) << static_cast<int>(form);
  }
}

// The attributes of content types and relationships are the package's
// only without a prefix: one of another namespace of the same local name,
// marked {...}, is passed over, before the real one and after it (where
// MORE stands), under a declared prefix and an undeclared one, and in a
// tag of more attributes than the reader walks. Each form reads what the
// control without it reads.
TEST(PackageReader, AttributesOfAnotherNamespaceAreNotThePackages) {
  const std::string ct = "http://schemas.openxmlformats.org/package/2006/content-types";
  const std::string rel = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string types = "<Types xmlns=\"" + ct + "\" xmlns:q=\"urn:q\">";
  const std::string rels = "<Relationships xmlns=\"" + rel + "\" xmlns:q=\"urn:q\">";
  struct Case {
    const char* what;
    std::string types;
    std::string rels;
  };
  // Controls with no foreign attribute; every case below must read back exactly what these do, "x
  // p.xml".
  const std::string plainTypes = types + R"(<Default Extension="xml" ContentType="x"/></Types>)";
  const std::string plainRels = rels + R"(<Relationship Id="a" Type="t" Target="p.xml"/></Relationships>)";
  const std::vector<Case> cases = {
      {"a relationship's target", plainTypes,
       rels + R"(<Relationship Id="a" Type="t"{ q:Target="foreign.xml"} Target="p.xml"MORE/></Relationships>)"},
      {"a relationship's id", plainTypes,
       rels + R"(<Relationship Id="a" Type="t" Target="p.xml"/>)"
              R"(<Relationship Id="b" Type="t" Target="foreign.xml"{ q:Id="a"}MORE/></Relationships>)"},
      {"a default's content type", types + R"(<Default Extension="xml"{ q:ContentType="foreign"} ContentType="x"MORE/></Types>)",
       plainRels},
      {"an override's part", types + R"(<Default Extension="xml" ContentType="x"/>)"
                                     R"(<Override{ q:PartName="/p.xml"} PartName="/o.xml" ContentType="foreign"MORE/></Types>)",
       plainRels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in every attribute form that ForeignAttributeForms lists, and Described names
    // the form on a failure.
    for (const testing::TForeignAttributes& f : testing::ForeignAttributeForms())
      EXPECT_EQ(ReadBack(testing::ForeignAttributeForm(c.types, f), testing::ForeignAttributeForm(c.rels, f)), "x p.xml")
          << testing::Described(f);
  }
}

// The loader's way to a part: the same lookups and failures as GetPart, a
// large compressed part read ahead of its reader, and the part's
// relationships left unread until someone asks for them.
TEST(PackageReader, OpenPartChecksThePartButNotItsRelationships) {
  std::string big;
  // Grows until the text is at least 3 << 20 = 3,145,728 bytes, so the part is large when
  // deflated.
  for (int i = 0; big.size() < (size_t{3} << 20); ++i) big += "<row r=\"" + std::to_string(i) + "\"/>";
  TZipBuilder zip;
  // Only overrides and no defaults, so plain.bin has no type. linked.xml's relationships part has
  // the wrong root.
  zip.Deflated("[Content_Types].xml", Text("<Types><Override PartName=\"/big.xml\" ContentType=\"b\"/>"
                                           "<Override PartName=\"/linked.xml\" ContentType=\"l\"/></Types>"))
      .Deflated("big.xml", Text(big))
      .Deflated("plain.bin", Text("p"))
      .Stored("linked.xml", Text("<linked/>"))
      .Stored("_rels/linked.xml.rels", Text("<NotRelationships/>"));
  TOpenPackage open(zip.Build().bytes);
  TPackageReader& package = open.package;
  // Both modes must give the same content, type and failures.
  for (bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly);
    UString type;
    // The part's content type comes back through the optional out-parameter.
    std::unique_ptr<TStream> stream = package.OpenPart(u"/big.xml", forwardOnly, &type);
    EXPECT_EQ(type, u"b");
    // EXPECT_TRUE keeps a failure from printing both multi-megabyte strings.
    EXPECT_TRUE(ReadAll(*stream) == big);
    EXPECT_EQ(Outcome([&] { package.OpenPart(u"/plain.bin", forwardOnly); }), "File doesn't have a valid content-type");
    EXPECT_EQ(Outcome([&] { package.OpenPart(u"/none.xml", forwardOnly); }), "zip: Key not found in uDictionary");
    // OpenPart succeeds even though the relationships part is broken, because it does not read it.
    EXPECT_EQ(ReadAll(*package.OpenPart(u"/linked.xml", forwardOnly)), "<linked/>");
  }
  // GetPart does read the relationships, so the wrong root is refused here.
  EXPECT_EQ(Outcome([&] { package.GetPart(u"/linked.xml"); }), "Invalid file.");
}

// A workbook from the test data's hostile folder must open through the ordinary path: the package
// relationship leads to the workbook, and its only sheet relationship is resolved against the
// workbook's name.
TEST(PackageReader, TheBackslashCorpusFileReadsAsAPackage) {
  const std::string bytes =
      testing::ReadBytes(std::filesystem::path(KESTROW_TEST_DATA) / "workbooks" / "hostile" / "Test_git_issue_385_backslash.xlsx");
  TOpenPackage open(Bytes(bytes.begin(), bytes.end()));
  const UString workbook = open.package.GetRelationshipByType(FromUtf8(kOfficeDocumentType));
  ASSERT_EQ(workbook, u"/xl/workbook.xml");
  auto part = open.package.GetPart(workbook);
  EXPECT_EQ(part->ContentType(), FromUtf8(kWorkbookType));
  std::vector<TRelationship> sheets = part->GetRelationshipsByType(FromUtf8(kSheetRel));
  ASSERT_EQ(sheets.size(), 1u);
  auto sheet = open.package.GetPart(ResolvePartName(workbook, sheets[0].Target));
  // A shared-string cell at J2 must appear in the sheet text, showing that the sheet's actual
  // content was reached.
  EXPECT_NE(ReadAll(sheet->GetStream()).find("<c r=\"J2\" t=\"s\"><v>14</v></c>"), std::string::npos);
}

}  // namespace
}  // namespace kestrow
