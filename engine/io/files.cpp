#include "engine/io/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

namespace fs = std::filesystem;

// Links followed before a chain is taken for a loop, as the kernel does.
constexpr int MOST_LINKS_FOLLOWED = 40;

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

// Temporary files for `target` are named ".<name>.tmp<pid>.<n>", so that the process that made one
// can be told from its name.
std::string temp_prefix(const fs::path& target) {
  return "." + target.filename().string() + ".tmp";
}

// Creates a fresh temporary file next to `target`. O_EXCL guarantees that no other file, such as
// a leftover from another process, is ever overwritten.
std::optional<std::filesystem::path> create_temp_beside(const std::filesystem::path& target,
                                                        int& fd_out) {
  const std::filesystem::path dir = target.parent_path();
  std::string base = temp_prefix(target);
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

// The process id in a temporary file's name; nullopt when the name is not one of ours.
std::optional<pid_t> temp_owner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '.')
    return std::nullopt;
  return pid;
}

bool process_is_gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of writes to `target` whose process was killed before it could
// rename or remove them. Files of a live process (another copy of the game writing now) stay.
void remove_leftover_temps(const fs::path& target) {
  const std::string prefix = temp_prefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto owner = temp_owner(it->path().filename().string(), prefix);
    if (!owner || *owner == ::getpid() || !process_is_gone(*owner)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

// Where a write to `path` lands: a symbolic link is followed to the file it names, so that saving
// through a link changes that file and keeps the link. nullopt for a loop of links.
std::optional<fs::path> write_target(const fs::path& path) {
  fs::path target = path.parent_path().empty() ? "." / path : path;
  for (int followed = 0; followed < MOST_LINKS_FOLLOWED; ++followed) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return std::nullopt;
}

// Makes the rename itself durable; failure here does not undo the write, so it is not reported.
void sync_directory(const std::filesystem::path& dir) {
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Reads at most `limit` bytes; with `whole`, a file with more is refused instead of cut short.
std::optional<std::string> read_limited(const std::filesystem::path& path, std::size_t limit,
                                        bool whole) {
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
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  const auto too_large = [&] {
    log_error("Cannot read ", path.string(), ": it holds more than the ", limit,
              " bytes this file may have (", size, " when it was opened)");
    return std::nullopt;
  };
  if (whole && size > limit) return too_large();
  std::string content;
  content.reserve(static_cast<size_t>(std::min<std::uint64_t>(size, limit)));
  char buffer[64 * 1024];
  // The size can change while the file is read (another writer, a file in /proc): the limit is
  // held to whatever the reads bring.
  while (content.size() < limit || whole) {
    // One byte past the limit tells a whole read that the file holds too much.
    const size_t room = limit - content.size();
    const size_t wanted = std::min(sizeof buffer, whole && room < sizeof buffer ? room + 1 : room);
    const ssize_t n = ::read(fd.get(), buffer, wanted);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      log_error("Cannot read ", path.string(), ": ", errno_text(errno));
      return std::nullopt;
    }
    content.append(buffer, static_cast<size_t>(n));
    if (whole && content.size() > limit) return too_large();
  }
  return content;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_limited(path, max_bytes, true);
}

std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t bytes) {
  return read_limited(path, bytes, false);
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  if (path.filename().empty()) {
    log_error("Cannot write ", path.string(), ": no file name");
    return false;
  }
  const auto resolved = write_target(path);
  if (!resolved) {
    log_error("Cannot write ", path.string(), ": too many levels of symbolic links");
    return false;
  }
  const fs::path& target = *resolved;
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
  remove_leftover_temps(target);
  return true;
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return write_file_atomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vorlin
