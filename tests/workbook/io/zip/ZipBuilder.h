// Builds zip archives and small packages in memory for tests.
//
//   TZipBuilder zip;
//   zip.Deflated("xl/workbook.xml", Text("<workbook/>"))   // zlib raw deflate
//      .Stored("a.bin", bytes)
//      .Add(TZipEntry("b.txt", Text("hi")).DataDescriptor().Crc(0));  // bad CRC
//   TBuiltZip built = zip.Build();      // bytes + where every structure lies
//   built.SetCd32(0, kCdCrc, 0);        // break one field afterwards
//
//   TPackageBuilder package;            // [Content_Types].xml and _rels made
//   package.Part("/xl/workbook.xml", "<workbook/>", kWorkbookType)
//          .Relationship("", "rId1", kOfficeDocumentType, "xl/workbook.xml");
//   TBytes xlsx = package.Build();
//
// Names are written as their bytes: UTF-8 with flag 0x800 set by the caller
// when wanted, or anything else (code page 437, backslashes) as given.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes DeflateRaw(const Bytes& data, int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline uint32_t Crc32(const Bytes& data) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
}

// The raw DEFLATE data, CRC-32 and size of head, then piece count times,
// then tail, made without holding the whole content: each is compressed
// once behind a full flush, which makes its output stand alone, and the
// piece's output is repeated. A gigabyte of blanks costs a megabyte here.
struct TRepeatedDeflate {
  Bytes raw;
  uint32_t crc = 0;
  uint64_t size = 0;
};
inline TRepeatedDeflate RepeatedDeflate(const std::string& head, const std::string& piece, size_t count,
                                        const std::string& tail) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  auto squeeze = [&z](const std::string& text, int flush) {
    Bytes out(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, flush);
    if (r != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("deflate");
    out.resize(out.size() - z.avail_out);
    return out;
  };
  auto crcOf = [](const std::string& text) {
    return crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  };
  TRepeatedDeflate d;
  d.raw = squeeze(head, Z_FULL_FLUSH);
  const Bytes once = squeeze(piece, Z_FULL_FLUSH);
  for (size_t i = 0; i < count; ++i) d.raw.insert(d.raw.end(), once.begin(), once.end());
  const Bytes end = squeeze(tail, Z_FINISH);
  d.raw.insert(d.raw.end(), end.begin(), end.end());
  deflateEnd(&z);
  uLong crc = crcOf(head);
  const uLong pieceCrc = crcOf(piece);
  for (size_t i = 0; i < count; ++i) crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(piece.size()));
  d.crc = static_cast<uint32_t>(crc32_combine(crc, crcOf(tail), static_cast<z_off_t>(tail.size())));
  d.size = head.size() + uint64_t{piece.size()} * count + tail.size();
  return d;
}

inline void Put16(Bytes& b, size_t pos, uint16_t v) {
  b.at(pos) = static_cast<uint8_t>(v);
  b.at(pos + 1) = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(pos + i) = static_cast<uint8_t>(v >> (8 * i));
}
inline void Append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Field offsets inside a central-directory entry and the end record.
inline constexpr size_t kCdFlags = 8, kCdMethod = 10, kCdCrc = 16, kCdCompressedSize = 20,
                        kCdUncompressedSize = 24, kCdNameLength = 28, kCdLocalOffset = 42;
inline constexpr size_t kLocalSignature = 0, kLocalNameLength = 26, kLocalExtraLength = 28;
inline constexpr size_t kEndCount = 10, kEndCdSize = 12, kEndCdOffset = 16, kEndCommentLength = 20;

struct TZipEntry {
  std::string name;
  Bytes data;              // the uncompressed content
  uint16_t method = 8;     // 0 stored, 8 deflated; any other: data written as it is
  uint16_t flags = 0;      // 0x800: UTF-8 name; bit 3 is set by dataDescriptor
  bool dataDescriptor = false;  // local header without sizes or CRC, a descriptor after the data
  bool descriptorSignature = true;
  Bytes extra;             // extra field, in the local header and the central directory
  std::string comment;     // entry comment (central directory only)
  // The data as written, in place of compressing data (for corrupt DEFLATE).
  std::optional<Bytes> rawData;
  // Values written in the central directory in place of the true ones.
  std::optional<uint32_t> crc, compressedSize, uncompressedSize;

