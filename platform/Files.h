// Whole-file reading and the one safe way every file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// The same reading and checks without holding the content: begin is told
// the size the file has when opened, then take gets the bytes a piece at a
// time as they are read. Raises Exception as ReadFileBytes does, also after
// pieces were taken (a file that grew beyond its allowance).
void ReadFilePieces(const std::filesystem::path& path, uint64_t maxSize,
                    const std::function<void(uint64_t size)>& begin,
                    const std::function<void(const uint8_t* bytes, size_t count)>& take);

// "2 GB", "1 MB", "64 KB" or "1000 bytes": a size limit as messages name it.
std::string SizeLimitText(uint64_t bytes);

// Where a writer puts bytes, in order. Write raises Exception when the bytes
// cannot be taken.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
};

// Appends to a vector the caller owns.
class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Write(const uint8_t* data, size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }

 private:
  std::vector<uint8_t>& bytes_;
};

// Writes to an open file descriptor (standard output, a pipe) the caller
// owns; short writes and interruptions are retried. name is what a failure
// message calls the destination.
class FileDescriptorSink final : public ByteSink {
 public:
  FileDescriptorSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void Write(const uint8_t* data, size_t size) override;

 private:
  int fd_;
  std::string name_;
};

// A file written in pieces that appears under its name only once complete:
// the bytes go to a temporary file beside the target; Commit flushes it to
// disk and renames it over the target. Without a successful Commit (an
// exception on the way, a failed write) the temporary file is removed and an
// existing target keeps its old content. Every failure raises Exception
// naming the target. A new file gets the usual permissions (0666 less the
// umask); a replaced file keeps its own.
//
// With IfExists::Refuse the target must not exist: the constructor fails at
// once when it does (before anything is written), and Commit puts the file
// under its name only when no other file took the name meanwhile.
class AtomicFileWriter final : public ByteSink {
 public:
  enum class IfExists { Replace, Refuse };
  explicit AtomicFileWriter(const std::filesystem::path& path, IfExists ifExists = IfExists::Replace);
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  // Once only; the writer takes no bytes afterwards.
  void Commit();

 private:
  [[noreturn]] void Abandon(const char* what, int err);
  std::filesystem::path path_;
  std::string tempName_;
  IfExists ifExists_;
  int fd_ = -1;
  bool done_ = false;  // committed or abandoned
};

// Writes the bytes through an AtomicFileWriter.
void WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace kestrow
