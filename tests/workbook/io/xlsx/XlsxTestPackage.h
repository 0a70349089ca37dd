// Packages for the tests of the xlsx loader: parts held in memory behind
// the package interface, a workbook made of a few XML texts, its load, and
// the same parts written as a zip archive (stored entries) for the tests
// that open whole files.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Streams.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/xlsx/OpenXmlReader.h"
#include "workbook/io/xlsx/XlsxPackage.h"
#include "workbook/io/xlsx/XlsxRecordLoader.h"
#include "workbook/model/CellValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::xlsxtest {

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* kStrictRelNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";

class TMemoryPackage final : public IXlsxPackage {
 public:
  struct Part {
    std::string Bytes;
    UString ContentType;
  };
  std::map<UString, Part> Parts;
  std::map<UString, std::vector<TXlsxRelationship>> Rels;
  // When set, counts the relationship reads per source part.
  std::map<UString, int>* RelationshipReads = nullptr;

  bool PartExists(const UString& name) override { return Parts.count(name) != 0; }
  std::unique_ptr<TStream> OpenPart(const UString& name) override {
    auto it = Parts.find(name);
    if (it == Parts.end()) throw Exception(u"Key not found in uDictionary");
    return TMemoryStream_Create(TBytes(it->second.Bytes.begin(), it->second.Bytes.end()));
  }
  UString ContentType(const UString& name) override {
    auto it = Parts.find(name);
    return it == Parts.end() ? UString() : it->second.ContentType;
  }
  std::vector<TXlsxRelationship> Relationships(const UString& source) override {
    if (RelationshipReads != nullptr) ++(*RelationshipReads)[source];
    auto it = Rels.find(source);
    return it == Rels.end() ? std::vector<TXlsxRelationship>() : it->second;
  }
};

// A workbook of XML texts. Sheets go to /xl/worksheets/sheetN.xml with the
// relationship ids rId1.. and the names Sheet1..; missing texts are parts
// the package does not have.
struct TBook {
  bool Strict = false;
  std::string WorkbookBody;          // inside <workbook>; empty: the sheet list of Sheets
  std::vector<std::string> Sheets;   // whole parts
  std::optional<std::string> Styles; // whole part
  std::optional<std::string> SST;    // whole part
  UString WorkbookContentType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  // Extra workbook relationships (id, target, type suffix) and parts.
  std::vector<std::vector<std::string>> ExtraRels;
  std::map<std::string, std::string> ExtraParts;
};

inline std::string SheetList(size_t count) {
  std::string s = "<sheets>";
  for (size_t i = 1; i <= count; ++i)
    s += "<sheet name=\"Sheet" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId" +
         std::to_string(i) + "\"/>";
  return s + "</sheets>";
}

// A worksheet part whose sheetData holds rows (and that may hold more
// before and after it).
inline std::string Worksheet(const std::string& sheetData, const std::string& before = "",
                             const std::string& after = "", const char* ns = kMainNs) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + ns + "\" xmlns:r=\"" + kRelNs +
         "\">" + before + "<sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

inline std::string StylesPart(const std::string& body) {
  return std::string("<styleSheet xmlns=\"") + kMainNs + "\">" + body + "</styleSheet>";
}

inline std::string SstPart(const std::string& items) {
  return std::string("<sst xmlns=\"") + kMainNs + "\">" + items + "</sst>";
}

inline std::unique_ptr<TMemoryPackage> MakePackage(const TBook& book) {
  auto p = std::make_unique<TMemoryPackage>();
  const char* main = book.Strict ? kStrictMainNs : kMainNs;
  const char* relNs = book.Strict ? kStrictRelNs : kRelNs;
  const std::string relBase = relNs;
  const UString typeBase = FromUtf8(relBase + "/");
  p->Rels[u""].push_back({u"rId1", u"xl/workbook.xml", typeBase + u"officeDocument", false});
  const std::string body = book.WorkbookBody.empty() ? SheetList(book.Sheets.size()) : book.WorkbookBody;
  p->Parts[u"/xl/workbook.xml"] = {std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + main + "\" xmlns:r=\"" +
                                       relNs + "\">" + body + "</workbook>",
                                   book.WorkbookContentType};
  auto& rels = p->Rels[u"/xl/workbook.xml"];
  for (size_t i = 0; i < book.Sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    rels.push_back({FromUtf8("rId" + n), FromUtf8("worksheets/sheet" + n + ".xml"), typeBase + u"worksheet", false});
    p->Parts[FromUtf8("/xl/worksheets/sheet" + n + ".xml")] = {book.Sheets[i], u"application/xml"};
  }
  if (book.Styles) {
    rels.push_back({u"rIdStyles", u"styles.xml", typeBase + u"styles", false});
    p->Parts[u"/xl/styles.xml"] = {*book.Styles, u"application/xml"};
  }
  if (book.SST) {
    rels.push_back({u"rIdSst", u"sharedStrings.xml", typeBase + u"sharedStrings", false});
    p->Parts[u"/xl/sharedStrings.xml"] = {*book.SST, u"application/xml"};
  }
  for (const auto& r : book.ExtraRels)
    rels.push_back({FromUtf8(r[0]), FromUtf8(r[1]), typeBase + FromUtf8(r[2]), false});
  for (const auto& [name, bytes] : book.ExtraParts) p->Parts[FromUtf8(name)] = {bytes, u"application/xml"};
  return p;
}

