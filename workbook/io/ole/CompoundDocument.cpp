#include "workbook/io/ole/CompoundDocument.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kStreamType = 2;

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

// One table sector (header DIF block excepted) read whole from its position;
// a short read leaves zeros, a read that gives nothing raises EReadError.
TBytes ReadSector(TStream& stream, const TOle2Header& header, uint32_t s) {
  TBytes data(static_cast<size_t>(header.Get_FSectorSize()), 0);
  stream.Seek(header.SectToStPos(s), TSeekOrigin::Beginning);
  Sh::Read(stream, data, 0, header.Get_FSectorSize(), false);
  return data;
}

bool SameName(UStringView a, UStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// ---- Header ----

TOle2Header::TOle2Header(TStream& stream, bool avoidExceptions) : Data(kOle2HeaderSize, 0) {
  StartPos = stream.Position();
  const int64_t size = stream.Size();
  bool isOle2 = size - StartPos >= kOle2HeaderSize;
  if (isOle2) {
    Sh::Read(stream, Data, 0, kOle2HeaderSize, false);
    isOle2 = std::memcmp(Data.data(), kSignature, sizeof kSignature) == 0;
  }
  if (!isOle2) {
    if (!avoidExceptions) XlsMessages::ThrowException(XlsErr::FileIsNotXls2OrUp);
    NotOle2 = true;
    stream.Seek(StartPos, TSeekOrigin::Beginning);
    return;
  }
  CheckGeometry(size);
}

void TOle2Header::CheckGeometry(int64_t streamSize) {
  // Only the sizes the format defines: 512-byte sectors (4096 in a version 4
  // document) and 64-byte mini sectors. Any other shift would make every
  // sector position and buffer size a guess.
  const uint16_t shift = BitOps::GetWord(Data, 30);
  const bool sectorsKnown = shift == 9 || (shift == 12 && Get_MajorVersion() == 4);
  if (!sectorsKnown || Get_uMiniSectorShift() != 6)
    XlsMessages::ThrowException(XlsErr::InvalidOleStreamOperation, {UString()});
  FSectorShift = shift;
  FSectorSize = 1 << shift;
  FMiniSectorCutoff = static_cast<uint32_t>(BitOps::GetCardinal(Data, 56));

  const int64_t afterHeader = streamSize - StartPos - FSectorSize;
  FSectorCount = afterHeader > 0 ? (afterHeader + FSectorSize - 1) >> FSectorShift : 0;

  // Counts that size tables and walks can never exceed the sectors the file
  // holds; the mini stream cutoff can never exceed the file itself.
  if (Get_csectFat() > FSectorCount || Get_csectDif() > FSectorCount || Get_csectMiniFat() > FSectorCount ||
      Get_csectDir() > FSectorCount)
    FileInvalid();
  if (FMiniSectorCutoff > std::max<int64_t>(4096, streamSize - StartPos)) FileInvalid();
}

// ---- Directory entry ----

TOle2Directory::TOle2Directory(const TBytes& data, int64_t offset) {
  BitOps::CheckRange(data.size(), offset, kOle2DirEntrySize);
  FData.assign(data.begin() + offset, data.begin() + offset + kOle2DirEntrySize);
  FSize = GetSize(FData, 0);
}

UString TOle2Directory::GetName(const TBytes& data, int64_t offset) {
  const int32_t size = GetNameSize(data, offset);
  if (size < 2 || size > 64) return UString();
  const int32_t chars = (size - 2) / 2;
  BitOps::CheckRange(data.size(), offset, chars * 2);
  UString name(static_cast<size_t>(chars), u'\0');
  for (int32_t i = 0; i < chars; ++i) name[i] = static_cast<char16_t>(BitOps::GetWord(data, offset + 2 * i));
  return name;
}

// ---- Cycle detector ----

TOleCycleDetector::TOleCycleDetector(int64_t capacity) : FReferenced(static_cast<size_t>(std::max<int64_t>(capacity, 0))) {}

TOleCycleDetector::TOleCycleDetector(int64_t capacity, const TOle2Header& header) : TOleCycleDetector(capacity) {
  Mark(header.Get_sectDirStart());
  if (static_cast<int32_t>(header.Get_sectDifStart()) > 0) Mark(header.Get_sectDifStart());
  if (static_cast<int32_t>(header.Get_sectMiniFatStart()) > 0) Mark(header.Get_sectMiniFatStart());
}

void TOleCycleDetector::Mark(uint32_t s) {
  if (s < FReferenced.size()) FReferenced[s] = true;
}

void TOleCycleDetector::Check(uint32_t next, uint32_t own) {
  if (static_cast<int32_t>(next) < 0) return;
  if (next == own) {
    FPoisoned.insert(own);
  } else if (next < FReferenced.size() && !FReferenced[next]) {
    FReferenced[next] = true;
  } else {
    FPoisoned.insert(own);
  }
}

// ---- Sector tables ----

uint32_t TOle2SectorTable::GetNextSector(uint32_t s) {
  if (IsPoisoned(s)) FileInvalid();
  return Get(s);
}

void TOle2SectorTable::SetPoisoned(TNumberSet<uint32_t> poisoned) {
  FPoisoned.assign(static_cast<size_t>(Count()), false);
  for (uint32_t s : poisoned)
    if (s < FPoisoned.size()) FPoisoned[s] = true;
}

uint32_t TOle2SectorTable::NewWalk(std::vector<uint32_t>& stamps, uint32_t& lastWalk) {
  if (++lastWalk == 0) {
    std::fill(stamps.begin(), stamps.end(), 0);
    lastWalk = 1;
  }
  return lastWalk;
}

void TOle2SectorTable::Visit(uint32_t s, std::vector<uint32_t>& stamps, uint32_t walk) {
  if (s >= stamps.size()) return;  // no link leads on from it: the next step fails
  if (stamps[s] == walk) FileInvalid();
  stamps[s] = walk;
}

uint32_t TOle2SectorTable::Step(uint32_t s, std::vector<uint32_t>& stamps, uint32_t walk) {
  if (stamps.size() < static_cast<size_t>(Count())) stamps.resize(static_cast<size_t>(Count()), 0);
  const uint32_t next = GetNextSector(s);
  ++FWalkSteps;
  Visit(next, stamps, walk);
  return next;
}

uint32_t TOle2SectorTable::FindSector(uint32_t start, int64_t steps) {
  if (start != FCacheStart || steps < FCacheSteps) {
    if (FStamps.size() < static_cast<size_t>(Count())) FStamps.resize(static_cast<size_t>(Count()), 0);
    FCacheWalk = NewWalk(FStamps, FLastWalk);
    FCacheStart = start;
    FCacheSteps = 0;
    FCacheResult = start;
    Visit(start, FStamps, FCacheWalk);
  }
  while (FCacheSteps < steps) {
    FCacheResult = Step(FCacheResult, FStamps, FCacheWalk);
    ++FCacheSteps;
  }
  return FCacheResult;
}

// ---- FAT ----

std::unique_ptr<TOle2FAT> TOle2FAT::CreateNew(TStream& stream, const TOle2Header& header) {
  auto fat = std::make_unique<TOle2FAT>(header);
  const int64_t capacity = (static_cast<int64_t>(header.Get_csectFat()) << (header.Get_FuSectorShift() - 2)) + 125;
  TOleCycleDetector detector(capacity, header);
  fat->FSeen.assign(static_cast<size_t>(header.SectorCount()), false);

  TBytes block(kOle2HeaderDifCount * 4, 0);
  stream.Seek(header.StartPos + kOle2HeaderSize, TSeekOrigin::Beginning);
  Sh::Read(stream, block, 0, static_cast<int64_t>(block.size()), false);
  fat->LoadDifSector(stream, block, kOle2HeaderDifCount, detector);

  // The DIF chain: as many sectors as the header says, each read once.
  std::vector<bool> difSeen(static_cast<size_t>(header.SectorCount()), false);
  uint32_t dif = header.Get_sectDifStart();
  const int32_t perSector = header.EntriesPerSector();
  for (uint32_t i = 0; i < header.Get_csectDif(); ++i) {
    if (dif == kOle2EndOfChain) FileInvalid();
    TBytes sector = ReadSector(stream, header, dif);
    // It began inside the file, so it is one of the file's sectors.
    if (difSeen[dif]) FileInvalid();
    difSeen[dif] = true;
    fat->LoadDifSector(stream, sector, perSector - 1, detector);
    dif = static_cast<uint32_t>(BitOps::GetCardinal(sector, static_cast<int64_t>(perSector - 1) * 4));
  }
  fat->SetPoisoned(detector.GetPoisoned());
  fat->FSeen = std::vector<bool>();
  return fat;
}

void TOle2FAT::LoadDifSector(TStream& stream, const TBytes& block, int64_t count, TOleCycleDetector& detector) {
  // A FAT sector at slot k describes sectors k * entries and up; a slot past
  // the file's sectors (beyond the header's 109) describes sectors that
  // cannot exist, and would let a few bytes of DIF entries ask for a table
  // far larger than the file.
  const int64_t slotLimit = std::max<int64_t>(kOle2HeaderDifCount, FHeader->SectorCount());
  for (int64_t i = 0; i < count; ++i) {
    // Once the header's number of FAT sectors is read, the entries left are
    // unused: files written by careless tools leave garbage there, which
    // must not turn into reads of sectors that do not exist.
    if (FFatSectorsLoaded >= FHeader->Get_csectFat()) return;
    const uint32_t entry = static_cast<uint32_t>(BitOps::GetCardinal(block, 4 * i));
    if (entry == kOle2EndOfChain) return;
    if (entry == kOle2FreeSector) {
      // A free slot keeps the later FAT sectors at their sector numbers. It
      // is appended only when a FAT sector follows it: trailing free slots
      // add nothing a lookup could use.
      ++FPendingFreeSlots;
      continue;
    }
    if (FSlots + FPendingFreeSlots >= slotLimit) FileInvalid();
    FSlots += FPendingFreeSlots;
    AddMany(kOle2FreeSector, static_cast<size_t>(FPendingFreeSlots) * FHeader->EntriesPerSector());
    FPendingFreeSlots = 0;
    LoadFatSector(stream, entry, detector);
    ++FSlots;
    ++FFatSectorsLoaded;
  }
}

void TOle2FAT::LoadFatSector(TStream& stream, uint32_t sector, TOleCycleDetector& detector) {
  TBytes data = ReadSector(stream, *FHeader, sector);
  if (FSeen[sector]) FileInvalid();  // the same table sector listed twice
  FSeen[sector] = true;
  const int64_t base = Count();
  const int32_t n = FHeader->EntriesPerSector();
  AddFromBytes(data.data(), data.size(), 0, n);
  for (int32_t i = 0; i < n; ++i) detector.Check(Get(base + i), static_cast<uint32_t>(base + i));
}

// ---- Mini FAT ----

std::unique_ptr<TOle2MiniFAT> TOle2MiniFAT::CreateNew(TStream& stream, const TOle2Header& header, TOle2FAT& fat) {
  auto miniFat = std::make_unique<TOle2MiniFAT>(header);
  const uint32_t count = header.Get_csectMiniFat();
  const int64_t capacity = (static_cast<int64_t>(count) << (header.Get_FuSectorShift() - 2)) + 16;
  TOleCycleDetector detector(capacity);
  std::vector<bool> seen(static_cast<size_t>(header.SectorCount()), false);
  const int32_t n = header.EntriesPerSector();
  uint32_t s = header.Get_sectMiniFatStart();
  for (uint32_t i = 0; i < count; ++i) {
    if (s == kOle2EndOfChain) FileInvalid();
    TBytes data = ReadSector(stream, header, s);
    if (seen[s]) FileInvalid();
    seen[s] = true;
    const int64_t base = miniFat->Count();
    miniFat->AddFromBytes(data.data(), data.size(), 0, n);
    for (int32_t k = 0; k < n; ++k) detector.Check(miniFat->Get(base + k), static_cast<uint32_t>(base + k));
    if (i + 1 < count) s = fat.GetNextSector(s);
  }
  miniFat->SetPoisoned(detector.GetPoisoned());
  return miniFat;
}

// ---- Sector buffer ----

TSectorBuffer::TSectorBuffer(const TOle2Header& header, TStream& stream)
    : FData(static_cast<size_t>(header.Get_FSectorSize()), 0), FHeader(header), FStream(stream) {}

void TSectorBuffer::Load(uint32_t s) {
  if (static_cast<int64_t>(s) == FSector) return;
  // End of chain, free and the other marks are no sectors: a chain that
  // reaches one is outside the table.
  if (s >= 0xFFFFFFFA) throw EArgumentOutOfRangeException();
  const int64_t size = FHeader.Get_FSectorSize();
  const int64_t pos = FHeader.SectToStPos(s);
  const int64_t streamSize = FStream.Size();
  if (pos >= streamSize) XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {size});
  if (const uint8_t* bytes = FStream.Bytes(); bytes != nullptr && size <= streamSize - pos) {
    FView = bytes + pos;
    FSector = s;
    return;
  }
  FStream.Seek(pos, TSeekOrigin::Beginning);
  int64_t got = 0;
  Stream_ReadUpTo(FStream, FData.data(), size, got);
  std::fill(FData.begin() + got, FData.end(), 0);
  FView = FData.data();
  FSector = s;
}

