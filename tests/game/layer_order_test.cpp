// The game's folders stand in layers (docs/architecture.md): a file includes from its own folder,
// from lower layers and from the engine, never from a folder on its own layer or above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Lowest first. Files at the top of game/ (shared facts) are layer 0 and include no folder.
const std::map<std::string, int> LAYERS = {
    {"", 0},       {"profile", 1},  {"shell", 2}, {"audio", 2}, {"presentation", 2},
    {"online", 3}, {"table", 4},    {"moves", 5}, {"seat", 6},  {"character", 7},
    {"help", 7},   {"settings", 7}, {"play", 8},  {"lobby", 9}, {"sample", 9},
    {"arena", 9},  {"flow", 10},
};

// The folder named by an include of a game header in a folder, or none for any other line.
std::optional<std::string> included_folder(std::string_view line) {
  constexpr std::string_view PREFIX = "#include \"game/";
  if (!line.starts_with(PREFIX)) return std::nullopt;
  line.remove_prefix(PREFIX.size());
  const size_t slash = line.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, slash));
}

// The folder under game/ that `path` (relative to game/) lies in; "" for the top.
std::string folder_of(const fs::path& relative) {
  const auto first = relative.begin();
  return std::next(first) == relative.end() ? std::string() : first->string();
}

TEST(LayerOrder, NoGameFileIncludesFromItsOwnLayerOrAbove) {
  const fs::path game = fs::path(VORLIN_SOURCE_DIR) / "game";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    const std::string from = folder_of(fs::relative(path, game));
    ASSERT_TRUE(LAYERS.contains(from)) << "folder game/" << from << " has no layer yet";
    ++files;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const std::optional<std::string> folder = included_folder(line);
      if (!folder) continue;
      const std::string& to = *folder;
      if (to == from) continue;
      ASSERT_TRUE(LAYERS.contains(to)) << line;
      EXPECT_LT(LAYERS.at(to), LAYERS.at(from))
          << "game/" << fs::relative(path, game).string() << ": " << line;
    }
  }
  EXPECT_GT(files, 100) << "the game's sources were not found under " << game;
}

}  // namespace
