// The pieces of a one-sheet workbook that the test workbooks share: the
// parts of a package around a sheet's data, XML escaping as a package's
// writer escapes, and the globals, strings and shared-string table of a
// BIFF8 workbook stream.
#pragma once

#include "platform/UString.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrow::testing {

inline const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// ---- Packages ----

// The parts of a one-sheet package; a test or benchmark swaps in the part
// it wants to blow up. An empty part is left out.
struct TXlsxParts {
  std::string sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ok</t></is></c></row>";
  std::string sharedStrings;  // the whole part
  std::string styles;         // the whole part
  // Relationships of the workbook part after the sheet's (rId1) and the
  // shared strings' and styles' (rId2, rId3).
  std::string extraWorkbookRelationships;
  // After the sheet data, fills times fill (blanks, comments, empty rows):
  // a part that unpacks to far more than the package's size.
  std::string fill;
  size_t fills = 0;
};

inline Bytes Xlsx(const TXlsxParts& p) {
  const std::string sheet = "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + p.sheetData + "</sheetData></worksheet>";
  const std::string workbook = "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string relsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://"
                               "schemas.openxmlformats.org/package/2006/relationships\">";
  std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                      "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"" +
                      std::string(kRelationshipsContentType) + "\"/><Default Extension=\"xml\" ContentType=\"" +
                      std::string(kXmlContentType) + "\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                      kContentType + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                      "ContentType=\"" + kContentType + "worksheet+xml\"/>";
  std::string rels = relsHead + "<Relationship Id=\"rId1\" Type=\"" + kRel +
                     "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  if (!p.sharedStrings.empty()) {
    types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + kContentType + "sharedStrings+xml\"/>";
    rels += "<Relationship Id=\"rId2\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  if (!p.styles.empty()) {
    types += "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + kContentType + "styles+xml\"/>";
    rels += "<Relationship Id=\"rId3\" Type=\"" + kRel + "/styles\" Target=\"styles.xml\"/>";
  }
  rels += p.extraWorkbookRelationships + "</Relationships>";
  TZipBuilder zip;
  zip.Add(TZipEntry("[Content_Types].xml", Text(types + "</Types>")));
  zip.Add(TZipEntry("_rels/.rels", Text(relsHead + "<Relationship Id=\"rId1\" Type=\"" +
                                         std::string(kOfficeDocumentType) +
                                         "\" Target=\"xl/workbook.xml\"/></Relationships>")));
  zip.Add(TZipEntry("xl/_rels/workbook.xml.rels", Text(rels)));
  zip.Add(TZipEntry("xl/workbook.xml", Text(workbook)));
  if (p.fills > 0) {
    const size_t cut = sheet.find("</sheetData>");
    zip.Add(RepeatedEntry("xl/worksheets/sheet1.xml",
                          RepeatedDeflate(sheet.substr(0, cut), p.fill, p.fills, sheet.substr(cut))));
  } else {
    zip.Add(TZipEntry("xl/worksheets/sheet1.xml", Text(sheet)));
  }
  if (!p.sharedStrings.empty()) zip.Add(TZipEntry("xl/sharedStrings.xml", Text(p.sharedStrings)));
  if (!p.styles.empty()) zip.Add(TZipEntry("xl/styles.xml", Text(p.styles)));
  return zip.Build().bytes;
}

// A column's letters: 0 is A, 16383 is XFD.
inline std::string ColumnLetters(uint32_t col) {
  std::string s;
  for (++col; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

// UTF-8 text as the content of an element or an attribute value, the way a
// package's writer escapes it: the markup characters as entities, and what
// XML cannot carry or would change (a carriage return, other control
// characters) as "_xHHHH_"; an underscore that would read as such an
// escape is escaped itself.
inline std::string XmlEscaped(const std::string& text) {
  const auto hex = [](unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("_x00") + digits[v >> 4 & 0xF] + digits[v & 0xF] + "_";
  };
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n': out += c; break;
      case '_': {
        const bool escape = i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
                            isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_';
        out += escape ? hex('_') : "_";
        break;
      }
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += hex(static_cast<unsigned char>(c));
        else out += c;
    }
  }
  return out;
}

// ---- BIFF8 workbook streams ----

// The largest body a BIFF8 record holds; more goes on in CONTINUE records.
inline constexpr size_t kMaxBiffBody = 8224;

