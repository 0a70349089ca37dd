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
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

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

void WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  int raw = ::mkostemp(name.data(), O_CLOEXEC);
  if (raw < 0) Fail("Cannot create file", path, errno);
  Fd fd(raw);
  std::string tempName(name.data());
  auto failWith = [&](const char* what, int err) {
    ::close(fd.release());
    ::unlink(tempName.c_str());
    Fail(what, path, err);
  };

  struct stat st {};
  mode_t mode;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) failWith("Cannot write file", errno);

  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith("Cannot write file", errno);
    }
    if (n == 0) failWith("Cannot write file", EIO);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) failWith("Cannot write file", errno);
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(tempName.c_str());
    Fail("Cannot write file", path, err);
  }
  if (::rename(tempName.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tempName.c_str());
    Fail("Cannot write file", path, err);
  }
  // Make the rename itself durable; a failure here leaves a complete file.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

}  // namespace kestrow
