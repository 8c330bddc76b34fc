/*
 * Runs the preferences store against real files in a throwaway folder. Constructing a PlayerPrefs
 * does the start-up work: it finds the user file, moves it from an older place or sets it aside if
 * damaged, and falls back to the packaged defaults. Each test therefore prepares files and
 * environment variables first, builds the store second, and then compares the store's memory with
 * the disk. Where start-up messages matter, a LogCapture is made before the store. Later changes
 * go through set_pref and clear_prefs, whose result tells whether the disk was written.
 */
#include "game/profile/player_prefs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "game/profile/game_settings.hpp"
#include "tests/support/scoped_env.hpp"

using namespace vorlin;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using test::ScopedEnv;

// Every test starts with its own empty per-user data directory and the built resources.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder unique, so tests run in parallel processes
  // do not share files. The test info is available because gtest builds the fixture while its test
  // is the current one.
  PlayerPrefsTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-prefs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", resources_or_default()) {
    // Clears what an interrupted run with the same id may have left. The folder is not created
    // here, so the first write in a test has to make it.
    fs::remove_all(dir_);
  }
  ~PlayerPrefsTest() override { fs::remove_all(dir_); }

  // An empty variable counts as unset. It is static because the initializer list calls it before
  // the fixture is complete.
  static std::string resources_or_default() {
    const char* set = std::getenv("VORLIN_RESOURCES");
    return set && *set ? set : VORLIN_TEST_RESOURCES;
  }
  // With VORLIN_DATA_DIR set, the preferences and the avatar share one folder; the test of the old
  // place overrides this and spells out its own paths.
  fs::path prefs_file() const { return dir_ / "player_prefs.json"; }
  fs::path avatar_file() const { return dir_ / "screenshot.png"; }
  // Reads the resource again at each call, so expectations follow the packaged file and need no
  // edit when a default changes. It must not be called while a test points VORLIN_RESOURCES
  // elsewhere.
  static json packaged_defaults() {
    return *read_json_file(*resource_path(PlayerPrefs::DEFAULT_PREFS_FILE_NAME));
  }

  // Has to stay declared before data_env_: members are initialised in declaration order, and
  // data_env_ takes its value from this path.
  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
};

TEST_F(PlayerPrefsTest, PackagedDefaultsHoldTheFourKeys) {
  // at() throws on a missing key, which fails the test; further keys in the file are not looked at
  // here.
  const json defaults = packaged_defaults();
  EXPECT_EQ(defaults.at("player_character"), json::array());
  EXPECT_EQ(defaults.at("player_anim"), "IdleNormal");
  EXPECT_EQ(defaults.at("window_fullscreen"), 0);  // the windowed mode
  EXPECT_EQ(defaults.at("window_size"), (json{{"x", 1152}, {"y", 648}}));
}

// Every key the game reads has a packaged default, of the kind and value its reader takes as the
// built-in default, so a fresh store answers them all without "Unknown property requested".
TEST_F(PlayerPrefsTest, AFreshStoreAnswersEveryKeyTheGameReadsQuietly) {
  PlayerPrefs prefs;
  // Started after the store is built, so only messages from the lookups below are counted.
  LogCapture capture;
  for (const std::string_view key :
       {pref_keys::WINDOW_MODE, pref_keys::WINDOW_SIZE, pref_keys::ORIENTATION,
        pref_keys::CPU_SPEED, pref_keys::LAY_ON_RELEASE, pref_keys::SOUND_VOLUME,
        pref_keys::SEEN_HOW_TO_PLAY, std::string_view("player_character"),
        std::string_view("player_anim")})
    EXPECT_TRUE(prefs.has_pref(key)) << key;
  const GameSettings read = read_game_settings(&prefs);
  // A default-constructed GameSettings holds the built-in values, so a default changed in the code
  // but not in the packaged file, or the other way round, fails here.
  const GameSettings built_in;
  EXPECT_EQ(read.cpu_speed, built_in.cpu_speed);
  EXPECT_EQ(read.orientation, built_in.orientation);
  EXPECT_EQ(read.lay_on_release, built_in.lay_on_release);
  EXPECT_DOUBLE_EQ(read.sound_volume, built_in.sound_volume);
  EXPECT_FALSE(read_seen_how_to_play(&prefs));
  // gtest evaluates the streamed text only on failure, so front() is not reached when the list is
  // empty.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;
}

