#include "platform/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace kestrow {

namespace {

UString PathText(const std::filesystem::path& path) { return FromUtf8(path.string()); }

[[noreturn]] void Fail(const char* what, const std::filesystem::path& path, int err) {
  throw Exception(FromUtf8(what) + u" \"" + PathText(path) + u"\": " + FromUtf8(std::strerror(err)));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string SizeLimitText(uint64_t bytes) {
  struct Unit {
    uint64_t size;
    const char* name;
  };
  for (const Unit& u : {Unit{uint64_t{1} << 30, "GB"}, Unit{uint64_t{1} << 20, "MB"}, Unit{uint64_t{1} << 10, "KB"}})
    if (bytes >= u.size && bytes % u.size == 0) return std::to_string(bytes / u.size) + " " + u.name;
  return std::to_string(bytes) + " bytes";
}

namespace {

// ReadFilePieces, false for a file that does not exist.
bool ReadPiecesIfExists(const std::filesystem::path& path, uint64_t maxSize,
                        const std::function<void(uint64_t size)>& begin,
                        const std::function<void(const uint8_t* bytes, size_t count)>& take) {
  auto refuse = [&](const std::string& reason) -> void {
    throw Exception(u"Cannot read file \"" + PathText(path) + u"\": " + FromUtf8(reason));
  };
  const std::string tooLarge = "The file is larger than " + SizeLimitText(maxSize) + ".";
  const std::string notRegular = "The file is not a regular file.";

  // Opening a FIFO for reading waits for a writer, and a device may never
  // end: look at what the path names before opening it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Fail("Cannot open file", path, errno);
  }
  if (!S_ISREG(st.st_mode)) refuse(notRegular);
  if (static_cast<uint64_t>(st.st_size) > maxSize) refuse(tooLarge);

  // The path may have been replaced since: open without waiting and look
  // at what was really opened.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return false;
    Fail("Cannot open file", path, errno);
  }
  if (::fstat(fd.get(), &st) != 0) Fail("Cannot read file", path, errno);
  if (!S_ISREG(st.st_mode)) refuse(notRegular);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxSize) refuse(tooLarge);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) Fail("Cannot read file", path, errno);

  // A file may grow while it is read (or report no size at all, as those of
  // /proc do): a little more than its size is taken, never without bound.
  constexpr uint64_t kGrowthAllowance = uint64_t{1} << 20;
  const uint64_t limit = std::min(maxSize, size + kGrowthAllowance);
  begin(size);
  constexpr size_t kPiece = size_t{1} << 18;
  const std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
  uint64_t total = 0;
  for (;;) {
    // One byte past the limit is enough to know the file went beyond it.
    const uint64_t room = limit + 1 - total;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kPiece, room));
    ssize_t n = ::read(fd.get(), piece.get(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", path, errno);
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (total > limit) refuse(limit == maxSize ? tooLarge : "The file grew while it was read.");
    take(piece.get(), static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void ReadFilePieces(const std::filesystem::path& path, uint64_t maxSize,
                    const std::function<void(uint64_t size)>& begin,
                    const std::function<void(const uint8_t* bytes, size_t count)>& take) {
  if (!ReadPiecesIfExists(path, maxSize, begin, take)) Fail("Cannot open file", path, ENOENT);
}

std::optional<std::vector<uint8_t>> ReadFileBytesIfExists(const std::filesystem::path& path, uint64_t maxSize) {
  std::vector<uint8_t> bytes;
  const bool exists = ReadPiecesIfExists(
      path, maxSize, [&](uint64_t size) { bytes.reserve(static_cast<size_t>(size)); },
      [&](const uint8_t* piece, size_t count) { bytes.insert(bytes.end(), piece, piece + count); });
  if (!exists) return std::nullopt;
  return bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, uint64_t maxSize) {
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytesIfExists(path, maxSize);
  if (!bytes) Fail("Cannot open file", path, ENOENT);
  return std::move(*bytes);
}

namespace {

// Writes all bytes to fd; 0 when done, else the error number.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

void FileDescriptorSink::Write(const uint8_t* data, size_t size) {
  if (const int err = WriteAll(fd_, data, size); err != 0)
    throw Exception(u"Cannot write to " + FromUtf8(name_) + u": " + FromUtf8(std::strerror(err)));
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& path, IfExists ifExists)
    : path_(path), ifExists_(ifExists) {
  struct stat existing {};
  if (ifExists == IfExists::Refuse && ::lstat(path.c_str(), &existing) == 0) {
    done_ = true;
    Fail("Cannot create file", path, EEXIST);
  }
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    done_ = true;
    Fail("Cannot create file", path, errno);
  }
  tempName_ = name.data();

  struct stat st {};
  mode_t mode;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) Abandon("Cannot write file", errno);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (done_) return;
  ::close(fd_);
  ::unlink(tempName_.c_str());
}

void AtomicFileWriter::Abandon(const char* what, int err) {
  if (!done_) {
    ::close(fd_);
    ::unlink(tempName_.c_str());
    done_ = true;
  }
  Fail(what, path_, err);
}

void AtomicFileWriter::Write(const uint8_t* data, size_t size) {
  if (done_) Fail("Cannot write file", path_, EBADF);
  if (const int err = WriteAll(fd_, data, size); err != 0) Abandon("Cannot write file", err);
}

void AtomicFileWriter::Commit() {
  if (done_) Fail("Cannot write file", path_, EBADF);
  if (::fsync(fd_) != 0) Abandon("Cannot write file", errno);
  done_ = true;
  if (::close(fd_) != 0) {
    int err = errno;
    ::unlink(tempName_.c_str());
    Fail("Cannot write file", path_, err);
  }
  if (ifExists_ == IfExists::Refuse) {
    // The rename takes the name only when it is free. A file system without
    // that rename gets a hard link, which also takes only a free name, and
    // the temporary name goes.
    int err = 0;
    if (::renameat2(AT_FDCWD, tempName_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) err = ::link(tempName_.c_str(), path_.c_str()) == 0 ? 0 : errno;
      ::unlink(tempName_.c_str());
    }
    if (err != 0) Fail(err == EEXIST ? "Cannot create file" : "Cannot write file", path_, err);
  } else if (::rename(tempName_.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(tempName_.c_str());
    Fail("Cannot write file", path_, err);
  }
  // Make the rename itself durable; a failure here leaves a complete file.
  std::filesystem::path dir = path_.parent_path();
  if (dir.empty()) dir = ".";
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

void WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace kestrow
