// Whole-file reading and the one safe way every file is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/Errors.h"

namespace kestrow {

// The whole content of a regular file. Raises Exception naming the file and
// the reason when it cannot be opened or read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside the target, flushes it to disk
// and renames it over the target. On any failure the temporary file is
// removed, an existing target keeps its old content, and Exception is raised.
// A new file gets the usual permissions (0666 less the umask); a replaced
// file keeps its own.
void WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace kestrow
