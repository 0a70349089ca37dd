// A measurement in a fresh process of the benchmark's own program: the
// measuring process starts the program again with the job's name and the
// path of its input file in its environment (a workbook or statement the
// form keeps, or bytes written to a file for the run), and the new process
// runs the job on that file as the program would and sends back what it
// made, its own time and its own peak resident memory.
//
// Why a fresh process and not a forked child: a forked child inherits the
// measuring process's allocator, whose state depends on the forms run
// before. Once that process has freed a block of some size, the allocator
// serves blocks below that size from its heap rather than mapping them
// (glibc raises its mapping threshold up to 32 MiB), and what the heap
// served stays resident after it is freed. A form's peak and page faults
// then depended on its place in the run: one tag's export peaked at 74 MB
// after the forms before it and at 42-47 MB alone. A fresh process starts
// with the allocator the program starts with, as a whole run of the program
// on the same file does.
//
// A job is named and registered before the program's main runs (a TJob at
// namespace scope); each program ends its last source file's static
// initialisation with RunJobIfAsked(), which runs the job and ends the
// process when the environment names one.
#pragma once

#include "bench/peak_memory.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

extern char** environ;

namespace kestrow::bench {

// Where inputs and statements go while they are measured: a folder in
// memory where the system has one, so that no writing back to a disk runs
// beside the work timed.
inline std::filesystem::path ScratchFolder() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// What the process has used so far, all its threads: processor time, the
// part of it the system spent for the process (page faults, mostly), and
// the page faults it took.
struct TProcessUsage {
  double CpuSeconds = 0;
  double SystemSeconds = 0;
  double PageFaults = 0;
};

inline TProcessUsage ProcessUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  const double system = seconds(usage.ru_stime);
  return {seconds(usage.ru_utime) + system, system, static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
}

// A job's clock, started as the job is handed its input file. A job that
// must first turn the file into what the program would be handed (a
// format's text) restarts it when that is done.
class TJobClock {
 public:
  TJobClock() { Restart(); }
  void Restart() {
    FStart = std::chrono::steady_clock::now();
    FUsageStart = ProcessUsage();
  }
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count(); }
  // What the process used since the start.
  TProcessUsage Used() const {
    const TProcessUsage now = ProcessUsage();
    return {now.CpuSeconds - FUsageStart.CpuSeconds, now.SystemSeconds - FUsageStart.SystemSeconds,
            now.PageFaults - FUsageStart.PageFaults};
  }

 private:
  std::chrono::steady_clock::time_point FStart;
  TProcessUsage FUsageStart;
};

// What the fresh process measured of its job, sent ahead of the job's
// result.
struct TJobReport {
  double Seconds = 0;
  double CpuSeconds = 0;
  double SystemSeconds = 0;
  double PageFaults = 0;
  double PeakKiB = 0;
};

namespace job {

// The environment that names a job, its input file and the descriptor its
// report goes to.
constexpr const char* kName = "KESTROW_BENCH_JOB";
constexpr const char* kInput = "KESTROW_BENCH_JOB_INPUT";
constexpr const char* kReport = "KESTROW_BENCH_JOB_FD";

using TWork = std::function<std::string(const std::filesystem::path& input, TJobClock& clock)>;

// The jobs of this program by name, filled as its statics are made.
inline std::map<std::string, TWork>& Registered() {
  static std::map<std::string, TWork> jobs;
  return jobs;
}

inline bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// The fresh process: runs the job named and ends. Its peak is the high-water
// mark of this process alone (VmHWM; the rusage of a process started this
// way also counts the pages of the process that started it).
[[noreturn]] inline void Run(const char* name) {
  const char* input = std::getenv(kInput);
  const char* fdText = std::getenv(kReport);
  const auto job = Registered().find(name);
  if (input == nullptr || fdText == nullptr || job == Registered().end()) _exit(3);
  const int fd = std::atoi(fdText);
  std::string made;
  TJobReport report;
  try {
    TJobClock clock;
    made = job->second(input, clock);
    report.Seconds = clock.Seconds();
    const TProcessUsage used = clock.Used();
    report.CpuSeconds = used.CpuSeconds;
    report.SystemSeconds = used.SystemSeconds;
    report.PageFaults = used.PageFaults;
  } catch (...) {
    _exit(4);
  }
  report.PeakKiB = PeakMemoryKiB();
  const bool sent = WriteAll(fd, &report, sizeof report) && WriteAll(fd, made.data(), made.size());
  _exit(sent ? 0 : 5);
}

// Writes to, and gives back, as much memory as a job on the file at path
// may hold (eight times the file, 512 MiB at least, at most half the
// memory available), in large pages as the program asks for its large
// blocks, just before the job's process starts.
// Why: a virtual machine whose system reports the memory it frees back to
// its host (free page reporting) pays the host again for each page it
// then writes first. A job that needed more memory than the one before it
// freed paid that for its extra pages: the 2n run of a long field, just
// after its n run, spent 0.20-0.57 s of system time where it spent 0.05 s
// with this memory written first, while its page faults were the same
// (2,384) and its user time grew 2.0 times. That cost is the machine's,
// not the job's; memory freed just now is handed out first and not yet
// reported, so the job finds its pages paid for, as on a machine of its
// own.
inline void WarmMemory(const std::filesystem::path& input) {
  std::error_code ec;
  const uintmax_t fileBytes = std::filesystem::file_size(input, ec);
  size_t bytes = std::max<size_t>(size_t{512} << 20, ec ? 0 : static_cast<size_t>(fileBytes) * 8);
  if (const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE); pages > 0 && pageSize > 0)
    bytes = std::min(bytes, static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 2);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
#if defined(MADV_HUGEPAGE)
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  std::memset(memory, 1, bytes);
  munmap(memory, bytes);
}

