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

// Ranges of up to 2^32 values keep the draws they have always had (deals made from a seed must
// not change); wider ranges draw over all of their values, not only the lowest 2^32.
TEST(Random, RandiRangeKeepsNarrowSequencesAndCoversWideRanges) {
  RandomNumberGenerator rng;
  rng.seed(7);
  std::vector<std::int64_t> narrow;
  for (int i = 0; i < 6; ++i) narrow.push_back(rng.randi_range(-3, 9));
  for (int i = 0; i < 2; ++i) narrow.push_back(rng.randi_range(10, 10 + 0xffffffffLL));
  for (int i = 0; i < 3; ++i) narrow.push_back(rng.randi_range(0, 999999));
  EXPECT_EQ(narrow, (std::vector<std::int64_t>{5, -1, -2, 7, 0, 6, 1844530371, 2575214022,
                                               957617, 908386, 444512}));

  const auto low = std::numeric_limits<std::int64_t>::min();
  const auto high = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t from, to;
  };
  for (const Case c : {Case{0, std::int64_t{1} << 40}, Case{-(std::int64_t{1} << 36), 5},
                       Case{low, high}, Case{high, low + 1}}) {
    const auto from = std::min(c.from, c.to), to = std::max(c.from, c.to);
    const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    int upper_half = 0;
    for (int i = 0; i < 200; ++i) {
      const std::int64_t v = rng.randi_range(c.from, c.to);
      ASSERT_TRUE(v >= from && v <= to) << v;
      if (static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(from) > span / 2)
        ++upper_half;
    }
    // About half of the draws land in the upper half of the range, far above 2^32.
    EXPECT_GT(upper_half, 60) << c.from << ".." << c.to;
    EXPECT_LT(upper_half, 140) << c.from << ".." << c.to;
  }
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