  TZipEntry(std::string name_, Bytes data_, uint16_t method_ = 8)
      : name(std::move(name_)), data(std::move(data_)), method(method_) {}
  TZipEntry& Flags(uint16_t v) { flags = v; return *this; }
  // signature: whether the descriptor starts with its optional signature.
  TZipEntry& DataDescriptor(bool signature = true) { dataDescriptor = true; descriptorSignature = signature; return *this; }
  TZipEntry& Extra(Bytes v) { extra = std::move(v); return *this; }
  TZipEntry& Comment(std::string v) { comment = std::move(v); return *this; }
  TZipEntry& Raw(Bytes v) { rawData = std::move(v); return *this; }
  TZipEntry& Crc(uint32_t v) { crc = v; return *this; }
  TZipEntry& CompressedSize(uint32_t v) { compressedSize = v; return *this; }
  TZipEntry& UncompressedSize(uint32_t v) { uncompressedSize = v; return *this; }
};

// A deflated entry of that content.
inline TZipEntry RepeatedEntry(std::string name, const TRepeatedDeflate& d) {
  if (d.size > 0xFFFFFFFFu) throw std::length_error("an entry holds less than 4 GiB");
  return TZipEntry(std::move(name), Bytes(), 8).Raw(d.raw).Crc(d.crc).UncompressedSize(static_cast<uint32_t>(d.size));
}

struct TBuiltZip {
  Bytes bytes;
  std::vector<size_t> localHeaders;  // per entry
  std::vector<size_t> dataStarts;
  std::vector<size_t> cdEntries;
  size_t cdOffset = 0;
  size_t endRecord = 0;

  void SetCd16(size_t entry, size_t field, uint16_t v) { Put16(bytes, cdEntries.at(entry) + field, v); }
  void SetCd32(size_t entry, size_t field, uint32_t v) { Put32(bytes, cdEntries.at(entry) + field, v); }
  void SetLocal16(size_t entry, size_t field, uint16_t v) { Put16(bytes, localHeaders.at(entry) + field, v); }
  void SetLocal32(size_t entry, size_t field, uint32_t v) { Put32(bytes, localHeaders.at(entry) + field, v); }
  void SetEnd16(size_t field, uint16_t v) { Put16(bytes, endRecord + field, v); }
  void SetEnd32(size_t field, uint32_t v) { Put32(bytes, endRecord + field, v); }
};

class TZipBuilder {
 public:
  TZipBuilder& Add(TZipEntry entry) {
    entries.push_back(std::move(entry));
    return *this;
  }
  TZipBuilder& Stored(std::string name, Bytes data) { return Add(TZipEntry(std::move(name), std::move(data), 0)); }
  TZipBuilder& Deflated(std::string name, Bytes data) { return Add(TZipEntry(std::move(name), std::move(data), 8)); }
  TZipBuilder& Comment(Bytes comment) {
    archiveComment = std::move(comment);
    return *this;
  }
  // Bytes in front of the first local header (offsets are not shifted).
  TZipBuilder& Prefix(Bytes bytes) {
    prefix = std::move(bytes);
    return *this;
  }

  TBuiltZip Build() const {
    TBuiltZip out;
    Bytes& b = out.bytes;
    b = prefix;
    std::vector<Bytes> written;
    for (const TZipEntry& e : entries) {
      const Bytes body = e.rawData ? *e.rawData : e.method == 8 ? DeflateRaw(e.data) : e.data;
      const uint32_t crc = Crc32(e.data);
      const uint16_t flags = static_cast<uint16_t>(e.flags | (e.dataDescriptor ? 0x08 : 0));
      out.localHeaders.push_back(b.size());
      Append32(b, 0x04034B50);
      Append16(b, 20);
      Append16(b, flags);
      Append16(b, e.method);
      Append32(b, 0);  // time and date
      Append32(b, e.dataDescriptor ? 0 : crc);
      Append32(b, e.dataDescriptor ? 0 : static_cast<uint32_t>(body.size()));
      Append32(b, e.dataDescriptor ? 0 : static_cast<uint32_t>(e.data.size()));
      Append16(b, static_cast<uint16_t>(e.name.size()));
      Append16(b, static_cast<uint16_t>(e.extra.size()));
      b.insert(b.end(), e.name.begin(), e.name.end());
      Append(b, e.extra);
      out.dataStarts.push_back(b.size());
      Append(b, body);
      if (e.dataDescriptor) {
        if (e.descriptorSignature) Append32(b, 0x08074B50);
        Append32(b, crc);
        Append32(b, static_cast<uint32_t>(body.size()));
        Append32(b, static_cast<uint32_t>(e.data.size()));
      }
      written.push_back(body);
    }
    out.cdOffset = b.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      const TZipEntry& e = entries[i];
      out.cdEntries.push_back(b.size());
      Append32(b, 0x02014B50);
      Append16(b, 20);
      Append16(b, 20);
      Append16(b, static_cast<uint16_t>(e.flags | (e.dataDescriptor ? 0x08 : 0)));
      Append16(b, e.method);
      Append32(b, 0);
      Append32(b, e.crc.value_or(Crc32(e.data)));
      Append32(b, e.compressedSize.value_or(static_cast<uint32_t>(written[i].size())));
      Append32(b, e.uncompressedSize.value_or(static_cast<uint32_t>(e.data.size())));
      Append16(b, static_cast<uint16_t>(e.name.size()));
      Append16(b, static_cast<uint16_t>(e.extra.size()));
      Append16(b, static_cast<uint16_t>(e.comment.size()));
      Append16(b, 0);
      Append16(b, 0);
      Append32(b, 0);
      Append32(b, static_cast<uint32_t>(out.localHeaders[i]));
      b.insert(b.end(), e.name.begin(), e.name.end());
      Append(b, e.extra);
      b.insert(b.end(), e.comment.begin(), e.comment.end());
    }
    const size_t cdSize = b.size() - out.cdOffset;
    out.endRecord = b.size();
    Append32(b, 0x06054B50);
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, static_cast<uint16_t>(entries.size()));
    Append16(b, static_cast<uint16_t>(entries.size()));
    Append32(b, static_cast<uint32_t>(cdSize));
    Append32(b, static_cast<uint32_t>(out.cdOffset));
    Append16(b, static_cast<uint16_t>(archiveComment.size()));
    Append(b, archiveComment);
    return out;
  }

  std::vector<TZipEntry> entries;
  Bytes archiveComment;
  Bytes prefix;
};

