#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

TEST_F(PathsTest, UserDataDirFollowsTheEnvironmentAndIsCreated) {
  env.set("VORLIN_DATA_DIR", (base / "own").string());
  env.set("XDG_DATA_HOME", (base / "xdg").string());
  env.set("HOME", (base / "home").string());
  EXPECT_EQ(user_data_dir(), base / "own");
  EXPECT_TRUE(fs::is_directory(base / "own"));

  env.set("VORLIN_DATA_DIR", "");  // empty counts as unset
  EXPECT_EQ(user_data_dir(), base / "xdg" / "vorlin");

  env.set("XDG_DATA_HOME", "relative/dir");  // a relative XDG_DATA_HOME is invalid
  EXPECT_EQ(user_data_dir(), base / "home" / ".local" / "share" / "vorlin");
  env.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(user_data_dir(), base / "home" / ".local" / "share" / "vorlin");
  EXPECT_TRUE(fs::is_directory(base / "home" / ".local" / "share" / "vorlin"));

  EXPECT_EQ(user_data_path("screenshot.png"),
            base / "home" / ".local" / "share" / "vorlin" / "screenshot.png");
  EXPECT_EQ(user_data_path("../screenshot.png"), std::nullopt);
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
