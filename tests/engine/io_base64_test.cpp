/*
 * Tests the standard base64 encoder and decoder and the URL variant used for tokens. Known pairs
 * and a round trip over all byte values show that both directions agree, and the refusal lists pin
 * down how strict decoding is: malformed text gives no result instead of a best guess.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/io/base64.hpp"

using namespace vorlin;

namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, KnownVectorsBothWays) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(std::string_view(plain)), encoded);
    const auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(as_text(*decoded), plain);
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  // The counter wraps after 255, so the 769 bytes hold each value at least three times. One byte
  // is left over after the groups of three, so padding is covered as well.
  std::vector<std::uint8_t> bytes(256 * 3 + 1);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::string text = base64_encode(std::span<const std::uint8_t>(bytes));
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(base64_decode(text), bytes);
}

TEST(Base64, InvalidTextIsRefused) {
  for (const char* bad : {"Zg=", "Zg", "Z", "Z===", "====", "Zm9v\n", "Zm 9v", "Zm$v", "=Zm9",
                          "Zg==Zg==", "Zm9v====", "Zm-_",
                          // Unused bits set in the last character: "Zh==" and "Zm9=" would
                          // otherwise decode to the same bytes as "Zg==" and "Zm8=".
                          "Zh==", "Z/==", "Zm9="}) {
    EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
  }
}

TEST(Base64, UrlFormDecodesTokenPayloads) {
  // {"uid":"a?b>"} carries the two characters where the alphabets differ.
  const std::string payload = "{\"uid\":\"a?b>\"}";
  // The payload is 14 bytes, two more than a multiple of three, so the encoded text ends in one
  // '=' that the loop below removes.
  std::string url = base64_encode(std::string_view(payload));
  ASSERT_NE(url.find_first_of("+/"), std::string::npos);
  for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
  EXPECT_EQ(base64url_decode_text(url), payload);  // padded
  while (url.back() == '=') url.pop_back();
  EXPECT_EQ(base64url_decode_text(url), payload);  // unpadded, as in a token

  // The URL form refuses '+' and '/', incomplete or misplaced padding, and leftover bits that are
  // not zero. A lone character carries 6 bits, too few for a byte.
  for (const char* bad : {"a", "Zm+v", "Zm9/", "Zg=", "Z=g=", "Zh", "Zm9"})
    EXPECT_EQ(base64url_decode(bad), std::nullopt) << bad;
}

}  // namespace
