// The process's peak resident memory, measured per benchmark: Linux lets a
// process reset its high-water mark (writing 5 to /proc/self/clear_refs), so
// each benchmark's figure is its own and not the largest of those run
// before it. Where the reset is refused the figure is the process's peak so
// far (ru_maxrss), as the benchmarks had it before.
//
// The reset lowers the mark to what is resident now, and the allocator keeps
// much of what earlier benchmarks freed; that room is handed back first, so
// that a benchmark's figure is not raised by the ones before it.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace kestrow::bench {

// Starts a new high-water mark; false when the system keeps the old one.
inline bool ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// The peak resident memory in KiB since the last reset (or since start).
inline double PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

}  // namespace kestrow::bench
