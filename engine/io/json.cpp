/*
 * Turns JSON text into values and back, and reads single members out of untrusted documents
 * without throwing. Text passes a size check, then a depth check, and only then the parser, so the
 * costly tree is built only for text within both limits. The typed readers look a member up
 * through json_member and then test its kind before converting it, so a mismatch gives an empty
 * answer. Nothing is shared between calls.
 */
#include "engine/io/json.hpp"

#include <cmath>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

namespace {

using nlohmann::json;

// The deepest nesting of objects and arrays in `text`, counted outside strings; stops counting
// once past `limit`. Text that is not JSON gets some answer and is refused by the parser anyway.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  // Set for the one character after a backslash, so the quote in "a\"[" does not end the string
  // and the bracket stays uncounted.
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stopping here bounds the scan: with a limit of 64, the 65th open bracket returns 65, while
      // exactly 64 levels pass.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<json> parse_json(std::string_view text, std::string* fault) {
  if (text.size() > JSON_MAX_TEXT_BYTES) {
    if (fault)
      *fault = std::to_string(text.size()) + " bytes is more than the " +
               std::to_string(JSON_MAX_TEXT_BYTES) + " a JSON text may have";
    return std::nullopt;
  }
  if (nesting_depth(text, JSON_MAX_DEPTH) > JSON_MAX_DEPTH) {
    if (fault) *fault = "nested more than " + std::to_string(JSON_MAX_DEPTH) + " levels deep";
    return std::nullopt;
  }
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse yields a discarded value, which must not reach callers as
  // if it were a document.
  if (value.is_discarded()) {
    if (fault) *fault = "not valid JSON";
    return std::nullopt;
  }
  return value;
}

std::string write_json_tabbed(const json& value) {
  // The replace handler keeps dump() from throwing on strings that are not valid UTF-8.
  return value.dump(1, '\t', false, json::error_handler_t::replace);
}

std::optional<json> read_json_file(const std::filesystem::path& path) {
  // The parser's own size limit is passed on, so an oversized file is refused before its text is
  // held in memory.
  const auto text = read_file(path, JSON_MAX_TEXT_BYTES);
  if (!text) return std::nullopt;
  std::string fault;
  auto value = parse_json(*text, &fault);
  if (!value) log_error("Cannot parse the JSON file ", path.string(), ": ", fault);
  return value;
}

bool write_json_file(const std::filesystem::path& path, const json& value) {
  return write_file_atomic(path, write_json_tabbed(value));
}

const json* json_member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  // The pointer refers into the object itself, so it lasts only while that member does. A member
  // holding JSON null gives a non-null pointer, unlike a missing key.
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> json_string(const json& object, std::string_view key) {
  const json* value = json_member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get_ref<const std::string&>();
}

std::optional<bool> json_bool(const json& object, std::string_view key) {
  const json* value = json_member(object, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<double> json_number(const json& object, std::string_view key) {
  const json* value = json_member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<std::int64_t> json_integer(const json& object, std::string_view key,
                                         std::int64_t lowest, std::int64_t highest) {
  const json* value = json_member(object, key);
  if (!value) return std::nullopt;
  return json_integer_value(*value, lowest, highest);
}

std::optional<std::int64_t> json_integer_value(const json& value, std::int64_t lowest,
                                               std::int64_t highest) {
  // Must come before the signed case: is_number_integer is also true for unsigned values, and one
  // above the signed maximum would wrap to a negative number there.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // A negative upper bound is tested first because the cast would turn it into a huge unsigned
    // limit that lets everything through.
    if (highest < 0 || number > static_cast<std::uint64_t>(highest)) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(number);
    if (whole < lowest) return std::nullopt;
    return whole;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < lowest || number > highest) return std::nullopt;
    return number;
  }
  if (value.is_number_float()) {
    // Range first: converting a real outside the integer's range is undefined. 2^63 itself is
    // out of range, and the nearest double to the largest integer.
    const double number = value.get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. 3.0
    // equals its floor and goes on; 3.5 does not.
    if (!(number >= -0x1p63 && number < 0x1p63) || number != std::floor(number))
      return std::nullopt;
    const auto whole = static_cast<std::int64_t>(number);
    if (whole < lowest || whole > highest) return std::nullopt;
    return whole;
  }
  return std::nullopt;
}

}  // namespace vorlin
