#include "workbook/model/SharedStrings.h"

#include "platform/KeyedHash.h"
#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrow {

namespace {
const TBytes kNoBytes;
}

TExcelString::TExcelString(const TExcelString& other)
    : FText(other.FText), FHash(other.FHash), FLenSize(other.FLenSize), FOptions(other.FOptions),
      FRunsSize(other.FRunsSize), FFarEastSize(other.FFarEastSize),
      FBlocks(other.FBlocks ? std::make_unique<Blocks>(*other.FBlocks) : nullptr) {}

TExcelString& TExcelString::operator=(const TExcelString& other) {
  if (this != &other) *this = TExcelString(other);
  return *this;
}

int32_t TExcelString::HashText(UStringView text) {
  if (text.empty()) return 0;
  // Keyed, so that a file cannot fill the table with strings of one hash.
  const uint64_t h = KeyedHash(text);
  const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
  return static_cast<int32_t>(folded == 0 ? 1 : folded);
}

TExcelString TExcelString::Create(int32_t lenSize, TRecordCursor& cursor, bool readBlocks) {
  TExcelString s;
  ReadParts(lenSize, cursor, readBlocks, s, s.FText);
  s.FHash = HashText(s.FText);
  return s;
}

void TExcelString::ReadParts(int32_t lenSize, TRecordCursor& cursor, bool readBlocks, TExcelString& s,
                             UString& text) {
  s.FLenSize = static_cast<uint8_t>(lenSize);
  const int64_t count = lenSize == 1 ? BitOpsXls::ReadByte(cursor) : BitOpsXls::ReadWord(cursor);
  if (count == 0 && cursor.IsLast() && cursor.Size() == 8) return;
  s.FOptions = BitOpsXls::ReadByte(cursor);
  if (s.FOptions & 8) s.FRunsSize = 4 * BitOpsXls::ReadWord(cursor);
  if (s.FOptions & 4) {
    const uint32_t farEast = BitOpsXls::ReadCardinal(cursor);
    if (farEast > 2147483647u) XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
    s.FFarEastSize = static_cast<int32_t>(farEast);
  }
  // Sizes come from the file: refuse what the data cannot hold before
  // anything is allocated for it (each character takes at least a byte).
  if (readBlocks && static_cast<int64_t>(s.FRunsSize) + s.FFarEastSize + count > cursor.BytesLeft())
    XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
  StrOps::ReadStr(cursor, text, count, s.FOptions, s.FOptions);
  if (readBlocks && (s.FRunsSize > 0 || s.FFarEastSize > 0 || (s.FOptions & 0x0C) != 0)) {
    s.FBlocks = std::make_unique<Blocks>();
    if (s.FOptions & 8) {
      s.FBlocks->Runs.resize(static_cast<size_t>(s.FRunsSize));
      BitOpsXls::ReadMem(cursor, s.FBlocks->Runs.data(), s.FRunsSize);
    }
    if (s.FOptions & 4) {
      s.FBlocks->FarEast.resize(static_cast<size_t>(s.FFarEastSize));
      BitOpsXls::ReadMem(cursor, s.FBlocks->FarEast.data(), s.FFarEastSize);
    }
  }
}

TExcelString TExcelString::Create(int32_t lenSize, const TxBaseRecord*& record, int64_t& pos, bool readBlocks) {
  TRecordCursor cursor(record, pos);
  TExcelString s = Create(lenSize, cursor, readBlocks);
  record = cursor.Record;
  pos = cursor.Pos;
  return s;
}

TExcelString TExcelString::Create(int32_t lenSize, UString text, TBytes runBytes, bool forceWide) {
  if (lenSize == 1 && text.size() > 255) XlsMessages::ThrowException(XlsErr::InvalidString);
  TExcelString s;
  s.FLenSize = static_cast<uint8_t>(lenSize);
  s.FOptions = (forceWide || StrOps::IsWide(text)) ? 1 : 0;
  if (!runBytes.empty()) {
    s.FOptions |= 8;
    s.FRunsSize = static_cast<int32_t>(runBytes.size());
    s.FBlocks = std::make_unique<Blocks>();
    s.FBlocks->Runs = std::move(runBytes);
  }
  s.FText = std::move(text);
  s.FHash = HashText(s.FText);
  return s;
}

