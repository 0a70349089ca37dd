#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail("Cannot open file", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail("Cannot read file", path, errno);
  if (S_ISDIR(st.st_mode)) Fail("Cannot read file", path, EISDIR);
  std::vector<uint8_t> bytes;
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", path, errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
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

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& path) : path_(path) {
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
  if (::rename(tempName_.c_str(), path_.c_str()) != 0) {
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