// ---- File ----

TOle2File::TOle2File(TStream& stream, bool avoidExceptions) {
  FStream = std::make_unique<TBufferedReadStream>(stream);
  FHeader = std::make_unique<TOle2Header>(*FStream, avoidExceptions);
  if (FHeader->NotOle2) {
    FNotOle2 = true;
    return;
  }
  FFat = TOle2FAT::CreateNew(*FStream, *FHeader);
  FMiniFat = TOle2MiniFAT::CreateNew(*FStream, *FHeader, *FFat);
  FindRoot();
  FSectors = std::make_unique<TSectorBuffer>(*FHeader, *FStream);
}

TOle2File::~TOle2File() = default;

template <class F>
void TOle2File::WalkDirectory(F&& f) {
  std::vector<bool> seen(static_cast<size_t>(FHeader->SectorCount()), false);
  const int32_t perSector = FHeader->Get_FSectorSize() / kOle2DirEntrySize;
  int32_t index = 0;
  uint32_t s = FHeader->Get_sectDirStart();
  while (s != kOle2EndOfChain) {
    if (s < seen.size() && seen[s]) FileInvalid();
    TBytes sector = ReadSector(*FStream, *FHeader, s);
    seen[s] = true;
    for (int32_t e = 0; e < perSector; ++e)
      if (f(sector, static_cast<int64_t>(e) * kOle2DirEntrySize, index++)) return;
    s = FFat->GetNextSector(s);
  }
}