TEST_F(PlayerPrefsTest, FirstStartMakesTheAvatarAndATabIndentedUserFile) {
  LogCapture quiet;
  PlayerPrefs prefs;
  EXPECT_TRUE(quiet.lines().empty());
  EXPECT_EQ(prefs.prefs_path(), prefs_file());
  EXPECT_EQ(PlayerPrefs::avatar_path(), avatar_file());

  // Decoded pixels are compared, not file bytes, so the avatar may be encoded differently from the
  // packaged picture. The width is checked too, since equal bytes alone would not fix the shape.
  const auto avatar = Image::load_file(avatar_file());
  const auto packaged = Image::load_resource(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
  ASSERT_TRUE(avatar && packaged);
  EXPECT_EQ(avatar->width(), packaged->width());
  EXPECT_TRUE(std::ranges::equal(avatar->data(), packaged->data()));

  const auto text = read_file(prefs_file());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, write_json_tabbed(packaged_defaults()));
  // Checks the tabs literally: the line above uses the same writer for its expected text and would
  // not notice a change of indentation.
  EXPECT_NE(text->find("\n\t\"window_size\": {\n\t\t\"x\": 1152,"), std::string::npos);
  EXPECT_EQ(prefs.settings(), packaged_defaults());
}

TEST_F(PlayerPrefsTest, EachMissingFileIsMadeAgainWithoutTouchingTheOther) {
  { PlayerPrefs first; }
  // The width of 4 marks the player's own picture, so later checks can tell it from the packaged
  // one without comparing pixels.
  const Image own(4, 4, Color::hex("112233"));
  ASSERT_TRUE(own.save_png(avatar_file()));
  ASSERT_TRUE(write_file_atomic(prefs_file(), std::string_view("{\"player_anim\": \"Dance\"}")));

  fs::remove(prefs_file());
  {
    PlayerPrefs reset;
    EXPECT_EQ(reset.settings(), packaged_defaults());
    EXPECT_EQ(Image::load_file(avatar_file())->width(), 4);  // never replaced at start-up
  }
  ASSERT_TRUE(write_file_atomic(prefs_file(), std::string_view("{\"player_anim\": \"Dance\"}")));
  fs::remove(avatar_file());
  PlayerPrefs again;
  EXPECT_EQ(again.settings(), (json{{"player_anim", "Dance"}}));  // missing keys are not added
  EXPECT_EQ(Image::load_file(avatar_file())->width(),
            Image::load_resource(PlayerPrefs::DEFAULT_AVATAR_RESOURCE)->width());
}

TEST_F(PlayerPrefsTest, GetPrefOfAMissingKeyPrintsTheLineAndGivesTheDefault) {
  PlayerPrefs prefs;
  LogCapture capture;
  // Without a second argument the fallback is 0. Each miss logs once, so the two lookups give the
  // two lines counted below.
  EXPECT_EQ(prefs.get_pref("no_such_key"), json(0));
  EXPECT_EQ(prefs.get_pref("no_such_key", "fallback"), json("fallback"));
  ASSERT_EQ(capture.lines().size(), 2u);
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, LogLevel::ERROR);
    EXPECT_EQ(line.text, "Unknown property requested: no_such_key");
  }
  // Asking with a fallback does not store it: the key is still absent.
  EXPECT_FALSE(prefs.has_pref("no_such_key"));

  capture.clear();
  EXPECT_EQ(prefs.get_pref("player_anim"), json("IdleNormal"));
  // A stored null counts as present, so the lookup gives null, not the fallback 5, and logs
  // nothing.
  ASSERT_TRUE(prefs.set_pref("nothing", nullptr));
  EXPECT_TRUE(prefs.has_pref("nothing"));
  EXPECT_EQ(prefs.get_pref("nothing", 5), json(nullptr));
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PlayerPrefsTest, SetPrefIsOnDiskAtOnceAndReadBackByAFreshStore) {
  const json look = {"Hat14", "Head02_Female", "Eye12", "Mouth03", "Body20"};
  {
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.set_pref("player_character", look));
    // Read while the store is still alive, so the save must come from set_pref itself and not from
    // the destructor.
    EXPECT_EQ(read_json_file(prefs_file())->at("player_character"), look);
    EXPECT_EQ(*read_file(prefs_file()), write_json_tabbed(prefs.settings()));
  }
  // The second store is a singleton of a scene tree, as a check that it becomes the root's first
  // child and is found by type.
  SceneTree tree;
  auto& prefs = tree.add_singleton(std::make_unique<PlayerPrefs>());
  EXPECT_EQ(tree.root().child(0), &prefs);
  EXPECT_EQ(tree.expect_singleton<PlayerPrefs>(), &prefs);
  const json back = prefs.get_pref("player_character", json::array());
  ASSERT_TRUE(back.is_array());
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back, look);
}