// Text of 8-bit characters (each byte one character, as Latin-1) as UTF-16.
inline UString Latin1Text(const std::string& bytes) {
  UString out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// Whether a BIFF8 string writes text 16 bits a character: it holds a
// character above U+00FF.
inline bool WideBiffText(UStringView text) {
  for (char16_t c : text)
    if (c > 0xFF) return true;
  return false;
}

// Characters of text, one byte each or two, as a string's characters go.
inline void AppendBiffChars(kestrow::Body& body, UStringView text, bool wide) {
  for (char16_t c : text) {
    body.B(static_cast<uint8_t>(c));
    if (wide) body.B(static_cast<uint8_t>(c >> 8));
  }
}

// A BIFF8 string of a 16-bit length: its length, its options (1 when its
// characters take 16 bits) and its characters.
inline void AppendBiffString(kestrow::Body& body, UStringView text) {
  const bool wide = WideBiffText(text);
  body.W(static_cast<uint16_t>(text.size())).B(wide ? 1 : 0);
  AppendBiffChars(body, text, wide);
}

// The shared-string table of the texts (references: the cells that show
// them) as an SST record and the CONTINUE records a writer needs past
// kMaxBiffBody bytes. A string's head stays in one record with its first
// character; characters that go on in a CONTINUE record start it with
// their options byte. A character of 16 bits is never cut.
inline void WriteSst(kestrow::test::BiffStreamBuilder& w, const std::vector<UString>& texts, uint32_t references) {
  std::vector<TBytes> records(1);
  kestrow::Body head;
  head.D(references).D(static_cast<uint32_t>(texts.size()));
  records.back() = head.b;
  for (const UString& text : texts) {
    const bool wide = WideBiffText(text);
    const size_t unit = wide ? 2 : 1;
    if (records.back().size() + 3 + unit > kMaxBiffBody) records.emplace_back();
    kestrow::Body b;
    b.b.swap(records.back());
    b.W(static_cast<uint16_t>(text.size())).B(wide ? 1 : 0);
    for (size_t at = 0; at < text.size();) {
      const size_t room = (kMaxBiffBody - b.b.size()) / unit;
      if (room == 0) {
        records.back().swap(b.b);
        records.emplace_back();
        b.b.swap(records.back());
        b.B(wide ? 1 : 0);
        continue;
      }
      const size_t n = std::min(room, text.size() - at);
      AppendBiffChars(b, UStringView(text).substr(at, n), wide);
      at += n;
    }
    records.back().swap(b.b);
  }
  for (size_t i = 0; i < records.size(); ++i) w.Record(i == 0 ? 0x00FC : 0x003C, records[i]);
}

// The globals of a one-sheet BIFF8 workbook up to its sheet's BOUNDSHEET:
// fonts copies of one font (rich text runs may name any of them), number
// formats 164, 165, ... of formats' texts (each in one FORMAT record, so up
// to about 8,200 characters of 8 bits or 4,100 of 16), the default cell
// format and xfs more, cell format i (from 1) showing number format
// formatOf(i). Gives where the BOUNDSHEET's offset goes.
template <class FormatOf>
size_t FormatGlobals(kestrow::test::BiffStreamBuilder& w, const std::vector<UString>& formats, int fonts, size_t xfs,
                     FormatOf formatOf) {
  w.Bof(5);
  kestrow::Body font;
  font.W(200).W(0).W(0x7FFF).W(400).W(0).B(1).B(2).B(0).B(0).B(5).B(0);
  for (char c : std::string("Arial")) font.B(static_cast<uint8_t>(c));
  for (int i = 0; i < fonts; ++i) w.Record(0x0031, font.b);
  for (size_t k = 0; k < formats.size(); ++k) {
    kestrow::Body f;
    f.W(static_cast<uint16_t>(164 + k));
    AppendBiffString(f, formats[k]);
    w.Record(0x041E, f.b);
  }
  for (size_t i = 0; i <= xfs; ++i) {
    kestrow::Body b;
    b.W(0).W(i == 0 ? 0 : static_cast<uint16_t>(formatOf(i))).W(i == 0 ? 0xFFF5 : 0x0001);
    for (int k = 0; k < 14; ++k) b.B(0);
    w.Record(0x00E0, b.b);
  }
  return w.BoundSheet(u"Sheet1");
}

// The same with formats of 8-bit characters.
template <class FormatOf>
size_t NumberFormatGlobals(kestrow::test::BiffStreamBuilder& w, const std::vector<std::string>& formats, int fonts,
                           size_t xfs, FormatOf formatOf) {
  std::vector<UString> wide;
  wide.reserve(formats.size());
  for (const std::string& f : formats) wide.push_back(Latin1Text(f));
  return FormatGlobals(w, wide, fonts, xfs, formatOf);
}

}  // namespace kestrow::testing
