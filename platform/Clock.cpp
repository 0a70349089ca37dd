#include "platform/Clock.h"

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
    return static_cast<uint32_t>(ms.count());
  }

  TDateTime Now() override {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Local wall-clock time as seconds since 1970-01-01, then as days since 1899-12-30.
    const auto days = sys_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday}.time_since_epoch().count();
    const double ms = static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0;
    constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01
    return kUnixEpochSerial + static_cast<double>(days) + secondsOfDay / 86400.0;
  }
};

SystemClock& System() {
  static SystemClock clock;
  return clock;
}

Clock* installed = nullptr;

}  // namespace

Clock& CurrentClock() { return installed ? *installed : System(); }
void SetClock(Clock* clock) { installed = clock; }
TDateTime Today() { return std::floor(Now()); }

}  // namespace kestrow
