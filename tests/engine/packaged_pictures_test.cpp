// The build draws the packaged pictures with the art generator; a generator that writes a blank,
// truncated or repeated picture must fail here rather than on the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/io/image.hpp"

using namespace vorlin;

namespace {

struct Expected {
  std::string path;
  int width, height;
};

// "<folder><n><suffix>", the packaged pictures' naming.
std::string numbered(std::string_view folder, int n, std::string_view suffix = "") {
  std::string name(folder);
  name += std::to_string(n);
  name += suffix;
  return name;
}

std::vector<Expected> packaged_pictures() {
  std::vector<Expected> all;
  // The usual faces and the high-contrast ones, under the same names.
  for (const char* folder : {"assets/images/card_faces/", "assets/images/card_faces_high_contrast/"})
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 8; ++y)
        all.push_back({numbered(numbered(folder, x, "_"), y, ".png"), 256, 384});
  for (int n = 1; n <= 4; ++n) {
    all.push_back({numbered("assets/images/card_backs/back_", n, ".png"), 256, 384});
    all.push_back({numbered("assets/images/cpu_players/cpu_", n, ".png"), 256, 256});
  }
  all.push_back({"assets/images/default_player.png", 256, 256});
  return all;
}

TEST(PackagedPictures, EveryPictureIsThereWholeDrawnAndDifferent) {
  const std::filesystem::path resources = VORLIN_TEST_RESOURCES;
  std::set<std::uint64_t> seen;
  for (const Expected& e : packaged_pictures()) {
    const auto image = Image::load_file(resources / e.path);
    ASSERT_TRUE(image.has_value()) << e.path;
    EXPECT_EQ(image->width(), e.width) << e.path;
    EXPECT_EQ(image->height(), e.height) << e.path;
    const auto px = image->data();
    std::set<std::uint32_t> colours;
    for (size_t i = 0; i + 4 <= px.size() && colours.size() < 3; i += 4 * 97)
      colours.insert(std::uint32_t{px[i]} << 24 | std::uint32_t{px[i + 1]} << 16 |
                     std::uint32_t{px[i + 2]} << 8 | px[i + 3]);
    EXPECT_GE(colours.size(), 3u) << e.path << " looks blank";
    const std::string_view bytes(reinterpret_cast<const char*>(px.data()), px.size());
    EXPECT_TRUE(seen.insert(hash_text(bytes)).second) << e.path << " repeats an earlier picture";
  }
}

}  // namespace
