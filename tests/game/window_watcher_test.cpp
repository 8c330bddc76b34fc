// The window watcher: the saved mode and size applied at start, what bad preferences do, and
// the orientation reported from the window's outer size.
#include "game/shell/window_watcher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "game/profile/player_prefs.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

// A window that records what it is asked and reports its own size changes.
class FakeWindow : public WatchedWindow {
 public:
  void set_mode(WindowMode m) override {
    calls.push_back("mode " + std::string(window_mode_name(m)));
    mode = m;
    if (m == WindowMode::FULLSCREEN) resize(Vec2{1920, 1080});
  }
  void set_size(Vec2 size) override {
    calls.push_back("size " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    resize(size);
  }
  Vec2 size_with_decorations() const override { return inner + borders; }
  std::optional<ScreenArea> screen() const override { return area; }
  std::optional<WindowMode> current_mode() const override { return mode; }
  Vec2 inner_size() const override { return inner; }
  void on_resized(const Lifetime& owner, std::function<void()> fn) override {
    resized.connect(owner, std::move(fn));
  }
  // What the player or the window manager does.
  void resize(Vec2 size) {
    inner = size;
    resized.emit();
  }

  WindowMode mode = WindowMode::WINDOWED;
  Vec2 inner{640, 480};
  Vec2 borders{0, 0};
  std::optional<ScreenArea> area;
  std::vector<std::string> calls;
  Signal<> resized;
};

class WindowWatcherTest : public ::testing::Test {
 protected:
  WindowWatcherTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-window-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (const char* old = std::getenv("VORLIN_DATA_DIR")) saved_data_dir_ = old;
    ::setenv("VORLIN_DATA_DIR", dir_.c_str(), 1);
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  }
  ~WindowWatcherTest() override {
    if (saved_data_dir_)
      ::setenv("VORLIN_DATA_DIR", saved_data_dir_->c_str(), 1);
    else
      ::unsetenv("VORLIN_DATA_DIR");
    fs::remove_all(dir_);
  }

  // A new tree and no reports, for the next case of a table.
  void SetUpFresh() {
    tree_ = std::make_unique<SceneTree>();
    window_ = nullptr;
    reports_.clear();
  }

  // The tree's preferences store holds `prefs_text` as the user file.
  void start_with_prefs(const std::string& prefs_text) {
    ASSERT_TRUE(write_file_atomic(dir_ / "player_prefs.json", prefs_text));
    tree_->add_singleton(std::make_unique<PlayerPrefs>());
  }

  // Adds the watcher over a fake window and records every report.
  WindowWatcher& watch(Vec2 borders = {0, 0}, std::optional<ScreenArea> area = std::nullopt) {
    auto fake = std::make_unique<FakeWindow>();
    fake->borders = borders;
    fake->area = area;
    window_ = fake.get();
    auto watcher = std::make_unique<WindowWatcher>(std::move(fake));
    watcher->size_change.connect([this](bool landscape) { reports_.push_back(landscape); });
    return tree_->add_singleton(std::move(watcher));
  }

  fs::path dir_;
  std::optional<std::string> saved_data_dir_;
  std::unique_ptr<SceneTree> tree_ = std::make_unique<SceneTree>();
  FakeWindow* window_ = nullptr;
  std::vector<bool> reports_;
};

TEST_F(WindowWatcherTest, FirstStartWithoutWindowPrefsOpensDefaultLandscape) {
  start_with_prefs("{}");
  LogCapture log;
  WindowWatcher& watcher = watch();
  EXPECT_EQ(window_->calls, (std::vector<std::string>{"mode windowed", "size 1152x648"}));
  EXPECT_EQ(window_->inner, Vec2(1152, 648));
  ASSERT_FALSE(reports_.empty());
  EXPECT_TRUE(reports_.back());
  EXPECT_EQ(watcher.is_landscape(), true);
  // The store names the missing mode; a missing size is the normal first start.
  EXPECT_TRUE(log.contains("Unknown property requested: window_fullscreen", LogLevel::ERROR));
  EXPECT_EQ(log.count(LogLevel::ERROR), 1u);
}

