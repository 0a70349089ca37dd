// The workbook's shared strings: unique entries, each a cell record that
// string cells point to, plus the file's order of them while a workbook
// loads. TExcelString is the BIFF8 unicode string as the model keeps it.
#pragma once

#include "platform/LargeBlocks.h"
#include "workbook/model/CellRecords.h"
#include "workbook/model/RecordReading.h"
#include "workbook/model/RichString.h"

#include <memory>
#include <span>
#include <vector>

namespace kestrow {

class TExcelString {
 public:
  TExcelString() = default;
  TExcelString(const TExcelString& other);
  TExcelString& operator=(const TExcelString& other);
  TExcelString(TExcelString&&) noexcept = default;
  TExcelString& operator=(TExcelString&&) noexcept = default;

  // Reads one string at the cursor (character count of lenSize bytes),
  // running on into the CONTINUE records; the cursor ends behind it. Without
  // readBlocks the runs and far-east data are neither kept nor read.
  static TExcelString Create(int32_t lenSize, TRecordCursor& cursor, bool readBlocks);
  // The same, with the characters appended to text instead of kept in the
  // string (for a table that keeps them elsewhere); the hash is left 0.
  static void ReadParts(int32_t lenSize, TRecordCursor& cursor, bool readBlocks, TExcelString& s, UString& text);
  static TExcelString Create(int32_t lenSize, const TxBaseRecord*& record, int64_t& pos, bool readBlocks);
  // A string for a text with runs already in file form (4 bytes a run). A
  // 1-byte count with a text over 255 characters raises XlsErr 0xF.
  static TExcelString Create(int32_t lenSize, UString text, TBytes runBytes, bool forceWide);
  // The same from runs: their fonts become indexes through addFont.
  static TExcelString Create(const TRTFRun::TAddFont& addFont, int32_t lenSize, UString text,
                             const TRTFRunList& runs, bool forceWide);

  static TExcelString Empty() { return TExcelString(); }
  void Dispose();
  bool IsNull() const { return FText.empty(); }
  bool HasValue() const { return !IsNull(); }
  bool Get_HasRichText() const { return (FOptions & 8) != 0; }
  bool Get_HasFarInfo() const { return (FOptions & 4) != 0; }
  int32_t Get_CharSize() const { return (FOptions & 1) ? 2 : 1; }
  int32_t GetHashCode() const { return FHash; }
  bool Equals(const TExcelString& other) const;
  friend bool operator==(const TExcelString& a, const TExcelString& b) { return a.Equals(b); }
  int64_t TotalSize() const;
  // Writes the string into data at offset (without the count when
  // writeCount is false); data must have room.
  void CopyToPtr(TBytes& data, int64_t offset, bool writeCount) const;

  const UString& Text() const { return FText; }
  uint8_t Options() const { return FOptions; }
  int32_t LenSize() const { return FLenSize; }
  int32_t RunsSize() const { return FRunsSize; }
  int32_t FarEastSize() const { return FFarEastSize; }
  // The stored blocks; empty when absent.
  const TBytes& Runs() const;
  const TBytes& FarEast() const;

  // The table's hash of a text: 0 for the empty text, else a keyed hash
  // that differs from run to run and is never 0.
  static int32_t HashText(UStringView text);

 private:
  friend class TSSTEntry;
  friend class TSST;
  struct Blocks {
    TBytes Runs;
    TBytes FarEast;
  };
  UString FText;
  int32_t FHash = 0;
  uint8_t FLenSize = 0;
  uint8_t FOptions = 0;
  int32_t FRunsSize = 0;
  int32_t FFarEastSize = 0;
  std::unique_ptr<Blocks> FBlocks;  // only strings with runs or far-east data have them
};

// An entry of the table: a string whose characters the table keeps (in
// blocks of its own, so that a table of many distinct strings costs no heap
// block per string), with its options and runs.
class TSSTEntry final : public TCellRecord {
 public:
  // A cell that refers to the entry holds one reference; releasing the
  // cell drops it. The table alone frees entries.
  void AddRef() { ++FRefCount; }
  void ReleaseRef() { --FRefCount; }
  int32_t RefCount() const { return FRefCount; }
  void ReleaseRecVirt() override { ReleaseRef(); }
  TBaseRecord* MemberwiseClone() const override;
  TBaseRecord* DoCopyTo(TSheetInfo*) const override { return MemberwiseClone(); }

