/*
 * Wraps the system clock behind the Clock interface. The free time functions go through an
 * atomically swapped pointer, so a clock installed with SetClock answers every later call until
 * ResetClock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace kestrow {

namespace {

class SystemClock final : public Clock {
 public:
  uint32_t TickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Dropping the high bits gives the wrapping tick: 2^32 + 5 ms reads as 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
  }

  TDateTime Now() override {
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // Before the epoch the remainder is negative, so -250 becomes 750, keeping 0..999.
    if (ms < 0) ms += 1000;
    std::tm local{};
    // 0 stands for a reading that failed.
    if (localtime_r(&secs, &local) == nullptr) return 0;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
    // A leap second reads as 59.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms), time);
    return date + time;
  }

  bool UtcOffsetMinutes(int& minutes) override {
    std::time_t secs = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&secs, &local) == nullptr) return false;
    minutes = static_cast<int>(local.tm_gmtoff / 60);
    return true;
  }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

}  // namespace

Clock& CurrentClock() { return *current.load(); }
void SetClock(Clock* clock) { current.store(clock != nullptr ? clock : &systemClock); }
void ResetClock() { current.store(&systemClock); }

uint32_t GetTickCount() { return CurrentClock().TickCount(); }
TDateTime Now() { return CurrentClock().Now(); }

TDateTime Today() {
  TDateTime now = Now();
  // NaN and infinities pass through; trunc keeps the day of a negative value, as the header
  // describes.
  return std::isfinite(now) ? std::trunc(now) : now;
}

bool GetUtcOffsetMinutes(int& minutes) { return CurrentClock().UtcOffsetMinutes(minutes); }

}  // namespace kestrow
