#include "engine/io/base64.hpp"

#include <array>

namespace vorlin {

namespace {

constexpr std::string_view STANDARD_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for characters outside the alphabet. The URL-safe form differs in two characters only.
constexpr std::array<int, 256> decode_table(char c62, char c63) {
  std::array<int, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 62; ++i) table[static_cast<unsigned char>(STANDARD_ALPHABET[i])] = i;
  table[static_cast<unsigned char>(c62)] = 62;
  table[static_cast<unsigned char>(c63)] = 63;
  return table;
}

constexpr auto STANDARD_TABLE = decode_table('+', '/');
constexpr auto URL_TABLE = decode_table('-', '_');

// Decodes unpadded text; a length of 1 modulo 4 cannot come from any input. Only the canonical
// spelling is taken: the bits of the last character that fall past the final byte must be zero,
// so that each byte string has exactly one text.
std::optional<std::vector<std::uint8_t>> decode_unpadded(std::string_view text,
                                                         const std::array<int, 256>& table) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
    }
  }
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;
  return out;
}

// Strips correct padding: the text is a whole number of quads and has at most two '=' at the end.
std::optional<std::string_view> strip_padding(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  return text.substr(0, text.size() - pad);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += STANDARD_ALPHABET[(v >> shift) & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += STANDARD_ALPHABET[(v >> 18) & 63];
    out += STANDARD_ALPHABET[(v >> 12) & 63];
    out += rest == 2 ? STANDARD_ALPHABET[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  const auto body = strip_padding(text);
  if (!body) return std::nullopt;
  return decode_unpadded(*body, STANDARD_TABLE);
}

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) {
  if (text.size() % 4 == 0) {
    const auto body = strip_padding(text);
    if (!body) return std::nullopt;
    text = *body;
  }
  return decode_unpadded(text, URL_TABLE);
}

std::optional<std::string> base64url_decode_text(std::string_view text) {
  auto bytes = base64url_decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace vorlin
