#include "workbook/io/zip/ZipReader.h"

#include "platform/Crc32.h"

#include "platform/Encoding.h"
#include "platform/LargeBlocks.h"
#include "workbook/core/ReadAheadStream.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/io/StreamReading.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrow {

namespace {

constexpr uint32_t kEndOfCentralDirSignature = 0x06054B50;
constexpr uint32_t kCentralDirSignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr int64_t kEndOfCentralDirSize = 22;
constexpr int64_t kCentralDirEntrySize = 46;
constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kMaxCommentLength = 0xFFFF;
constexpr int64_t kSearchChunk = 1024;
constexpr uint16_t kUtf8NameFlag = 0x800;
// DEFLATE cannot give more than about 1032 bytes per input byte (a run of
// one byte in 258-byte matches of 2 bits or so each); a declared size beyond
// that is a lie, whatever the data.
constexpr int64_t kMaxDeflateRatio = 1032;
constexpr int64_t kDeflateSlack = 1024;
constexpr int64_t kInputBufferSize = 32 * 1024;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void InvalidZip() { throw EZipException(ZipMessages::InvalidZip); }

UString Slashed(UString name) {
  std::replace(name.begin(), name.end(), u'\\', u'/');
  return name;
}

// Reads a region of the archive front to back through one buffer, so that
// the central directory's many small pieces cost few stream reads.
class TSequentialReader {
 public:
  explicit TSequentialReader(TStream& stream) : FStream(stream), FBuffer(128 * 1024) {}

  // count bytes at pos (count at most the buffer's size); the pointer stays
  // valid until the next call.
  const uint8_t* Fetch(int64_t pos, int64_t count) {
    if (pos < FStart || pos + count > FStart + FLength) {
      FStream.SetPosition(pos);
      const int64_t want = std::min<int64_t>(static_cast<int64_t>(FBuffer.size()), FEnd - pos);
      StreamReadAll(FStream, FBuffer.data(), want);
      FStart = pos;
      FLength = want;
    }
    return FBuffer.data() + (pos - FStart);
  }
  void SetEnd(int64_t end) { FEnd = end; }

 private:
  TStream& FStream;
  TBytes FBuffer;
  int64_t FStart = 0;
  int64_t FLength = 0;
  int64_t FEnd = 0;
};

// The position of the end-of-central-directory record whose comment reaches
// exactly to the end of the stream, nearest the end first; -1 when none.
int64_t FindEndOfCentralDirectory(TStream& stream, int64_t size) {
  if (size < kEndOfCentralDirSize) return -1;
  const int64_t lowest = std::max<int64_t>(0, size - kEndOfCentralDirSize - kMaxCommentLength);
  std::array<uint8_t, kSearchChunk> chunk{};
  int64_t end = size;
  while (true) {
    const int64_t start = std::max(lowest, end - kSearchChunk);
    stream.SetPosition(start);
    StreamReadAll(stream, chunk.data(), end - start);
    for (int64_t p = end - kEndOfCentralDirSize; p >= start; --p) {
      const uint8_t* record = chunk.data() + (p - start);
      if (U32(record) == kEndOfCentralDirSignature && U16(record + 20) == size - kEndOfCentralDirSize - p) return p;
    }
    if (start <= lowest) return -1;
    // The next chunk overlaps this one by 21 bytes so that no record is cut.
    end = start + kEndOfCentralDirSize - 1;
  }
}

// Entries share this: CRC-32 of the bytes handed out, in order, whatever
// the seeks; checked once every byte has been handed out.
class TZipEntryStream : public TStream {
 public:
  TZipEntryStream(TStream& archive, const TZipFileInfo& entry, int64_t dataStart, int64_t size)
      : FArchive(archive), FName(entry.Name), FExpectedCrc(entry.Crc32), FDataStart(dataStart), FSize(size) {}

  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Size() override { return FSize; }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = FPosition;
    else if (origin == TSeekOrigin::End) base = FSize;
    const int64_t target = base + offset;
    if (target < 0 || target > FSize) throw EZipException(ZipMessages::ReadAfterEnd);
    if (target != FPosition) MoveTo(target);
    return FPosition;
  }

