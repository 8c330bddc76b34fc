// The seed text a seat's deck is shuffled from: letters and digits drawn from the tree's
// generator, so that every peer seeded alike draws the same texts.
#pragma once

#include <string>

#include "engine/core/random.hpp"

namespace vorlin {

inline constexpr int SEED_LENGTH = 8;

// `length` letters and digits, each the character at next_u32() % 62 of
// "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789". Empty for length <= 0.
std::string random_seed_text(RandomNumberGenerator& rng, int length = SEED_LENGTH);

}  // namespace vorlin
