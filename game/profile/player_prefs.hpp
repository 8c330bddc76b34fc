// The player's preferences (one JSON object kept in the player's settings folder) and the
// guarantee that the player's avatar picture exists. An application singleton under /root, added
// before every other one: it does all its work when constructed, and the others read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/node.hpp"

namespace vorlin {

class PlayerPrefs : public Node {
 public:
  // Packaged resources.
  static constexpr std::string_view DEFAULT_PREFS_FILE_NAME = "player_prefs/default_prefs.json";
  static constexpr std::string_view DEFAULT_AVATAR_RESOURCE = "assets/images/default_player.png";
  // In the player's settings folder (user_config_dir).
  static constexpr std::string_view PREFS_FILE_NAME = "player_prefs.json";
  // In the player's data folder (user_data_dir).
  static constexpr std::string_view AVATAR_FILE_NAME = "screenshot.png";

  // Makes the avatar picture and the user file when they are missing, then loads the user file.
  // A user file that cannot be read or is not a JSON object is moved aside (kept for the player,
  // reported on standard error) and replaced by the defaults; the program always starts.
  PlayerPrefs();

  // The avatar picture, `screenshot.png` in the player's data folder: the local seat's
  // portrait, the lobby and the character editor show it.
  static std::filesystem::path avatar_path();
  // The user file this store reads and writes.
  const std::filesystem::path& prefs_path() const { return prefs_path_; }

  // Whether `key` is stored, whatever its value (null included). Prints nothing.
  bool has_pref(std::string_view key) const;
  // The value under `key`; when absent, the line "Unknown property requested: <key>" on standard
  // error and `default_value`. Never adds the key.
  nlohmann::json get_pref(std::string_view key, nlohmann::json default_value = 0) const;
  // Stores `value` under `key` and writes the whole user file before returning. False when the
  // file could not be written (the value is kept in memory all the same, and the former file
  // stays intact).
  bool set_pref(std::string_view key, nlohmann::json value);
  // Resets every preference to the packaged defaults and writes the user file.
  bool clear_prefs();

  // What the player should be told about a user file that could not be used at start; none
  // when it was fine.
  const std::optional<std::string>& damaged_notice() const { return damaged_notice_; }

  // The whole content of the user file; always a JSON object.
  const nlohmann::json& settings() const { return settings_; }

 private:
  void ensure_avatar_picture() const;
  void load_user_file();
  // Moves a damaged user file to a free name beside it and gives that name; nullopt when it
  // could not be moved.
  std::optional<std::filesystem::path> keep_damaged_user_file() const;
  // The packaged defaults; an empty object (with a line on standard error) when they cannot be
  // read or are not a JSON object.
  nlohmann::json read_defaults(bool& ok) const;
  bool save();

  std::filesystem::path prefs_path_;
  nlohmann::json settings_ = nlohmann::json::object();
  // False while a damaged user file could not be moved aside: writing would destroy it.
  bool may_write_ = true;
  std::optional<std::string> damaged_notice_;
};

}  // namespace vorlin
