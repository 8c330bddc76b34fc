// One player's row in the lobby: name, readiness and picture. Named after the player's session
// id, so a Ready call finds the row of the player it is about.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/control.hpp"

namespace vorlin {

class Texture;

namespace ui {
class Label;
class TextureRect;
}  // namespace ui

class PlayerStatusRow : public ui::Control {
 public:
  static constexpr double HEIGHT = 58.0;
  static constexpr double AVATAR_SIZE = 50.0;
  // Shown when the avatar text is not base64 or its bytes are not a picture.
  static constexpr int ERR_INVALID_DATA = 30;

  explicit PlayerStatusRow(std::string name = "player_status");

  std::string username;
  std::string status;  // as peers send it ("Ready"); shown in the player's language

  void set_username(std::string text);
  void set_status(std::string text);
  // A PNG as base64 text (standard alphabet). Text that does not decode to a picture writes an
  // error code on standard output and leaves the picture as it was; false then.
  bool set_avatar(std::string_view text);
  // The same picture decoded once, to be shown by as many rows as show it; none (after the error
  // code) when the text is no picture. `whose` names it in error lines.
  static std::shared_ptr<Texture> decode_avatar(std::string_view text, const std::string& whose);
  // Shows a picture decoded by decode_avatar; none leaves the picture as it was.
  void show_avatar(std::shared_ptr<Texture> picture);

  ui::Label& lbl_username() const { return *lbl_username_; }
  ui::Label& lbl_status() const { return *lbl_status_; }
  ui::TextureRect& rect_avatar() const { return *rect_avatar_; }

 private:
  ui::Label* lbl_username_;
  ui::Label* lbl_status_;
  ui::TextureRect* rect_avatar_;
};

}  // namespace vorlin
