/*
 * Makes one next_u32() draw per character, so the length asked for also fixes how far the shared
 * generator moves on.
 */
#include "game/seed_text.hpp"

#include <string_view>

namespace vorlin {

namespace {
constexpr std::string_view SEED_CHARS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace

std::string random_seed_text(RandomNumberGenerator& rng, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += SEED_CHARS[rng.next_u32() % SEED_CHARS.size()];
  return text;
}

}  // namespace vorlin