TExcelString TExcelString::Create(const TRTFRun::TAddFont& addFont, int32_t lenSize, UString text,
                                  const TRTFRunList& runs, bool forceWide) {
  TBytes runBytes;
  if (!runs.empty()) {
    int32_t byteCount = 0;
    runBytes = TRTFRun::ToRawByteArray(addFont, runs, byteCount);
  }
  return Create(lenSize, std::move(text), std::move(runBytes), forceWide);
}

void TExcelString::Dispose() {
  FBlocks.reset();
  FRunsSize = 0;
  FFarEastSize = 0;
}

namespace {
// Whether two strings' runs and far-east data are the same bytes.
bool SameBlocks(const TBytes& runs1, const TBytes& farEast1, const TBytes& runs2, const TBytes& farEast2) {
  return BitOps::CompareMem(runs1.data(), static_cast<int64_t>(runs1.size()), runs2.data(),
                            static_cast<int64_t>(runs2.size())) &&
         BitOps::CompareMem(farEast1.data(), static_cast<int64_t>(farEast1.size()), farEast2.data(),
                            static_cast<int64_t>(farEast2.size()));
}
}  // namespace

const TBytes& TExcelString::Runs() const { return FBlocks ? FBlocks->Runs : kNoBytes; }
const TBytes& TExcelString::FarEast() const { return FBlocks ? FBlocks->FarEast : kNoBytes; }

bool TExcelString::Equals(const TExcelString& other) const {
  if (FOptions != other.FOptions || FHash != other.FHash || FText != other.FText) return false;
  return SameBlocks(Runs(), FarEast(), other.Runs(), other.FarEast());
}

int64_t TExcelString::TotalSize() const {
  int64_t size = static_cast<int64_t>(FText.size()) * Get_CharSize() + FLenSize + 1;
  if (FOptions & 8) size += static_cast<int64_t>(Runs().size()) + 2;
  if (FOptions & 4) size += static_cast<int64_t>(FarEast().size()) + 4;
  return size;
}

void TExcelString::CopyToPtr(TBytes& data, int64_t offset, bool writeCount) const {
  const int64_t size = TotalSize() - (writeCount ? 0 : FLenSize);
  BitOps::CheckRange(data.size(), offset, size);
  int64_t p = offset;
  if (writeCount) {
    data[p++] = static_cast<uint8_t>(FText.size());
    if (FLenSize == 2) data[p++] = static_cast<uint8_t>(FText.size() >> 8);
  }
  data[p++] = FOptions;
  if (FOptions & 8) {
    const auto runs = static_cast<uint16_t>(Runs().size() / 4);
    data[p++] = static_cast<uint8_t>(runs);
    data[p++] = static_cast<uint8_t>(runs >> 8);
  }
  if (FOptions & 4) {
    const auto n = static_cast<uint32_t>(FarEast().size());
    for (int i = 0; i < 4; ++i) data[p++] = static_cast<uint8_t>(n >> (8 * i));
  }
  for (char16_t c : FText) {
    data[p++] = static_cast<uint8_t>(c);
    if (FOptions & 1) data[p++] = static_cast<uint8_t>(c >> 8);
  }
  for (uint8_t b : Runs()) data[p++] = b;
  for (uint8_t b : FarEast()) data[p++] = b;
}

// ---- TSSTEntry

TSSTEntry::TSSTEntry(const char16_t* chars, uint32_t length, TExcelString&& str)
    : FChars(chars),
      FLength(length),
      FHash(str.FHash),
      FOptions(str.FOptions),
      FLenSize(str.FLenSize),
      FRunsSize(str.FRunsSize),
      FFarEastSize(str.FFarEastSize),
      FBlocks(std::move(str.FBlocks)) {}