// The first window takes about four fifths of the screen's usable area in the table's shape;
// a size the player chose is kept, shrunk only when it no longer fits the screen.
TEST_F(WindowWatcherTest, TheOpeningSizeSuitsTheScreen) {
  struct Case {
    const char* prefs;
    ScreenArea screen;
    Vec2 opened;
  };
  const char* never_chosen = R"({"window_fullscreen": 0, "window_size": {"x": 1152, "y": 648},
                                 "window_size_chosen": false})";
  const char* chose_1920 = R"({"window_fullscreen": 0, "window_size": {"x": 1920, "y": 1080},
                               "window_size_chosen": true})";
  const char* chose_800 = R"({"window_fullscreen": 0, "window_size": {"x": 800, "y": 600},
                              "window_size_chosen": true})";
  const std::vector<Case> cases = {
      {never_chosen, {{1920, 1080}}, {1717, 966}},
      {never_chosen, {{1920, 1040}, {2, 32}}, {1685, 948}},
      {never_chosen, {{1280, 800}}, {1207, 679}},
      {never_chosen, {{1080, 1920}}, {966, 1717}},
      {"{\"window_fullscreen\": 0}", {{1280, 800}}, {1207, 679}},
      {chose_1920, {{1920, 1080}}, {1920, 1080}},
      {chose_1920, {{1280, 800}, {0, 30}}, {1280, 720}},
      {chose_1920, {{1080, 1920}}, {1080, 607}},
      {chose_800, {{1280, 800}}, {800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefs) + " on " + std::to_string(int(c.screen.usable.x)) + "x" +
                 std::to_string(int(c.screen.usable.y)));
    SetUpFresh();
    start_with_prefs(c.prefs);
    LogCapture quiet;
    watch({0, 0}, c.screen);
    EXPECT_EQ(window_->inner, c.opened);
    EXPECT_TRUE(fits_screen(window_->inner, c.screen));
  }
}

TEST_F(WindowWatcherTest, ASizeSetByDraggingIsKeptForTheNextStart) {
  start_with_prefs(R"({"window_fullscreen": 0})");
  LogCapture quiet;
  watch({0, 0}, ScreenArea{{1920, 1080}});
  const Vec2 opened = window_->inner;
  tree_->advance(1.0);
  // The watcher's own size is not the player's choice.
  EXPECT_FALSE(tree_->find_singleton<PlayerPrefs>()->has_pref("window_size"));
  // A drag: many sizes in a row, saved once it stands still.
  for (int w = 1300; w <= 1400; w += 20) window_->resize({w, 800});
  tree_->advance(0.2);
  EXPECT_FALSE(PlayerPrefs().has_pref("window_size"));
  tree_->advance(0.5);
  const PlayerPrefs reread;
  EXPECT_EQ(reread.get_pref("window_size"), (nlohmann::json{{"x", 1400}, {"y", 800}}));
  EXPECT_EQ(reread.get_pref("window_size_chosen"), true);
  // Full screen's size is the screen's, not a choice.
  window_->mode = WindowMode::FULLSCREEN;
  window_->resize({1920, 1080});
  tree_->advance(1.0);
  EXPECT_EQ(PlayerPrefs().get_pref("window_size"), (nlohmann::json{{"x", 1400}, {"y", 800}}));
  EXPECT_NE(opened, Vec2(1400, 800));

  // The next start opens at the dragged size.
  SetUpFresh();
  tree_->add_singleton(std::make_unique<PlayerPrefs>());
  watch({0, 0}, ScreenArea{{1920, 1080}});
  EXPECT_EQ(window_->inner, Vec2(1400, 800));
}

TEST(WindowFit, TheSizesOfferedAreThoseThatFitTheScreen) {
  auto offered = [](ScreenArea screen) {
    std::vector<std::string> texts;
    for (const Vec2 s : offered_window_sizes(screen))
      texts.push_back(std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)));
    return texts;
  };
  EXPECT_EQ(offered({{1280, 800}, {0, 30}}), (std::vector<std::string>{"1152x648", "1280x720"}));
  EXPECT_EQ(offered({{1920, 1080}, {2, 32}}),
            (std::vector<std::string>{"1152x648", "1280x720", "1366x768", "1600x900"}));
  EXPECT_EQ(offered({{1080, 1920}}),
            (std::vector<std::string>{"648x1152", "720x1280", "768x1366", "900x1600", "1080x1920"}));
  EXPECT_TRUE(offered({{600, 400}}).empty());
}