TEST_F(PlayerPrefsTest, ClearPrefsPutsTheDefaultsBackOnDisk) {
  PlayerPrefs prefs;
  prefs.set_pref("player_anim", "Dance");
  prefs.set_pref("extra", 3);
  // Clearing replaces the whole object: the changed value returns to its default and the added key
  // disappears.
  ASSERT_TRUE(prefs.clear_prefs());
  EXPECT_EQ(prefs.settings(), packaged_defaults());
  EXPECT_EQ(read_json_file(prefs_file()), packaged_defaults());
}

// A user file that is unreadable or not an object is kept byte for byte beside the new one.
TEST_F(PlayerPrefsTest, DamagedUserFileIsKeptReportedAndReplacedByTheDefaults) {
  // The first two contents do not parse; the other three are valid JSON but not objects, which a
  // parse check alone would let through.
  for (const std::string damaged : {"{\"player_anim\": ", "", "[1, 2]", "null", "\"text\""}) {
    SCOPED_TRACE("content: " + damaged);
    // Frees the plain .damaged name for each round; otherwise the second round's copy would go to
    // a numbered name.
    fs::remove_all(dir_);
    ASSERT_TRUE(write_file_atomic(prefs_file(), damaged));
    LogCapture capture;
    PlayerPrefs prefs;
    EXPECT_EQ(prefs.settings(), packaged_defaults());
    EXPECT_EQ(read_file(dir_ / "player_prefs.json.damaged"), damaged);
    EXPECT_EQ(read_json_file(prefs_file()), packaged_defaults());
    EXPECT_TRUE(capture.contains("player_prefs.json.damaged", LogLevel::ERROR));
    // Once the damaged file has been moved aside, saving works again.
    EXPECT_TRUE(prefs.set_pref("player_anim", "Dance"));
  }
}

// Nesting this deep ran the writer and the readers of the window size out of stack; wherever it
// sits, the file is set aside like any other damaged one.
TEST_F(PlayerPrefsTest, DeeplyNestedUserFileIsSetAsideAndTheDefaultsSaveCleanly) {
  // Sixty thousand arrays, one inside the other. The text is joined by hand so that no JSON writer
  // has to walk it.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  // One key is read by the game and the other is not, so the depth limit must apply to the whole
  // file and not just to values being read.
  for (const char* key : {"window_size", "never_read"}) {
    SCOPED_TRACE(key);
    fs::remove_all(dir_);
    const std::string text = std::string("{\"") + key + "\": " + deep + "}";
    ASSERT_TRUE(write_file_atomic(prefs_file(), text));
    LogCapture capture;
    PlayerPrefs prefs;
    EXPECT_EQ(prefs.settings(), packaged_defaults());
    EXPECT_TRUE(capture.contains("nested more than", LogLevel::ERROR));
    EXPECT_EQ(read_file(dir_ / "player_prefs.json.damaged"), text);
    EXPECT_TRUE(prefs.set_pref("player_anim", "Dance"));
  }
}

TEST_F(PlayerPrefsTest, SavingThroughALinkedUserFileKeepsTheLink) {
  // The target is written first, which also creates dir_ for the link. An atomic save that renamed
  // its temporary file onto the link would replace the link itself, so the save has to go to the
  // target.
  const fs::path kept = dir_ / "dotfiles" / "vorlin.json";
  ASSERT_TRUE(write_file_atomic(kept, std::string_view("{\"player_anim\": \"idle\"}")));
  fs::create_symlink(kept, prefs_file());
  PlayerPrefs prefs;
  EXPECT_TRUE(prefs.set_pref("player_anim", "Dance"));
  EXPECT_TRUE(fs::is_symlink(prefs_file()));
  EXPECT_EQ(read_json_file(kept), (json{{"player_anim", "Dance"}}));
}

TEST_F(PlayerPrefsTest, AnEarlierDamagedCopyIsNeverOverwritten) {
  LogCapture capture;
  ASSERT_TRUE(write_file_atomic(prefs_file(), std::string_view("first")));
  { PlayerPrefs once; }
  // The first start left the defaults here, so this damages the file a second time. Its copy takes
  // the next free name, .damaged.2, because .damaged holds "first".
  ASSERT_TRUE(write_file_atomic(prefs_file(), std::string_view("second")));
  PlayerPrefs twice;
  EXPECT_EQ(read_file(dir_ / "player_prefs.json.damaged"), "first");
  EXPECT_EQ(read_file(dir_ / "player_prefs.json.damaged.2"), "second");
}