TSSTEntry::TSSTEntry(const char16_t* chars, uint32_t length, int32_t hash, uint8_t options)
    : FChars(chars), FLength(length), FHash(hash), FOptions(options), FLenSize(2) {}

const TBytes& TSSTEntry::Runs() const { return FBlocks ? FBlocks->Runs : kNoBytes; }
const TBytes& TSSTEntry::FarEast() const { return FBlocks ? FBlocks->FarEast : kNoBytes; }

bool TSSTEntry::Equals(const TExcelString& str) const {
  if (FOptions != str.FOptions || FHash != str.FHash || Text() != UStringView(str.FText)) return false;
  return SameBlocks(Runs(), FarEast(), str.Runs(), str.FarEast());
}

TExcelString TSSTEntry::String() const {
  TExcelString s;
  s.FText = UString(Text());
  s.FHash = FHash;
  s.FLenSize = FLenSize;
  s.FOptions = FOptions;
  s.FRunsSize = FRunsSize;
  s.FFarEastSize = FFarEastSize;
  if (FBlocks) s.FBlocks = std::make_unique<TExcelString::Blocks>(*FBlocks);
  return s;
}

TBaseRecord* TSSTEntry::MemberwiseClone() const {
  // A copied string cell refers to the same entry.
  auto* self = const_cast<TSSTEntry*>(this);
  self->AddRef();
  return self;
}

double TSSTEntry::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindString;
  errorCode = kNoErrorCode;
  return FLength == 0 ? 0 : 1;
}

// ---- TSST

namespace {
// Entry blocks double from the first size up to the largest, so a small
// table stays small; the largest fill a large page.
constexpr size_t kFirstEntryBlock = 32;
constexpr size_t kLargestEntryBlock = kLargePage / sizeof(TSSTEntry);
constexpr size_t kDoublingBlocks = 7;
static_assert(kLargestEntryBlock > kFirstEntryBlock << kDoublingBlocks);
size_t EntryBlockSize(size_t index) {
  return index >= kDoublingBlocks ? kLargestEntryBlock : kFirstEntryBlock << index;
}
// What a hint may reserve at most: 2^20 strings, a 16 MiB index whose
// pages are only touched as strings arrive.
constexpr int64_t kMostHinted = int64_t{1} << 20;
// Text blocks double from 8 KiB up to a large page; a text of more than a
// quarter of one gets a block of its own, so that a block's unused tail
// stays small.
constexpr size_t kFirstTextBlock = size_t{8} << 10;
constexpr size_t kLongestPackedText = kLargePage / 4;
}  // namespace

TSST::TSST() = default;

TSST::~TSST() {
  FIndexData.reset();  // its order numbers live in the entries
  for (size_t b = 0; b < FBlocks.size(); ++b) {
    TSSTEntry* block = FBlocks[b].get();
    const size_t used = b + 1 == FBlocks.size() ? FBlockUsed : EntryBlockSize(b);
    for (size_t i = 0; i < used; ++i) block[i].~TSSTEntry();
  }
}

template <class Equal>
size_t TSST::Find(int32_t hash, Equal&& equal) const {
  const size_t mask = FSlotCount - 1;
  TSSTEntry* const* slots = FSlots.get();
  for (size_t slot = static_cast<uint32_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const TSSTEntry* e = slots[slot];
    if (e == nullptr || (e->GetHashCode() == hash && equal(*e))) return slot;
  }
}

void TSST::Grow() { Rehash(FSlotCount == 0 ? 64 : FSlotCount * 2); }

void TSST::Reserve(size_t count) {
  size_t size = FSlotCount == 0 ? 64 : FSlotCount;
  while (size < 2 * count) size *= 2;
  if (size > FSlotCount) Rehash(size);
}

