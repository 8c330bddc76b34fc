// Whole-file reads, and writes that replace a file in one step (temporary file, then rename), so
// that a crash or a full disk never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlin {

// Far more than any file the game reads (the largest are fonts); a larger one is refused before
// anything is allocated for it, so a damaged or hostile file cannot exhaust memory.
inline constexpr std::size_t MAX_READ_BYTES = 64u << 20;

// The whole content of a regular file, as bytes. nullopt when it cannot be read or holds more than
// `max_bytes`; a missing file is not reported (callers often probe for one), any other failure
// gets a line on standard error.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::size_t max_bytes = MAX_READ_BYTES);
// At most the first `bytes` of a regular file (a header); nullopt as read_file gives it.
std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t bytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// Creates missing parent directories. A symbolic link at `path` is followed: the file it names is
// replaced and the link stays. On failure the former file is untouched, the temporary file is
// removed, a line goes to standard error, and the result is false. After a write, temporary files
// beside `path` left by writers that were killed midway are removed.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes);
bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace vorlin
