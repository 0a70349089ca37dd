// Workbooks built to cost a reader far more than their size: compound
// documents whose entries claim sizes their sectors do not hold, packages
// whose parts repeat one small element millions of times (they compress to
// almost nothing), and shared-string tables whose strings all share one hash.
// Tests open small forms of them; the benchmarks open the large ones.
#pragma once

#include "tests/support/CollidingTexts.h"
#include "tests/support/OneSheetWorkbooks.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrow::testing::hostile {

// Named from outside as hostile:: too.
using testing::kMain;
using testing::TXlsxParts;
using testing::Xlsx;

inline std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// A styles part of count fonts (and one cell format).
inline Bytes FontFlood(size_t count) {
  TXlsxParts p;
  p.styles = "<styleSheet xmlns=\"" + kMain + "\"><fonts count=\"" + std::to_string(count) + "\">" +
             Repeat("<font/>", count) +
             "</fonts><cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs></styleSheet>";
  return Xlsx(p);
}

// count relationships of the workbook part, none of whose targets is read.
inline Bytes RelationshipFlood(size_t count) {
  TXlsxParts p;
  for (size_t i = 0; i < count; ++i)
    p.extraWorkbookRelationships += "<Relationship Id=\"rX" + std::to_string(i) + "\" Type=\"" + kRel +
                                    "/customXml\" Target=\"../customXml/item" + std::to_string(i) + ".xml\"/>";
  return Xlsx(p);
}

// One string of runs formatting runs (bold, one character each), shared
// (the first cell shows shared string 0) or inline in the first cell.
inline Bytes RunFlood(size_t runs, bool inlineString) {
  const std::string body = Repeat("<r><rPr><b/><sz val=\"11\"/></rPr><t>a</t></r>", runs);
  TXlsxParts p;
  if (inlineString) {
    p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + body + "</is></c></row>";
  } else {
    p.sharedStrings = "<sst xmlns=\"" + kMain + "\" count=\"1\" uniqueCount=\"1\"><si>" + body + "</si></sst>";
    p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  }
  return Xlsx(p);
}

// A shared-string table of count empty items; the first cell shows the last.
inline Bytes EmptyItemFlood(size_t count) {
  TXlsxParts p;
  p.sharedStrings = "<sst xmlns=\"" + kMain + "\">" + Repeat("<si/>", count) + "</sst>";
  p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + std::to_string(count - 1) + "</v></c></row>";
  return Xlsx(p);
}

// A sheet whose data is followed by megabytes mebibytes of fill, each
// mebibyte one piece repeated.
inline Bytes FilledSheet(size_t megabytes, const std::string& piece) {
  TXlsxParts p;
  p.fill = Repeat(piece, (size_t{1} << 20) / piece.size());
  p.fills = megabytes;
  return Xlsx(p);
}

// A number cell whose value is digits "9"s and a letter, so that it is no
// number at all.
inline Bytes LongValue(size_t digits) {
  TXlsxParts p;
  p.sheetData = "<row r=\"1\"><c r=\"A1\"><v>" + std::string(digits, '9') + "x</v></c></row>";
  return Xlsx(p);
}

// One shared string of chars letters, shown by the first cell.
inline Bytes LongSharedString(size_t chars) {
  TXlsxParts p;
  p.sharedStrings = "<sst xmlns=\"" + kMain + "\"><si><t>" + std::string(chars, 'a') + "</t></si></sst>";
  p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  return Xlsx(p);
}

// ---- Compound documents ----

inline Bytes EncryptionVersion(uint16_t major, uint16_t minor, uint32_t flags) {
  Bytes b;
  Append16(b, major);
  Append16(b, minor);
  Append32(b, flags);
  return b;
}

// An encrypted package whose EncryptionInfo entry claims claimedSize bytes:
// an agile descriptor of about descriptorBytes (padded with a comment).
inline Bytes ClaimedAgileInfo(uint32_t claimedSize, size_t descriptorBytes = 9000) {
  Bytes info = EncryptionVersion(4, 4, 0x40);
  std::string xml = "<?xml version=\"1.0\"?><encryption xmlns=\"x\"><!--";
  xml += std::string(descriptorBytes > xml.size() ? descriptorBytes - xml.size() : 0, '.');
  xml += "--><keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" cipherAlgorithm=\"AES\" "
         "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"AA==\"/></encryption>";
  Append(info, Text(xml));
  TBuiltDocument doc = TCompoundBuilder().Stream(u"EncryptionInfo", info).Stream(u"EncryptedPackage", Bytes(600, 3)).Build();
  doc.SetEntrySize(1, claimedSize);
  return doc.bytes;
}