// Runs the job in a fresh process on the file at path; false when it could
// not run or died without sending its report.
inline bool RunFresh(const std::string& name, const std::filesystem::path& path, TJobReport& report,
                     std::string& made) {
  // The write end alone goes to the new process.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[1], F_SETFD, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KESTROW_BENCH_JOB", 17) != 0) env.emplace_back(*e);
  }
  env.push_back(std::string(kName) + "=" + name);
  env.push_back(std::string(kInput) + "=" + path.string());
  env.push_back(std::string(kReport) + "=" + std::to_string(ends[1]));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), nullptr};
  WarmMemory(path);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data());
  close(ends[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  const bool ended =
      spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ended || got.size() < sizeof report) return false;
  std::memcpy(&report, got.data(), sizeof report);
  made = got.substr(sizeof report);
  return true;
}

}  // namespace job

// Bytes written to a file of their own (named with extension) while they
// are measured, removed after (kept with KESTROW_KEEP_SCRATCH set, to run
// the program on them by hand); the bytes need not be held meanwhile.
class TScratchFile {
 public:
  TScratchFile(const void* bytes, size_t size, const std::string& extension = "") : FBytes(size) {
    static std::atomic<int> made{0};
    FPath = ScratchFolder() /
            ("kestrow_bench_" + std::to_string(::getpid()) + "_" + std::to_string(made++) + extension);
    std::ofstream(FPath, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  ~TScratchFile() {
    if (std::getenv("KESTROW_KEEP_SCRATCH")) return;
    std::error_code ec;
    std::filesystem::remove(FPath, ec);
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  size_t Bytes() const { return FBytes; }

 private:
  std::filesystem::path FPath;
  size_t FBytes;
};

// The whole content of a job's input file.
inline std::vector<uint8_t> ReadJobInput(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A job a fresh process runs: work takes the path of its input file and
// gives a result of fixed size. Define each at namespace scope, before the
// program's RunJobIfAsked().
template <class Result>
class TJob {
  static_assert(std::is_trivially_copyable_v<Result>);

 public:
  using TWork = Result (*)(const std::filesystem::path& input, TJobClock& clock);

  TJob(const char* name, TWork work) : FName(name) {
    job::Registered()[name] = [work](const std::filesystem::path& input, TJobClock& clock) {
      const Result made = work(input, clock);
      return std::string(reinterpret_cast<const char*>(&made), sizeof made);
    };
  }

  // Runs the job on the file at input in a fresh process; false when it
  // did not end with a result (result is then left as it was).
  bool Run(const std::filesystem::path& input, Result& result, TJobReport& report) const {
    std::string made;
    if (!job::RunFresh(FName, input, report, made) || made.size() != sizeof(Result)) return false;
    std::memcpy(&result, made.data(), sizeof(Result));
    return true;
  }

 private:
  std::string FName;
};

// In a process started to run a job, runs it and ends the process; else
// does nothing. The last static of a program's last source file.
inline int RunJobIfAsked() {
  if (const char* name = std::getenv(job::kName); name != nullptr && *name != '\0') job::Run(name);
  return 0;
}

}  // namespace kestrow::bench