TEST_F(PlayerPrefsTest, UnreadableUserFileIsMovedAsideToo) {
  // A folder in the file's place cannot be read as a file even by a privileged user, unlike a file
  // without read permission. It is moved with its contents.
  fs::create_directories(prefs_file() / "inside");
  LogCapture capture;
  PlayerPrefs prefs;
  EXPECT_TRUE(fs::is_directory(dir_ / "player_prefs.json.damaged" / "inside"));
  EXPECT_EQ(read_json_file(prefs_file()), packaged_defaults());
  EXPECT_TRUE(capture.contains("cannot be read", LogLevel::ERROR));
}

TEST_F(PlayerPrefsTest, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  ASSERT_TRUE(write_file_atomic(prefs_file(), std::string_view("keep me")));
  ASSERT_TRUE(write_file_atomic(dir_ / "player_prefs.json.damaged", std::string_view("old")));
  // With the plain .damaged name, numbers 2 to 100 make 100 names taken, after which the store
  // gives up moving the file.
  for (int n = 2; n <= 100; ++n)
    std::ofstream(dir_ / ("player_prefs.json.damaged." + std::to_string(n))) << "old";
  LogCapture capture;
  PlayerPrefs prefs;
  EXPECT_EQ(prefs.settings(), packaged_defaults());
  EXPECT_TRUE(capture.contains("nor moved aside", LogLevel::ERROR));
  // False reports that nothing was saved, though the value is changed in memory. clear_prefs is
  // held back in the same way, so the file keeps its text.
  EXPECT_FALSE(prefs.set_pref("player_anim", "Dance"));
  EXPECT_EQ(prefs.get_pref("player_anim"), json("Dance"));  // kept in memory for this run
  EXPECT_FALSE(prefs.clear_prefs());
  EXPECT_EQ(read_file(prefs_file()), "keep me");
}

// A player of an earlier version had everything in the data folder: the preferences move to the
// settings folder and keep their values, and the avatar stays where it is.
TEST_F(PlayerPrefsTest, PreferencesOfTheOldPlaceMoveToTheSettingsFolder) {
  const fs::path data = dir_ / "data" / "vorlin";
  ASSERT_TRUE(write_file_atomic(data / "player_prefs.json", std::string_view("{\"player_anim\": \"Dance\"}")));
  const Image own(4, 4, Color::hex("112233"));
  ASSERT_TRUE(own.save_png(data / "screenshot.png"));
  ScopedEnv one_folder_off("VORLIN_DATA_DIR", "");
  // Both base folders lie inside dir_, so the old and new places differ and the fixture's
  // destructor removes them together.
  ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
  ScopedEnv data_home("XDG_DATA_HOME", (dir_ / "data").string());

  PlayerPrefs prefs;
  EXPECT_EQ(prefs.prefs_path(), dir_ / "config" / "vorlin" / "player_prefs.json");
  EXPECT_EQ(prefs.settings(), (json{{"player_anim", "Dance"}}));
  // The old file must be gone: the preferences are moved, not copied.
  EXPECT_FALSE(fs::exists(data / "player_prefs.json"));
  EXPECT_EQ(PlayerPrefs::avatar_path(), data / "screenshot.png");
  EXPECT_EQ(Image::load_file(data / "screenshot.png")->width(), 4);
  EXPECT_TRUE(prefs.set_pref("player_anim", "Wave"));
  EXPECT_EQ(read_json_file(prefs.prefs_path())->at("player_anim"), json("Wave"));
}

TEST_F(PlayerPrefsTest, BrokenPackagedDefaultsLeaveAnEmptyStoreAndNoUserFile) {
  const fs::path resources = dir_ / "resources";
  // Valid JSON of the wrong kind, so the defaults are refused for not being an object. The
  // override must be in place before the store is built.
  ASSERT_TRUE(write_file_atomic(resources / PlayerPrefs::DEFAULT_PREFS_FILE_NAME,
                                std::string_view("[\"not an object\"]")));
  ScopedEnv broken("VORLIN_RESOURCES", resources.string());
  LogCapture capture;
  PlayerPrefs prefs;
  EXPECT_EQ(prefs.settings(), json::object());
  EXPECT_TRUE(capture.contains("default preferences", LogLevel::ERROR));
  EXPECT_FALSE(fs::exists(prefs_file()));  // the next start tries the defaults again
  EXPECT_EQ(prefs.get_pref("window_fullscreen", 0), json(0));
}

}  // namespace