// A standard descriptor whose header size is headerSize, in an entry that
// claims claimedSize bytes and holds paddingBytes after the header size.
inline Bytes ClaimedStandardHeader(uint32_t headerSize, uint32_t claimedSize, size_t paddingBytes = 5000) {
  Bytes info = EncryptionVersion(3, 2, 0x24);
  Append32(info, headerSize);
  info.resize(info.size() + paddingBytes, 1);
  TBuiltDocument doc = TCompoundBuilder().Stream(u"EncryptionInfo", info).Stream(u"EncryptedPackage", Bytes(600, 3)).Build();
  doc.SetEntrySize(1, claimedSize);
  return doc.bytes;
}

// ---- Shared strings that share one hash ----

// 2^places texts of 4 * places letters: all colliding, or all different in
// their first characters and so spread.
inline std::vector<std::string> FloodTexts(int places, bool colliding) {
  std::vector<std::string> texts;
  if (colliding) {
    for (const UString& t : CollidingTexts(places)) texts.push_back(ToUtf8(t));
  } else {
    for (uint32_t i = 0; i < (uint32_t{1} << places); ++i) {
      std::string t = "S" + std::to_string(i);
      t.resize(4 * static_cast<size_t>(places), 'x');
      texts.push_back(t);
    }
  }
  return texts;
}

// The texts as an .xlsx shared-strings part; the first cell shows the last.
inline Bytes SharedStringsXlsx(const std::vector<std::string>& texts) {
  TXlsxParts p;
  p.sharedStrings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMain + "\" count=\"" +
                    std::to_string(texts.size()) + "\" uniqueCount=\"" + std::to_string(texts.size()) + "\">";
  for (const std::string& t : texts) p.sharedStrings += "<si><t>" + t + "</t></si>";
  p.sharedStrings += "</sst>";
  p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + std::to_string(texts.size() - 1) + "</v></c></row>";
  return Xlsx(p);
}

// The texts as the SST record of an .xls and its CONTINUE records; every
// string of 8-bit characters starts in the record that holds it whole.
inline Bytes SharedStringsXls(const std::vector<std::string>& texts) {
  kestrow::test::BiffStreamBuilder w;
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  kestrow::Body body;
  body.D(static_cast<uint32_t>(texts.size())).D(static_cast<uint32_t>(texts.size()));
  uint16_t id = 0x00FC;
  for (const std::string& t : texts) {
    if (body.b.size() + 3 + t.size() > kMaxBiffBody) {
      w.Record(id, body.b);
      body = kestrow::Body();
      id = 0x003C;
    }
    body.W(static_cast<uint16_t>(t.size())).B(0);
    body.b.insert(body.b.end(), t.begin(), t.end());
  }
  w.Record(id, body.b);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  w.Record(0x00FD, kestrow::test::LabelSstBody(0, 0, 0, static_cast<uint32_t>(texts.size() - 1)));
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// An .xls of count sheets, each a BOF and an EOF of its own (38 bytes a
// sheet); the first shows "ok".
inline Bytes ManySheetsXls(size_t count) {
  kestrow::test::BiffStreamBuilder w;
  w.Bof(5);
  std::vector<size_t> at;
  for (size_t i = 0; i < count; ++i) at.push_back(w.BoundSheet(u"S" + FromUtf8(std::to_string(i))));
  kestrow::Body sst;
  sst.D(1).D(1).W(2).B(0).B('o').B('k');
  w.Record(0x00FC, sst.b);
  w.Eof();
  for (size_t i = 0; i < count; ++i) {
    w.PatchHere(at[i]);
    w.Bof(0x10);
    if (i == 0) w.Record(0x00FD, kestrow::test::LabelSstBody(0, 0, 0, 0));
    w.Eof();
  }
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// An .xlsx of the sheets named, each in its part (a path under xl/, named in
// UTF-8 where flags has 0x800), all entries of one workbook part; the first
// shows "ok" after fill (repeated in its sheet data).
inline TBuiltZip NamedSheetsZip(const std::vector<std::string>& names, const std::vector<std::string>& parts,
                                const std::string& fill = "", uint16_t flags = 0) {
  std::string sheets, rels, types;
  TZipBuilder zip;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sheets += "<sheet name=\"" + names[i] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"" + parts[i] + "\"/>";
    types += "<Override PartName=\"/xl/" + parts[i] + "\" ContentType=\"" + kContentType + "worksheet+xml\"/>";
    const std::string data = i == 0 ? fill + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ok</t></is></c></row>" : "";
    zip.Add(TZipEntry("xl/" + parts[i],
                      Text("<worksheet xmlns=\"" + kMain + "\"><sheetData>" + data + "</sheetData></worksheet>"))
                .Flags(flags));
  }
  const std::string relsHead = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                               "package/2006/relationships\">";
  zip.Add(TZipEntry("[Content_Types].xml",
                    Text("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                         "content-types\"><Default Extension=\"rels\" ContentType=\"" +
                         std::string(kRelationshipsContentType) + "\"/><Override PartName=\"/xl/workbook.xml\" "
                         "ContentType=\"" + kContentType + "sheet.main+xml\"/>" + types + "</Types>")));
  zip.Add(TZipEntry("_rels/.rels", Text(relsHead + "<Relationship Id=\"rId1\" Type=\"" +
                                         std::string(kOfficeDocumentType) +
                                         "\" Target=\"xl/workbook.xml\"/></Relationships>")));
  zip.Add(TZipEntry("xl/_rels/workbook.xml.rels", Text(relsHead + rels + "</Relationships>")));
  zip.Add(TZipEntry("xl/workbook.xml", Text("<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" +
                                             sheets + "</sheets></workbook>")));
  return zip.Build();
}

// An .xlsx of count sheets S1, S2, ..., each with a part of its own (see
// NamedSheetsZip). With shared, the directory entries of all sheets point at
// the first sheet's data: one deflated stream read under count names.
inline TBuiltZip ManySheetsZip(size_t count, const std::string& fill = "", bool shared = false) {
  std::vector<std::string> names, parts;
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    names.push_back("S" + n);
    parts.push_back("worksheets/sheet" + n + ".xml");
  }
  TBuiltZip built = NamedSheetsZip(names, parts, fill);
  for (size_t i = 1; shared && i < count; ++i)
    for (size_t field : {kCdCrc, kCdCompressedSize, kCdUncompressedSize, kCdLocalOffset})
      built.SetCd32(i, field, GetU32(built.bytes, built.cdEntries.at(0) + field));
  return built;
}