  int32_t Get_GetId() const override { return 0x00FD; }
  int32_t GetPxlId() const override { return 4; }
  bool IsSharedString() const override { return true; }
  void GetValue(const ICellList* cellList, TFormulaArg*, TCellValue& value) const override;
  bool TextView(UStringView& text) const override {
    text = Text();
    return true;
  }
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const override;

  // What TExcelString::Equals answers for the entry's string.
  bool Equals(const TExcelString& str) const;
  int32_t GetHashCode() const { return FHash; }
  UStringView Text() const { return UStringView(FChars, FLength); }
  uint8_t Options() const { return FOptions; }
  int32_t RunsSize() const { return FRunsSize; }
  const TBytes& Runs() const;
  const TBytes& FarEast() const;
  // The entry's string, as a copy of its own.
  TExcelString String() const;

 private:
  friend class TSST;
  // The table's: chars (length of them) are kept by it; the rest of str
  // (options, sizes, blocks) is taken over.
  TSSTEntry(const char16_t* chars, uint32_t length, TExcelString&& str);
  TSSTEntry(const char16_t* chars, uint32_t length, int32_t hash, uint8_t options);

  const char16_t* FChars;
  uint32_t FLength;
  int32_t FHash;
  uint8_t FOptions;
  uint8_t FLenSize;
  int32_t FRunsSize = 0;
  int32_t FFarEastSize = 0;
  std::unique_ptr<TExcelString::Blocks> FBlocks;
  int32_t FRefCount = 0;
  int32_t FOrderSlot = -1;  // its place among the distinct strings of the table's file order
};

// One shared-string item of a package: its text and formatting runs.
struct TxSSTRecord {
  UString Text;
  TRTFRunList Runs;
};

// Frees a block of AllocateLargeBlock of the size it holds.
struct TLargeBlockDeleter {
  size_t Bytes = 0;
  void operator()(void* p) const { FreeLargeBlock(p, Bytes); }
};

class TSST {
 public:
  TSST();
  TSST(const TSST&) = delete;
  TSST& operator=(const TSST&) = delete;
  ~TSST();

  // Reads a BIFF8 SST record with its CONTINUE chain: as many strings as the
  // body holds (the header's counts are only hints); equal strings share one
  // entry. Entries start with no references.
  void Load(const TxBaseRecord& sstRecord);
  // The same from the bodies of the SST record and its CONTINUE records
  // where a reader holds them.
  void Load(std::span<const TByteView> bodies);
  // Adds a package's shared-string item as the next string.
  void LoadXml(UString text, TBytes runBytes);
  // The same for an item of plain text without runs.
  void LoadXmlText(UStringView text);
  // The entry at a position of the file's order, with one more reference.
  // Without the order (after loading) or past its end: XlsErr 4.
  TSSTEntry* AttachToSST(int64_t index);
  void LoadXml(const TRTFRun::TAddFont& addFont, std::unique_ptr<TxSSTRecord> item);
  // The entry for a text, shared with an equal one, with one more reference.
  TSSTEntry* AddString(UString text, TBytes runBytes);
  TSSTEntry* AddString(const TRTFRun::TAddFont& addFont, UString text, const TRTFRunList& runs);
  TSSTEntry* AddString(const TRichString& richText, const TRTFRun::TAddFont& addFont);
  // The runs of a rich string as a run list (empty without runs).
  static void AdaptFontList(const TRichString& richText, const IFontSource* fonts, TRTFRunList& runs);
  void ClearIndexData();

  // Room for count distinct strings more without the index growing, as a
  // file announces them; only a hint, and a bounded one, since the file
  // may lie.
  void ReserveHint(int64_t count);