// Content types used by the package builder's defaults.
inline constexpr char kRelationshipsContentType[] = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr char kXmlContentType[] = "application/xml";
inline constexpr char kOfficeDocumentType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// A package: parts with their content types, and relationships from which
// the relationships parts are written. [Content_Types].xml gets defaults
// for "rels" and "xml" plus an override per part given a content type.
class TPackageBuilder {
 public:
  // name is absolute ("/xl/workbook.xml"); an empty contentType leaves the
  // part to the defaults.
  TPackageBuilder& Part(const std::string& name, const std::string& xml, const std::string& contentType = "") {
    parts.push_back({name, Text(xml), contentType});
    return *this;
  }
  TPackageBuilder& BinaryPart(const std::string& name, Bytes data, const std::string& contentType = "") {
    parts.push_back({name, std::move(data), contentType});
    return *this;
  }
  TPackageBuilder& Default(const std::string& extension, const std::string& contentType) {
    defaults[extension] = contentType;
    return *this;
  }
  // source "" is the package itself.
  TPackageBuilder& Relationship(const std::string& source, const std::string& id, const std::string& type,
                                const std::string& target, bool external = false) {
    relationships[source].push_back({id, type, target, external});
    return *this;
  }
  // Leave out [Content_Types].xml (it is written unless this is set).
  TPackageBuilder& WithoutContentTypes() {
    contentTypes = false;
    return *this;
  }

  std::string ContentTypesXml() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    std::map<std::string, std::string> all = {{"rels", kRelationshipsContentType}, {"xml", kXmlContentType}};
    for (const auto& [ext, type] : defaults) all[ext] = type;
    for (const auto& [ext, type] : all) xml += "<Default Extension=\"" + ext + "\" ContentType=\"" + type + "\"/>";
    for (const auto& p : parts)
      if (!p.contentType.empty()) xml += "<Override PartName=\"" + p.name + "\" ContentType=\"" + p.contentType + "\"/>";
    return xml + "</Types>";
  }

  static std::string RelationsPath(const std::string& source) {
    const size_t slash = source.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : source.substr(1, slash);
    const std::string file = slash == std::string::npos ? source : source.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
  }

  TZipBuilder Zip(uint16_t method = 8) const {
    TZipBuilder zip;
    if (contentTypes) zip.Add(TZipEntry("[Content_Types].xml", Text(ContentTypesXml()), method));
    for (const auto& [source, list] : relationships) {
      std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
      for (const auto& r : list) {
        xml += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"";
        if (r.external) xml += " TargetMode=\"External\"";
        xml += "/>";
      }
      zip.Add(TZipEntry(RelationsPath(source), Text(xml + "</Relationships>"), method));
    }
    for (const auto& p : parts) zip.Add(TZipEntry(p.name.substr(p.name.starts_with("/") ? 1 : 0), p.data, method));
    return zip;
  }
  Bytes Build(uint16_t method = 8) const { return Zip(method).Build().bytes; }

 private:
  struct TPart {
    std::string name;
    Bytes data;
    std::string contentType;
  };
  struct TRel {
    std::string id, type, target;
    bool external;
  };
  std::vector<TPart> parts;
  std::map<std::string, std::string> defaults;
  std::map<std::string, std::vector<TRel>> relationships;
  bool contentTypes = true;
};

}  // namespace kestrow::testing