inline Bytes ManySheetsXlsx(size_t count) { return ManySheetsZip(count).bytes; }

// count sheets whose parts are one deflated stream of fills empty elements.
inline Bytes SharedSheetData(size_t count, size_t fills) { return ManySheetsZip(count, Repeat("<x/>", fills), true).bytes; }

// An .xls whose SST record is followed by count CONTINUE records, empty or
// of one string each; the first cell shows the first string.
inline Bytes ManyContinues(size_t count, bool empty) {
  kestrow::test::BiffStreamBuilder w;
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  kestrow::Body sst;
  sst.D(static_cast<uint32_t>(count + 1)).D(static_cast<uint32_t>(count + 1)).W(2).B(0).B('o').B('k');
  w.Record(0x00FC, sst.b);
  const TBytes one = {1, 0, 0, 'x'};
  for (size_t i = 0; i < count; ++i) w.Record(0x003C, empty ? TBytes() : one);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  w.Record(0x00FD, kestrow::test::LabelSstBody(0, 0, 0, 0));
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// ---- Statements ----

// A delimited statement whose third line is one field followed by commas
// commas.
inline std::string CommaLine(size_t commas) {
  return "Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n01/03/2024" + std::string(commas, ',') +
         "\r\n01/04/2024,TEA,-1.75\r\n";
}

// ---- Formats that multiply what a cell shows ----

// A sheet of rows rows by cols cells, each "<c s=\"1\"" + cell + "</c>"
// (the cell's type and value: " t=\"s\"><v>0</v>", "><v>7</v>"), where cell
// format 1 shows values through format (number format 164); the shared
// strings are texts.
inline Bytes FormattedXlsx(const std::string& format, size_t rows, size_t cols, const std::string& cell,
                           const std::vector<std::string>& texts = {}) {
  TXlsxParts p;
  p.styles = "<styleSheet xmlns=\"" + kMain + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
             XmlEscaped(format) + "\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" "
             "applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
  if (!texts.empty()) {
    p.sharedStrings = "<sst xmlns=\"" + kMain + "\">";
    for (const std::string& t : texts) p.sharedStrings += "<si><t>" + t + "</t></si>";
    p.sharedStrings += "</sst>";
  }
  const std::string row = Repeat("<c s=\"1\"" + cell + "</c>", cols);
  p.sheetData.clear();
  p.sheetData.reserve(rows * (row.size() + 11));
  for (size_t r = 0; r < rows; ++r) p.sheetData += "<row>" + row + "</row>";
  return Xlsx(p);
}

// One shared string of chars letters shown by cells cells of column A
// through format ("@" shows it once, 255 "@" 255 times).
inline Bytes RepeatedTextXlsx(size_t chars, size_t cells, const std::string& format) {
  return FormattedXlsx(format, cells, 1, " t=\"s\"><v>0</v>", {std::string(chars, 'a')});
}

// The same with the one number format 164 of format's text, shown by cell
// formats 1 to xfs.
inline size_t FormattedGlobals(kestrow::test::BiffStreamBuilder& w, const std::string& format, int fonts,
                               size_t xfs = 1) {
  return NumberFormatGlobals(w, {format}, fonts, xfs, [](size_t) { return 164; });
}

// An .xls of one sheet whose XF 1 shows values through format, in a FORMAT
// record of 8-bit characters (so up to about 8,200 of them); text, when
// given, is shared string 0, in the SST record and its CONTINUE records;
// cells writes the sheet's cell records.
inline Bytes FormattedXls(const std::string& format, const std::string& text,
                          const std::function<void(kestrow::test::BiffStreamBuilder&)>& cells) {
  kestrow::test::BiffStreamBuilder w;
  const size_t sheetAt = FormattedGlobals(w, format, 1);
  if (!text.empty()) WriteSst(w, {Latin1Text(text)}, 1);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  cells(w);
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// One shared string of chars letters (at most 65,535) shown by cells cells
// of column A through format.
inline Bytes RepeatedTextXls(size_t chars, size_t cells, const std::string& format) {
  return FormattedXls(format, std::string(chars, 'a'), [cells](kestrow::test::BiffStreamBuilder& w) {
    for (size_t r = 0; r < cells; ++r)
      w.Record(0x00FD, kestrow::test::LabelSstBody(static_cast<uint16_t>(r), 0, 1, 0));
  });
}

// rows rows (at most 65,536) of cols numbers, all value, through format.
inline Bytes NumbersXls(const std::string& format, size_t rows, size_t cols, double value) {
  return FormattedXls(format, "", [=](kestrow::test::BiffStreamBuilder& w) {
    for (size_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < cols; ++c)
        w.Record(0x0203, kestrow::test::NumberBody(static_cast<uint16_t>(r), static_cast<uint16_t>(c), 1, value));
  });
}

// The styles part of formats.size() custom number formats (164 on) and a
// cell format for each (1 on), cell format 0 the general one.
inline std::string CustomFormatStyles(const std::vector<std::string>& formats) {
  std::string styles = "<styleSheet xmlns=\"" + kMain + "\"><numFmts count=\"" + std::to_string(formats.size()) + "\">";
  for (size_t k = 0; k < formats.size(); ++k)
    styles += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"" + XmlEscaped(formats[k]) + "\"/>";
  styles += "</numFmts><cellXfs count=\"" + std::to_string(formats.size() + 1) + "\"><xf numFmtId=\"0\"/>";
  for (size_t k = 0; k < formats.size(); ++k)
    styles += "<xf numFmtId=\"" + std::to_string(164 + k) + "\" applyNumberFormat=\"1\"/>";
  return styles + "</cellXfs></styleSheet>";
}

// rows rows of cols number cells, the cells taking the cell formats 1 ..
// formats.size() in turn, cell format k showing values through formats[k - 1]
// (number format 163 + k).
inline Bytes ManyFormatsXlsx(const std::vector<std::string>& formats, size_t rows, size_t cols,
                             const std::string& value) {
  TXlsxParts p;
  p.styles = CustomFormatStyles(formats);
  p.sheetData.clear();
  size_t next = 0;
  for (size_t r = 0; r < rows; ++r) {
    p.sheetData += "<row>";
    for (size_t c = 0; c < cols; ++c) {
      p.sheetData += "<c s=\"" + std::to_string(1 + next) + "\"><v>" + value + "</v></c>";
      next = (next + 1) % formats.size();
    }
    p.sheetData += "</row>";
  }
  return Xlsx(p);
}

// count distinct custom formats of about length characters each: an amount
// format for numbers whose text section, which no number reaches, holds a
// literal made distinct by the format's number.
inline std::vector<std::string> DistinctAmountFormats(size_t count, size_t length) {
  std::vector<std::string> formats;
  formats.reserve(count);
  const std::string numbers = "#,##0.00_);(#,##0.00);0.00;\"";
  for (size_t k = 0; k < count; ++k) {
    std::string format = numbers + "n" + std::to_string(k) + " ";
    if (format.size() + 2 < length) format += std::string(length - 2 - format.size(), 'q');
    formats.push_back(format + "\"@");
  }
  return formats;
}

// count distinct custom formats of about length characters each whose
// number sections differ too: an amount format with a literal made distinct
// by the format's number in each of its three number sections, and a text
// section padded to length.
inline std::vector<std::string> DistinctSectionFormats(size_t count, size_t length) {
  std::vector<std::string> formats;
  formats.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const std::string n = "\"" + std::to_string(k) + "\"";
    std::string format = "#,##0.00" + n + "_);(#,##0.00" + n + ");0.00" + n + ";\"t ";
    if (format.size() + 2 < length) format += std::string(length - 2 - format.size(), 'q');
    formats.push_back(format + "\"@");
  }
  return formats;
}

// ---- Namespace declarations in scope ----

// count namespace declarations as the attributes of a start tag: of one
// prefix count times (which XML does not allow), or of count prefixes.
inline std::string Declarations(size_t count, bool distinct) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += distinct ? " xmlns:p" + std::to_string(i) + "=\"u\"" : " xmlns:p=\"u\"";
  return out;
}

