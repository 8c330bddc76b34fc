/*
 * Keeps the preferences as one JSON object in memory and writes the whole of it to the user file
 * on each change. Construction settles the file's path, provides the avatar picture and then loads
 * the file, or falls back to the packaged defaults. An unusable file is renamed out of the way
 * before anything is written in its place. If that fails, `may_write_` goes false and save()
 * refuses, so changes last only as long as this object.
 */
#include "game/profile/player_prefs.hpp"

#include <optional>
#include <system_error>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/translate.hpp"

namespace vorlin {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Whether anything stands at `path`, a dangling link included, so that it is never overwritten
// by mistake.
bool entry_exists(const fs::path& path) {
  // The error_code form does not throw. A status that cannot be determined, for instance for lack
  // of permission, differs from not_found and so counts as an existing entry.
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Why a user file's text cannot be used; nullopt when it holds a JSON object.
std::optional<std::string> user_file_fault(const std::optional<std::string>& text,
                                           std::optional<json>& parsed) {
  // The order matters: parsing needs the text, and the object check needs a parsed value. When
  // nullopt is returned, `parsed` is sure to hold an object, which load_user_file() relies on when
  // it moves it out.
  if (!text) return "it cannot be read";
  std::string fault;
  parsed = parse_json(*text, &fault);
  if (!parsed) return "it is " + fault;
  if (!parsed->is_object()) return "its content is not a JSON object";
  return std::nullopt;
}

}  // namespace

PlayerPrefs::PlayerPrefs() : Node("PlayerPrefs") {
  // A setting the player may edit, so it lives with the desktop's other settings.
  prefs_path_ = user_config_path(PREFS_FILE_NAME).value_or(user_config_dir() / PREFS_FILE_NAME);
  ensure_avatar_picture();
  load_user_file();
}

fs::path PlayerPrefs::avatar_path() {
  return user_data_path(AVATAR_FILE_NAME).value_or(user_data_dir() / AVATAR_FILE_NAME);
}

void PlayerPrefs::ensure_avatar_picture() const {
  const fs::path path = avatar_path();
  if (entry_exists(path)) return;
  const auto picture = Image::load_resource(DEFAULT_AVATAR_RESOURCE);
  if (!picture) {
    log_error("Cannot make the avatar picture ", path.string(),
              ": the packaged default picture is missing");
    return;
  }
  picture->save_png(path);
}

void PlayerPrefs::load_user_file() {
  bool defaults_ok = false;
  // Only a path with nothing at it counts as a first start. A file that exists but cannot be read
  // goes on to the damaged-file handling, so the defaults do not overwrite it here.
  if (!entry_exists(prefs_path_)) {
    settings_ = read_defaults(defaults_ok);
    // With broken defaults nothing is written, so that the next start tries them again.
    if (defaults_ok) save();
    return;
  }
  std::optional<json> parsed;
  const auto fault = user_file_fault(read_file(prefs_path_), parsed);
  if (!fault) {
    settings_ = std::move(*parsed);
    return;
  }
  const auto kept = keep_damaged_user_file();
  // Must be set before the save() at the end, which would otherwise write over the damaged file
  // still in place.
  may_write_ = kept.has_value();
  damaged_notice_ =
      kept ? fill_in(tr("Your settings file was damaged and has been set aside as {file}; the "
                        "default settings are used."),
                     "{file}", kept->filename().string())
           : std::string(tr("Your settings file is damaged and cannot be moved aside; the default "
                            "settings are used and none are saved."));
  if (kept)
    log_error("The preferences file ", prefs_path_.string(), " cannot be used (", *fault,
              "): it is kept as ", kept->string(), " and the default preferences are used.");
  else
    log_error("The preferences file ", prefs_path_.string(), " cannot be used (", *fault,
              ") nor moved aside: the default preferences are used, and none is saved until the ",
              "file is moved or removed.");
  // The defaults are loaded even when nothing may be written, so this run still has settings to
  // work with.
  settings_ = read_defaults(defaults_ok);
  if (defaults_ok && may_write_) save();
}

std::optional<fs::path> PlayerPrefs::keep_damaged_user_file() const {
  // Tries "player_prefs.json.damaged", then ".damaged.2" and so on up to ".damaged.100"; with all
  // of them taken it gives up and the file stays where it is.
  for (int n = 1; n <= 100; ++n) {
    fs::path kept = prefs_path_;
    kept += n == 1 ? ".damaged" : ".damaged." + std::to_string(n);
    // A rename can silently replace an existing file, so names in use are skipped to keep copies
    // set aside earlier.
    if (entry_exists(kept)) continue;
    std::error_code ec;
    fs::rename(prefs_path_, kept, ec);
    if (ec) return std::nullopt;
    return kept;
  }
  return std::nullopt;
}

json PlayerPrefs::read_defaults(bool& ok) const {
  ok = false;
  const auto path = resource_path(DEFAULT_PREFS_FILE_NAME);
  const auto text = path ? read_file(*path) : std::nullopt;
  auto parsed = text ? parse_json(*text) : std::nullopt;
  // A missing resource, unreadable text, bad JSON and a non-object all end here with `ok` still
  // false. The empty object keeps `settings_` an object, which the key lookups and set_pref()
  // need.
  if (!parsed || !parsed->is_object()) {
    log_error("Cannot read the default preferences ",
              path ? path->string() : std::string(DEFAULT_PREFS_FILE_NAME),
              ": every preference takes its built-in default");
    return json::object();
  }
  ok = true;
  return std::move(*parsed);
}

bool PlayerPrefs::save() {
  // Nothing sets `may_write_` back to true, so the refusal holds until a new PlayerPrefs is
  // constructed.
  if (!may_write_) {
    log_error("Preferences not saved: ", prefs_path_.string(),
              " is a damaged file that could not be moved aside");
    return false;
  }
  return write_json_file(prefs_path_, settings_);
}

bool PlayerPrefs::has_pref(std::string_view key) const {
  return settings_.contains(std::string(key));
}

// Returns a copy, so changing the result does not touch the store. Callers for whom an absent key
// is normal should ask has_pref() first to avoid the logged line.
json PlayerPrefs::get_pref(std::string_view key, json default_value) const {
  const auto it = settings_.find(std::string(key));
  if (it == settings_.end()) {
    log_error("Unknown property requested: ", key);
    return default_value;
  }
  return *it;
}

bool PlayerPrefs::set_pref(std::string_view key, json value) {
  // Memory is updated before the file, so a failed save still leaves the new value readable for
  // this run, and the next successful save writes it too.
  settings_[std::string(key)] = std::move(value);
  return save();
}

bool PlayerPrefs::clear_prefs() {
  bool defaults_ok = false;
  settings_ = read_defaults(defaults_ok);
  return save();
}

}  // namespace vorlin
