// The game's folders stand in layers (docs/architecture.md): a file includes from its own folder,
// from lower layers and from the engine, never from a folder on its own layer or above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Lowest first. Files at the top of game/ (shared facts) are layer 0 and include no folder.
const std::map<std::string, int> LAYERS = {
    {"", 0},       {"profile", 1},  {"shell", 2}, {"audio", 2}, {"presentation", 2},
    {"online", 3}, {"table", 4},    {"moves", 5}, {"seat", 6},  {"character", 7},
    {"help", 7},   {"settings", 7}, {"play", 8},  {"lobby", 9}, {"sample", 9},
    {"arena", 9},  {"flow", 10},
};

// The folder under game/ that `path` (relative to game/) lies in; "" for the top.
std::string folder_of(const fs::path& relative) {
  const auto first = relative.begin();
  return std::next(first) == relative.end() ? std::string() : first->string();
}

TEST(LayerOrder, NoGameFileIncludesFromItsOwnLayerOrAbove) {
  const fs::path game = fs::path(VORLIN_SOURCE_DIR) / "game";
  const std::regex include(R"re(^#include "game/([a-z_]+)/)re");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    const std::string from = folder_of(fs::relative(path, game));
    ASSERT_TRUE(LAYERS.contains(from)) << "folder game/" << from << " has no layer yet";
    ++files;
    std::ifstream in(path);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, include)) continue;
      const std::string to = match[1];
      if (to == from) continue;
      ASSERT_TRUE(LAYERS.contains(to)) << line;
      EXPECT_LT(LAYERS.at(to), LAYERS.at(from))
          << "game/" << fs::relative(path, game).string() << ": " << line;
    }
  }
  EXPECT_GT(files, 100) << "the game's sources were not found under " << game;
}

}  // namespace
