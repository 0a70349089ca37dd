// Reader of compound documents (OLE2 structured storage), the container of
// ".xls" workbooks: a file cut into sectors, a file allocation table (FAT)
// that chains the sectors of each stream, a mini FAT for small streams kept
// inside the root entry's stream, and a directory of named entries. Opens a
// document over a caller's stream, selects one stream by name and reads it
// sequentially.
//
// Everything in the file is distrusted: header counts are held against the
// number of sectors the file really has before they size anything, every
// chain walk stops with an error when it revisits a sector or runs past the
// sectors that exist, and a sector beyond the end of the file is an error.
#pragma once

#include "platform/KeyedHash.h"
#include "platform/UString.h"
#include "workbook/core/Streams.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/io/StreamReading.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

// Special sector numbers. Values from 0x80000000 up count as negative where a
// signed test is made.
inline constexpr uint32_t kOle2EndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kOle2FreeSector = 0xFFFFFFFF;
inline constexpr uint32_t kOle2FatSector = 0xFFFFFFFD;
inline constexpr uint32_t kOle2DifSector = 0xFFFFFFFC;

inline constexpr int kOle2HeaderSize = 76;
inline constexpr int kOle2HeaderDifCount = 109;
inline constexpr int kOle2DirEntrySize = 128;

// The first 76 bytes of the document and what follows from them.
class TOle2Header {
 public:
  // Reads the header at the stream's position. A stream that is not a
  // compound document (fewer than 76 bytes, or another signature) sets
  // NotOle2 and moves the stream back with avoidExceptions, and raises
  // XlsErr 7 without. A sector shift other than 9 (or 12 in a version 4
  // document), or a mini sector shift other than 6, raises XlsErr 0xC; header
  // counts larger than the file's sectors raise XlsErr 4.
  TOle2Header(TStream& stream, bool avoidExceptions);

  bool NotOle2 = false;
  int64_t StartPos = 0;
  TBytes Data;  // the raw 76 bytes

  uint16_t Get_MajorVersion() const { return BitOps::GetWord(Data, 26); }
  uint16_t Get_FuSectorShift() const { return FSectorShift; }
  int32_t Get_FSectorSize() const { return FSectorSize; }
  uint16_t Get_uMiniSectorShift() const { return BitOps::GetWord(Data, 32); }
  int32_t Get_MiniSectorSize() const { return 1 << Get_uMiniSectorShift(); }
  uint32_t Get_csectDir() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 40)); }
  uint32_t Get_csectFat() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 44)); }
  uint32_t Get_sectDirStart() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 48)); }
  uint32_t Get_FulMiniSectorCutoff() const { return FMiniSectorCutoff; }
  uint32_t Get_sectMiniFatStart() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 60)); }
  uint32_t Get_csectMiniFat() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 64)); }
  uint32_t Get_sectDifStart() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 68)); }
  uint32_t Get_csectDif() const { return static_cast<uint32_t>(BitOps::GetCardinal(Data, 72)); }

  // Stream position of sector s: the header takes the first sector.
  int64_t SectToStPos(uint32_t s) const {
    return StartPos + ((static_cast<int64_t>(s) + 1) << FSectorShift);
  }
  // Sectors that begin inside the file (the last may be cut short).
  int64_t SectorCount() const { return FSectorCount; }
  // FAT entries (or mini FAT entries) per table sector.
  int32_t EntriesPerSector() const { return FSectorSize / 4; }

 private:
  void CheckGeometry(int64_t streamSize);
  uint16_t FSectorShift = 9;
  int32_t FSectorSize = 512;
  uint32_t FMiniSectorCutoff = 4096;
  int64_t FSectorCount = 0;
};

// One directory entry: 128 bytes.
class TOle2Directory {
 public:
  TOle2Directory() : FData(kOle2DirEntrySize, 0) {}
  TOle2Directory(const TBytes& data, int64_t offset);

  // The name: the first (name size - 2) bytes as UTF-16LE; empty when the
  // size (its low byte) is below 2 or above 64.
  static UString GetName(const TBytes& data, int64_t offset);
  static int32_t GetNameSize(const TBytes& data, int64_t offset) { return BitOps::GetByte(data, offset + 64); }
  static uint8_t GetType(const TBytes& data, int64_t offset) { return BitOps::GetByte(data, offset + 66); }
  static uint8_t GetColor(const TBytes& data, int64_t offset) { return BitOps::GetByte(data, offset + 67); }
  static int32_t GetLeftSid(const TBytes& data, int64_t offset) { return BitOps::GetInt32(data, offset + 68); }
  static int32_t GetRightSid(const TBytes& data, int64_t offset) { return BitOps::GetInt32(data, offset + 72); }
  static int32_t GetChildSid(const TBytes& data, int64_t offset) { return BitOps::GetInt32(data, offset + 76); }
  static uint32_t GetSectStart(const TBytes& data, int64_t offset) {
    return static_cast<uint32_t>(BitOps::GetCardinal(data, offset + 116));
  }
  // The low 32 bits of the size; the high ones are ignored.
  static uint32_t GetSize(const TBytes& data, int64_t offset) {
    return static_cast<uint32_t>(BitOps::GetCardinal(data, offset + 120));
  }

