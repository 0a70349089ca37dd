#include "workbook/core/ReadAheadStream.h"

#include "platform/Errors.h"
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace kestrow {

namespace {
constexpr size_t kBlockBytes = static_cast<size_t>(TReadAheadStream::ChunkBytes) * TReadAheadStream::Chunks;
}

void TReadAheadStream::TBlockDeleter::operator()(uint8_t* p) const { FreeLargeBlock(p, kBlockBytes); }

TReadAheadStream::TReadAheadStream(std::unique_ptr<TStream> source)
    : FSource(std::move(source)), FSize(FSource->Size()) {
  FBlock.reset(static_cast<uint8_t*>(AllocateLargeBlock(kBlockBytes)));
  for (size_t i = 0; i < FChunks.size(); ++i) FChunks[i].Bytes = FBlock.get() + i * static_cast<size_t>(ChunkBytes);
  try {
    FWorker = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    FDirect = true;  // no thread to be had: read as an ordinary stream
    FBlock.reset();
  }
}

TReadAheadStream::~TReadAheadStream() {
  if (FWorker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FChanged.notify_all();
    FWorker.join();
  }
}

void TReadAheadStream::Work() {
  for (;;) {
    TChunk* chunk;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FChanged.wait(lock, [this] { return FStop || FFilled - FTaken < Chunks; });
      if (FStop) return;
      chunk = &FChunks[static_cast<size_t>(FFilled % Chunks)];
    }
    int64_t got = 0;
    std::exception_ptr error;
    try {
      // A chunk is filled whole unless the source ends, so that a short
      // chunk means the end.
      Stream_ReadUpTo(*FSource, chunk->Bytes, ChunkBytes, got);
    } catch (...) {
      error = std::current_exception();
    }
    {
      // What the source gave before it failed is handed out first.
      std::lock_guard<std::mutex> lock(FMutex);
      if (got > 0) {
        chunk->Count = got;
        ++FFilled;
      }
      FError = error;
      FEnded = error || got < ChunkBytes;
    }
    FChanged.notify_all();
    if (error || got < ChunkBytes) return;
  }
}

int64_t TReadAheadStream::Read(uint8_t* buffer, int64_t count) {
  if (FDirect) {
    int64_t n = 0;
    Stream_ReadUpTo(*FSource, buffer, count, n);
    FPosition += n;
    return n;
  }
  int64_t done = 0;
  while (done < count) {
    TChunk* chunk;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FChanged.wait(lock, [this] { return FFilled > FTaken || FEnded; });
      if (FFilled == FTaken) {
        if (FError) std::rethrow_exception(FError);
        break;  // the end
      }
      chunk = &FChunks[static_cast<size_t>(FTaken % Chunks)];
    }
    const int64_t n = std::min(count - done, chunk->Count - FOffset);
    std::memcpy(buffer + done, chunk->Bytes + FOffset, static_cast<size_t>(n));
    done += n;
    FOffset += n;
    if (FOffset == chunk->Count) {
      {
        std::lock_guard<std::mutex> lock(FMutex);
        ++FTaken;
        FOffset = 0;
      }
      FChanged.notify_all();
    }
  }
  FPosition += done;
  return done;
}

int64_t TReadAheadStream::Seek(int64_t offset, TSeekOrigin origin) {
  const bool here = (origin == TSeekOrigin::Current && offset == 0) ||
                    (origin == TSeekOrigin::Beginning && offset == FPosition);
  if (!here) throw Exception(u"Stream seek error");
  return FPosition;
}

}  // namespace kestrow
