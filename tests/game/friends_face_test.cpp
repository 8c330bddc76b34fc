// Faces that travel between players: what a player sends, and what a peer makes of a stored
// value, friendly or hostile.
#include <gtest/gtest.h>

#include <random>

#include <nlohmann/json.hpp>

#include "engine/io/base64.hpp"
#include "game/friends/player_face.hpp"

using namespace vorlin;
using nlohmann::json;

namespace {

// With noise, each byte comes from a generator with a fixed seed: the picture hardly compresses,
// so its PNG is far larger than that of the flat colour, and it is the same in each run.
std::vector<std::uint8_t> png_of(int width, int height, bool noise = false) {
  Image picture(width, height, {0.8f, 0.3f, 0.2f, 1.0f});
  if (noise) {
    std::mt19937 random(5);
    for (std::uint8_t& byte : picture.data()) byte = static_cast<std::uint8_t>(random());
  }
  return picture.encode_png();
}

// Builds the stored value by hand, so tests can hand read_face pictures that face_storage_value
// would scale or refuse.
std::string stored(std::span<const std::uint8_t> bytes) {
  return json{{"png", base64_encode(bytes)}}.dump();
}

// A PNG's signature and header claiming these dimensions, and nothing after.
std::vector<std::uint8_t> header_only(std::uint32_t width, std::uint32_t height) {
  // The first 33 bytes are the 8-byte signature and the 25-byte header chunk. Width starts at byte
  // 16 and height at byte 20, highest byte first: 60000 is written as 00 00 EA 60.
  std::vector<std::uint8_t> png = png_of(256, 256);
  png.resize(33);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  return png;
}

}  // namespace

TEST(PlayerFace, TheProfilesPictureTravelsAs256By256AndComesBackWhole) {
  const std::optional<std::string> value = face_storage_value(png_of(256, 256));
  ASSERT_TRUE(value);
  const std::optional<Image> face = read_face(*value, "a friend");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width(), 256);
  EXPECT_NEAR(face->get_pixel(100, 100).r, 0.8f, 0.01f);

  // Both sides change here: 512 shrinks and 300 does too, so a height of 256 shows that the
  // proportions are not kept.
  const std::optional<std::string> scaled = face_storage_value(png_of(512, 300));
  ASSERT_TRUE(scaled) << "another size is scaled before it is sent";
  EXPECT_EQ(read_face(*scaled, "a friend")->height(), 256);

  EXPECT_FALSE(face_storage_value(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(face_storage_value(png_of(256, 256, true)))
      << "a picture too large to send is not sent";
}

TEST(PlayerFace, AHostileOrDamagedFaceIsRefusedAndTheDefaultShown) {
  std::vector<std::uint8_t> truncated = png_of(256, 256);
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> damaged = png_of(256, 256);
  // Starting at byte 40 leaves the signature and header intact, so the damage shows up only when
  // the picture's data is decoded.
  for (std::size_t i = 40; i < damaged.size(); i += 7) damaged[i] ^= 0x5a;
  const std::string huge_value = stored(std::vector<std::uint8_t>(400 * 1024, 7));
  struct Case {
    const char* what;
    std::string value;
  };
  // The 128x128 picture is sound in itself: a sender scales other sizes, but a reader refuses
  // them.
  const Case cases[] = {
      {"no JSON", "not json"},
      {"no picture", R"({"face":"x"})"},
      {"not base64", R"({"png":"%%%%"})"},
      {"not a PNG", stored(std::vector<std::uint8_t>(64, 0xff))},
      {"another size", stored(png_of(128, 128))},
      {"a header claiming 60000x60000", stored(header_only(60000, 60000))},
      {"a header alone", stored(header_only(256, 256))},
      {"cut short", stored(truncated)},
      {"damaged", stored(damaged)},
      {"too many bytes", stored(png_of(256, 256, true))},
      {"a huge value", huge_value},
  };
  // Capturing starts before the first refusal, since the line looked for below is written inside
  // the loop.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_face(c.value, "player 7"));
  }
  // (Repeats of one line are summarised on standard error, so the first is looked for.)
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "the face of player 7 is refused (it holds no picture)"),
            std::string::npos);
}