  int64_t Count() const { return static_cast<int64_t>(FCount); }
  int64_t IndexCount() const { return FIndexData ? static_cast<int64_t>(FIndexData->Size()) : 0; }
  bool HasIndexData() const { return FIndexData != nullptr; }
  // The characters of every distinct string the table has held.
  int64_t TextChars() const { return FTextChars; }

 private:
  void Load(int64_t unique, TRecordCursor& cursor);
  // The kept entry equal to the string, made from it when there is none.
  TSSTEntry* Intern(TExcelString str);
  // The same for a string read without its characters, which are text: a
  // new entry gets a copy of them in the table's own text blocks.
  TSSTEntry* InternRead(TExcelString str, UStringView text);
  // The slot of the entry for a hash that equal answers true for, or the
  // empty slot where it would go.
  template <class Equal>
  size_t Find(int32_t hash, Equal&& equal) const;
  // A new entry at the slot of str's options, sizes and blocks with the
  // characters of text (str's own, or read apart from it), which the table
  // copies before the entry takes str over.
  TSSTEntry* Insert(size_t slot, UStringView text, TExcelString&& str);
  // A new entry of plain text (no runs or far-east data) at the slot.
  TSSTEntry* InsertPlain(size_t slot, UStringView text, int32_t hash, uint8_t options);
  // Room for the next entry, at the end of the last block or in a new one.
  TSSTEntry* NextEntryRoom();
  // The table's copy of a text; nullptr for an empty one.
  const char16_t* KeepText(UStringView text);
  void Placed(size_t slot, TSSTEntry* e);
  void Grow();
  // Room in the hash index for count entries without growing again.
  void Reserve(size_t count);
  void Rehash(size_t size);

  // The file's order of strings. A file may repeat one string millions of
  // times (20 million empty items compress to 150 KB), so a position costs
  // four bytes, the place of its entry among the distinct ones, and the
  // positions are kept in blocks that growing never copies.
  class TOrder {
   public:
    ~TOrder();
    void Add(TSSTEntry* entry);
    // Room for count distinct strings, in large pages when it is large.
    void ReserveDistinct(size_t count);
    TSSTEntry* Get(size_t position) const;
    size_t Size() const { return FCount; }

   private:
    // The first block is small, so a table of a few strings stays small;
    // the others fill whole large pages, so millions of positions cost a
    // few page faults instead of one per 4 KiB.
    static constexpr size_t kFirstBlock = size_t{1} << 12;
    static constexpr size_t kBlock = kLargePage / sizeof(uint32_t);
    struct LargeBlockDeleter {
      void operator()(uint32_t* p) const { FreeLargeBlock(p, kLargePage); }
    };
    std::vector<TSSTEntry*> FDistinct;
    std::unique_ptr<uint32_t[]> FFirst;
    std::vector<std::unique_ptr<uint32_t, LargeBlockDeleter>> FBlocks;
    size_t FCount = 0;
  };

  // Entries live in blocks of the table, freed with it; an open-addressed
  // index of them by hash finds equal ones. Past the first few, blocks and
  // a large index take whole large pages: a table of hundreds of thousands
  // of distinct strings otherwise pays a page fault per 4 KiB of them.
  using BlockDeleter = TLargeBlockDeleter;
  std::vector<std::unique_ptr<TSSTEntry, BlockDeleter>> FBlocks;
  size_t FBlockUsed = 0;
  size_t FBlockSize = 0;
  std::unique_ptr<TSSTEntry*, BlockDeleter> FSlots;
  size_t FSlotCount = 0;
  // The entries' characters, packed into blocks that double up to a large
  // page; a text too long for a block gets one of its own.
  std::vector<std::unique_ptr<char16_t, BlockDeleter>> FTextBlocks;
  char16_t* FTextNext = nullptr;
  size_t FTextLeft = 0;
  size_t FTextBlockBytes = 0;
  size_t FCount = 0;
  std::unique_ptr<TOrder> FIndexData;
  int64_t FTextChars = 0;
};

}  // namespace kestrow
