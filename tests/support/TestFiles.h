// Small file helpers shared by the tests: the folder of golden statements
// (KESTROW_STATEMENTS_DIR points the tests at another one), plain byte
// reading and writing, and a scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kestrow::testing {

inline std::filesystem::path StatementsFolder() {
  if (const char* dir = std::getenv("KESTROW_STATEMENTS_DIR")) return dir;
  return std::filesystem::path(KESTROW_TEST_DATA) / "statements";
}

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of one test's files, removed with all it holds when the test
// ends. Its name carries the process's id, so test programs running side by
// side never share one.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A file of these bytes in the folder.
  std::filesystem::path File(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = path_ / name;
    WriteBytes(p, bytes);
    return p;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrow::testing