 protected:
  virtual void MoveTo(int64_t target) = 0;

  [[noreturn]] void Corrupt() const { throw EZipException(ZipMessages::CorruptEntry(FName)); }

  // count bytes of the entry at position pos were handed out.
  void Account(const uint8_t* data, int64_t pos, int64_t count) {
    if (pos <= FCrcDone && FCrcDone < pos + count) {
      const int64_t skip = FCrcDone - pos;
      FCrc = Crc32(FCrc, data + skip, static_cast<size_t>(count - skip));
      FCrcDone = pos + count;
    }
    if (FCrcDone == FSize && !FChecked) {
      FChecked = true;
      AtEnd();
      if (FCrc != FExpectedCrc) Corrupt();
    }
  }

  // Checks that a reader of the whole entry makes at its end.
  virtual void AtEnd() {}

  // Every read places the archive itself: other entries (and the caller)
  // may have moved it since.
  void ArchiveAt(int64_t pos) { FArchive.SetPosition(pos); }

  TStream& FArchive;
  UString FName;
  uint32_t FExpectedCrc;
  int64_t FDataStart;
  int64_t FSize;
  int64_t FPosition = 0;

 private:
  uint32_t FCrc = 0;
  int64_t FCrcDone = 0;
  bool FChecked = false;
};

class TStoredStream : public TZipEntryStream {
 public:
  using TZipEntryStream::TZipEntryStream;

  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0) {
      ArchiveAt(FDataStart + FPosition);
      StreamReadAll(FArchive, buffer, n);
    }
    const int64_t at = FPosition;
    FPosition += n;
    Account(buffer, at, n);
    return n;
  }

 protected:
  void MoveTo(int64_t target) override { FPosition = target; }
};

class TInflateStream : public TZipEntryStream {
 public:
  TInflateStream(TStream& archive, const TZipFileInfo& entry, int64_t dataStart)
      : TZipEntryStream(archive, entry, dataStart, entry.UncompressedSize),
        FCompressedSize(entry.CompressedSize),
        FInput(static_cast<size_t>(std::clamp<int64_t>(entry.CompressedSize, 1, kInputBufferSize))) {
    std::memset(&FZ, 0, sizeof FZ);
    if (inflateInit2(&FZ, -MAX_WBITS) != Z_OK) throw EZipException(ZipMessages::CorruptEntry(FName));
  }
  ~TInflateStream() override { inflateEnd(&FZ); }

  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    int64_t done = 0;
    while (done < n) {
      const auto piece = static_cast<uInt>(std::min<int64_t>(n - done, 1 << 30));
      Inflate(buffer + done, piece);
      done += piece;
    }
    const int64_t at = FPosition;
    FPosition += n;
    Account(buffer, at, n);
    return n;
  }

 protected:
  void MoveTo(int64_t target) override {
    if (target < FPosition) {
      if (inflateReset(&FZ) != Z_OK) Corrupt();
      FZ.avail_in = 0;
      FConsumed = 0;
      FEnded = false;
      FPosition = 0;
    }
    std::array<uint8_t, 4096> scratch{};
    while (FPosition < target) Read(scratch.data(), std::min<int64_t>(target - FPosition, scratch.size()));
  }

  // Nothing may follow the declared size: the DEFLATE data must end there.
  void AtEnd() override {
    if (FCompressedSize == 0 && FSize == 0) return;  // an empty entry written without any block
    uint8_t extra = 0;
    while (!FEnded) {
      FZ.next_out = &extra;
      FZ.avail_out = 1;
      Step();
      if (FZ.avail_out == 0) Corrupt();
    }
  }

 private:
  // Exactly count bytes into out; the data ending first is corrupt.
  void Inflate(uint8_t* out, uInt count) {
    FZ.next_out = out;
    FZ.avail_out = count;
    while (FZ.avail_out > 0) {
      if (FEnded) Corrupt();
      Step();
    }
  }

  // One inflate call, with input fetched when none is left.
  void Step() {
    const int64_t left = FCompressedSize - FConsumed;
    if (FZ.avail_in == 0 && left > 0) {
      const int64_t piece = std::min<int64_t>(left, static_cast<int64_t>(FInput.size()));
      ArchiveAt(FDataStart + FConsumed);
      StreamReadAll(FArchive, FInput.data(), piece);
      FConsumed += piece;
      FZ.next_in = FInput.data();
      FZ.avail_in = static_cast<uInt>(piece);
    }
    // Without input left, zlib may still hand out what it holds; when it
    // cannot go on (Z_BUF_ERROR) the data ended too early.
    const int r = inflate(&FZ, Z_NO_FLUSH);
    if (r == Z_STREAM_END) FEnded = true;
    else if (r != Z_OK) Corrupt();
  }

  int64_t FCompressedSize;
  TBytes FInput;
  z_stream FZ;
  int64_t FConsumed = 0;  // compressed bytes taken from the archive
  bool FEnded = false;
};

