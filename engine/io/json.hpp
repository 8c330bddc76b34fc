// JSON text in and out (nlohmann-json) without exceptions: parse failures are answers, and the
// game's files are written with one tab per nesting level. Documents from outside (files, servers,
// other players) are read through the checked accessors below, which never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlin {

// No document the game reads or writes comes near this; deeper ones are refused before they reach
// the recursive writer and comparisons, which a hostile file could otherwise run out of stack.
inline constexpr int JSON_MAX_DEPTH = 64;

// Far larger than any document the game reads or writes; the parser's tree costs many times its
// text, so a larger text is refused before parsing.
inline constexpr std::size_t JSON_MAX_TEXT_BYTES = 8u << 20;

// nullopt when `text` is larger than JSON_MAX_TEXT_BYTES, is not one complete JSON value or nests objects and arrays deeper than
// JSON_MAX_DEPTH. `fault`, when given, receives why ("not valid JSON", "nested too deeply").
std::optional<nlohmann::json> parse_json(std::string_view text, std::string* fault = nullptr);

// Indented with one tab per level. Text that is not valid UTF-8 is written with U+FFFD in place
// of the bad bytes instead of failing.
std::string write_json_tabbed(const nlohmann::json& value);

// A JSON file; nullopt when it is missing (quietly) or unreadable or corrupt (with a line on
// standard error naming the file).
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);
// Writes write_json_tabbed(value) whole (temporary file, then rename). False on failure.
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& value);

// Checked reads of one member of an object. Each answers none when `object` is not an object,
// the key is missing, or the member holds another kind of value.
const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key);
std::optional<std::string> json_string(const nlohmann::json& object, std::string_view key);
std::optional<bool> json_bool(const nlohmann::json& object, std::string_view key);
// A finite number, integers included.
std::optional<double> json_number(const nlohmann::json& object, std::string_view key);
// A whole number from `lowest` to `highest`; reals with no fraction (3.0) count as whole.
std::optional<std::int64_t> json_integer(const nlohmann::json& object, std::string_view key,
                                         std::int64_t lowest, std::int64_t highest);
// The same checks for a value already in hand (an array's element).
std::optional<std::int64_t> json_integer_value(const nlohmann::json& value, std::int64_t lowest,
                                               std::int64_t highest);

}  // namespace vorlin
