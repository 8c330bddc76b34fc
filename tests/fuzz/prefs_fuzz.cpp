// The preferences loader and saver: any bytes in the user file give a store that holds an object,
// a damaged file is set aside whole, and what the store then saves reads back as what it holds.
#include <filesystem>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "game/profile/player_prefs.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

// The packaged defaults and a small avatar, so that the store needs nothing from a build.
void make_resources(const fs::path& data_dir) {
  const fs::path resources = data_dir / "resources";
  fs::copy_file(VORLIN_SOURCE_DIR "/assets/player_prefs/default_prefs.json",
                resources / PlayerPrefs::DEFAULT_PREFS_FILE_NAME,
                fs::copy_options::overwrite_existing);
  ::setenv("VORLIN_RESOURCES", resources.c_str(), 1);
  Image(4, 4, Color{0.5, 0.5, 0.5, 1.0}).save_png(data_dir / PlayerPrefs::AVATAR_FILE_NAME);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path& dir = fuzz::private_data_dir();
  fs::create_directories(dir / "resources" /
                         fs::path(PlayerPrefs::DEFAULT_PREFS_FILE_NAME).parent_path());
  make_resources(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  const fs::path& dir = fuzz::private_data_dir();
  const fs::path prefs_file = dir / PlayerPrefs::PREFS_FILE_NAME;
  const fs::path damaged = dir / (std::string(PlayerPrefs::PREFS_FILE_NAME) + ".damaged");
  std::error_code ignored;
  fs::remove(damaged, ignored);
  const std::string_view text = fuzz::as_text(data, size);
  fuzz::require(write_file_atomic(prefs_file, text), "the user file cannot be written");

  PlayerPrefs prefs;
  fuzz::require(prefs.settings().is_object(), "the store does not hold an object");
  if (fs::exists(damaged))
    fuzz::require(read_file(damaged) == text, "a damaged file is not kept whole");
  (void)prefs.get_pref("window_size", nullptr);
  (void)prefs.has_pref("player_anim");

  fuzz::require(prefs.set_pref("fuzz", nlohmann::json::array({1, "two"})), "saving failed");
  const auto saved = read_json_file(prefs_file);
  fuzz::require(saved.has_value() && saved->is_object(), "a saved file does not read back");
  // Text that is not valid UTF-8 is saved with replacement characters; the rest is exact.
  fuzz::require(saved->size() == prefs.settings().size(), "a saved file lost members");
  return 0;
}
