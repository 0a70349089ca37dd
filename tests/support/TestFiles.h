// Small file helpers shared by the tests: the folder of golden statements
// (KESTROW_STATEMENTS_DIR points the tests at another one) and plain byte
// reading and writing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace kestrow::testing