// A copy of size bytes of a stream from where it stands, read-only. The
// copy is megabytes for a large sheet: it takes large pages, a page fault
// per 2 MiB instead of per 4 KiB, and is never zero filled first.
class TBlockCopyStream final : public TStream {
 public:
  TBlockCopyStream(TStream& source, int64_t size)
      : FBytes(static_cast<size_t>(std::max<int64_t>(size, 1))),
        FData(static_cast<uint8_t*>(AllocateLargeBlock(FBytes))),
        FSize(size) {
    try {
      StreamReadAll(source, FData, FSize);
    } catch (...) {
      FreeLargeBlock(FData, FBytes);
      throw;
    }
  }
  ~TBlockCopyStream() override { FreeLargeBlock(FData, FBytes); }
  TBlockCopyStream(const TBlockCopyStream&) = delete;
  TBlockCopyStream& operator=(const TBlockCopyStream&) = delete;
  int64_t Read(uint8_t* buffer, int64_t count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::Beginning ? 0 : (origin == TSeekOrigin::Current ? FPosition : FSize);
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
  }
  int64_t Size() override { return FSize; }

 private:
  const size_t FBytes;
  uint8_t* const FData;
  const int64_t FSize;
  int64_t FPosition = 0;
};

// A deflated entry over its own copy of its compressed data, taken from
// the archive where it stands.
class TDetachedInflateStream : public TStream {
 public:
  TDetachedInflateStream(TStream& archive, const TZipFileInfo& entry)
      : FData(archive, entry.CompressedSize), FEntry(FData, entry, 0) {}
  int64_t Read(uint8_t* buffer, int64_t count) override { return FEntry.Read(buffer, count); }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FEntry.Seek(offset, origin); }
  int64_t Size() override { return FEntry.Size(); }

 private:
  TBlockCopyStream FData;
  TInflateStream FEntry;
};

}  // namespace

UString ZipMessages::CorruptEntry(const UString& name) { return u"The zip entry \"" + name + u"\" is corrupt."; }

// ---- the list

UString TZipFileList::Key(const UString& name) const { return FCaseInsensitive ? UpperCase(name) : name; }

TTextMap<size_t>::const_iterator TZipFileList::Find(UStringView name) const {
  // Case-insensitive keys are kept upper-cased; a name is looked up as it
  // is, without an upper-cased copy.
  return FCaseInsensitive ? FIndex.find(TMappedText{name}) : FIndex.find(name);
}

void TZipFileList::Add(TZipFileInfo entry) {
  UString key = Key(entry.Name);
  FItems.push_back(std::move(entry));
  FIndex.insert_or_assign(std::move(key), FItems.size() - 1);
}

void TZipFileList::Clear() {
  FItems.clear();
  FIndex.clear();
}

bool TZipFileList::Contains(const UString& name) const { return Find(name) != FIndex.end(); }