void TSST::ReserveHint(int64_t count) {
  if (count <= 0) return;
  const auto hinted = static_cast<size_t>(std::min(count, kMostHinted));
  Reserve(FCount + hinted);
  if (!FIndexData) FIndexData = std::make_unique<TOrder>();
  FIndexData->ReserveDistinct(hinted);
}

void TSST::TOrder::ReserveDistinct(size_t count) {
  if (count <= FDistinct.capacity()) return;
  FDistinct.reserve(count);
  AdviseLargePages(FDistinct.data(), FDistinct.capacity() * sizeof(TSSTEntry*));
}

void TSST::Rehash(size_t size) {
  const size_t bytes = size * sizeof(TSSTEntry*);
  std::unique_ptr<TSSTEntry*, BlockDeleter> slots(static_cast<TSSTEntry**>(AllocateZeroedLargeBlock(bytes)),
                                                  BlockDeleter{bytes});
  const size_t mask = size - 1;
  for (size_t i = 0; i < FSlotCount; ++i) {
    TSSTEntry* e = FSlots.get()[i];
    if (e == nullptr) continue;
    size_t slot = static_cast<uint32_t>(e->GetHashCode()) & mask;
    while (slots.get()[slot] != nullptr) slot = (slot + 1) & mask;
    slots.get()[slot] = e;
  }
  FSlots = std::move(slots);
  FSlotCount = size;
}

TSSTEntry* TSST::NextEntryRoom() {
  if (FBlocks.empty() || FBlockUsed == FBlockSize) {
    const size_t size = EntryBlockSize(FBlocks.size());
    // A largest block is a whole large page, its tail unused.
    const size_t bytes = size == kLargestEntryBlock ? kLargePage : size * sizeof(TSSTEntry);
    FBlocks.emplace_back(static_cast<TSSTEntry*>(AllocateLargeBlock(bytes)), BlockDeleter{bytes});
    FBlockUsed = 0;
    FBlockSize = size;
  }
  return FBlocks.back().get() + FBlockUsed;
}

const char16_t* TSST::KeepText(UStringView text) {
  const size_t n = text.size();
  if (n == 0) return nullptr;
  const size_t bytes = n * sizeof(char16_t);
  char16_t* at;
  if (bytes > kLongestPackedText) {
    // A long text gets a block of its own; the current block goes on.
    FTextBlocks.emplace_back(static_cast<char16_t*>(AllocateLargeBlock(bytes)), BlockDeleter{bytes});
    at = FTextBlocks.back().get();
  } else {
    if (n > FTextLeft) {
      // Doubling until the text fits (a packed text takes at most a
      // quarter of a large page, so a large page always holds it).
      do {
        FTextBlockBytes = FTextBlockBytes == 0 ? kFirstTextBlock : std::min(FTextBlockBytes * 2, kLargePage);
      } while (FTextBlockBytes < bytes);
      FTextBlocks.emplace_back(static_cast<char16_t*>(AllocateLargeBlock(FTextBlockBytes)),
                               BlockDeleter{FTextBlockBytes});
      FTextNext = FTextBlocks.back().get();
      FTextLeft = FTextBlockBytes / sizeof(char16_t);
    }
    at = FTextNext;
    FTextNext += n;
    FTextLeft -= n;
  }
  std::memcpy(at, text.data(), bytes);
  return at;
}

void TSST::Placed(size_t slot, TSSTEntry* e) {
  ++FBlockUsed;
  FSlots.get()[slot] = e;
  ++FCount;
  FTextChars += static_cast<int64_t>(e->FLength);
}

TSSTEntry* TSST::Insert(size_t slot, UStringView text, TExcelString&& str) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  TSSTEntry* room = NextEntryRoom();
  const char16_t* chars = KeepText(text);
  TSSTEntry* e = new (room) TSSTEntry(chars, static_cast<uint32_t>(text.size()), std::move(str));
  Placed(slot, e);
  return e;
}