TEST_F(WindowWatcherTest, SavedModeAndSizeAppliedAtStart) {
  struct Case {
    const char* prefs;
    std::vector<std::string> calls;
    bool landscape;
  };
  const std::vector<Case> cases = {
      {R"({"window_fullscreen": 0, "window_size": {"x": 600, "y": 800}})",
       {"mode windowed", "size 600x800"},
       false},
      {R"({"window_fullscreen": 0, "window_size": {"x": 1280.4, "y": 720}})",
       {"mode windowed", "size 1280x720"},
       true},
      // Full screen and maximised take the display's size: the saved size is not applied,
      // nor even read.
      {R"({"window_fullscreen": 3, "window_size": {"x": 600, "y": 800}})",
       {"mode fullscreen"},
       true},
      {R"({"window_fullscreen": 2})", {"mode maximized"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    SetUpFresh();
    start_with_prefs(c.prefs);
    LogCapture log;
    watch();
    EXPECT_EQ(window_->calls, c.calls);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back(), c.landscape);
    EXPECT_EQ(log.count(LogLevel::ERROR), 0u);
  }
}

TEST_F(WindowWatcherTest, UnusableWindowPrefsFallBackToDefaultsWithALine) {
  struct Case {
    const char* prefs;
    const char* line;
  };
  const std::vector<Case> cases = {
      {R"({"window_fullscreen": "yes", "window_size": {"x": 800, "y": 600}})", "window_fullscreen"},
      {R"({"window_fullscreen": 9, "window_size": {"x": 800, "y": 600}})", "window_fullscreen"},
      {R"({"window_fullscreen": 1.5, "window_size": {"x": 800, "y": 600}})", "window_fullscreen"},
      // Minimised: typed by a person, it would open a window nobody sees.
      {R"({"window_fullscreen": 1, "window_size": {"x": 800, "y": 600}})", "window_fullscreen"},
      {R"({"window_fullscreen": 0, "window_size": [800, 600]})", "window_size"},
      {R"({"window_fullscreen": 0, "window_size": {"x": "800", "y": 600}})", "window_size"},
      {R"({"window_fullscreen": 0, "window_size": {"x": 800}})", "window_size"},
      {R"({"window_fullscreen": 0, "window_size": {"x": 0, "y": 600}})", "window_size"},
      {R"({"window_fullscreen": 0, "window_size": {"x": 40, "y": 30}})", "window_size"},
      {R"({"window_fullscreen": 0, "window_size": {"x": 1e12, "y": 600}})", "window_size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    SetUpFresh();
    start_with_prefs(c.prefs);
    LogCapture log;
    watch();
    ASSERT_FALSE(window_->calls.empty());
    EXPECT_EQ(window_->calls.front(), "mode windowed");
    EXPECT_EQ(window_->calls.back(),
              std::string(c.line) == "window_size" ? "size 1152x648" : "size 800x600");
    EXPECT_TRUE(log.contains(std::string("Preference \"") + c.line, LogLevel::ERROR));
    EXPECT_TRUE(reports_.back());
  }
}

TEST_F(WindowWatcherTest, OrientationFromOuterSize) {
  struct Case {
    Vec2 inner;
    Vec2 borders;
    bool landscape;
  };
  const std::vector<Case> cases = {
      {{600, 800}, {0, 0}, false},
      {{800, 600}, {0, 0}, true},
      {{700, 700}, {0, 0}, true},  // a square counts as landscape
      // The title bar makes a window that is wider than tall inside taller than wide outside.
      {{700, 690}, {0, 30}, false},
      {{690, 700}, {20, 0}, true},
  };
  WindowWatcher& watcher = watch();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inner.x << "x" << c.inner.y);
    window_->borders = c.borders;
    reports_.clear();
    window_->resize(c.inner);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], c.landscape);
    reports_.clear();
    watcher.resize_watch();  // a screen asking right after it subscribed
    EXPECT_EQ(reports_, std::vector<bool>{c.landscape});
  }
}

TEST_F(WindowWatcherTest, HeadlessTreeViewportStandsInForTheWindow) {
  start_with_prefs(R"({"window_fullscreen": 0, "window_size": {"x": 1000, "y": 700}})");
  auto& watcher = tree_->add_singleton(std::make_unique<WindowWatcher>());
  EXPECT_EQ(tree_->viewport_size(), Vec2(1000, 700));
  EXPECT_EQ(watcher.is_landscape(), true);
  std::vector<bool> seen;
  watcher.size_change.connect([&](bool landscape) { seen.push_back(landscape); });
  tree_->set_viewport_size({600, 800});
  EXPECT_EQ(seen, std::vector<bool>{false});
}

TEST_F(WindowWatcherTest, WithoutAStoreDefaultsQuietly) {
  LogCapture log;
  watch();
  EXPECT_EQ(window_->calls, (std::vector<std::string>{"mode windowed", "size 1152x648"}));
  EXPECT_EQ(log.lines().size(), 0u);
}

}  // namespace
