// Counting and cutting UTF-8 text by code points, for length limits and masked text.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorlin::ui {

size_t utf8_length(std::string_view text);
// The byte offset where the code point number `count` starts (text.size() if there are fewer).
size_t utf8_offset(std::string_view text, size_t count);

}  // namespace vorlin::ui
