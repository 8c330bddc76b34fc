#include <gtest/gtest.h>

#include "engine/core/random.hpp"
#include "game/seed_text.hpp"

using namespace vorlin;

namespace {

TEST(SeedText, DrawsFromTheGivenGenerator) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  RandomNumberGenerator rng, twin;
  rng.seed_from_text("seat");
  twin.seed_from_text("seat");
  const std::string code = random_seed_text(rng);
  ASSERT_EQ(code.size(), 8u);
  // Seat codes follow one another through the shared generator, so the draw must be exactly one
  // next_u32() per character.
  for (const char c : code) EXPECT_EQ(c, alphabet[twin.next_u32() % 62]);
  EXPECT_EQ(rng.next_u32(), twin.next_u32());
  EXPECT_EQ(random_seed_text(rng, 0), "");
  EXPECT_EQ(random_seed_text(rng, -3), "");
}

}  // namespace
