// A 64-bit fingerprint of what a frame would show, built from the values that decide its pixels.
// Two frames with the same fingerprint look the same, so the second need not be drawn. Mixing
// works a word at a time: a frame's UI vertices are some hundred kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace vorlin {

class FrameDigest {
 public:
  void add_bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
  }
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void add(const T& value) { add_bytes(&value, sizeof(T)); }
  void add_text(std::string_view text) { add_bytes(text.data(), text.size()); }
  std::uint64_t value() const { return state_; }

 private:
  void mix(std::uint64_t word) {
    // One round of a multiply-xorshift mixer per word (as in splitmix64).
    state_ ^= word + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
    state_ *= 0xbf58476d1ce4e5b9ULL;
    state_ ^= state_ >> 31;
  }
  std::uint64_t state_ = 0x84222325cbf29ce4ULL;
};

}  // namespace vorlin