// A one-sheet package whose worksheet part is head, piece count times and
// tail, deflated as one stream that repeats the bytes of a run of pieces.
inline Bytes SheetPartXlsx(const std::string& head, const std::string& piece, size_t count, const std::string& tail) {
  const size_t run = std::max<size_t>(1, std::min(count, (size_t{64} << 10) / std::max<size_t>(1, piece.size())));
  TPackageBuilder package;
  package.Relationship("", "rId1", kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId1", kRel + "/worksheet", "worksheets/sheet1.xml")
      .Part("/xl/workbook.xml",
            "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
            kContentType + "sheet.main+xml");
  TZipBuilder zip = package.Zip();
  zip.Add(RepeatedEntry("xl/worksheets/sheet1.xml",
                        RepeatedDeflate(head, Repeat(piece, run), count / run, Repeat(piece, count % run) + tail)));
  return zip.Build().bytes;
}

// rows rows of one inline string "x" under declarations made on the
// worksheet root, and on <sheetData> too when both.
inline Bytes DeclaredRows(size_t declarations, bool distinct, bool both, size_t rows) {
  const std::string d = Declarations(declarations, distinct);
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\"" + d + "><sheetData" + (both ? d : "") + ">",
                       "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>", rows, "</sheetData></worksheet>");
}

