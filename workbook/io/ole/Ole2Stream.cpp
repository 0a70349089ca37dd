#include "workbook/io/ole/Ole2Stream.h"

#include <algorithm>

namespace kestrow {

int64_t TOle2Stream::Read(uint8_t* buffer, int64_t count) {
  const int64_t n = std::clamp<int64_t>(FFile.Get_Length() - FFile.Get_Position(), 0, std::max<int64_t>(count, 0));
  if (n > 0) FFile.Read(buffer, n);
  return n;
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
