// The build draws the packaged pictures with the art generator; a generator that writes a blank,
// truncated or repeated picture must fail here rather than on the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/io/image.hpp"

using namespace vorlin;

namespace {

struct Expected {
  std::string path;
  int width, height;
};

std::vector<Expected> packaged_pictures() {
  std::vector<Expected> all;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 8; ++y)
      all.push_back({"assets/images/card_faces/" + std::to_string(x) + "_" + std::to_string(y) +
                         ".png",
                     256, 384});
  for (int n = 1; n <= 4; ++n) {
    all.push_back({"assets/images/card_backs/back_" + std::to_string(n) + ".png", 256, 384});
    all.push_back({"assets/images/cpu_players/cpu_" + std::to_string(n) + ".png", 256, 256});
  }
  all.push_back({"assets/images/default_player.png", 256, 256});
  return all;
}

TEST(PackagedPictures, EveryPictureIsThereWholeDrawnAndDifferent) {
  const std::filesystem::path resources = VORLIN_TEST_RESOURCES;
  std::set<std::vector<std::uint8_t>> seen;
  for (const Expected& e : packaged_pictures()) {
    const auto image = Image::load_file(resources / e.path);
    ASSERT_TRUE(image.has_value()) << e.path;
    EXPECT_EQ(image->width(), e.width) << e.path;
    EXPECT_EQ(image->height(), e.height) << e.path;
    const auto px = image->data();
    std::set<std::vector<std::uint8_t>> colours;
    for (size_t i = 0; i + 4 <= px.size() && colours.size() < 3; i += 4 * 97)
      colours.insert({px[i], px[i + 1], px[i + 2], px[i + 3]});
    EXPECT_GE(colours.size(), 3u) << e.path << " looks blank";
    EXPECT_TRUE(seen.insert(std::vector<std::uint8_t>(px.begin(), px.end())).second)
        << e.path << " repeats an earlier picture";
  }
}

}  // namespace
