// Builds small compound documents in memory for the reader's tests: header,
// FAT (with DIF sectors when asked), mini FAT, mini stream and directory laid
// out from a list of entries, plus the sector numbers of every structure so
// that a test can break exactly one link or field afterwards.
#pragma once

#include "platform/UString.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kestrow::testing {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, size_t pos, uint16_t v) {
  b.at(pos) = static_cast<uint8_t>(v);
  b.at(pos + 1) = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(Bytes& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(pos + i) = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU32(const Bytes& b, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(pos + i);
  return v;
}

// Bytes 0, 1, 2, ... scrambled a little, so that a misplaced sector shows.
inline Bytes Pattern(size_t size, uint32_t seed = 1) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345;
    b[i] = static_cast<uint8_t>((x >> 16) ^ i);
  }
  return b;
}

struct TBuiltDocument {
  Bytes bytes;
  int sectorShift = 9;
  std::vector<uint32_t> fatSectors;      // in slot order
  std::vector<uint32_t> difSectors;      // in chain order
  std::vector<uint32_t> miniFatSectors;  // in chain order
  std::vector<uint32_t> dirSectors;      // in chain order
  std::vector<uint32_t> container;       // the root entry's chain (the mini stream)
  // Per entry (index 1.. as in the directory; 0 is the root): its chain of
  // sectors, or of mini sectors for a mini stream.
  std::vector<std::vector<uint32_t>> chains;
  std::vector<bool> mini;

  int64_t SectorSize() const { return int64_t{1} << sectorShift; }
  int64_t EntriesPerSector() const { return SectorSize() / 4; }
  size_t SectorPos(uint32_t s) const { return static_cast<size_t>((int64_t{s} + 1) << sectorShift); }
  size_t EntryPos(int index) const {
    const int64_t perSector = SectorSize() / 128;
    return SectorPos(dirSectors.at(static_cast<size_t>(index / perSector))) + static_cast<size_t>((index % perSector) * 128);
  }
  size_t FatPos(uint32_t s) const {
    return SectorPos(fatSectors.at(static_cast<size_t>(s / EntriesPerSector()))) + 4 * (s % EntriesPerSector());
  }
  size_t MiniFatPos(uint32_t m) const {
    return SectorPos(miniFatSectors.at(static_cast<size_t>(m / EntriesPerSector()))) + 4 * (m % EntriesPerSector());
  }
  void SetFat(uint32_t s, uint32_t next) { PutU32(bytes, FatPos(s), next); }
  uint32_t Fat(uint32_t s) const { return GetU32(bytes, FatPos(s)); }
  void SetMiniFat(uint32_t m, uint32_t next) { PutU32(bytes, MiniFatPos(m), next); }
  void SetHeaderU16(size_t offset, uint16_t v) { PutU16(bytes, offset, v); }
  void SetHeaderU32(size_t offset, uint32_t v) { PutU32(bytes, offset, v); }
  void SetEntrySize(int index, uint32_t size) { PutU32(bytes, EntryPos(index) + 120, size); }
  void SetEntryStart(int index, uint32_t start) { PutU32(bytes, EntryPos(index) + 116, start); }
  // Sectors after the header.
  int64_t SectorCount() const { return static_cast<int64_t>(bytes.size()) / SectorSize() - 1; }
};

struct TBuilderEntry {
  UString name;
  uint8_t type = 2;  // 1 storage, 2 stream
  Bytes data;
};

class TCompoundBuilder {
 public:
  int sectorShift = 9;
  uint16_t majorVersion = 3;
  uint32_t miniCutoff = 4096;
  // Each chain laid out from its last sector down, so that no reader can
  // get away with assuming consecutive sectors.
  bool reverseChains = false;
  // Unused sectors at the start of the file; with freeSlotHoles a FAT sector
  // that would describe only such sectors is left out and its header DIF
  // entry is free (0xFFFFFFFF).
  uint32_t leadingFreeSectors = 0;
  bool freeSlotHoles = false;
  // How many FAT sectors the header lists before DIF sectors take over (the
  // header's list then ends with an end-of-chain entry).
  int fatSlotsInHeader = 109;

  TCompoundBuilder& Stream(const UString& name, Bytes data) {
    entries.push_back({name, 2, std::move(data)});
    return *this;
  }
  TCompoundBuilder& Storage(const UString& name) {
    entries.push_back({name, 1, {}});
    return *this;
  }

  std::vector<TBuilderEntry> entries;