void TOle2File::FindRoot() {
  TBytes sector = ReadSector(*FStream, *FHeader, FHeader->Get_sectDirStart());
  FRoot = TOle2Directory(sector, 0);
}

bool TOle2File::FindDir(const UString& name) {
  bool found = false;
  WalkDirectory([&](const TBytes& sector, int64_t offset, int32_t index) {
    if (!SameName(TOle2Directory::GetName(sector, offset), name)) return false;
    FEntry = std::make_unique<TOle2Directory>(sector, offset);
    FEntryIndex = index;
    found = true;
    return true;
  });
  return found;
}

bool TOle2File::SelectStream(const UString& name, bool avoidExceptions) {
  if (!FindDir(name)) {
    if (avoidExceptions) return false;
    XlsMessages::ThrowException(XlsErr::FileIsNotXls2OrUp);
  }
  FPosition = 0;
  return true;
}

int64_t TOle2File::Get_Length() const {
  if (FEntry == nullptr || FEntry->Get_ObjType() != kStreamType) return 0;
  return FEntry->Get_xulSize();
}

void TOle2File::Set_Position(int64_t p) {
  if (p < 0 || p > Get_Length()) XlsMessages::ThrowException(XlsErr::InvalidOleStreamOperation, {UString()});
  FPosition = p;
}

