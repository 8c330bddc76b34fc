// JSON text in and out (nlohmann-json) without exceptions: parse failures are answers, and the
// game's files are written with one tab per nesting level.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlin {

// nullopt when `text` is not one complete JSON value.
std::optional<nlohmann::json> parse_json(std::string_view text);

// Indented with one tab per level. Text that is not valid UTF-8 is written with U+FFFD in place
// of the bad bytes instead of failing.
std::string write_json_tabbed(const nlohmann::json& value);

// A JSON file; nullopt when it is missing (quietly) or unreadable or corrupt (with a line on
// standard error naming the file).
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);
// Writes write_json_tabbed(value) whole (temporary file, then rename). False on failure.
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& value);

}  // namespace vorlin
