#include "workbook/io/ole/Ole2Stream.h"

#include <algorithm>

namespace kestrow {

int64_t TOle2Stream::Read(uint8_t* buffer, int64_t count) {
  const int64_t n = std::clamp<int64_t>(FFile.Get_Length() - FFile.Get_Position(), 0, std::max<int64_t>(count, 0));
  const int64_t start = FFile.Get_Position();
  try {
    if (n > 0) FFile.Read(buffer, n);
    return n;
  } catch (const Exception&) {
    if (n == 0) throw;
  }
  // A later sector of the chain is broken: hand out the bytes in front of
  // it, sector by sector, and let the read that needs the broken sector
  // fail. A record reader that reads ahead then meets the records in front
  // of the fault first, as a loader reading record by record would.
  FFile.Set_Position(start);
  const bool mini = FFile.Get_Length() < FFile.Header().Get_FulMiniSectorCutoff();
  const int64_t sector = mini ? FFile.Header().Get_MiniSectorSize() : FFile.Header().Get_FSectorSize();
  int64_t done = 0;
  while (done < n) {
    const int64_t piece = std::min(n - done, sector - FFile.Get_Position() % sector);
    try {
      FFile.Read(buffer + done, piece);
    } catch (const Exception&) {
      if (done > 0) return done;
      throw;
    }
    done += piece;
  }
  return done;
}

int64_t TOle2Stream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = FFile.Get_Position();
  else if (origin == TSeekOrigin::End) base = FFile.Get_Length();
  const int64_t target = std::clamp<int64_t>(base + offset, 0, FFile.Get_Length());
  if (target != FFile.Get_Position()) FFile.Set_Position(target);
  return target;
}

}  // namespace kestrow
