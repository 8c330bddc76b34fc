// Picture decoding: any bytes give a picture or a refusal, and a picture that decodes survives
// being written and read back unchanged.
#include <zlib.h>

#include <vector>

#include "engine/io/image.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

namespace {

// Mutations nearly always break a chunk's checksum, and the decoder refuses such a chunk before
// it reads the content; a copy with every checksum made right again reaches the content too.
std::vector<std::uint8_t> with_checksums_fixed(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> fixed(bytes.begin(), bytes.end());
  std::size_t at = 8;  // past the signature
  while (at + 12 <= fixed.size()) {
    const std::size_t length = (std::size_t{fixed[at]} << 24) | (std::size_t{fixed[at + 1]} << 16) |
                               (std::size_t{fixed[at + 2]} << 8) | fixed[at + 3];
    if (length > fixed.size() - at - 12) break;
    const uLong crc = ::crc32(0, fixed.data() + at + 4, static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i)
      fixed[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += length + 12;
  }
  return fixed;
}

// A picture that decodes must be whole and survive a write and a read.
void check_decoded(std::span<const std::uint8_t> bytes) {
  const auto image = Image::load_memory(bytes, "fuzz input");
  if (!image) return;
  fuzz::require(!image->empty(), "a decoded picture has no pixels");
  fuzz::require(image->data().size() == std::size_t(image->width()) * image->height() * 4,
                "a decoded picture's pixels do not fill it");
  // Re-encoding large pictures costs more than it finds.
  if (std::size_t(image->width()) * image->height() > 256 * 256) return;
  const auto png = image->encode_png();
  const auto again = Image::load_memory(png, "re-encoded");
  fuzz::require(again && again->width() == image->width() && again->height() == image->height() &&
                    std::equal(again->data().begin(), again->data().end(), image->data().begin()),
                "a decoded picture does not survive a write and a read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  const std::span input(data, size);
  check_decoded(input);
  const std::vector<std::uint8_t> repaired = with_checksums_fixed(input);
  if (!std::equal(repaired.begin(), repaired.end(), input.begin())) check_decoded(repaired);
  return 0;
}