const TZipFileInfo& TZipFileList::GetItemsByName(const UString& name) const {
  auto it = name.find(u'\\') == UString::npos ? Find(name) : Find(Slashed(name));
  if (it == FIndex.end()) throw EZipException(ZipMessages::KeyNotFound);
  return FItems[it->second];
}

// ---- the reader

TZippyReader::TZippyReader(bool caseInsensitive) : FFiles(caseInsensitive) {}

TZippyReader::~TZippyReader() = default;

void TZippyReader::Open(TStream& stream) {
  if (!TryOpen(stream)) InvalidZip();
}

void TZippyReader::Open(std::unique_ptr<TStream> stream) {
  if (!TryOpen(std::move(stream))) InvalidZip();
}

bool TZippyReader::TryOpen(TStream& stream) {
  Close();
  FStream = &stream;
  return DoOpen(stream);
}

bool TZippyReader::TryOpen(std::unique_ptr<TStream> stream) {
  Close();
  FOwned = std::move(stream);
  FStream = FOwned.get();
  return DoOpen(*FStream);
}

void TZippyReader::Close() {
  FFiles.Clear();
  FClaimed.clear();
  FUnpacked = 0;
  FUnpackedAllowed = 0;
  FStream = nullptr;
  FOwned.reset();
}

bool TZippyReader::DoOpen(TStream& stream) {
  try {
    const int64_t size = stream.Size();
    if (size >= MaxArchiveSize) throw ERangeError(u"Range check error");
    FUnpackedAllowed = TWorkbookLimits::UnpackedAllowance(size);
    const int64_t limit = FindEndOfCentralDirectory(stream, size);
    if (limit < 0) InvalidZip();

    TBytes eocd(kEndOfCentralDirSize);
    stream.SetPosition(limit);
    StreamReadAll(stream, eocd, 0, kEndOfCentralDirSize);
    const int64_t count = U16(eocd.data() + 10);
    const int64_t cdOffset = U32(eocd.data() + 16);
    // An empty archive's directory starts (and ends) at the record itself.
    if (cdOffset > limit) InvalidZip();

    Encoding nameEncoding = Encoding::UTF8NoBOM();
    if (!Encoding::TryFromCodePage(437, nameEncoding)) Encoding::TryFromCodePage(20127, nameEncoding);

    // Each entry takes at least its fixed part, so the room before the
    // record bounds what is worth reserving.
    FFiles.Reserve(static_cast<size_t>(std::min<int64_t>(count, (limit - cdOffset) / kCentralDirEntrySize)));
    TSequentialReader reader(stream);
    reader.SetEnd(limit);
    int64_t pos = cdOffset;
    for (int64_t i = 0; i < count; ++i) {
      if (pos + kCentralDirEntrySize > limit) InvalidZip();
      const uint8_t* fixed = reader.Fetch(pos, kCentralDirEntrySize);
      if (U32(fixed) != kCentralDirSignature) InvalidZip();
      TZipFileInfo entry;
      entry.Flags = U16(fixed + 8);
      entry.CompressionMethod = U16(fixed + 10);
      entry.Crc32 = U32(fixed + 16);
      entry.CompressedSize = U32(fixed + 20);
      entry.UncompressedSize = U32(fixed + 24);
      const int64_t nameLength = U16(fixed + 28);
      const int64_t extraLength = U16(fixed + 30);
      const int64_t commentLength = U16(fixed + 32);
      entry.LocalHeaderOffset = U32(fixed + 42);
      const int64_t next = pos + kCentralDirEntrySize + nameLength + extraLength + commentLength;
      if (next > limit) InvalidZip();
      const uint8_t* name = reader.Fetch(pos + kCentralDirEntrySize, nameLength);
      const auto n = static_cast<size_t>(nameLength);
      entry.Name = Slashed((entry.Flags & kUtf8NameFlag) != 0
                               ? FromUtf8(std::string_view(reinterpret_cast<const char*>(name), n))
                               : nameEncoding.Decode(name, n));
      FFiles.Add(std::move(entry));
      pos = next;
    }
    return true;
  } catch (const EZipException&) {
    Close();
    return false;
  } catch (...) {
    Close();
    throw;
  }
}

