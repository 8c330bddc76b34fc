// Base64 text for binary data: the standard alphabet with padding (pictures sent to other
// players), and decoding of the unpadded URL-safe form (the payload of a session token).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Standard alphabet; the length must be a multiple of four, with at most two '=' at the end.
// nullopt for any other character (whitespace included), a wrong length or padding, or unused
// bits set in the last character (a non-canonical ending such as "QR==").
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// URL-safe alphabet ('-' and '_'), padding optional; nullopt for invalid or non-canonical text.
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);
// The same, with the bytes as text (a token's JSON payload).
std::optional<std::string> base64url_decode_text(std::string_view text);

}  // namespace vorlin
