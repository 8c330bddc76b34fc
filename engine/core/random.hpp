// The tree's one random generator. Written out in full (FNV-1a seeding, PCG32 stream,
// unbiased bounded draws) so that every peer, on any platform, draws the same numbers
// and shuffles identically from the same seed text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vorlin {

// 64-bit FNV-1a of the bytes of a text.
std::uint64_t hash_text(std::string_view text);

class RandomNumberGenerator {
 public:
  RandomNumberGenerator() { seed(0x853c49e6748fea9bULL); }

  void seed(std::uint64_t seed);
  // Re-seeds from the hash of a text: the same text gives the same sequence everywhere.
  void seed_from_text(std::string_view text) { seed(hash_text(text)); }
  // Seeds from the system clock and address entropy.
  void randomize();

  // Uniform 32-bit value.
  std::uint32_t next_u32();
  // Uniform 64-bit value from two 32-bit draws, the high half first.
  std::uint64_t next_u64();
  // Uniform in [0, bound) without modulo bias; bound 0 gives 0.
  std::uint32_t bounded(std::uint32_t bound);
  // Uniform integer in [from, to] (either order).
  std::int64_t randi_range(std::int64_t from, std::int64_t to);
  // Uniform real in [0, 1).
  double randf();
  // Uniform real in [from, to).
  double randf_range(double from, double to) { return from + (to - from) * randf(); }

  // Fisher-Yates shuffle driven by this generator, from the last element down.
  template <class T>
  void shuffle(std::span<T> items) {
    for (size_t i = items.size(); i > 1; --i) {
      const size_t j = bounded(static_cast<std::uint32_t>(i));
      using std::swap;
      swap(items[i - 1], items[j]);
    }
  }

 private:
  // Uniform in [0, max] without modulo bias, for ranges wider than 32 bits.
  std::uint64_t bounded64(std::uint64_t max);

  std::uint64_t state_ = 0;
  std::uint64_t inc_ = 0;
};

}  // namespace vorlin
