// Whole-file reads, and writes that replace a file in one step (temporary file, then rename), so
// that a crash or a full disk never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlin {

// The whole content of a regular file, as bytes. nullopt when it cannot be read; a missing file
// is not reported (callers often probe for one), any other failure gets a line on standard error.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// Creates missing parent directories. A symbolic link at `path` is followed: the file it names is
// replaced and the link stays. On failure the former file is untouched, the temporary file is
// removed, a line goes to standard error, and the result is false. After a write, temporary files
// beside `path` left by writers that were killed midway are removed.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes);
bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace vorlin
