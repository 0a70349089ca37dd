// The folder of golden statements and plain byte reading for the tests that
// walk it. KESTROW_STATEMENTS_DIR points the tests at another folder.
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

}  // namespace kestrow::testing