void TOle2File::SeekForward(int64_t target) {
  if (target < FPosition) FileInvalid();
  if (target > FPosition) Read(nullptr, target - FPosition);
}

void TOle2File::Read(TBytes& buffer, int64_t offset, int64_t count) {
  BitOps::CheckRange(buffer.size(), offset, count);
  Read(buffer.data() + offset, count);
}

void TOle2File::Read(uint8_t* buffer, int64_t count) {
  if (count <= 0 || FEntry == nullptr) return;
  const int64_t size = FEntry->Get_xulSize();
  if (count > size - FPosition) XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {count - (size - FPosition)});
  ReadEntry(buffer, count);
}

TBytes TOle2File::ReadBytes(int64_t count) {
  TBytes bytes;
  if (count <= 0 || FEntry == nullptr) return bytes;
  const int64_t size = FEntry->Get_xulSize();
  if (count > size - FPosition) XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {count - (size - FPosition)});
  // No stream holds more bytes than its file (its sectors are distinct
  // sectors of the file): a count past the file's size ends in the chain's
  // error, which a walk of the chain without a buffer meets as a read
  // would, without first filling some copies of the file.
  const int64_t fileBytes = std::max<int64_t>(FStream->Size(), 0);
  if (count > fileBytes) {
    const int64_t position = FPosition;
    ReadEntry(nullptr, count);
    FPosition = position;
  }
  // What the file holds bounds the first step; each later one doubles what
  // has arrived, so the buffer stays within twice the bytes read.
  constexpr int64_t kFirstStep = 64 * 1024;
  int64_t step = std::min({count, kFirstStep, fileBytes});
  while (static_cast<int64_t>(bytes.size()) < count) {
    const int64_t at = static_cast<int64_t>(bytes.size());
    step = std::max<int64_t>(std::min(step, count - at), 1);
    bytes.resize(static_cast<size_t>(at + step));
    ReadEntry(bytes.data() + at, step);
    step = at + step;
  }
  return bytes;
}

