#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"

using namespace vorlin;

namespace {

std::vector<int> shuffled_deck(RandomNumberGenerator& rng, std::string_view seed_text) {
  std::vector<int> deck(40);
  std::iota(deck.begin(), deck.end(), 0);
  rng.seed_from_text(seed_text);
  rng.shuffle(std::span<int>(deck));
  return deck;
}

TEST(Random, SameSeedTextShufflesAlikeInTwoTrees) {
  SceneTree one, two;
  one.rng().randomize();  // earlier draws must not matter: the seed resets the stream
  two.rng().next_u32();
  const auto a = shuffled_deck(one.rng(), "aB3xY9qZ");
  const auto b = shuffled_deck(two.rng(), "aB3xY9qZ");
  EXPECT_EQ(a, b);
  EXPECT_EQ(one.rng().next_u32(), two.rng().next_u32());
  EXPECT_NE(a, shuffled_deck(two.rng(), "aB3xY9qz"));
  EXPECT_TRUE(std::is_permutation(a.begin(), a.end(), shuffled_deck(one.rng(), "x").begin()));
}

// Every peer, on every build, must deal the same decks: any change to the hash, the generator or
// the shuffle shows up here.
TEST(Random, PinnedSequences) {
  EXPECT_EQ(hash_text(""), 0xcbf29ce484222325ULL);  // published FNV-1a 64 values
  EXPECT_EQ(hash_text("a"), 0xaf63dc4c8601ec8cULL);

  RandomNumberGenerator rng;
  EXPECT_EQ(shuffled_deck(rng, "vorlin"),
            (std::vector<int>{20, 16, 39, 7,  1,  14, 9,  22, 27, 0,  32, 15, 10, 36,
                              4,  21, 19, 17, 23, 28, 11, 3,  31, 8,  13, 24, 5,  29,
                              34, 38, 37, 33, 2,  18, 25, 12, 26, 30, 35, 6}));

  rng.seed(42);
  EXPECT_EQ(rng.next_u32(), 1898997482u);
  EXPECT_EQ(rng.next_u32(), 1014631766u);
  EXPECT_EQ(rng.next_u32(), 4096008554u);
}

TEST(Random, RandiRangeIsInclusiveInEitherOrder) {
  RandomNumberGenerator rng;
  rng.seed_from_text("range");
  struct Case {
    std::int64_t from, to, low, high;
  };
  for (const Case c : {Case{3, 5, 3, 5}, Case{5, 3, 3, 5}, Case{-2, 1, -2, 1}, Case{7, 7, 7, 7}}) {
    std::set<std::int64_t> seen;
    for (int i = 0; i < 400; ++i) seen.insert(rng.randi_range(c.from, c.to));
    EXPECT_EQ(*seen.begin(), c.low) << c.from << ".." << c.to;
    EXPECT_EQ(*seen.rbegin(), c.high) << c.from << ".." << c.to;
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.from << ".." << c.to;
  }
  // The widest range must not overflow on the way (the sanitizer build would stop here).
  const auto low = std::numeric_limits<std::int64_t>::min();
  const auto high = std::numeric_limits<std::int64_t>::max();
  for (int i = 0; i < 4; ++i) (void)rng.randi_range(high, low);
  EXPECT_EQ(rng.randi_range(high, high), high);
  EXPECT_EQ(rng.randi_range(low, low), low);
}

TEST(Random, RandfStaysInTheHalfOpenUnitInterval) {
  RandomNumberGenerator rng;
  rng.seed_from_text("reals");
  double low = 1.0, high = 0.0, sum = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double v = rng.randf();
    low = std::min(low, v);
    high = std::max(high, v);
    sum += v;
  }
  EXPECT_GE(low, 0.0);
  EXPECT_LT(high, 1.0);
  EXPECT_LT(low, 0.001);
  EXPECT_GT(high, 0.999);
  EXPECT_NEAR(sum / n, 0.5, 0.01);
  for (int i = 0; i < 1000; ++i) {
    const double v = rng.randf_range(1.0, 2.0);
    EXPECT_TRUE(v >= 1.0 && v < 2.0) << v;
  }
}

}  // namespace
