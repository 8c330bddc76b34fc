#include "engine/io/json.hpp"

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

std::optional<nlohmann::json> parse_json(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string write_json_tabbed(const nlohmann::json& value) {
  // The replace handler keeps dump() from throwing on strings that are not valid UTF-8.
  return value.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path) {
  const auto text = read_file(path);
  if (!text) return std::nullopt;
  auto value = parse_json(*text);
  if (!value) log_error("Cannot parse the JSON file ", path.string());
  return value;
}

bool write_json_file(const std::filesystem::path& path, const nlohmann::json& value) {
  return write_file_atomic(path, write_json_tabbed(value));
}

}  // namespace vorlin
