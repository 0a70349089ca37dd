/*
 * Reads BIFF records out of a stream through one read-ahead buffer and walks a whole stream's
 * substreams. Fill keeps every byte from FPin, the start of the current record, moving them to the
 * buffer's front or into a larger buffer before reading more. Next pins a record, reads its header
 * and body, then joins the records after it that the predicate accepts as further segments, each
 * known by its offset from FPin. WalkRecords drives one reader, tracking BOF/EOF nesting by depth
 * and collecting the globals' BOUNDSHEET entries, whose offsets let it jump over stray bytes
 * between sheets.
 */
#include "workbook/io/biff/RecordStream.h"

#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {
// Large enough that a read from the stream moves many records at once.
constexpr size_t kReadAhead = 64 * 1024;

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }
}  // namespace

TBiffRecordReader::TBiffRecordReader(TStream& stream) : FStream(stream), FBufferPos(stream.Position()) {
  FSegments.resize(1);
}

bool TBiffRecordReader::Fill(size_t need) {
  if (FEnd - FPos >= need) return true;
  if (FStreamDone) return false;
  // Segment offsets count from FPin, so moving the record to the front keeps them valid.
  if (FPin > 0) {
    // Only the current record's bytes and what follows them are kept.
    std::memmove(FBuffer.get(), FBuffer.get() + FPin, FEnd - FPin);
    FBufferPos += static_cast<int64_t>(FPin);
    FPos -= FPin;
    FEnd -= FPin;
    FPin = 0;
  }
  const size_t want = FPos + need;
  if (want > FCapacity) {
    // A chain past a megabyte (the shared strings of a large workbook)
    // grows in large steps of large pages: each step copies the chain so
    // far, and only the pages written cost anything.
    const size_t step = FCapacity >= (size_t{1} << 20) ? FCapacity * 8 : FCapacity * 2;
    const size_t capacity = std::max({want, step, kReadAhead});
    std::unique_ptr<uint8_t[], TBlockDeleter> grown(static_cast<uint8_t*>(AllocateLargeBlock(capacity)),
                                                   TBlockDeleter{capacity});
    if (FEnd > 0) std::memcpy(grown.get(), FBuffer.get(), FEnd);
    FBuffer = std::move(grown);
    FCapacity = capacity;
  }
  while (FEnd - FPos < need) {
    // What is missing and a read-ahead's worth more, never the whole room
    // of a buffer grown for a long chain.
    const size_t room = std::min(FCapacity - FEnd, std::max(need - (FEnd - FPos), kReadAhead));
    const int64_t n = FStream.Read(FBuffer.get() + FEnd, static_cast<int64_t>(room));
    if (n <= 0) {
      // Later calls return false at once, without reading, unless SeekForward clears this.
      FStreamDone = true;
      return false;
    }
    FEnd += static_cast<size_t>(n);
  }
  return true;
}

void TBiffRecordReader::ReadSegment(int32_t size) {
  const auto wanted = static_cast<size_t>(size);
  if (!Fill(wanted))
    XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {static_cast<int64_t>(wanted - (FEnd - FPos))});
  // The chain is held in one buffer of at most the stream's size; a
  // segment's place in it fits 32 bits unless the stream is larger.
  if (FPos - FPin > UINT32_MAX) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // FSegments is reused across records (Next only resets the count), so it grows only for a longer
  // chain than any before.
  if (FSegmentCount == FSegments.size()) FSegments.emplace_back();
  FSegments[FSegmentCount++] = static_cast<TSegmentOffset>(FPos - FPin);
  FPos += wanted;
}

namespace {
TRecordHeader HeaderAt(const uint8_t* p) {
  TRecordHeader h;
  std::memcpy(h.Data, p, 4);
  return h;
}
}  // namespace

// Pinning FPos makes Fill keep this record's bytes however far the continuations reach.
bool TBiffRecordReader::Next(TContinuePredicate continues) {
  FPin = FPos;
  FSegmentCount = 0;
  // The bytes left are remembered for TrailingBytes; FPos is not moved.
  if (!Fill(4)) {
    FTrailing = static_cast<int32_t>(FEnd - FPos);
    return false;
  }
  TRecordHeader header = HeaderAt(FBuffer.get() + FPos);
  const int32_t size = header.Get_Size();
  // Stepping past the header first makes the segment offset point at the body, where SegmentId and
  // SegmentSize read the header at body[-4].
  FPos += 4;
  ReadSegment(size);
  if (continues != nullptr) {
    while (Fill(4)) {
      header = HeaderAt(FBuffer.get() + FPos);
      // A record that does not continue is only looked at: FPos stays before its header, so the
      // next Next reads it.
      if (!continues(header.Get_Id())) break;
      const int32_t next = header.Get_Size();
      FPos += 4;
      ReadSegment(next);
    }
  }
  return true;
}

bool TBiffRecordReader::PeekId(uint16_t& id) {
  if (!Fill(4)) return false;
  id = HeaderAt(FBuffer.get() + FPos).Get_Id();
  return true;
}

