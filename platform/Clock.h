// The program's view of time: a millisecond tick count for progress
// throttling, the local date and time, and the local offset from UTC. Code
// asks through the free functions; tests install their own Clock so nothing
// depends on the real time.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kestrow {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start, wrapping at 2^32 like the system
  // tick count; compare two readings by unsigned subtraction.
  virtual uint32_t TickCount() = 0;
  // Local date and time.
  virtual TDateTime Now() = 0;
  // The local time zone's current offset from UTC in minutes (east
  // positive); false when it cannot be read. A clock that does not say
  // gives false.
  virtual bool UtcOffsetMinutes(int& minutes) {
    (void)minutes;
    return false;
  }
};

// A clock that shows what a test sets.
class ManualClock : public Clock {
 public:
  uint32_t Ticks = 0;
  TDateTime Time = 0;
  int OffsetMinutes = 0;
  bool HasOffset = true;

  uint32_t TickCount() override { return Ticks; }
  TDateTime Now() override { return Time; }
  bool UtcOffsetMinutes(int& minutes) override {
    if (HasOffset) minutes = OffsetMinutes;
    return HasOffset;
  }
};

// The clock in use: the system's unless a test installed its own.
Clock& CurrentClock();
// Installs a clock (not owned; it must outlive its use); nullptr or
// ResetClock restores the system clock.
void SetClock(Clock* clock);
void ResetClock();

uint32_t GetTickCount();
TDateTime Now();
// Now without its time of day.
TDateTime Today();
bool GetUtcOffsetMinutes(int& minutes);

}  // namespace kestrow