// The rows of a statement as inline strings: a header, then rows rows of
// a date, a description and an amount.
inline std::string StatementRows(size_t rows) {
  auto cell = [](const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; };
  std::string out = "<row>" + cell("Date") + cell("Description") + cell("Amount") + "</row>";
  for (size_t i = 0; i < rows; ++i)
    out += "<row>" + cell(std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024") +
           cell("PAYMENT " + std::to_string(i)) + cell("-" + std::to_string(1 + i % 500) + ".25") + "</row>";
  return out;
}

// That statement under the declarations of DeclaredRows.
inline Bytes DeclaredStatement(size_t declarations, bool distinct, bool both, size_t rows) {
  const std::string d = Declarations(declarations, distinct);
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\"" + d + "><sheetData" + (both ? d : "") + ">",
                       StatementRows(rows), 1, "</sheetData></worksheet>");
}

// A worksheet whose root binds prefix q to a namespace of uriLength
// letters, then count children of the root in it (before the sheet data,
// which shows "ok"): what each such element costs must not grow with the
// namespace's length.
inline Bytes LongNamespaceElements(size_t uriLength, size_t count) {
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\" xmlns:q=\"urn:" + std::string(uriLength, 'n') + "\">",
                       "<q:x a=\"1\"/>", count,
                       "<sheetData><row><c t=\"inlineStr\"><is><t>ok</t></is></c></row></sheetData></worksheet>");
}

// rows rows of one cell whose inline string "y" follows a <q:is> child in a
// namespace of uriLength letters, which the cell passes over.
inline Bytes LongNamespaceCells(size_t uriLength, size_t rows) {
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\" xmlns:q=\"urn:" + std::string(uriLength, 'n') +
                           "\"><sheetData>",
                       "<row><c t=\"inlineStr\"><q:is><t>x</t></q:is><is><t>y</t></is></c></row>", rows,
                       "</sheetData></worksheet>");
}

// ---- Start tags of many or long attributes ----

// count attributes, each prefix + a name of nameLength characters (a run
// of letters that ends in the attribute's number, so that no two are
// alike) = value.
inline std::string ManyAttributes(size_t count, size_t nameLength, const std::string& value,
                                  const std::string& prefix = "") {
  std::string out;
  out.reserve(count * (prefix.size() + nameLength + value.size() + 4));
  for (size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    out += " " + prefix;
    out.append(nameLength > number.size() + 1 ? nameLength - number.size() : 1, 'a');
    out += number + "=\"" + value + "\"";
  }
  return out;
}

