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
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <type_traits>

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

// Runs work in a child process and gives the child's peak resident memory
// in KiB, with work's result in result: a figure that nothing the process
// did before, nor the allocator's keeping of it, can raise. The child
// starts with the parent's pages, so the parent should hold little but the
// input. Result crosses a pipe as bytes. -1 when the child could not run or
// died without a result (then result is left as it was). cpuSeconds, when
// given, takes the processor time of all the child's threads.
template <class Result, class Work>
double PeakOfChild(Work&& work, Result& result, double* cpuSeconds = nullptr) {
  static_assert(std::is_trivially_copyable_v<Result>);
  // What the parent freed is handed back first, so that the child does not
  // start with it resident.
  malloc_trim(0);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return -1;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    const Result made = work();
    const bool sent = write(pipeEnds[1], &made, sizeof made) == static_cast<ssize_t>(sizeof made);
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  Result made{};
  const bool got = read(pipeEnds[0], &made, sizeof made) == static_cast<ssize_t>(sizeof made);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  result = made;
  if (cpuSeconds != nullptr) {
    *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return static_cast<double>(usage.ru_maxrss);
}

}  // namespace kestrow::bench