void TBiffRecordReader::SeekForward(int64_t target) {
  if (target < Position()) FileInvalid();
  FSegmentCount = 0;
  // A target inside the bytes already read (up to FEnd inclusive) only moves FPos; otherwise the
  // stream is seeked and the buffer emptied, and the end flag cleared since the new position may
  // have data.
  if (target <= FBufferPos + static_cast<int64_t>(FEnd)) {
    FPos = static_cast<size_t>(target - FBufferPos);
    FPin = FPos;
    return;
  }
  FStream.Seek(target, TSeekOrigin::Beginning);
  FBufferPos = target;
  FPin = FPos = FEnd = 0;
  FStreamDone = false;
}

std::unique_ptr<TContinueRecord> TBiffRecordReader::CopyContinues() const {
  std::unique_ptr<TContinueRecord> head;
  TContinueRecord* last = nullptr;
  // Segment 0 is the body itself, so the chain starts with segment 1.
  for (size_t i = 1; i < FSegmentCount; ++i) {
    const TByteView body = Segment(i);
    auto next = std::make_unique<TContinueRecord>(SegmentId(i), TBytes(body.begin(), body.end()));
    TContinueRecord* raw = next.get();
    if (last == nullptr) head = std::move(next);
    else TContinueRecord::AddContinue(*last, std::move(next));
    last = raw;
  }
  return head;
}

TByteView TBiffRecordReader::ContinueBytes() const {
  if (FSegmentCount < 2) return {};
  const uint8_t* first = SegmentStart(1) - 4;
  // From the first continuation's header to FPos, the end of the last segment read.
  return TByteView(first, static_cast<size_t>(FBuffer.get() + FPos - first));
}

TRecordPtr<TxBaseRecord> TBiffRecordReader::MakeRecord() const {
  TContinueRecord* chain = CopyContinues().release();
  return TRecordPtr<TxBaseRecord>(new TxBaseRecord(Id(), CopyBody(), chain));
}

// ---- the walk

namespace {

TWalkSheet ReadBoundSheet(const TBiffRecordReader& reader) {
  TRecordPtr<TxBaseRecord> record = reader.MakeRecord();
  TRecordCursor cursor(record.get(), 0);
  TWalkSheet sheet;
  // Field order: 32-bit offset, visibility byte, type byte, name length byte, option byte, then
  // the name.
  sheet.Offset = BitOpsXls::ReadCardinal(cursor);
  sheet.Visibility = BitOpsXls::ReadByte(cursor);
  sheet.Type = BitOpsXls::ReadByte(cursor);
  const uint8_t count = BitOpsXls::ReadByte(cursor);
  const uint8_t options = BitOpsXls::ReadByte(cursor);
  uint8_t actual = options;
  StrOps::ReadStr(cursor, sheet.Name, count, actual, options);
  return sheet;
}

}  // namespace

TRecordWalk WalkRecords(TStream& stream) {
  TRecordWalk walk;
  TBiffRecordReader reader(stream);
  const int64_t start = reader.Position();
  bool globalsRead = false;
  bool inGlobals = false;
  int32_t depth = 0;
  size_t sheetsRead = 0;

  auto read = [&]() {
    if (!reader.Next(IsContinueRecordId)) return false;
    ++walk.Records;
    walk.Continues += reader.ContinueCount();
    return true;
  };
  auto openSection = [&]() {
    // Only a BiffId::Bof record has its version checked; other ids that IsBof accepts just open a
    // section.
    if (reader.Id() == BiffId::Bof) TBOFRecord::CheckVersion(reader.Body());
    ++walk.BofSections;
    ++depth;
  };

  for (;;) {
    if (depth == 0) {
      // Ends only once the globals declared at least one sheet and all have been read; otherwise
      // the end of the stream or an id 0 ends it.
      if (globalsRead && !walk.Sheets.empty() && sheetsRead >= walk.Sheets.size()) break;
      uint16_t id = 0;
      if (!reader.PeekId(id) || id == 0) break;
      if (!globalsRead) {
        read();
        if (reader.Id() == BiffId::Eof) continue;
        if (reader.Id() != BiffId::Bof) FileInvalid();
        globalsRead = true;
        inGlobals = true;
      } else {
        if (!BiffId::IsBof(id)) {
          // Stray bytes after the last substream: the sheet's own offset.
          if (sheetsRead >= walk.Sheets.size()) FileInvalid();
          reader.SeekForward(walk.Sheets[sheetsRead].Offset);
          if (!reader.PeekId(id) || !BiffId::IsBof(id)) FileInvalid();
        }
        read();
        inGlobals = false;
        ++sheetsRead;
      }
      openSection();
      const TByteView bof = reader.Body();
      // The substream type is the word at offset 2 of the BOF body.
      walk.SubstreamTypes.push_back(BitOps::GetWord(bof.data(), bof.size(), 2));
      ++walk.Substreams;
      continue;
    }
    if (!read()) FileInvalid();  // the stream ends inside a substream
    const uint16_t id = reader.Id();
    if (BiffId::IsBof(id)) openSection();
    else if (id == BiffId::Eof) --depth;
    else if (id == BiffId::BoundSheet && inGlobals && depth == 1) walk.Sheets.push_back(ReadBoundSheet(reader));
  }
  // A SeekForward jump counts in Bytes as if walked over.
  walk.Bytes = reader.Position() - start;
  return walk;
}

}  // namespace kestrow
