/*
 * Tests for Image, covering the PNG round trip, refusal of bad input, resource lookup, pixel
 * access, resizing and flipping. The ImageTest fixture gives a test a fresh folder and a small
 * sample picture, which the file tests save, damage or resize before handing it back to the
 * loader. A refusal shows up twice, as std::nullopt from the call and as an ERROR line in a
 * LogCapture. The capture has to exist before the call whose line it should hold.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

class ImageTest : public ::testing::Test {
 protected:
  ImageTest() {
    // The process id and the test name keep test processes running side by side out of each
    // other's folders. The remove_all below clears what an earlier run with the same id may have
    // left.
    dir = fs::temp_directory_path() /
          ("vorlin-image-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ImageTest() override { fs::remove_all(dir); }

  // 3 x 2 with a different colour and alpha in every pixel.
  static Image sample() {
    Image image(3, 2);
    // Alpha runs from 1/6 at (0, 0) to 6/6 at (2, 1), so no pixel is fully transparent and a
    // swapped or lost one shows up in a comparison.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        image.set_pixel(x, y, Color{x / 2.0, y / 1.0, 0.2, (1 + x + 3 * y) / 6.0});
    return image;
  }

  // The span only views the string's bytes, so the string must outlive it; a temporary argument
  // lasts until the end of the calling expression.
  static std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }

  fs::path dir;
};

// Sizes are compared first because the three-iterator std::equal reads b for as long as a lasts. A
// failed ASSERT leaves this helper, not the test that called it.
void expect_same_pixels(const Image& a, const Image& b) {
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  EXPECT_TRUE(std::equal(a.data().begin(), a.data().end(), b.data().begin()));
}

TEST_F(ImageTest, PngRoundTripsThroughBytesAndFiles) {
  const Image image = sample();
  const auto png = image.encode_png();
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  const auto from_bytes = Image::load_memory(png);
  ASSERT_TRUE(from_bytes);
  expect_same_pixels(*from_bytes, image);

  const fs::path path = dir / "sub" / "screenshot.png";
  ASSERT_TRUE(image.save_png(path));
  const auto from_file = Image::load_file(path);
  ASSERT_TRUE(from_file);
  expect_same_pixels(*from_file, image);
  // The fixture never makes "sub", so save_png has to create it, and a count of 1 shows that no
  // temporary file stays beside the picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(ImageTest, BrokenPicturesGiveNothingAndALineNamingTheSource) {
  // Both iterators must come from one vector, hence the named local; two encode_png() calls would
  // give iterators into different buffers.
  const std::string png = [] {
    const auto bytes = sample().encode_png();
    return std::string(bytes.begin(), bytes.end());
  }();
  ASSERT_TRUE(write_file_atomic(dir / "garbage.png", std::string_view("not a picture at all")));
  ASSERT_TRUE(write_file_atomic(dir / "truncated.png", png.substr(0, png.size() / 2)));
  ASSERT_TRUE(write_file_atomic(dir / "empty.png", std::string_view()));
  LogCapture capture;
  for (const char* name : {"garbage.png", "truncated.png", "empty.png", "missing.png"}) {
    capture.clear();
    EXPECT_EQ(Image::load_file(dir / name), std::nullopt) << name;
    EXPECT_TRUE(capture.contains(name, LogLevel::ERROR)) << name;
  }
  capture.clear();
  EXPECT_EQ(Image::load_memory(bytes_of("xx"), "avatar of abc"), std::nullopt);
  EXPECT_TRUE(capture.contains("avatar of abc", LogLevel::ERROR));
}

// Only PNG is decoded: the beginnings of other formats, a JPEG among them short enough to have
// tripped a JPEG decoder, are refused with a line and never reach one.
TEST_F(ImageTest, FormatsOtherThanPngAreRefusedWithALine) {
  // The jpeg and bmp entries pass a length because a bare literal would be cut at its first zero
  // byte.
  const std::pair<const char*, std::string> others[] = {
      {"jpeg", std::string("\xff\xd8\xff\xdb\x00\x43\x00\x01\x01", 9)},
      {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
      {"bmp", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0", 26)},
      {"png signature alone", std::string("\x89PNG\r\n\x1a\n", 8)}};
  for (const auto& [name, bytes] : others) {
    LogCapture capture;
    EXPECT_EQ(Image::load_memory(bytes_of(bytes), name), std::nullopt) << name;
    EXPECT_TRUE(capture.contains("not a PNG picture", LogLevel::ERROR)) << name;
    ASSERT_TRUE(write_file_atomic(dir / "other", bytes));
    EXPECT_EQ(Image::probe_file(dir / "other"), std::nullopt) << name;
  }
}

TEST_F(ImageTest, AbsurdlyLargePicturesAreRefusedBeforeDecoding) {
  // A PNG signature and a header claiming 100000 x 100000 pixels, with no data.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // A PNG chunk opens with its data length as four big-endian bytes, here 0x0d = 13, followed by
  // its type.
  png += std::string("\0\0\0\x0dIHDR", 8);
  // Width and height are 0x000186a0 = 65536 + 34464 = 100000 each, then depth 8 and colour type 6
  // (RGBA). Decoded at 4 bytes a pixel, that would take 40 GB.
  png += std::string("\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 13);
  png += std::string("\0\0\0\0", 4);
  LogCapture capture;
  EXPECT_EQ(Image::load_memory(bytes_of(png), "bomb"), std::nullopt);
  EXPECT_TRUE(capture.contains("too large", LogLevel::ERROR));
}

// A picture file of 64 GB (sparse: its header is real, the rest never written): its size is read
// from the header alone, and loading it is refused with a line instead of ending the game.
TEST_F(ImageTest, AHugePictureFileIsProbedByItsHeaderAndRefusedWhole) {
  const auto path = dir / "avatar.png";
  ASSERT_TRUE(sample().save_png(path));
  // The ULL suffix matters: 64 << 30 is 2^36, which overflows a 32-bit int.
  std::filesystem::resize_file(path, 64ULL << 30);
  LogCapture capture;
  const auto size = Image::probe_file(path);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, sample().width());
  EXPECT_EQ(size->height, sample().height());
  EXPECT_EQ(Image::load_file(path), std::nullopt);
  EXPECT_TRUE(capture.contains("avatar.png", LogLevel::ERROR));

  // Headers that claim what no PNG holds are not pictures, whatever follows them.
  std::string png(reinterpret_cast<const char*>(sample().encode_png().data()), 33);
  // The 33 bytes are the signature (8) and the IHDR chunk (4 length, 4 type, 13 data, 4 checksum).
  // Its data starts at 16, so width, height and depth fill 16 to 24 and the colour type is at 25.
  png[25] = 5;  // no such colour type
  // The unnamed stream closes at the end of this statement, so the bytes are on file before
  // probe_file opens it.
  std::ofstream(dir / "odd.png", std::ios::binary) << png;
  EXPECT_EQ(Image::probe_file(dir / "odd.png"), std::nullopt);
}

TEST_F(ImageTest, PackagedResourcesLoadByRelativeName) {
  const char* old = std::getenv("VORLIN_RESOURCES");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards old serves only
  // as a flag for whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("VORLIN_RESOURCES", dir.c_str(), 1);
  ASSERT_TRUE(sample().save_png(dir / "assets/images/cpu_players/cpu_3.png"));
  LogCapture capture;
  const auto loaded = Image::load_resource("assets/images/cpu_players/cpu_3.png");
  const auto escaped = Image::load_resource("../cpu_3.png");
  // Restored ahead of the assertion on loaded, since a failing ASSERT returns at once and would
  // skip it.
  if (old)
    ::setenv("VORLIN_RESOURCES", saved.c_str(), 1);
  else
    ::unsetenv("VORLIN_RESOURCES");
  ASSERT_TRUE(loaded);
  expect_same_pixels(*loaded, sample());
  EXPECT_EQ(escaped, std::nullopt);
  EXPECT_TRUE(capture.contains("../cpu_3.png", LogLevel::ERROR));
}

TEST_F(ImageTest, PixelsClampAndStayInsideThePicture) {
  Image image(2, 2, Color{0, 0, 1, 1});
  image.set_pixel(1, 0, Color{2.0, -1.0, 0.5, 1.0});
  // 2.0 clamps to ff, -1.0 to 00, and 0.5 * 255 = 127.5 rounds up to 128 = 80.
  EXPECT_EQ(image.get_pixel(1, 0).to_hex(true), "ff0080ff");
  EXPECT_EQ(image.get_pixel(0, 1).to_hex(true), "0000ffff");

  LogCapture capture;
  image.set_pixel(2, 0, Color{1, 1, 1, 1});
  image.set_pixel(0, -1, Color{1, 1, 1, 1});
  EXPECT_EQ(image.get_pixel(0, 2), (Color{0, 0, 0, 0}));
  // Two writes and one read outside the picture, one line apiece; the read yields transparent
  // black.
  EXPECT_EQ(capture.count(LogLevel::ERROR), 3u);
  EXPECT_EQ(image.get_pixel(0, 0).to_hex(true), "0000ffff");
  EXPECT_EQ(image.get_pixel(1, 1).to_hex(true), "0000ffff");

  EXPECT_TRUE(Image(0, 5).empty());
  EXPECT_TRUE(Image(-1, -1).empty());
}

TEST_F(ImageTest, ResizeInterpolatesWithoutTransparentBleeding) {
  Image ramp(2, 1);
  ramp.set_pixel(0, 0, Color{0, 0, 0, 1});
  ramp.set_pixel(1, 0, Color{1, 1, 1, 1});
  ramp.resize(4, 1);
  ASSERT_EQ(ramp.width(), 4);
  // Pixel centres map back to (x + 0.5) / 2 - 0.5 = -0.25, 0.25, 0.75 and 1.25, and the outer two
  // are held at the end pixels.
  const double expected[] = {0.0, 0.25, 0.75, 1.0};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(ramp.get_pixel(x, 0).r, expected[x], 1.5 / 255) << x;

  // An opaque red pixel beside a transparent blue one: the blue must not tint the red.
  Image edge(2, 1);
  edge.set_pixel(0, 0, Color{1, 0, 0, 1});
  edge.set_pixel(1, 0, Color{0, 0, 1, 0});
  edge.resize(4, 1);
  // Pixel 3 is left out: it takes its value from the transparent end alone, so its colour carries
  // no meaning. Unweighted blending would give pixel 1 a blue of 0.25.
  for (int x = 0; x < 3; ++x) {
    const Color c = edge.get_pixel(x, 0);
    EXPECT_GT(c.a, 0.0) << x;
    EXPECT_NEAR(c.b, 0.0, 1.0 / 255) << x;
    EXPECT_NEAR(c.r, 1.0, 1.0 / 255) << x;
  }

  Image big(64, 32, Color{0.2, 0.4, 0.6, 1});
  big.resize(8, 4);
  EXPECT_EQ(big.width(), 8);
  EXPECT_EQ(big.height(), 4);
  EXPECT_EQ(big.get_pixel(3, 2).to_hex(), "336699");

  LogCapture capture;
  big.resize(0, 4);
  Image().resize(4, 4);
  // A zero target size and an empty source are refused with one line each, and big keeps its
  // former size.
  EXPECT_EQ(capture.count(LogLevel::ERROR), 2u);
  EXPECT_EQ(big.width(), 8);
}

// Shrinking to the avatar size from any side length keeps the colour: some ratios (350 to 256,
// 1000 to 256) once aborted inside the resampler.
TEST_F(ImageTest, ShrinkingToTheAvatarSizeWorksFromAnySide) {
  // The sides range from one pixel over the target to exactly four times it, with uneven ratios
  // between.
  for (int side : {257, 300, 350, 384, 511, 700, 1000, 1024}) {
    Image square(side, side, Color{0.2, 0.6, 0.4, 1});
    square.resize(256, 256);
    ASSERT_EQ(square.width(), 256) << side;
    ASSERT_EQ(square.height(), 256) << side;
    const Color middle = square.get_pixel(128, 128);
    EXPECT_NEAR(middle.g, 0.6, 0.01) << side;
    EXPECT_NEAR(middle.a, 1.0, 0.01) << side;
  }
}

TEST_F(ImageTest, FlipVerticalSwapsRows) {
  Image image = sample();
  const Color top = image.get_pixel(2, 0), bottom = image.get_pixel(2, 1);
  image.flip_vertical();
  EXPECT_EQ(image.get_pixel(2, 0), bottom);
  EXPECT_EQ(image.get_pixel(2, 1), top);
  Image odd(1, 3);
  odd.set_pixel(0, 0, Color{1, 0, 0, 1});
  odd.flip_vertical();
  EXPECT_EQ(odd.get_pixel(0, 2).to_hex(), "ff0000");
  // With three rows the middle one has no partner and stays put; pixels never set are transparent
  // black.
  EXPECT_EQ(odd.get_pixel(0, 1).to_hex(true), "00000000");
}

}  // namespace
