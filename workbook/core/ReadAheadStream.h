// A stream read ahead by a second thread: while the caller works on what it
// read, the thread already produces the next bytes (an entry of a zip
// archive inflating), so that the two overlap.
//
// The source is owned and only the thread touches it once reading began, so
// it must share nothing with what the caller does meanwhile. Reading is
// forward only; at most Chunks * ChunkBytes bytes are held ahead. A failure
// of the source reaches the caller where it happened: the caller gets every
// byte read before it, and the read that would need bytes past it raises
// the source's exception (the bytes of that read are not handed out, as a
// failing read of the source hands out none). Where no thread can be
// started the source is read directly.
#pragma once

#include "workbook/core/Streams.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrow {

class TReadAheadStream final : public TStream {
 public:
  static constexpr int64_t ChunkBytes = 512 * 1024;
  static constexpr int Chunks = 4;

  explicit TReadAheadStream(std::unique_ptr<TStream> source);
  // Stops the thread (it ends its current read of the source) and waits
  // for it.
  ~TReadAheadStream() override;
  TReadAheadStream(const TReadAheadStream&) = delete;
  TReadAheadStream& operator=(const TReadAheadStream&) = delete;

  int64_t Read(uint8_t* buffer, int64_t count) override;
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  // Only where the stream stands (offset 0 from the current position, or
  // that position given from the beginning); any other seek raises
  // Exception "Stream seek error".
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The source's size when reading began.
  int64_t Size() override { return FSize; }

 private:
  struct TChunk {
    uint8_t* Bytes = nullptr;
    int64_t Count = 0;
  };
  struct TBlockDeleter {
    void operator()(uint8_t* p) const;
  };
  void Work();

  std::unique_ptr<TStream> FSource;
  const int64_t FSize;
  int64_t FPosition = 0;
  bool FDirect = false;  // no thread: the source is read in place

  // Chunks are filled in turn; the ones from FTaken to FFilled hold bytes
  // not yet handed out. The caller alone uses the chunk at FTaken (from
  // FOffset on), the thread alone the one it fills.
  std::array<TChunk, Chunks> FChunks;
  // The chunks' bytes, one block of large pages (one page fault for all of
  // them where the system offers large pages), never zero filled.
  std::unique_ptr<uint8_t, TBlockDeleter> FBlock;
  std::mutex FMutex;
  std::condition_variable FChanged;
  int64_t FFilled = 0;
  int64_t FTaken = 0;
  int64_t FOffset = 0;
  bool FEnded = false;  // the source gave all it has, or failed (FError)
  bool FStop = false;
  std::exception_ptr FError;
  std::thread FWorker;  // last: it starts once everything above exists
};

}  // namespace kestrow
