// The program's clock, replaceable in tests so nothing depends on the real time.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kestrow {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual uint32_t TickCount() = 0;
  // Local date and time.
  virtual TDateTime Now() = 0;
};

// The clock in use: the system's unless a test installed its own.
Clock& CurrentClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);
inline void ResetClock() { SetClock(nullptr); }

inline uint32_t GetTickCount() { return CurrentClock().TickCount(); }
inline TDateTime Now() { return CurrentClock().Now(); }
// Today's date without time.
TDateTime Today();

}  // namespace kestrow
