/*
 * Turns a profile picture into the JSON text kept in storage, and such text back into an image.
 * Both directions share header_fault(), so the sender refuses by the same size and header rules as
 * the reader. Failures are logged and come back as an empty optional.
 */
#include "game/friends/player_face.hpp"

#include <algorithm>
#include <array>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The base64 text of the largest face and the few bytes of JSON around it.
constexpr std::size_t MOST_VALUE_BYTES = (MOST_FACE_BYTES + 2) / 3 * 4 + 64;

// The caller must make sure that four bytes exist from `at`. The bytes 00 00 01 00 give 256.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// Why these bytes cannot be a face, read from the PNG's header alone; empty when they may.
std::string header_fault(std::span<const std::uint8_t> png) {
  // Tested first, so the size limit holds whatever the bytes are.
  if (png.size() > MOST_FACE_BYTES)
    return std::to_string(png.size()) + " bytes is more than a face may hold";
  // The signature, then the IHDR chunk: length, type, width, height.
  if (png.size() < 24 || !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), png.begin()) ||
      big_endian(png, 12) != 0x49484452u)
    return "it is not a PNG picture";
  // The 24 bytes required above are the 8 of the signature, 4 of length, 4 of type and 4 each for
  // width and height, which puts these at offsets 16 and 20.
  const std::uint32_t width = big_endian(png, 16), height = big_endian(png, 20);
  if (width != FACE_SIDE || height != FACE_SIDE)
    return "it is " + std::to_string(width) + "x" + std::to_string(height) + ", not 256x256";
  return {};
}

}  // namespace

std::optional<std::string> face_storage_value(std::span<const std::uint8_t> picture) {
  std::optional<Image> face = Image::load_memory(picture, "the profile's face picture");
  if (!face || face->empty()) {
    log_error("Profile: the face picture is not sent: it does not decode");
    return std::nullopt;
  }
  // Scaled straight to a square, so a picture of other proportions is stretched and not cropped.
  if (face->width() != FACE_SIDE || face->height() != FACE_SIDE) face->resize(FACE_SIDE, FACE_SIDE);
  const std::vector<std::uint8_t> png = face->encode_png();
  // The picture is encoded afresh, so its final size is known only now; a detailed one may still
  // exceed the limit.
  if (const std::string fault = header_fault(png); !fault.empty()) {
    log_error("Profile: the face picture is not sent: ", fault);
    return std::nullopt;
  }
  return nlohmann::json{{"png", base64_encode(png)}}.dump();
}

std::optional<Image> read_face(std::string_view stored_value, std::string_view whose) {
  auto refuse = [whose](std::string_view why) {
    log_error("Players: the face of ", whose, " is refused (", why, "); the default is shown");
    return std::nullopt;
  };
  // Checked before parsing, so oversized text costs no JSON or base64 work. The limit comes to
  // 163842 / 3 * 4 + 64 = 218520 bytes.
  if (stored_value.size() > MOST_VALUE_BYTES) return refuse("it is too large");
  const std::optional<nlohmann::json> value = parse_json(stored_value);
  const std::optional<std::string> text =
      value && value->is_object() ? json_string(*value, "png") : std::nullopt;
  if (!text) return refuse("it holds no picture");
  const std::optional<std::vector<std::uint8_t>> png = base64_decode(*text);
  if (!png) return refuse("its picture is not base64");
  // The header is judged before decoding, so a small file that declares huge dimensions never
  // reaches the decoder.
  if (const std::string fault = header_fault(*png); !fault.empty()) return refuse(fault);
  std::optional<Image> face = Image::load_memory(*png, "the face of " + std::string(whose));
  if (!face || face->width() != FACE_SIDE || face->height() != FACE_SIDE)
    return refuse("its picture does not decode");
  return face;
}

}  // namespace vorlin