std::unique_ptr<TStream> TZippyReader::GetFile(const UString& name) { return GetFile(FFiles.GetItemsByName(name)); }

int64_t TZippyReader::DataStart(const TZipFileInfo& entry) {
  if (FStream == nullptr) throw EZipException(ZipMessages::KeyNotFound);
  TStream& archive = *FStream;
  const int64_t size = archive.Size();
  const int64_t header = entry.LocalHeaderOffset;
  if (header > size - kLocalHeaderSize) throw EZipException(ZipMessages::InvalidLocalHeader);
  std::array<uint8_t, kLocalHeaderSize> fixed{};
  archive.SetPosition(header);
  StreamReadAll(archive, fixed.data(), kLocalHeaderSize);
  if (U32(fixed.data()) != kLocalHeaderSignature) throw EZipException(ZipMessages::InvalidLocalHeader);
  const int64_t dataStart = header + kLocalHeaderSize + U16(fixed.data() + 26) + U16(fixed.data() + 28);
  if (dataStart > size) throw EZipException(ZipMessages::InvalidLocalHeader);
  const int64_t compressed = entry.CompressedSize;
  const int64_t uncompressed = entry.UncompressedSize;
  if (entry.CompressionMethod == static_cast<uint16_t>(TZipMethod::Stored)) {
    if (dataStart + compressed > size || compressed != uncompressed) throw EZipException(ZipMessages::CorruptEntry(entry.Name));
  } else if (entry.CompressionMethod == static_cast<uint16_t>(TZipMethod::Deflated)) {
    if (dataStart + compressed > size || uncompressed > compressed * kMaxDeflateRatio + kDeflateSlack)
      throw EZipException(ZipMessages::CorruptEntry(entry.Name));
  } else {
    throw EZipException(ZipMessages::CompressionNotSupported);
  }
  Claim(entry, header, dataStart + compressed);
  return dataStart;
}

void TZippyReader::Claim(const TZipFileInfo& entry, int64_t start, int64_t end) {
  auto next = FClaimed.lower_bound(start);
  if (next != FClaimed.end() && next->first == start &&
      (next->second.second == &entry || next->second.second->Name == entry.Name))
    return;  // the entry opened before
  const bool overlapsNext = next != FClaimed.end() && next->first < end;
  const bool overlapsPrevious = next != FClaimed.begin() && std::prev(next)->second.first > start;
  if (overlapsNext || overlapsPrevious) throw EZipException(ZipMessages::CorruptEntry(entry.Name));
  const int64_t unpacked = FUnpacked + entry.UncompressedSize;
  if (unpacked > FUnpackedAllowed) TWorkbookLimits::TooMuchUnpacked(unpacked, FUnpackedAllowed);
  FUnpacked = unpacked;
  FClaimed.emplace_hint(next, start, std::make_pair(end, &entry));
}

std::unique_ptr<TStream> TZippyReader::GetFile(const TZipFileInfo& entry) {
  const int64_t dataStart = DataStart(entry);
  if (entry.CompressionMethod == static_cast<uint16_t>(TZipMethod::Stored))
    return std::make_unique<TStoredStream>(*FStream, entry, dataStart, entry.CompressedSize);
  return std::make_unique<TInflateStream>(*FStream, entry, dataStart);
}

std::unique_ptr<TStream> TZippyReader::GetFileReadAhead(const UString& name) {
  const TZipFileInfo& entry = FFiles.GetItemsByName(name);
  if (entry.CompressionMethod != static_cast<uint16_t>(TZipMethod::Deflated) || entry.UncompressedSize < ReadAheadSize)
    return GetFile(entry);
  const int64_t dataStart = DataStart(entry);
  FStream->SetPosition(dataStart);
  return std::make_unique<TReadAheadStream>(std::make_unique<TDetachedInflateStream>(*FStream, entry));
}

}  // namespace kestrow
