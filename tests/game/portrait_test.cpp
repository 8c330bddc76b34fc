/*
 * Checks how a seat's portrait gets its colours and picture. Recolouring is tried alone first, on
 * tiny pictures that picture_of builds from hex texts and pixels_of turns back into texts. The
 * fixture's tests then drive a whole Portrait, calling set_room_color before set_image_text
 * because the loaded picture is painted in the seat colour, and read the result from the sprite's
 * texture. Calls that fail must log an error and leave what was shown before.
 */
#include "game/table/portrait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

// Pictures written as "rrggbbaa" texts, row by row from the top.
Image picture_of(int width, int height, const std::vector<std::string>& pixels) {
  // Needs at most width times height texts of eight digits each. Channel c of pixel i goes to byte
  // 4 * i + c and comes from digits 2c and 2c + 1: in "808080ff", channel 3 reads "ff", which is
  // 255.
  Image image(width, height);
  auto bytes = image.data();
  for (size_t i = 0; i < pixels.size(); ++i)
    for (size_t c = 0; c < 4; ++c)
      bytes[4 * i + c] =
          static_cast<std::uint8_t>(std::stoi(pixels[i].substr(2 * c, 2), nullptr, 16));
  return image;
}

std::vector<std::string> pixels_of(const Image& image) {
  std::vector<std::string> out;
  const auto bytes = image.data();
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    // Eight digits and the closing zero. The digits come out in lower case, so the expected texts
    // must be lower case too.
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", bytes[i], bytes[i + 1], bytes[i + 2],
                  bytes[i + 3]);
    out.emplace_back(text);
  }
  return out;
}