TSSTEntry* TSST::InsertPlain(size_t slot, UStringView text, int32_t hash, uint8_t options) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  TSSTEntry* room = NextEntryRoom();
  const char16_t* chars = KeepText(text);
  TSSTEntry* e = new (room) TSSTEntry(chars, static_cast<uint32_t>(text.size()), hash, options);
  Placed(slot, e);
  return e;
}

TSSTEntry* TSST::Intern(TExcelString str) {
  // At most half full: probes stay short.
  if ((FCount + 1) * 2 > FSlotCount) Grow();
  const size_t slot = Find(str.GetHashCode(), [&str](const TSSTEntry& e) { return e.Equals(str); });
  if (TSSTEntry* kept = FSlots.get()[slot]) return kept;
  return Insert(slot, str.Text(), std::move(str));
}

void TSST::LoadXmlText(UStringView text) {
  if (!FIndexData) FIndexData = std::make_unique<TOrder>();
  if ((FCount + 1) * 2 > FSlotCount) Grow();
  // Looked up by the text itself: no string is made. A plain item equals
  // an entry of the same text and options without runs or far-east data,
  // as Equals would find; a new one is what TExcelString::Create makes of
  // the text without runs.
  const uint8_t options = StrOps::IsWide(text) ? 1 : 0;
  const int32_t hash = TExcelString::HashText(text);
  const size_t slot = Find(hash, [text, options](const TSSTEntry& e) {
    return e.Options() == options && e.Runs().empty() && e.FarEast().empty() && e.Text() == text;
  });
  TSSTEntry* e = FSlots.get()[slot];
  if (e == nullptr) e = InsertPlain(slot, text, hash, options);
  FIndexData->Add(e);
}

TSST::TOrder::~TOrder() {
  // The entries outlive the order; a later one numbers them afresh.
  for (TSSTEntry* e : FDistinct) e->FOrderSlot = -1;
}