// Loads the package into book; hasMacros as the workbook part says.
inline void Load(TWorkbook& book, std::unique_ptr<IXlsxPackage> package, bool* hasMacros = nullptr) {
  TOpenXmlReader reader(std::move(package), UString(u"test.xlsx"));
  TXlsxRecordLoader loader(reader, book.Globals().SST());
  bool macros = false;
  book.LoadFromStream(loader, nullptr, macros);
  if (hasMacros != nullptr) *hasMacros = macros;
}

// The plain text of a cell of a sheet (row and column from 0); "<none>"
// without a cell.
inline std::string CellText(const TWorkbook& book, int32_t sheet, int32_t row, int32_t col) {
  TCellList& cells = book.Sheets().Get_Item(sheet).Cells();
  if (row >= cells.Get_Count()) return "<none>";
  TCellAndRowRecordList list = cells.Get_Item(row);
  int32_t index = 0;
  if (!list.Find(col, index)) return "<none>";
  TCellValue value;
  int32_t xf = 0;
  cells.GetValue(row, col, -1, value, xf);
  return ToUtf8(value.ToSimpleString());
}

inline int32_t CellXF(const TWorkbook& book, int32_t sheet, int32_t row, int32_t col) {
  TCellValue value;
  int32_t xf = -1;
  book.Sheets().Get_Item(sheet).Cells().GetValue(row, col, -1, value, xf);
  return xf;
}

// ---- zip archives of stored entries

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  std::string central;
  auto u16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const auto& [name, data] : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = Crc32(data);
    u32(out, 0x04034B50);
    u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
    u32(out, crc), u32(out, static_cast<uint32_t>(data.size())), u32(out, static_cast<uint32_t>(data.size()));
    u16(out, static_cast<uint32_t>(name.size())), u16(out, 0);
    out += name + data;
    u32(central, 0x02014B50);
    u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, crc), u32(central, static_cast<uint32_t>(data.size())), u32(central, static_cast<uint32_t>(data.size()));
    u16(central, static_cast<uint32_t>(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, offset);
    central += name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  u32(out, 0x06054B50);
  u16(out, 0), u16(out, 0), u16(out, static_cast<uint32_t>(entries.size())), u16(out, static_cast<uint32_t>(entries.size()));
  u32(out, static_cast<uint32_t>(central.size())), u32(out, centralOffset), u16(out, 0);
  return out;
}

// The package as a zip archive with its content types and relationships
// parts. The parts named in untyped get no override, so only a Default
// element among extraTypes can give them a content type.
inline std::string ZipOf(const TMemoryPackage& p, const std::vector<UString>& untyped = {},
                         const std::string& extraTypes = "") {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" +
                      extraTypes;
  for (const auto& [name, part] : p.Parts) {
    bool typed = true;
    for (const UString& u : untyped) typed = typed && u != name;
    if (typed) types += "<Override PartName=\"" + ToUtf8(name) + "\" ContentType=\"" + ToUtf8(part.ContentType) + "\"/>";
  }
  entries.emplace_back("[Content_Types].xml", types + "</Types>");
  for (const auto& [source, rels] : p.Rels) {
    std::string folder = "_rels/.rels";
    if (!source.empty()) {
      const std::string s = ToUtf8(source).substr(1);
      const size_t slash = s.rfind('/');
      folder = (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + "_rels/" +
               s.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    }
    std::string x = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : rels)
      x += "<Relationship Id=\"" + ToUtf8(r.Id) + "\" Type=\"" + ToUtf8(r.Type) + "\" Target=\"" + ToUtf8(r.Target) + "\"/>";
    entries.emplace_back(folder, x + "</Relationships>");
  }
  for (const auto& [name, part] : p.Parts) entries.emplace_back(ToUtf8(name).substr(1), part.Bytes);
  return ZipArchive(entries);
}

}  // namespace kestrow::xlsxtest
