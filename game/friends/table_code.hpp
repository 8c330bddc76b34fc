// A private table's code as players type it: six letters of an alphabet without look-alikes,
// read without regard to case, spaces or dashes. The server applies the same rule; the game
// applies it first so that the field can say at once what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlin {

inline constexpr std::string_view TABLE_CODE_LETTERS = "ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t TABLE_CODE_LENGTH = 6;

// The code in its kept form (upper case, nothing else), or none when the text cannot be one.
std::optional<std::string> read_table_code(std::string_view typed);

}  // namespace vorlin