// A sheet whose cell A1 carries attributes (after its own r and t) before
// its inline string "ok"; declarations go on the worksheet root.
inline Bytes AttributeHeavyCell(const std::string& attributes, const std::string& declarations = "") {
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\"" + declarations + "><sheetData><row r=\"1\"><c r=\"A1\"" +
                           " t=\"inlineStr\"" + attributes,
                       "><is><t>ok</t></is></c></row></sheetData></worksheet>", 1, "");
}

// rows rows that each carry attributes, then one cell of the inline
// string "x"; with onCells the cells carry them instead, under bare rows.
inline Bytes AttributeHeavyRows(size_t rows, const std::string& attributes, bool onCells = false,
                                const std::string& declarations = "") {
  const std::string rowTag = onCells ? "<row>" : "<row" + attributes + ">";
  const std::string cellTag = onCells ? "<c t=\"inlineStr\"" + attributes + ">" : "<c t=\"inlineStr\">";
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\"" + declarations + "><sheetData>",
                       rowTag + cellTag + "<is><t>x</t></is></c></row>", rows, "</sheetData></worksheet>");
}

// rows rows of one cell that declares prefixes prefixes (p0, p1, ...) and
// uses each in an attribute; with children, its inline string's element
// is in the first of them too. Each prefix names a namespace of its own
// (urn:p0, ...), or all of them one namespace when shared.
inline Bytes DeclaringCells(size_t rows, size_t prefixes, bool shared, bool children = false) {
  std::string declarations, uses;
  for (size_t i = 0; i < prefixes; ++i) {
    const std::string p = "p" + std::to_string(i);
    declarations += " xmlns:" + p + "=\"urn:" + (shared ? std::string("shared") : p) + "\"";
    uses += " " + p + ":a" + std::to_string(i) + "=\"1\"";
  }
  const std::string inner = children ? "<p0:is xmlns:p0=\"" + kMain + "\"><p0:t>x</p0:t></p0:is>" : "<is><t>x</t></is>";
  return SheetPartXlsx("<worksheet xmlns=\"" + kMain + "\"><sheetData>",
                       "<row><c" + declarations + uses + " t=\"inlineStr\">" + inner + "</c></row>", rows,
                       "</sheetData></worksheet>");
}

// ---- Cells in the order a file chooses ----

// One cell a sheet writes: its row and column from 0 and its number.
struct TCellWrite {
  uint32_t row;
  uint32_t col;
  int32_t value;
};

// The orders a sheet may write rows x cols numbers in. Cell (r, c) ends up
// holding r * cols + c in every order, so each must read as the
// left-to-right form does.
enum class CellOrder {
  LeftToRight,       // the way writers write them
  RightToLeft,       // each row from its last column to its first
  RunsRightToLeft,   // each row in runs of 16 adjacent cells, the last run first
  ColumnPasses,      // one pass down all rows per column, the last column first
  Scrambled,         // each row in a scrambled order, a third of its cells first written as -1
  RepeatedPair,      // right to left, then the first two cells of each row rewritten repeats times
};

inline std::vector<TCellWrite> CellWrites(uint32_t rows, uint32_t cols, CellOrder order, uint32_t repeats = 0) {
  std::vector<TCellWrite> out;
  out.reserve(size_t{rows} * cols + (order == CellOrder::RepeatedPair ? size_t{rows} * repeats * 2 : 0));
  const auto cell = [&](uint32_t r, uint32_t c) { out.push_back({r, c, static_cast<int32_t>(r * cols + c)}); };
  if (order == CellOrder::ColumnPasses) {
    for (uint32_t c = cols; c-- > 0;)
      for (uint32_t r = 0; r < rows; ++r) cell(r, c);
    return out;
  }
  for (uint32_t r = 0; r < rows; ++r) {
    switch (order) {
      case CellOrder::LeftToRight:
        for (uint32_t c = 0; c < cols; ++c) cell(r, c);
        break;
      case CellOrder::RunsRightToLeft:
        for (uint32_t start = (cols - 1) / 16 * 16 + 16; start >= 16; start -= 16)
          for (uint32_t c = start - 16; c < start && c < cols; ++c) cell(r, c);
        break;
      case CellOrder::Scrambled: {
        // Multiplying by a number prime to cols visits every column once.
        const auto coprime = [cols](uint32_t a) {
          for (uint32_t b = cols; b != 0;) {
            const uint32_t rest = a % b;
            a = b;
            b = rest;
          }
          return a == 1;
        };
        uint32_t step = 7919;
        while (!coprime(step)) step += 2;
        for (uint32_t c = 0; c < cols; c += 3) out.push_back({r, c, -1});
        for (uint32_t i = 0; i < cols; ++i) cell(r, static_cast<uint32_t>((uint64_t{i} * step + r) % cols));
        break;
      }
      default:  // RightToLeft, RepeatedPair
        for (uint32_t c = cols; c-- > 0;) cell(r, c);
        break;
    }
    if (order == CellOrder::RepeatedPair && cols >= 2) {
      for (uint32_t i = 0; i < repeats; ++i) {
        out.push_back({r, 0, -1});
        out.push_back({r, 1, -1});
      }
      cell(r, 1);
      cell(r, 0);
    }
  }
  return out;
}

