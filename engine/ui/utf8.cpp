/*
 * Counts code points by skipping continuation bytes, without validating the text: "aéb" is four
 * bytes, its length is 3 and code point 2 starts at byte 3.
 */
#include "engine/ui/utf8.hpp"

namespace vorlin::ui {

namespace {
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

size_t utf8_length(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += is_continuation(c) ? 0 : 1;
  return n;
}

size_t utf8_offset(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (seen == count) return i;
    ++seen;
  }
  return text.size();
}

}  // namespace vorlin::ui