uint32_t TOle2File::MiniContainerSector(int64_t index) {
  while (static_cast<int64_t>(FMiniContainer.size()) <= index) {
    if (FMiniContainer.empty()) {
      FMiniContainerWalk = TOle2SectorTable::NewWalk(FMiniContainerStamps, FMiniContainerWalk);
      FMiniContainerStamps.assign(static_cast<size_t>(FFat->Count()), 0);
      const uint32_t start = FRoot.Get_SectStart();
      TOle2SectorTable::Visit(start, FMiniContainerStamps, FMiniContainerWalk);
      FMiniContainer.push_back(start);
    } else {
      FMiniContainer.push_back(FFat->Step(FMiniContainer.back(), FMiniContainerStamps, FMiniContainerWalk));
    }
  }
  return FMiniContainer[static_cast<size_t>(index)];
}

void TOle2File::ReadEntry(uint8_t* buffer, int64_t count) {
  const uint32_t start = FEntry->Get_SectStart();
  const int shift = FHeader->Get_FuSectorShift();
  if (FEntry->Get_xulSize() < FHeader->Get_FulMiniSectorCutoff()) {
    // Mini sectors, each inside a sector of the root entry's chain.
    const int miniShift = FHeader->Get_uMiniSectorShift();
    const int perSectorShift = shift - miniShift;
    const int64_t miniSize = int64_t{1} << miniShift;
    while (count > 0) {
      const uint32_t m = FMiniFat->FindSector(start, FPosition >> miniShift);
      FSectors->Load(MiniContainerSector(m >> perSectorShift));
      const int64_t inSector = FPosition & (miniSize - 1);
      const int64_t n = std::min(count, miniSize - inSector);
      const int64_t from = ((static_cast<int64_t>(m) & ((1 << perSectorShift) - 1)) << miniShift) + inSector;
      if (buffer != nullptr) {
        std::memcpy(buffer, FSectors->Data() + from, static_cast<size_t>(n));
        buffer += n;
      }
      FPosition += n;
      count -= n;
    }
    return;
  }
  const int64_t sectorSize = FHeader->Get_FSectorSize();
  while (count > 0) {
    FSectors->Load(FFat->FindSector(start, FPosition >> shift));
    const int64_t inSector = FPosition & (sectorSize - 1);
    const int64_t n = std::min(count, sectorSize - inSector);
    if (buffer != nullptr) {
      std::memcpy(buffer, FSectors->Data() + inSector, static_cast<size_t>(n));
      buffer += n;
    }
    FPosition += n;
    count -= n;
  }
}

void TOle2File::PrepareForWrite() {
  struct Found {
    TOle2Directory Entry;
    int32_t Index;
  };
  std::vector<Found> streams;
  WalkDirectory([&](const TBytes& sector, int64_t offset, int32_t index) {
    if (TOle2Directory::GetType(sector, offset) == kStreamType && !(FEntry != nullptr && index == FEntryIndex))
      streams.push_back({TOle2Directory(sector, offset), index});
    return false;
  });

  // Streams never share sectors, so together they fit in the file; entries
  // that claim more point at the same sectors over and over.
  const int64_t limit = FStream->Size() - FHeader->StartPos;
  int64_t total = 0;
  for (const Found& f : streams) {
    total += f.Entry.Get_xulSize();
    if (total > limit) FileInvalid();
  }

  std::unique_ptr<TOle2Directory> selected = std::move(FEntry);
  const int32_t selectedIndex = FEntryIndex;
  const int64_t position = FPosition;
  std::vector<TOle2StreamCopy> copies;
  try {
    for (const Found& f : streams) {
      FEntry = std::make_unique<TOle2Directory>(f.Entry);
      FPosition = 0;
      TOle2StreamCopy copy{f.Entry.Get_Name(), f.Index, ReadBytes(f.Entry.Get_xulSize())};
      copies.push_back(std::move(copy));
    }
  } catch (...) {
    FEntry = std::move(selected);
    FEntryIndex = selectedIndex;
    FPosition = position;
    throw;
  }
  FEntry = std::move(selected);
  FEntryIndex = selectedIndex;
  FPosition = position;
  FOtherStreams = std::move(copies);
}

int64_t TOle2File::WalkSteps() const {
  if (FFat == nullptr) return 0;
  return FFat->WalkSteps() + FMiniFat->WalkSteps();
}

}  // namespace kestrow