// The writes as a deflated .xlsx: each run of writes to one row one row
// element, each cell with its address.
inline Bytes CellsXlsx(const std::vector<TCellWrite>& writes) {
  std::string data;
  data.reserve(writes.size() * 28);
  for (size_t i = 0; i < writes.size(); ++i) {
    const TCellWrite& w = writes[i];
    const std::string row = std::to_string(w.row + 1);
    if (i == 0 || writes[i - 1].row != w.row) data += "<row r=\"" + row + "\">";
    data += "<c r=\"" + ColumnLetters(w.col) + row + "\"><v>" + std::to_string(w.value) + "</v></c>";
    if (i + 1 == writes.size() || writes[i + 1].row != w.row) data += "</row>";
  }
  TPackageBuilder package;
  package.Part("/xl/workbook.xml",
               "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
               kContentType + "sheet.main+xml")
      .Part("/xl/worksheets/sheet1.xml",
            "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + data + "</sheetData></worksheet>",
            kContentType + "worksheet+xml")
      .Relationship("", "rId1", kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId1", kRel + "/worksheet", "worksheets/sheet1.xml");
  return package.Build();
}

// The writes as an .xls of RK records; with runs, writes to adjacent columns
// of one row go together in MULRK records of up to 256 cells.
inline Bytes CellsXls(const std::vector<TCellWrite>& writes, bool runs) {
  kestrow::test::BiffStreamBuilder w;
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  const auto rk = [](int32_t v) { return static_cast<uint32_t>(v) << 2 | 2; };
  for (size_t i = 0; i < writes.size();) {
    size_t end = i + 1;
    while (runs && end < writes.size() && end - i < 256 && writes[end].row == writes[i].row &&
           writes[end].col == writes[end - 1].col + 1)
      ++end;
    kestrow::Body body;
    body.W(static_cast<uint16_t>(writes[i].row)).W(static_cast<uint16_t>(writes[i].col));
    if (end - i == 1) {
      w.Record(0x027E, body.W(0).D(rk(writes[i].value)).b);
    } else {
      for (size_t k = i; k < end; ++k) body.W(0).D(rk(writes[k].value));
      w.Record(0x00BD, body.W(static_cast<uint16_t>(writes[end - 1].col)).b);
    }
    i = end;
  }
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}


}  // namespace kestrow::testing::hostile

// ------------------------------------------------------------------ one long statement line
namespace kestrow::testing::hostile {

// The shapes a statement's one long line takes: a plain description, the
// same in quotes, in quotes with doubled quotes inside, in quotes with line
// breaks inside (a record broken over lines), a line of separators only,
// a long amount, a long date, and a long header name.
enum class LongLineForm { Plain, Quoted, DoubledQuotes, BrokenOverLines, Separators, Amount, Date, Header };

// length characters of piece repeated (cut where the length ends).
inline std::string LongText(size_t length, const std::string& piece = "ABCDEFGHIJ ") {
  std::string out;
  out.reserve(length);
  while (out.size() < length) out += piece;
  out.resize(length);
  return out;
}

// A statement of a header and three rows of date, description and amount
// (CR LF lines) whose middle row (or header) carries a field of about
// length characters in the given form; its description is LongText(length,
// piece).
inline std::string LongLine(LongLineForm form, size_t length, const std::string& piece = "ABCDEFGHIJ ") {
  using F = LongLineForm;
  std::string header = "Date,Description,Amount";
  std::string middle;
  switch (form) {
    case F::Plain: middle = "01/03/2024," + LongText(length, piece) + ",-2.00"; break;
    case F::Quoted: middle = "01/03/2024,\"" + LongText(length, piece) + "\",-2.00"; break;
    case F::DoubledQuotes: {
      std::string text = LongText(length, piece);
      for (size_t i = 0; i < text.size(); i += 1000) text[i] = '"';
      std::string doubled;
      doubled.reserve(text.size() + text.size() / 500);
      for (char c : text) doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
      middle = "01/03/2024,\"" + doubled + "\",-2.00";
      break;
    }
    case F::BrokenOverLines: {
      std::string text = LongText(length, piece);
      for (size_t i = 500; i < text.size(); i += 1000) text[i] = '\n';
      middle = "01/03/2024,\"" + text + "\",-2.00";
      break;
    }
    case F::Separators: middle = "01/03/2024" + std::string(length, ','); break;
    case F::Amount: middle = "01/03/2024,LONG AMOUNT," + std::string(length, '1') + ".00"; break;
    case F::Date: middle = std::string(length, '1') + ",LONG DATE,-2.00"; break;
    case F::Header: header += "," + LongText(length, piece); break;
  }
  std::string out = header + "\r\n01/02/2024,COFFEE,-4.50\r\n";
  if (!middle.empty()) out += middle + "\r\n";
  return out + "01/04/2024,TEA,-1.75\r\n";
}

// Ordinary rows of date, description and amount under a header, about
// bytes in all: what a file of the long line's size costs when its bytes
// are spread over rows.
inline std::string OrdinaryRows(size_t bytes) {
  std::string out = "Date,Description,Amount\r\n";
  out.reserve(bytes + 64);
  for (size_t i = 0; out.size() < bytes; ++i)
    out += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024,PAYMENT TO SHOP " +
           std::to_string(i) + ",-" + std::to_string(1 + i % 500) + ".25\r\n";
  return out;
}

}  // namespace kestrow::testing::hostile

