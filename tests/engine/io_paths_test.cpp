#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/paths.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the former values back afterwards.
class EnvGuard {
 public:
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() {
    base = fs::temp_directory_path() / ("vorlin-paths-" + std::to_string(::getpid()));
    fs::remove_all(base);
  }
  ~PathsTest() override { fs::remove_all(base); }
  fs::path base;
  EnvGuard env;
};

// Each of the player's folders follows its own XDG variable, falls back to its place under
// HOME, and VORLIN_DATA_DIR puts all three in one folder.
TEST_F(PathsTest, UserFoldersFollowTheEnvironmentAndAreCreated) {
  env.set("HOME", (base / "home").string());
  struct Folder {
    const char* variable;
    fs::path (*dir)();
    fs::path fallback;
  };
  const Folder folders[] = {
      {"XDG_CONFIG_HOME", user_config_dir, base / "home/.config/vorlin"},
      {"XDG_DATA_HOME", user_data_dir, base / "home/.local/share/vorlin"},
      {"XDG_STATE_HOME", user_state_dir, base / "home/.local/state/vorlin"},
  };
  for (const Folder& f : folders) {
    env.set("VORLIN_DATA_DIR", (base / "own").string());
    env.set(f.variable, (base / "xdg").string());
    EXPECT_EQ(f.dir(), base / "own") << f.variable;
    EXPECT_TRUE(fs::is_directory(base / "own"));

    env.set("VORLIN_DATA_DIR", "");  // empty counts as unset
    EXPECT_EQ(f.dir(), base / "xdg" / "vorlin") << f.variable;
    env.set(f.variable, "relative/dir");  // a relative XDG variable is invalid
    EXPECT_EQ(f.dir(), f.fallback) << f.variable;
    env.set(f.variable, std::nullopt);
    EXPECT_EQ(f.dir(), f.fallback) << f.variable;
    EXPECT_TRUE(fs::is_directory(f.fallback)) << f.variable;
  }
  EXPECT_EQ(user_data_path("screenshot.png"), base / "home/.local/share/vorlin/screenshot.png");
  EXPECT_EQ(user_config_path("player_prefs.json"), base / "home/.config/vorlin/player_prefs.json");
  EXPECT_EQ(user_state_path("session.json"), base / "home/.local/state/vorlin/session.json");
  for (const char* bad : {"../screenshot.png", "/etc/passwd", ""}) {
    EXPECT_EQ(user_data_path(bad), std::nullopt) << bad;
    EXPECT_EQ(user_config_path(bad), std::nullopt) << bad;
    EXPECT_EQ(user_state_path(bad), std::nullopt) << bad;
  }
}

// Earlier versions kept everything in the data folder: settings and state found only there move
// to their own folders when first asked for, and nothing else is touched.
class OldPlaceTest : public PathsTest {
 protected:
  OldPlaceTest() {
    env.set("VORLIN_DATA_DIR", std::nullopt);
    env.set("HOME", (base / "home").string());
    env.set("XDG_CONFIG_HOME", (base / "config").string());
    env.set("XDG_DATA_HOME", (base / "data").string());
    env.set("XDG_STATE_HOME", (base / "state").string());
    fs::create_directories(old_dir);
  }
  void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  static std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path old_dir = base / "data" / "vorlin";
};

TEST_F(OldPlaceTest, SettingsAndStateMoveOnceAndDataStays) {
  put(old_dir / "player_prefs.json", "{\"a\": 1}");
  put(old_dir / "session" / "token", "t");
  put(old_dir / "screenshot.png", "png");

  EXPECT_EQ(user_config_path("player_prefs.json"), base / "config/vorlin/player_prefs.json");
  EXPECT_EQ(text_of(base / "config/vorlin/player_prefs.json"), "{\"a\": 1}");
  EXPECT_FALSE(fs::exists(old_dir / "player_prefs.json"));

  EXPECT_EQ(user_state_path("session"), base / "state/vorlin/session");
  EXPECT_EQ(text_of(base / "state/vorlin/session/token"), "t");
  EXPECT_FALSE(fs::exists(old_dir / "session"));

  EXPECT_EQ(user_data_path("screenshot.png"), old_dir / "screenshot.png");
  EXPECT_EQ(text_of(old_dir / "screenshot.png"), "png");

  // A file already in its new place wins; the old copy is left alone, never deleted.
  put(old_dir / "player_prefs.json", "old");
  EXPECT_EQ(user_config_path("player_prefs.json"), base / "config/vorlin/player_prefs.json");
  EXPECT_EQ(text_of(base / "config/vorlin/player_prefs.json"), "{\"a\": 1}");
  EXPECT_EQ(text_of(old_dir / "player_prefs.json"), "old");
}