void TSST::TOrder::Add(TSSTEntry* entry) {
  if (entry->FOrderSlot < 0) {
    if (FDistinct.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    entry->FOrderSlot = static_cast<int32_t>(FDistinct.size());
    FDistinct.push_back(entry);
  }
  uint32_t* slot;
  if (FCount < kFirstBlock) {
    if (!FFirst) FFirst = std::make_unique_for_overwrite<uint32_t[]>(kFirstBlock);
    slot = &FFirst[FCount];
  } else {
    const size_t at = FCount - kFirstBlock;
    if (at % kBlock == 0) FBlocks.emplace_back(static_cast<uint32_t*>(AllocateLargeBlock(kLargePage)));
    slot = FBlocks.back().get() + at % kBlock;
  }
  *slot = static_cast<uint32_t>(entry->FOrderSlot);
  ++FCount;
}

TSSTEntry* TSST::TOrder::Get(size_t position) const {
  if (position < kFirstBlock) return FDistinct[FFirst[position]];
  const size_t at = position - kFirstBlock;
  return FDistinct[FBlocks[at / kBlock].get()[at % kBlock]];
}

void TSST::Load(const TxBaseRecord& sstRecord) {
  TRecordCursor cursor(&sstRecord, 8);
  Load(sstRecord.GetCardinal(4), cursor);
}

void TSST::Load(std::span<const TByteView> bodies) {
  if (bodies.empty()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  const int64_t unique = BitOps::GetCardinal(bodies[0].data(), bodies[0].size(), 4);
  TRecordCursor cursor(bodies, 8);
  Load(unique, cursor);
}

void TSST::Load(int64_t unique, TRecordCursor& cursor) {
  // The header's count is only a hint: a string takes at least three bytes
  // (count and option byte), so the data bound what is worth reserving.
  const int64_t capacity = std::min<int64_t>(unique, std::max<int64_t>(cursor.BytesLeft(), 0) / 3 + 1);
  Reserve(FCount + static_cast<size_t>(capacity));
  FIndexData = std::make_unique<TOrder>();
  FIndexData->ReserveDistinct(static_cast<size_t>(capacity));
  // Each string's characters are read into one of two buffers used over
  // and over; only a new one is copied, into the table's text blocks. The
  // next string is read while the table's place for it is fetched into the
  // cache, and only then is the one before it looked up: the lookups of a
  // table of many distinct strings wait on memory.
  UString texts[2];
  TExcelString strings[2];
  auto more = [&cursor] { return !cursor.IsLast() || cursor.LeftInRecord() > 0; };
  auto read = [&](int k) {
    strings[k] = TExcelString();
    texts[k].clear();
    TExcelString::ReadParts(2, cursor, true, strings[k], texts[k]);
    strings[k].FHash = TExcelString::HashText(texts[k]);
    if (FSlotCount > 0) __builtin_prefetch(FSlots.get() + (static_cast<uint32_t>(strings[k].FHash) & (FSlotCount - 1)));
  };
  if (!more()) return;
  read(0);
  for (int k = 0;; k ^= 1) {
    const bool next = more();
    if (next) read(k ^ 1);
    FIndexData->Add(InternRead(std::move(strings[k]), texts[k]));
    if (!next) break;
  }
}

TSSTEntry* TSST::InternRead(TExcelString str, UStringView text) {
  if ((FCount + 1) * 2 > FSlotCount) Grow();
  const TBytes& runs = str.Runs();
  const TBytes& farEast = str.FarEast();
  const size_t slot = Find(str.GetHashCode(), [&](const TSSTEntry& e) {
    return e.Options() == str.Options() && e.Text() == text &&
           SameBlocks(e.Runs(), e.FarEast(), runs, farEast);
  });
  if (TSSTEntry* kept = FSlots.get()[slot]) return kept;
  return Insert(slot, text, std::move(str));
}

void TSST::LoadXml(UString text, TBytes runBytes) {
  if (!FIndexData) FIndexData = std::make_unique<TOrder>();
  FIndexData->Add(Intern(TExcelString::Create(2, std::move(text), std::move(runBytes), false)));
}

void TSST::LoadXml(const TRTFRun::TAddFont& addFont, std::unique_ptr<TxSSTRecord> item) {
  if (!FIndexData) FIndexData = std::make_unique<TOrder>();
  FIndexData->Add(Intern(TExcelString::Create(addFont, 2, std::move(item->Text), item->Runs, false)));
}

TSSTEntry* TSST::AddString(const TRTFRun::TAddFont& addFont, UString text, const TRTFRunList& runs) {
  TSSTEntry* kept = Intern(TExcelString::Create(addFont, 2, std::move(text), runs, false));
  kept->AddRef();
  return kept;
}

TSSTEntry* TSST::AddString(const TRichString& richText, const TRTFRun::TAddFont& addFont) {
  TRTFRunList runs;
  AdaptFontList(richText, nullptr, runs);
  return AddString(addFont, richText.Value(), runs);
}

void TSST::AdaptFontList(const TRichString& richText, const IFontSource*, TRTFRunList& runs) {
  runs.clear();
  if (richText.RTFRunCount() > 0) runs = richText.GetRuns();
}

TSSTEntry* TSST::AttachToSST(int64_t index) {
  if (!FIndexData || index < 0 || index >= static_cast<int64_t>(FIndexData->Size()))
    XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  TSSTEntry* e = FIndexData->Get(static_cast<size_t>(index));
  e->AddRef();
  return e;
}

TSSTEntry* TSST::AddString(UString text, TBytes runBytes) {
  TSSTEntry* kept = Intern(TExcelString::Create(2, std::move(text), std::move(runBytes), false));
  kept->AddRef();
  return kept;
}

void TSST::ClearIndexData() { FIndexData.reset(); }

}  // namespace kestrow