// ------------------------------------------------------------------ one stored text, many cells
namespace kestrow::testing::hostile {

// An .xls of one sheet whose shared string 0 is text (8-bit characters, at
// most 65,535 of them) with runs formatting runs (at most 65,535, each of
// one of six fonts, spread over the text), shown by cells cells of column A
// through format (cell format 1, number format 164); the string and its
// runs go on over CONTINUE records as a writer splits them. Each cell that
// copied the string and decoded its runs would cost a 260 KB table of runs.
inline Bytes RichSharedStringXls(const std::string& text, size_t runs, size_t cells, const std::string& format) {
  kestrow::test::BiffStreamBuilder w;
  const size_t sheetAt = FormattedGlobals(w, format, 6);
  // Records of at most kMaxBiffBody bytes: characters that go on into a
  // CONTINUE record start it with their options byte; runs go on as they are.
  std::vector<Bytes> records(1);
  const auto put = [&](const Bytes& bytes, bool characters) {
    for (uint8_t b : bytes) {
      if (records.back().size() == kMaxBiffBody) {
        records.emplace_back();
        if (characters) records.back().push_back(0);
      }
      records.back().push_back(b);
    }
  };
  kestrow::Body head;
  head.D(1).D(1).W(static_cast<uint16_t>(text.size())).B(0x08).W(static_cast<uint16_t>(runs));
  put(head.b, false);
  put(Bytes(text.begin(), text.end()), true);
  kestrow::Body runBytes;
  for (size_t i = 0; i < runs; ++i)
    runBytes.W(static_cast<uint16_t>(text.empty() ? 0 : i * text.size() / runs)).W(static_cast<uint16_t>(i % 6));
  put(runBytes.b, false);
  for (size_t i = 0; i < records.size(); ++i) w.Record(i == 0 ? 0x00FC : 0x003C, records[i]);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  for (size_t r = 0; r < cells; ++r)
    w.Record(0x00FD, kestrow::test::LabelSstBody(static_cast<uint16_t>(r), 0, 1, 0));
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

}  // namespace kestrow::testing::hostile

// ------------------------------------------------------------------ many cell formats, one number format
namespace kestrow::testing::hostile {

// An .xls whose cell formats 1..xfs all show values through one FORMAT
// record (number format 164, 8-bit characters); rows rows (at most 65,536)
// of cols numbers, all value, cell (r, c) in cell format 1 + (r * cols + c)
// % used (used 0: all xfs of them). With used 1 every cell is in one cell
// format, the same file but for the cells' XF indexes.
inline Bytes ManyCellFormatsXls(const std::string& format, size_t xfs, size_t rows, size_t cols, double value,
                                size_t used = 0) {
  if (used == 0 || used > xfs) used = xfs;
  kestrow::test::BiffStreamBuilder w;
  const size_t sheetAt = FormattedGlobals(w, format, 1, xfs);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c)
      w.Record(0x0203, kestrow::test::NumberBody(static_cast<uint16_t>(r), static_cast<uint16_t>(c),
                                                 static_cast<uint16_t>(1 + (r * cols + c) % used), value));
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

}  // namespace kestrow::testing::hostile