TEST_F(OldPlaceTest, AFailedMoveKeepsTheOldFileInUse) {
  put(old_dir / "nakama_settings.json", "{}");
  put(base / "config" / "vorlin", "a file where the folder should be");
  EXPECT_EQ(user_config_path("nakama_settings.json"), old_dir / "nakama_settings.json");
  EXPECT_EQ(text_of(old_dir / "nakama_settings.json"), "{}");
}

TEST_F(OldPlaceTest, OneFolderForEverythingMovesNothing) {
  env.set("VORLIN_DATA_DIR", old_dir.string());
  put(old_dir / "player_prefs.json", "{}");
  EXPECT_EQ(user_config_path("player_prefs.json"), old_dir / "player_prefs.json");
  EXPECT_TRUE(fs::exists(old_dir / "player_prefs.json"));
}

// Debian keeps /usr's configuration in /etc; any other install keeps it in its own prefix.
TEST_F(PathsTest, SystemSettingsLieBesideTheInstall) {
  EXPECT_EQ(system_config_dir_for_program_in("/usr/games"), "/etc/vorlin");
  EXPECT_EQ(system_config_dir_for_program_in("/opt/vorlin/games"), "/opt/vorlin/etc/vorlin");
  env.set("VORLIN_SYSTEM_CONFIG_DIR", (base / "etc").string());
  EXPECT_EQ(system_config_path("nakama_settings.json"), base / "etc" / "nakama_settings.json");
  EXPECT_EQ(system_config_path("../x"), std::nullopt);
  EXPECT_FALSE(fs::exists(base / "etc"));
}

TEST_F(PathsTest, ResourcePathJoinsSafeNamesOnly) {
  env.set("VORLIN_RESOURCES", (base / "res").string());
  EXPECT_EQ(resources_dir(), base / "res");
  EXPECT_EQ(resource_path("assets/images/card_backs/back_1.png"),
            base / "res" / "assets/images/card_backs/back_1.png");
  EXPECT_EQ(resource_path("./player_prefs/default_prefs.json"),
            base / "res" / "./player_prefs/default_prefs.json");
  for (const char* bad :
       {"", "/etc/passwd", "..", "../secret", "assets/../../secret", "assets/images/.."}) {
    EXPECT_EQ(resource_path(bad), std::nullopt) << bad;
  }
  // Names that merely contain dots are fine.
  EXPECT_TRUE(resource_path("assets/..hidden/x.png").has_value());
}

TEST_F(PathsTest, ResourcesDirFallsBackToAFolderNamedResources) {
  env.set("VORLIN_RESOURCES", std::nullopt);
  EXPECT_EQ(resources_dir().filename(), "resources");
}

// The build folder keeps its resources beside the program; an install keeps them in
// share/games/vorlin beside the games folder, found from the program wherever the install was
// moved, and a resources folder beside the program wins over it.
TEST_F(PathsTest, ResourcesAreFoundFromTheProgramsFolderInBuildAndInstallLayouts) {
  struct Layout {
    const char* name;
    std::vector<const char*> folders;
    const char* program;
    const char* expected;
  };
  const std::vector<Layout> layouts = {
      {"build folder", {"build/resources"}, "build", "build/resources"},
      {"install",
       {"opt/vorlin/games", "opt/vorlin/share/games/vorlin"},
       "opt/vorlin/games",
       "opt/vorlin/share/games/vorlin"},
      {"both",
       {"usr/games/resources", "usr/share/games/vorlin"},
       "usr/games",
       "usr/games/resources"},
      {"neither", {"bare/games"}, "bare/games", "bare/games/resources"},
  };
  for (const Layout& layout : layouts) {
    const fs::path root = base / layout.name;
    for (const char* folder : layout.folders) fs::create_directories(root / folder);
    EXPECT_EQ(resources_dir_for_program_in(root / layout.program), root / layout.expected)
        << layout.name;
  }
}

}  // namespace