// Rows are stored from the top, four bytes a pixel: in a picture 256 wide, (10, 10) starts at byte
// 4 * (10 * 256 + 10) = 10280. x and y must lie inside the picture.
std::array<int, 4> rgba_at(const Image& image, int x, int y) {
  const auto bytes = image.data();
  const size_t i = 4 * (static_cast<size_t>(y) * image.width() + x);
  return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

constexpr const char* seat_2_paint = "d93945";
const std::string P = "d93945ff";  // what painted pixels become
const std::string W = "ffffffff", K = "000000ff", T = "00000000";

struct RecolorCase {
  const char* what;
  int width, height;
  std::vector<std::string> in, out;
};

// The walk paints transparent black pixels until it meets another colour, which becomes the key;
// from then on only pixels equal to the key are painted. In the second case the two leading T are
// painted, 808080ff becomes the key and is painted, and the last T stays.
TEST(PortraitRecolor, KeyColourWalk) {
  const std::vector<RecolorCase> cases = {
      {"opaque white around a black figure",
       3,
       3,
       {W, W, W, W, K, W, W, W, W},
       {P, P, P, P, K, P, P, P, P}},
      {"transparent black before the first grey is painted, after it is not",
       4,
       1,
       {T, T, "808080ff", T},
       {P, P, P, T}},
      {"the key inside the figure is painted; one step off is not",
       3,
       2,
       {T, T, "808080ff", "10101080", "808080ff", "818080ff"},
       {P, P, P, "10101080", P, "818080ff"}},
      {"a wholly transparent picture becomes a square of the seat colour",
       2,
       2,
       {T, T, T, T},
       {P, P, P, P}},
      {"transparent white is a colour of its own and becomes the key",
       3,
       1,
       {"ffffff00", T, "ffffff00"},
       {P, T, P}},
      {"the walk goes row by row: the key is found on the second row",
       2,
       2,
       {T, T, K, W},
       {P, P, P, W}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = picture_of(c.width, c.height, c.in);
    recolor_background(image, Color::hex(seat_2_paint));
    EXPECT_EQ(pixels_of(image), c.out);
  }
}

// Gives each test a fresh Portrait and a scratch folder. The folder's name holds only the process
// id, which is enough because tests in one process run one after another and each removes it.
class PortraitTest : public ::testing::Test {
 protected:
  // The final 0 keeps a resource folder already set in the environment.
  static void SetUpTestSuite() { ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0); }

  PortraitTest()
      : dir_(fs::temp_directory_path() / ("vorlin-portrait-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~PortraitTest() override { fs::remove_all(dir_); }

  // Follows the sprite's current texture at each call, so it gives the picture set last. A picture
  // must have been loaded before.
  const Image& shown() const { return portrait_.picture().texture()->image(); }

  fs::path dir_;
  Portrait portrait_;
};

TEST_F(PortraitTest, SeatColoursNameAndHiddenScoreLabels) {
  portrait_.set_player_name("Player 2");
  // The first colour is the one pictures are painted with, kept as new_color; the second goes to
  // the room's material.
  ASSERT_TRUE(portrait_.set_room_color("d93945", "d32935"));
  EXPECT_EQ(portrait_.player_name_label().text(), "Player 2");
  EXPECT_EQ(portrait_.room().material_override()->albedo_color, Color::hex("d32935"));
  EXPECT_EQ(portrait_.new_color(), Color::hex("d93945"));

  // The child names are checked against the accessors, so renaming a node breaks lookups by name
  // and this test.
  EXPECT_EQ(portrait_.get_node("PlayerNameLabel"), &portrait_.player_name_label());
  EXPECT_EQ(portrait_.get_node("CenterMatScore"), &portrait_.center_mat_score());
  EXPECT_EQ(portrait_.get_node("ScorePileScore"), &portrait_.score_pile_score());
  EXPECT_EQ(portrait_.get_node("TotalScore"), &portrait_.total_score());
  for (Label3D* label :
       {&portrait_.center_mat_score(), &portrait_.score_pile_score(), &portrait_.total_score()})
    EXPECT_FALSE(label->visible()) << label->name();
  EXPECT_TRUE(portrait_.player_name_label().visible());

  LogCapture capture;
  // The first colour is valid and the second is not, yet neither is applied: both must be read
  // before either is stored.
  EXPECT_FALSE(portrait_.set_room_color("3fbcef", "not a colour"));
  EXPECT_TRUE(capture.contains("not a colour", LogLevel::ERROR));
  EXPECT_EQ(portrait_.room().material_override()->albedo_color, Color::hex("d32935"));
  EXPECT_EQ(portrait_.new_color(), Color::hex("d93945"));
}

// A 512 x 512 file: white background, a black square in the middle, and in the bottom-right
// corner a one-pixel white and black checkerboard. Scaled first, the checkerboard would turn grey
// and never match the key; recoloured first, it averages the seat colour with black.
TEST_F(PortraitTest, PictureFileIsRecolouredThenScaledTo256) {
  // The first pixel is white, so white is the key and black stays. Halving maps (10, 10) to about
  // (20, 20) in the background, (128, 128) to (256, 256) in the square and (240, 240) to (480,
  // 480) in the checkerboard.
  Image picture(512, 512, Color::hex("ffffff"));
  for (int y = 128; y < 384; ++y)
    for (int x = 128; x < 384; ++x) picture.set_pixel(x, y, Color::hex("000000"));
  for (int y = 448; y < 512; ++y)
    for (int x = 448; x < 512; ++x)
      if ((x + y) % 2) picture.set_pixel(x, y, Color::hex("000000"));
  const fs::path file = dir_ / "screenshot.png";
  ASSERT_TRUE(picture.save_png(file));

  ASSERT_TRUE(portrait_.set_room_color(seat_2_paint, "d32935"));
  ASSERT_TRUE(portrait_.set_image_text(file.string()));
  ASSERT_EQ(shown().width(), 256);
  ASSERT_EQ(shown().height(), 256);
  EXPECT_EQ(rgba_at(shown(), 10, 10), (std::array<int, 4>{0xd9, 0x39, 0x45, 255}));
  EXPECT_EQ(rgba_at(shown(), 128, 128), (std::array<int, 4>{0, 0, 0, 255}));
  // Each 2 x 2 block holds two painted and two black pixels, so red comes to about 217 / 2 = 108.
  // The tolerance of 3 leaves room for rounding and the scaling filter.
  const auto mixed = rgba_at(shown(), 240, 240);
  EXPECT_NEAR(mixed[0], 0xd9 / 2, 3);
  EXPECT_NEAR(mixed[1], 0x39 / 2, 3);
  EXPECT_NEAR(mixed[2], 0x45 / 2, 3);
  EXPECT_EQ(mixed[3], 255);
}

TEST_F(PortraitTest, PackagedCpuPictureIsShownWithTheSeatColour) {
  ASSERT_TRUE(portrait_.set_room_color("3fbcef", "29b4ed"));
  ASSERT_TRUE(portrait_.set_image_text("assets/images/cpu_players/cpu_3.png"));
  ASSERT_EQ(shown().width(), 256);
  // The corner takes the seat colour because the walk starts there, and the first pixel is painted
  // whether it is transparent black or the key.
  EXPECT_EQ(rgba_at(shown(), 0, 0), (std::array<int, 4>{0x3f, 0xbc, 0xef, 255}));
}

TEST_F(PortraitTest, PictureThatCannotBeLoadedLeavesTheShownOne) {
  ASSERT_TRUE(portrait_.set_room_color(seat_2_paint, "d32935"));
  ASSERT_TRUE(portrait_.set_image_text("assets/images/cpu_players/cpu_1.png"));
  // The texture itself is kept for comparison, so a failed load may not even swap in a new texture
  // with the same pixels.
  const auto before = portrait_.picture().texture();

  ASSERT_TRUE(write_file_atomic(dir_ / "broken.png", std::string_view("not a picture")));

  LogCapture capture;
  EXPECT_FALSE(portrait_.set_image_text((dir_ / "missing.png").string()));
  EXPECT_FALSE(portrait_.set_image_text((dir_ / "broken.png").string()));
  EXPECT_EQ(portrait_.picture().texture(), before);
  // One error for the absent file and one for the bytes that do not decode.
  EXPECT_EQ(capture.count(LogLevel::ERROR), 2u);
}

}  // namespace
