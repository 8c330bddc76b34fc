#include "engine/io/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

std::string errno_text(int err) {
  return std::generic_category().message(err);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a delayed write error shows up here).
  bool close_checked() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a fresh temporary file next to `target`. O_EXCL guarantees that no other file, such as
// a leftover from another process, is ever overwritten.
std::optional<std::filesystem::path> create_temp_beside(const std::filesystem::path& target,
                                                        int& fd_out) {
  const std::filesystem::path dir = target.parent_path();
  std::string base(".");
  base += target.filename().string();
  base += ".tmp";
  base += std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = dir / (base + "." + std::to_string(attempt));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_out = fd;
      return candidate;
    }
    if (errno != EEXIST) {
      log_error("Cannot create a temporary file for ", target.string(), ": ", errno_text(errno));
      return std::nullopt;
    }
  }
  log_error("Cannot create a temporary file for ", target.string(), ": too many leftovers");
  return std::nullopt;
}

// Makes the rename itself durable; failure here does not undo the write, so it is not reported.
void sync_directory(const std::filesystem::path& dir) {
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO from hanging the game; it changes nothing for regular files.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    if (errno != ENOENT) log_error("Cannot read ", path.string(), ": ", errno_text(errno));
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    log_error("Cannot read ", path.string(), ": not a regular file");
    return std::nullopt;
  }
  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      log_error("Cannot read ", path.string(), ": ", errno_text(errno));
      return std::nullopt;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  if (path.filename().empty()) {
    log_error("Cannot write ", path.string(), ": no file name");
    return false;
  }
  const std::filesystem::path target = path.parent_path().empty() ? "." / path : path;
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    log_error("Cannot create the folder for ", path.string(), ": ", ec.message());
    return false;
  }
  int raw_fd = -1;
  const auto temp = create_temp_beside(target, raw_fd);
  if (!temp) return false;
  FileDescriptor fd(raw_fd);
  const char* failed = nullptr;
  if (!write_all(fd.get(), bytes)) {
    failed = "write";
  } else if (::fsync(fd.get()) != 0) {
    failed = "flush";
  } else if (!fd.close_checked()) {
    failed = "close";
  } else if (::rename(temp->c_str(), target.c_str()) != 0) {
    failed = "rename";
  }
  if (failed) {
    const int err = errno;
    ::unlink(temp->c_str());
    log_error("Cannot write ", path.string(), " (", failed, "): ", errno_text(err));
    return false;
  }
  sync_directory(target.parent_path());
  return true;
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return write_file_atomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vorlin
