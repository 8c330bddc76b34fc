/*
 * Builds the kept form one character at a time, and gives up at the first that cannot belong.
 */
#include "game/friends/table_code.hpp"

namespace vorlin {

std::optional<std::string> read_table_code(std::string_view typed) {
  if (typed.size() > 64) return std::nullopt;
  std::string code;
  for (char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    // Raised before the lookup, as the alphabet holds only capitals.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (TABLE_CODE_LETTERS.find(c) == std::string_view::npos) return std::nullopt;
    code += c;
  }
  if (code.size() != TABLE_CODE_LENGTH) return std::nullopt;
  return code;
}

}  // namespace vorlin