  UString Get_Name() const { return GetName(FData, 0); }
  uint8_t Get_ObjType() const { return GetType(FData, 0); }
  uint32_t Get_SectStart() const { return GetSectStart(FData, 0); }
  int64_t Get_xulSize() const { return FSize; }
  const TBytes& Data() const { return FData; }

 private:
  TBytes FData;
  int64_t FSize = 0;
};

// Marks the sectors that chain links reach; an entry whose link reaches a
// sector already reached (by a chain start or an earlier entry), reaches its
// own sector, or lies beyond the capacity is poisoned.
class TOleCycleDetector {
 public:
  explicit TOleCycleDetector(int64_t capacity);
  // Also marks the chain starts the header names (the directory always, the
  // DIF and mini FAT starts when above 0).
  TOleCycleDetector(int64_t capacity, const TOle2Header& header);
  void Check(uint32_t next, uint32_t own);
  // The poisoned sectors; empty when there are none.
  TNumberSet<uint32_t> GetPoisoned() { return std::move(FPoisoned); }

 private:
  void Mark(uint32_t s);
  std::vector<bool> FReferenced;
  TNumberSet<uint32_t> FPoisoned;
};

// A table of sector links (FAT or mini FAT) with a cached walk. Every walk
// records the sectors it has passed since it left the chain's start, so a
// chain that comes back to a sector it already passed ends in an error
// instead of giving the same bytes again; the cache lets a sequential reader
// take one step per new sector.
class TOle2SectorTable : public UInt32List {
 public:
  explicit TOle2SectorTable(const TOle2Header& header) : FHeader(&header) {}

  // Entry s. A poisoned s raises XlsErr 4; an s outside the table raises
  // "Index out of bounds".
  uint32_t GetNextSector(uint32_t s);
  // The sector reached after steps links from start. Continues the last walk
  // when it started at the same sector and got no further than steps.
  uint32_t FindSector(uint32_t start, int64_t steps);
  void SetPoisoned(TNumberSet<uint32_t> poisoned);
  bool IsPoisoned(uint32_t s) const { return s < FPoisoned.size() && FPoisoned[s]; }
  // Links followed so far by every walk over this table.
  int64_t WalkSteps() const { return FWalkSteps; }

  // One link of a walk: GetNextSector, and a revisit of a sector already
  // passed in this walk (stamped with walk) raises XlsErr 4.
  uint32_t Step(uint32_t s, std::vector<uint32_t>& stamps, uint32_t walk);
  // A new walk id for stamps (clears them when the ids run out).
  static uint32_t NewWalk(std::vector<uint32_t>& stamps, uint32_t& lastWalk);
  static void Visit(uint32_t s, std::vector<uint32_t>& stamps, uint32_t walk);

 protected:
  const TOle2Header* FHeader;

 private:
  std::vector<bool> FPoisoned;
  int64_t FWalkSteps = 0;
  uint32_t FCacheStart = 0xFFFFFFFF;
  int64_t FCacheSteps = -1;
  uint32_t FCacheResult = 0;
  std::vector<uint32_t> FStamps;
  uint32_t FLastWalk = 0;
  uint32_t FCacheWalk = 0;
};

class TOle2FAT : public TOle2SectorTable {
 public:
  using TOle2SectorTable::TOle2SectorTable;
  // Reads the FAT that the header's DIF entries and the DIF chain list.
  static std::unique_ptr<TOle2FAT> CreateNew(TStream& stream, const TOle2Header& header);

 private:
  // Processes count DIF entries of block; an end-of-chain entry ends it.
  void LoadDifSector(TStream& stream, const TBytes& block, int64_t count, TOleCycleDetector& detector);
  void LoadFatSector(TStream& stream, uint32_t sector, TOleCycleDetector& detector);
  int64_t FPendingFreeSlots = 0;
  int64_t FSlots = 0;
  int64_t FFatSectorsLoaded = 0;
  std::vector<bool> FSeen;  // table sectors read while building
};

class TOle2MiniFAT : public TOle2SectorTable {
 public:
  using TOle2SectorTable::TOle2SectorTable;
  static std::unique_ptr<TOle2MiniFAT> CreateNew(TStream& stream, const TOle2Header& header, TOle2FAT& fat);
};

