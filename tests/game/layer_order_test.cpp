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
    {"", 0},         {"model", 1},        {"profile", 2},   {"shell", 3},
    {"audio", 3},    {"presentation", 3}, {"online", 4},    {"table", 5},
    {"moves", 6},    {"seat", 7},         {"character", 8}, {"help", 8},
    {"settings", 8}, {"stats", 8},    {"friends", 8}, {"play", 9},         {"lobby", 10},    {"sample", 10},
    {"arena", 10},   {"flow", 11},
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

// The table's model is plain data: besides its own folder and the shared facts it reads only
// the standard library, nlohmann-json and the engine's input and output helpers, never the
// scene, rendering or physics.
TEST(LayerOrder, TheTableModelIncludesOnlyPlainLibraries) {
  const fs::path model = fs::path(VORLIN_SOURCE_DIR) / "game" / "model";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(model)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    ++files;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const std::string_view text = line;
      if (!text.starts_with("#include")) continue;
      const size_t open = text.find_first_of("<\"");
      ASSERT_NE(open, std::string_view::npos) << path << ": " << line;
      const std::string_view name =
          text.substr(open + 1, text.find_first_of(">\"", open + 1) - open - 1);
      const bool standard = text[open] == '<' && name.find('/') == std::string_view::npos &&
                            name.find('.') == std::string_view::npos;
      const bool json = name.starts_with("nlohmann/");
      const bool io = name.starts_with("engine/io/");
      const bool own = name.starts_with("game/model/");
      const bool facts = name.starts_with("game/") && name.find('/', 5) == std::string_view::npos;
      EXPECT_TRUE(standard || json || io || own || facts) << path.filename() << ": " << line;
    }
  }
  EXPECT_GT(files, 5) << "the model's sources were not found under " << model;
}

}  // namespace
