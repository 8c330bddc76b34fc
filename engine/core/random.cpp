#include "engine/core/random.hpp"

#include <chrono>
#include <string>

namespace vorlin {

std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

void RandomNumberGenerator::seed(std::uint64_t seed) {
  // PCG32 initialisation with a fixed stream.
  state_ = 0;
  inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
  next_u32();
  state_ += seed;
  next_u32();
}

void RandomNumberGenerator::randomize() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  seed(hash_text(std::to_string(now)) ^ reinterpret_cast<std::uintptr_t>(this));
}

std::uint32_t RandomNumberGenerator::next_u32() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

std::uint32_t RandomNumberGenerator::bounded(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Reject the values that would make the modulo uneven.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
  for (;;) {
    const std::uint32_t r = next_u32();
    if (r >= threshold) return r % bound;
  }
}

std::int64_t RandomNumberGenerator::randi_range(std::int64_t from, std::int64_t to) {
  if (from > to) std::swap(from, to);
  // Unsigned arithmetic: the full int64 range would overflow a signed difference.
  const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
  // Ranges of up to 2^32 values take one draw each, as they always have: same-seed deals and
  // every peer's sequence depend on it.
  std::uint64_t offset = 0;
  if (span < 0xffffffffULL)
    offset = bounded(static_cast<std::uint32_t>(span + 1));
  else if (span == 0xffffffffULL)
    offset = next_u32();
  else
    offset = bounded64(span);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + offset);
}

std::uint64_t RandomNumberGenerator::next_u64() {
  const std::uint64_t hi = next_u32();
  return (hi << 32) | next_u32();
}

std::uint64_t RandomNumberGenerator::bounded64(std::uint64_t max) {
  if (max == ~std::uint64_t{0}) return next_u64();
  const std::uint64_t bound = max + 1;
  // As in bounded(): reject the low values that would make the modulo uneven.
  const std::uint64_t threshold = (~bound + 1) % bound;
  for (;;) {
    const std::uint64_t r = next_u64();
    if (r >= threshold) return r % bound;
  }
}

double RandomNumberGenerator::randf() {
  // 53 random bits from two draws.
  const std::uint64_t hi = next_u32() >> 5, lo = next_u32() >> 6;
  return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;
}

}  // namespace vorlin
