// Whole-file reading and the one safe way every file is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace kestrow {

// The largest file read whole by default (statements): 2 GiB.
inline constexpr uint64_t kMaxReadFileSize = uint64_t{2} << 30;

// The whole content of a regular file of at most maxSize bytes. Raises
// Exception naming the file and the reason when it cannot be opened or read,
// when it is no regular file ("The file is not a regular file.") or when it
// holds more than maxSize bytes ("The file is larger than 2 GB.").
//
// A FIFO, device, folder or socket is refused before it is opened, so the
// read never waits for a writer nor runs on without end (/dev/zero). A file
// that grows while it is read is read up to the size it had when opened plus
// a small allowance; growing beyond that is refused.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, uint64_t maxSize = kMaxReadFileSize);

// The same, except that a file that does not exist gives no bytes at all
// (std::nullopt) instead of an exception.
std::optional<std::vector<uint8_t>> ReadFileBytesIfExists(const std::filesystem::path& path,
                                                          uint64_t maxSize = kMaxReadFileSize);

// "2 GB", "1 MB", "64 KB" or "1000 bytes": a size limit as messages name it.
std::string SizeLimitText(uint64_t bytes);

// Writes the bytes to a temporary file beside the target, flushes it to disk
// and renames it over the target. On any failure the temporary file is
// removed, an existing target keeps its old content, and Exception is raised.
// A new file gets the usual permissions (0666 less the umask); a replaced
// file keeps its own.
void WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace kestrow