// The last sector read, so that small reads inside one sector touch the file
// once. Over a stream held in memory a whole sector is taken where it lies,
// without a copy.
class TSectorBuffer {
 public:
  TSectorBuffer(const TOle2Header& header, TStream& stream);
  // Reads sector s unless it is the one held. A sector that begins past the
  // end of the file raises XlsErr 0xD, a special value (end of chain, free)
  // "Index out of bounds"; a last sector cut short is read as far as it goes
  // and the rest is zeros.
  void Load(uint32_t s);
  const uint8_t* Data() const { return FView; }

 private:
  TBytes FData;
  const uint8_t* FView = nullptr;
  int64_t FSector = -1;
  const TOle2Header& FHeader;
  TStream& FStream;
};

// A stream of the document copied into memory for a later save.
struct TOle2StreamCopy {
  UString Name;
  int32_t EntryIndex = 0;  // position in the directory
  TBytes Data;
};

class TOle2File {
 public:
  // Opens the compound document that begins at the stream's position. With
  // avoidExceptions a stream that is not one gives an object with NotOle2
  // set (the stream back at its start); every other failure is raised.
  TOle2File(TStream& stream, bool avoidExceptions = false);
  static std::unique_ptr<TOle2File> Create(TStream& stream, bool avoidExceptions = false) {
    return std::make_unique<TOle2File>(stream, avoidExceptions);
  }
  ~TOle2File();

  bool NotOle2() const { return FNotOle2; }

  // Selects the first entry, in directory order, whose name matches (A-Z
  // without regard to case, everything else exactly) and moves to position
  // 0. A missing name gives false with avoidExceptions, XlsErr 7 without.
  bool SelectStream(const UString& name, bool avoidExceptions = false);
  // The next count bytes of the selected stream; a null buffer skips them.
  // Nothing happens for count 0 or with no stream selected. Reading past
  // the entry's size raises XlsErr 0xD and reads nothing.
  void Read(uint8_t* buffer, int64_t count);
  void Read(TBytes& buffer, int64_t offset, int64_t count);
  // The next count bytes in a buffer of their own. The entry's size is only
  // a claim: the buffer grows as sectors really arrive, so a size far beyond
  // the file ends in the chain's error without sizing anything by it.
  TBytes ReadBytes(int64_t count);

  int64_t Get_Position() const { return FPosition; }
  // p from 0 to Length; any other raises XlsErr 0xC.
  void Set_Position(int64_t p);
  // The selected entry's size when it is a stream, else 0.
  int64_t Get_Length() const;
  bool NextEof(int64_t count) const { return count >= Get_Length() - FPosition; }
  // Skips forward to target; a target behind the position raises XlsErr 4.
  void SeekForward(int64_t target);

  // Copies every stream entry except the selected one into memory, for a
  // writer that keeps them. The copies together may not exceed the file's
  // size (XlsErr 4 otherwise: entries sharing sectors). The selection and
  // position are kept.
  void PrepareForWrite();
  const std::vector<TOle2StreamCopy>& OtherStreams() const { return FOtherStreams; }

  const TOle2Header& Header() const { return *FHeader; }
  const TOle2Directory& RootEntry() const { return FRoot; }
  // Chain links followed so far by all reads (FAT, mini FAT and the mini
  // stream's own chain): grows with the sectors read, not with their square.
  int64_t WalkSteps() const;

 private:
  // Calls f(entry bytes, offset, index) for every directory entry in
  // directory order until it returns true.
  template <class F>
  void WalkDirectory(F&& f);
  void FindRoot();
  bool FindDir(const UString& name);
  // The FAT sector holding mini stream sector index (a sector of the root
  // entry's chain).
  uint32_t MiniContainerSector(int64_t index);
  void ReadEntry(uint8_t* buffer, int64_t count);

  std::unique_ptr<TBufferedReadStream> FStream;
  std::unique_ptr<TOle2Header> FHeader;
  std::unique_ptr<TOle2FAT> FFat;
  std::unique_ptr<TOle2MiniFAT> FMiniFat;
  std::unique_ptr<TSectorBuffer> FSectors;
  TOle2Directory FRoot;
  std::unique_ptr<TOle2Directory> FEntry;
  int32_t FEntryIndex = -1;  // its position in the directory
  int64_t FPosition = 0;
  bool FNotOle2 = false;

  // The root entry's chain as far as it has been walked.
  std::vector<uint32_t> FMiniContainer;
  std::vector<uint32_t> FMiniContainerStamps;
  uint32_t FMiniContainerWalk = 0;

  std::vector<TOle2StreamCopy> FOtherStreams;
};

}  // namespace kestrow
