// Reader of zip archives, the container of ".xlsx" and ".xlsm" packages.
//
//   TZippyReader zip;                    // entry names compared without case
//   zip.Open(stream);                    // reads the central directory only
//   if (zip.FileExists(u"xl/workbook.xml")) {
//     std::unique_ptr<TStream> entry = zip.GetFile(u"xl/workbook.xml");
//     entry->Read(buffer, n);            // inflated as it is read
//   }
//
// Only the central directory is held in memory. An entry is read straight
// from the archive stream: stored entries as they lie, deflated ones through
// zlib's raw inflate into the caller's buffer, with one reused input buffer
// per open entry. Sizes, method and CRC-32 come from the central directory,
// so entries written with a data descriptor read like any other.
//
// Everything in the archive is distrusted: every structure must lie inside
// the stream before it is read; an entry's declared size must be one its
// compressed data can give (stored: the same size; deflated: at most what
// DEFLATE's best ratio allows) before anything is read from it; inflating
// stops at the declared size, so more data, less data, broken DEFLATE data
// and a CRC-32 that does not match what was read (checked once the entry has
// been read to its end) all fail with EZipException. ZIP64 and archives
// split over several disks are not read (their markers fail as an invalid
// archive or a corrupt entry).
#pragma once

#include "platform/KeyedHash.h"
#include "platform/UString.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/core/Streams.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kestrow {

// Every failure of the zip reader; the texts are those of ZipMessages.
class EZipException : public EGeneralException {
 public:
  using EGeneralException::EGeneralException;
};

struct ZipMessages {
  static constexpr char16_t InvalidZip[] = u"Invalid zip file.";
  static constexpr char16_t InvalidLocalHeader[] = u"Invalid local header in the zip file.";
  static constexpr char16_t CompressionNotSupported[] = u"Compression mode not supported.";
  static constexpr char16_t KeyNotFound[] = u"Key not found in uDictionary";
  static constexpr char16_t ReadAfterEnd[] = u"Trying to read after the end of the stream.";
  // The entry's data does not give what the central directory declares.
  static UString CorruptEntry(const UString& name);
};

enum class TZipMethod : uint16_t { Stored = 0, Deflated = 8 };

// One central-directory entry.
struct TZipFileInfo {
  UString Name;  // "\" already replaced by "/"
  uint16_t Flags = 0;
  uint16_t CompressionMethod = 0;
  int64_t LocalHeaderOffset = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
};

// The entries in central-directory order and an index by name. With
// case-insensitive names the index compares names without regard to case.
// A name that occurs twice is found as its later entry.
class TZipFileList {
 public:
  explicit TZipFileList(bool caseInsensitive = true) : FCaseInsensitive(caseInsensitive) {}

  void Add(TZipFileInfo entry);
  void Clear();
  // Whether the index holds exactly this name (no "\" replacement).
  bool Contains(const UString& name) const;
  // The entry of this name, "\" read as "/"; EZipException KeyNotFound when
  // there is none.
  const TZipFileInfo& GetItemsByName(const UString& name) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  const TZipFileInfo& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
  void Reserve(size_t count) { FItems.reserve(count); }

 private:
  // The key a name is kept by, and the index's entry of a name.
  UString Key(const UString& name) const;
  TTextMap<size_t>::const_iterator Find(UStringView name) const;
  bool FCaseInsensitive;
  std::vector<TZipFileInfo> FItems;
  TTextMap<size_t> FIndex;
};

class TZippyReader {
 public:
  // An archive stream of this size or more is refused (ERangeError).
  static constexpr int64_t MaxArchiveSize = int64_t{1} << 31;

  explicit TZippyReader(bool caseInsensitive = true);
  ~TZippyReader();
  TZippyReader(const TZippyReader&) = delete;
  TZippyReader& operator=(const TZippyReader&) = delete;

  // Reads the central directory of the archive in stream (which must stay
  // alive and unchanged while the reader and its entry streams are used).
  // Anything that is not a readable archive raises EZipException InvalidZip;
  // a stream of MaxArchiveSize bytes or more raises ERangeError.
  void Open(TStream& stream);
  void Open(std::unique_ptr<TStream> stream);
  // The same, answering false for a stream that is not an archive. Other
  // failures (a read error of the stream itself) are raised.
  bool TryOpen(TStream& stream);
  bool TryOpen(std::unique_ptr<TStream> stream);
  // Forgets the entries and frees the stream when owned.
  void Close();

  bool FileExists(const UString& name) const { return FFiles.Contains(name); }
  const TZipFileList& Files() const { return FFiles; }

  // A new stream over the entry's data, owned by the caller and valid while
  // this reader stays open. A name that is not in the archive raises
  // KeyNotFound, a bad local header InvalidLocalHeader, a method other than
  // stored or deflated CompressionNotSupported, and declared sizes that the
  // entry's data cannot give CorruptEntry, and so does an entry whose local
  // header and data overlap those of another entry opened before (such
  // entries would let a small archive inflate one large stream under many
  // names); all EZipException. The entries opened, each counted once, may
  // declare at most TWorkbookLimits::UnpackedAllowance(archive size) bytes
  // together; the entry that passes it raises XlsErr 0x64 before anything
  // of it is inflated.
  std::unique_ptr<TStream> GetFile(const UString& name);
  std::unique_ptr<TStream> GetFile(const TZipFileInfo& entry);
  // The same for an entry read once from its start to its end: a deflated
  // entry declaring at least ReadAheadSize bytes inflates in a second
  // thread (see TReadAheadStream) while the caller works on what it read,
  // from its own copy of its compressed data, so that the thread shares
  // nothing with other reads of the archive. Such a stream seeks only to
  // where it stands.
  static constexpr int64_t ReadAheadSize = int64_t{1} << 20;
  std::unique_ptr<TStream> GetFileReadAhead(const UString& name);

 private:
  bool DoOpen(TStream& stream);
  // Where the entry's data starts, after the checks of its local header.
  int64_t DataStart(const TZipFileInfo& entry);
  // Records the bytes [start, end) of the archive as the entry's.
  void Claim(const TZipFileInfo& entry, int64_t start, int64_t end);
  TZipFileList FFiles;
  std::map<int64_t, std::pair<int64_t, const TZipFileInfo*>> FClaimed;  // start -> end, entry
  int64_t FUnpacked = 0;         // declared sizes of the entries claimed
  int64_t FUnpackedAllowed = 0;  // for this archive's size
  TStream* FStream = nullptr;
  std::unique_ptr<TStream> FOwned;
};

}  // namespace kestrow
