// What the program keeps of a game-server session between runs: the refresh token (never the
// password, nor the short-lived session token), the server that issued it, and the match the
// player was in, so that a program that stopped unexpectedly can come back to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorlin {

struct SavedSession {
  std::string server;         // "host:port" of the server that issued the token
  std::string refresh_token;  // signs the player in again without the password
  std::string match_id;       // the match in progress; empty while in none

  bool operator==(const SavedSession&) const = default;
};

// nullopt (with a line on standard error for a damaged file) when there is none to use.
std::optional<SavedSession> read_saved_session(const std::filesystem::path& path);
// Readable by this user only (mode 0600) from the first byte, and replaced atomically: a crash
// leaves the old file or the new one. False, with a line, when it could not be written.
bool write_saved_session(const std::filesystem::path& path, const SavedSession& session);
void remove_saved_session(const std::filesystem::path& path);

}  // namespace vorlin