  TBuiltDocument Build() const {
    TBuiltDocument doc;
    doc.sectorShift = sectorShift;
    const int64_t S = int64_t{1} << sectorShift;
    const int64_t E = S / 4;
    const int64_t perDir = S / 128;
    const auto sectorsFor = [&](int64_t bytes) { return (bytes + S - 1) / S; };

    std::vector<uint32_t> fat;  // grows as sectors are allocated
    uint32_t next = 0;
    auto allocate = [&](int64_t count) {
      std::vector<uint32_t> chain;
      for (int64_t i = 0; i < count; ++i) chain.push_back(next + static_cast<uint32_t>(i));
      next += static_cast<uint32_t>(count);
      if (reverseChains) std::reverse(chain.begin(), chain.end());
      return chain;
    };
    allocate(leadingFreeSectors);

    doc.chains.assign(entries.size() + 1, {});
    doc.mini.assign(entries.size() + 1, false);
    Bytes miniStream;
    int64_t miniSectors = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const TBuilderEntry& e = entries[i];
      if (e.type != 2 || e.data.empty()) continue;
      if (e.data.size() < miniCutoff) {
        const int64_t count = (static_cast<int64_t>(e.data.size()) + 63) / 64;
        std::vector<uint32_t> chain;
        for (int64_t k = 0; k < count; ++k) chain.push_back(static_cast<uint32_t>(miniSectors + k));
        if (reverseChains) std::reverse(chain.begin(), chain.end());
        miniSectors += count;
        doc.chains[i + 1] = chain;
        doc.mini[i + 1] = true;
      } else {
        doc.chains[i + 1] = allocate(sectorsFor(static_cast<int64_t>(e.data.size())));
      }
    }
    miniStream.assign(static_cast<size_t>(miniSectors * 64), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!doc.mini[i + 1]) continue;
      const Bytes& data = entries[i].data;
      for (size_t k = 0; k < doc.chains[i + 1].size(); ++k) {
        const size_t n = std::min<size_t>(64, data.size() - 64 * k);
        std::copy_n(data.begin() + 64 * k, n, miniStream.begin() + doc.chains[i + 1][k] * 64);
      }
    }
    doc.container = allocate(sectorsFor(static_cast<int64_t>(miniStream.size())));
    doc.miniFatSectors = allocate((miniSectors + E - 1) / E);
    doc.dirSectors = allocate((static_cast<int64_t>(entries.size()) + 1 + perDir - 1) / perDir);

    // FAT and DIF sectors describe themselves too: grow until it fits.
    const uint32_t base = next;
    int64_t fatCount = 0, difCount = 0, holes = 0;
    for (;;) {
      const int64_t total = base + fatCount + difCount;
      const int64_t slots = std::max<int64_t>(1, (total + E - 1) / E);
      holes = freeSlotHoles ? std::min<int64_t>(leadingFreeSectors / E, slots - 1) : 0;
      const int64_t fc = slots - holes;
      const int64_t beyond = std::max<int64_t>(0, slots - fatSlotsInHeader);
      const int64_t dc = (beyond + E - 2) / (E - 1);
      if (fc == fatCount && dc == difCount) break;
      fatCount = fc;
      difCount = dc;
    }
    doc.fatSectors.clear();
    std::vector<uint32_t> slotSector;  // per slot: its FAT sector or free
    const std::vector<uint32_t> fatChain = [&] {
      std::vector<uint32_t> c;
      for (int64_t i = 0; i < fatCount; ++i) c.push_back(next + static_cast<uint32_t>(i));
      return c;
    }();
    next += static_cast<uint32_t>(fatCount);
    doc.difSectors.clear();
    for (int64_t i = 0; i < difCount; ++i) doc.difSectors.push_back(next++);
    for (int64_t i = 0; i < holes; ++i) slotSector.push_back(0xFFFFFFFF);
    for (uint32_t s : fatChain) slotSector.push_back(s);
    doc.fatSectors = slotSector;  // FatPos needs real sectors: holes are never patched

    const int64_t totalSectors = next;
    fat.assign(static_cast<size_t>(slotSector.size() * E), 0xFFFFFFFF);
    auto link = [&](const std::vector<uint32_t>& chain) {
      for (size_t k = 0; k < chain.size(); ++k) fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : 0xFFFFFFFE;
    };
    for (size_t i = 1; i < doc.chains.size(); ++i)
      if (!doc.mini[i]) link(doc.chains[i]);
    link(doc.container);
    link(doc.miniFatSectors);
    link(doc.dirSectors);
    for (uint32_t s : fatChain) fat[s] = 0xFFFFFFFD;
    for (uint32_t s : doc.difSectors) fat[s] = 0xFFFFFFFC;

    doc.bytes.assign(static_cast<size_t>((totalSectors + 1) * S), 0);
    Bytes& b = doc.bytes;
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy_n(sig, 8, b.begin());
    PutU16(b, 24, 0x3E);
    PutU16(b, 26, majorVersion);
    PutU16(b, 28, 0xFFFE);
    PutU16(b, 30, static_cast<uint16_t>(sectorShift));
    PutU16(b, 32, 6);
    PutU32(b, 40, majorVersion == 4 ? static_cast<uint32_t>(doc.dirSectors.size()) : 0);
    PutU32(b, 44, static_cast<uint32_t>(fatCount));
    PutU32(b, 48, doc.dirSectors.front());
    PutU32(b, 56, miniCutoff);
    PutU32(b, 60, doc.miniFatSectors.empty() ? 0xFFFFFFFE : doc.miniFatSectors.front());
    PutU32(b, 64, static_cast<uint32_t>(doc.miniFatSectors.size()));
    PutU32(b, 68, doc.difSectors.empty() ? 0xFFFFFFFE : doc.difSectors.front());
    PutU32(b, 72, static_cast<uint32_t>(doc.difSectors.size()));
    const size_t inHeader = std::min<size_t>(slotSector.size(), static_cast<size_t>(fatSlotsInHeader));
    for (int i = 0; i < 109; ++i) {
      uint32_t v = 0xFFFFFFFF;
      if (static_cast<size_t>(i) < inHeader) v = slotSector[i];
      else if (i == fatSlotsInHeader && fatSlotsInHeader < 109) v = 0xFFFFFFFE;
      PutU32(b, 76 + 4 * i, v);
    }
    size_t slot = inHeader;
    for (size_t d = 0; d < doc.difSectors.size(); ++d) {
      const size_t pos = doc.SectorPos(doc.difSectors[d]);
      for (int64_t k = 0; k < E - 1; ++k) {
        PutU32(b, pos + 4 * k, slot < slotSector.size() ? slotSector[slot] : 0xFFFFFFFF);
        ++slot;
      }
      PutU32(b, pos + 4 * (E - 1), d + 1 < doc.difSectors.size() ? doc.difSectors[d + 1] : 0xFFFFFFFE);
    }
    for (size_t sl = 0; sl < slotSector.size(); ++sl) {
      if (slotSector[sl] == 0xFFFFFFFF) continue;
      const size_t pos = doc.SectorPos(slotSector[sl]);
      for (int64_t k = 0; k < E; ++k) PutU32(b, pos + 4 * k, fat[sl * E + k]);
    }
    for (int64_t m = 0; m < static_cast<int64_t>(doc.miniFatSectors.size()) * E; ++m) PutU32(b, doc.MiniFatPos(m), 0xFFFFFFFF);
    for (size_t i = 1; i < doc.chains.size(); ++i) {
      if (!doc.mini[i]) continue;
      const auto& chain = doc.chains[i];
      for (size_t k = 0; k < chain.size(); ++k) doc.SetMiniFat(chain[k], k + 1 < chain.size() ? chain[k + 1] : 0xFFFFFFFE);
    }
    // Data.
    auto write = [&](const std::vector<uint32_t>& chain, const Bytes& data) {
      for (size_t k = 0; k < chain.size(); ++k) {
        const size_t n = std::min<size_t>(static_cast<size_t>(S), data.size() - k * S);
        std::copy_n(data.begin() + k * S, n, b.begin() + doc.SectorPos(chain[k]));
      }
    };
    for (size_t i = 1; i < doc.chains.size(); ++i)
      if (!doc.mini[i]) write(doc.chains[i], entries[i - 1].data);
    write(doc.container, miniStream);
    // Directory: the root, then the entries in order, siblings in a row.
    auto putEntry = [&](int index, const UString& name, uint8_t type, uint32_t start, uint32_t size, int32_t right, int32_t child) {
      const size_t pos = doc.EntryPos(index);
      for (size_t k = 0; k < name.size() && k < 31; ++k) PutU16(b, pos + 2 * k, name[k]);
      PutU16(b, pos + 64, static_cast<uint16_t>(name.empty() ? 0 : 2 * (std::min<size_t>(name.size(), 31) + 1)));
      b[pos + 66] = type;
      b[pos + 67] = 1;
      PutU32(b, pos + 68, 0xFFFFFFFF);
      PutU32(b, pos + 72, static_cast<uint32_t>(right));
      PutU32(b, pos + 76, static_cast<uint32_t>(child));
      PutU32(b, pos + 116, start);
      PutU32(b, pos + 120, size);
    };
    const int count = static_cast<int>(entries.size());
    for (int i = count + 1; i < static_cast<int>(doc.dirSectors.size() * perDir); ++i)
      putEntry(i, u"", 0, 0, 0, -1, -1);
    putEntry(0, u"Root Entry", 5, doc.container.empty() ? 0xFFFFFFFE : doc.container.front(),
             static_cast<uint32_t>(miniStream.size()), -1, count > 0 ? 1 : -1);
    for (int i = 1; i <= count; ++i) {
      const TBuilderEntry& e = entries[i - 1];
      const auto& chain = doc.chains[i];
      putEntry(i, e.name, e.type, chain.empty() ? 0xFFFFFFFE : chain.front(), static_cast<uint32_t>(e.data.size()),
               i < count ? i + 1 : -1, -1);
    }
    return doc;
  }
};

}  // namespace kestrow::testing
