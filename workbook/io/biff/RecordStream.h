// Reading a BIFF record stream: headers and bodies out of a TStream through
// one read-ahead buffer, so that a record that is only looked at is never
// copied; and a walk over a whole BIFF8 stream that checks its substreams and
// reads the sheet list of its globals.
#pragma once

#include "platform/LargeBlocks.h"
#include "workbook/core/Streams.h"
#include "workbook/io/biff/BiffFrame.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kestrow {

// Ids whose records continue the record before them.
using TContinuePredicate = bool (*)(uint16_t id);
inline bool IsContinueRecordId(uint16_t id) { return id == BiffId::Continue; }

// Frees a block of AllocateLargeBlock.
struct TBlockDeleter {
  size_t Bytes = 0;
  void operator()(uint8_t* p) const { FreeLargeBlock(p, Bytes); }
};

class TBiffRecordReader {
 public:
  // Reads from the stream's current position; the stream is not owned and
  // must outlive the reader. The reader reads ahead: the stream's own
  // position runs in front of Position().
  explicit TBiffRecordReader(TStream& stream);

  // Reads the next record. With continues given, the records right after it
  // whose ids it accepts are read too and become its continuations. False,
  // with nothing read, when fewer than 4 bytes are left (the end of the
  // stream; TrailingBytes() tells how many). A size above 8233 raises
  // XlsErr 4; a body that the stream cuts short raises XlsErr 0xD with the
  // number of missing bytes.
  bool Next(TContinuePredicate continues = nullptr);

  // The id of the record Next would read, without reading it; false at the
  // end of the stream. The current record stays valid.
  bool PeekId(uint16_t& id);

  // The current record. Views stay valid until the next call of Next,
  // PeekId or SeekForward.
  uint16_t Id() const { return SegmentId(0); }
  TByteView Body() const { return Segment(0); }
  // A writable view of the body, for decrypting it where it lies.
  std::span<uint8_t> MutableBody() { return MutableSegment(0); }
  // Stream position of the first byte of the body.
  int64_t BodyPosition() const { return SegmentPosition(0); }

  int32_t ContinueCount() const { return static_cast<int32_t>(FSegmentCount) - 1; }
  uint16_t ContinueId(int32_t i) const { return SegmentId(static_cast<size_t>(i) + 1); }
  TByteView ContinueBody(int32_t i) const { return Segment(static_cast<size_t>(i) + 1); }
  std::span<uint8_t> MutableContinueBody(int32_t i) { return MutableSegment(static_cast<size_t>(i) + 1); }
  int64_t ContinuePosition(int32_t i) const { return SegmentPosition(static_cast<size_t>(i) + 1); }

  // Copies of the current record, made only when a caller keeps one.
  TBytes CopyBody() const { return TBytes(Body().begin(), Body().end()); }
  // The continuations as a chain the caller owns (null without any): one
  // record object per continuation, for the records that read across them.
  std::unique_ptr<TContinueRecord> CopyContinues() const;
  // The continuations as they stand in the stream, each header (id, size)
  // before its body: they lie in one piece after the body, so keeping them
  // is one copy, in which an empty continuation costs its 4 header bytes.
  // Bodies decrypted where they lie are seen decrypted.
  TByteView ContinueBytes() const;
  // The record with its continuations.
  TRecordPtr<TxBaseRecord> MakeRecord() const;

  // The stream position of the next unread byte.
  int64_t Position() const { return FBufferPos + static_cast<int64_t>(FPos); }
  // Moves forward to target; a target behind Position() raises XlsErr 4.
  // The current record is dropped.
  void SeekForward(int64_t target);
  // Bytes left after the last whole record once Next has reported the end.
  int32_t TrailingBytes() const { return FTrailing; }

 private:
  // A segment is known by where its body starts (from FPin): its id and
  // size are read from the header right before it, and its stream position
  // follows from the buffer's, so a chain of many small continuations costs
  // 4 bytes a segment beside its bytes.
  using TSegmentOffset = uint32_t;

  // Makes need bytes available from FPos, keeping those from FPin; false
  // when the stream ends first.
  bool Fill(size_t need);
  // Reads a body of size bytes at FPos as the next segment.
  void ReadSegment(int32_t size);
  const uint8_t* SegmentStart(size_t i) const { return FBuffer.get() + FPin + FSegments[i]; }
  uint16_t SegmentId(size_t i) const {
    const uint8_t* body = SegmentStart(i);
    return static_cast<uint16_t>(body[-4] | (body[-3] << 8));
  }
  size_t SegmentSize(size_t i) const {
    const uint8_t* body = SegmentStart(i);
    return static_cast<size_t>(body[-2] | (body[-1] << 8));
  }
  int64_t SegmentPosition(size_t i) const { return FBufferPos + static_cast<int64_t>(FPin + FSegments[i]); }
  TByteView Segment(size_t i) const { return TByteView(SegmentStart(i), SegmentSize(i)); }
  std::span<uint8_t> MutableSegment(size_t i) {
    return std::span<uint8_t>(FBuffer.get() + FPin + FSegments[i], SegmentSize(i));
  }

  TStream& FStream;
  // Read-ahead; grows only for a record chain larger than it (a chain of
  // megabytes takes large pages). Raw storage: bytes are read into it,
  // never zero filled first.
  std::unique_ptr<uint8_t[], TBlockDeleter> FBuffer;
  size_t FCapacity = 0;
  int64_t FBufferPos;      // stream position of FBuffer[0]
  size_t FPin = 0;         // start of the current record (kept when the buffer moves)
  size_t FPos = 0;         // next unread byte
  size_t FEnd = 0;         // end of the bytes read
  bool FStreamDone = false;
  int32_t FTrailing = 0;
  std::vector<TSegmentOffset> FSegments;
  size_t FSegmentCount = 0;
};

// One BOUNDSHEET record of the globals.
struct TWalkSheet {
  uint32_t Offset = 0;     // stream position of the sheet's BOF
  uint8_t Visibility = 0;  // the visibility byte; bits 0-1: 0 visible, 1 hidden, 2 very hidden
  uint8_t Type = 0;        // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 VBA module
  UString Name;
};

struct TRecordWalk {
  int64_t Records = 0;       // records read (a record with its continuations counts once)
  int64_t Continues = 0;     // CONTINUE records joined to them
  int64_t Bytes = 0;         // stream bytes walked over, headers included
  int32_t BofSections = 0;   // BOF records: globals, sheets and the substreams inside sheets
  int32_t Substreams = 0;    // top-level substreams: globals and sheets
  std::vector<int32_t> SubstreamTypes;  // BOF type of each top-level substream
  std::vector<TWalkSheet> Sheets;
};

// Walks a BIFF8 record stream the way the workbook loads it: EOF records
// before the globals are passed over and the globals must open with BOF
// 0x0809 (else XlsErr 4); sheet substreams follow in stream order, and where
// no BOF stands after a substream the walk moves to the next sheet's
// BOUNDSHEET offset (none, or one behind: XlsErr 4). It ends at the end of
// the stream, at a record id 0 between substreams (padding), or when the
// sheets the globals declare have all been read. A BIFF8 BOF with another
// version raises XlsErr 0x10; a stream that ends inside a substream XlsErr
// 4; a BOUNDSHEET or BOF body too short for its fields XlsErr 0xE.
TRecordWalk WalkRecords(TStream& stream);

}  // namespace kestrow
