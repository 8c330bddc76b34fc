/*
 * Keeps one session record on disk as a small JSON object, with the file itself as the only state
 * between calls. Reading checks size, then shape, then the refresh token, and treats whatever
 * fails as no saved session. Writing fills a temporary file beside the target and renames it into
 * place only after every earlier step has succeeded.
 */
#include "engine/nakama/saved_session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// Far more than a session holds; a larger file is not this program's.
constexpr std::uintmax_t MAX_FILE_BYTES = 16 * 1024;

// A write may take only part of the bytes: if 60 of 100 go out, the loop continues with the
// remaining 40. An interrupted call is retried; a return of zero counts as failure, so the loop
// cannot spin.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<SavedSession> read_saved_session(const std::filesystem::path& path) {
  std::error_code ec;
  // A missing file is the normal case of nothing saved, so it gets no log line.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_FILE_BYTES) {
    log_error("The saved game-server session ", path.string(), " is not readable; ignored");
    return std::nullopt;
  }
  auto file = read_json_file(path);
  if (!file || !file->is_object()) {
    log_error("The saved game-server session ", path.string(), " is damaged; ignored");
    return std::nullopt;
  }
  SavedSession saved{json_string(*file, "server").value_or(""),
                     json_string(*file, "refresh_token").value_or(""),
                     json_string(*file, "match_id").value_or("")};
  if (saved.refresh_token.empty()) {
    log_error("The saved game-server session ", path.string(), " holds no token; ignored");
    return std::nullopt;
  }
  return saved;
}

bool write_saved_session(const std::filesystem::path& path, const SavedSession& session) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Invalid UTF-8 is replaced, since dump() would otherwise throw on it.
  const std::string text = nlohmann::json{
      {"server", session.server},
      {"refresh_token", session.refresh_token},
      {"match_id",
       session.match_id}}.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::filesystem::path temp = path.string() + ".tmp" + std::to_string(::getpid());
  // The mode is given at creation, so the token is never readable by others, not for a moment.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  const char* failed = fd < 0 ? "create" : nullptr;
  if (!failed && ::fchmod(fd, 0600) != 0) failed = "protect";  // a leftover of another mode
  if (!failed && !write_all(fd, text)) failed = "write";
  // Flushed before the rename, so that after a crash the final name does not lead to unwritten
  // data.
  if (!failed && ::fsync(fd) != 0) failed = "flush";
  if (fd >= 0 && ::close(fd) != 0 && !failed) failed = "close";
  if (!failed && ::rename(temp.c_str(), path.c_str()) != 0) failed = "rename";
  if (failed) {
    // Copied first because unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    log_error("Cannot save the game-server session to ", path.string(), " (", failed,
              "): ", std::strerror(err));
    return false;
  }
  return true;
}

void remove_saved_session(const std::filesystem::path& path) {
  std::error_code ec;
  // An already absent file sets no error, so removing twice is silent.
  std::filesystem::remove(path, ec);
  if (ec)
    log_error("Cannot remove the saved game-server session ", path.string(), ": ", ec.message());
}

}  // namespace vorlin
