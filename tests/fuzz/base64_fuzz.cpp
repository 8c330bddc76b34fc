// Base64 decoding: whatever decodes is the one canonical spelling of its bytes, so encoding the
// bytes again gives the input back.
#include <algorithm>

#include "engine/io/base64.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (const auto bytes = base64_decode(text))
    fuzz::require(base64_encode(std::span<const std::uint8_t>(*bytes)) == text,
                  "standard base64 decodes a text it would not write");
  if (const auto bytes = base64url_decode(text)) {
    std::string url = base64_encode(std::span<const std::uint8_t>(*bytes));
    std::replace(url.begin(), url.end(), '+', '-');
    std::replace(url.begin(), url.end(), '/', '_');
    std::string unpadded = url;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    fuzz::require(text == url || text == unpadded, "URL-safe base64 decodes a non-canonical text");
  }
  return 0;
}
