// Where online play begins: the player signs in (or registers) with e-mail and password, the
// screen opens the real-time socket and puts the player into the matchmaker for two to four
// players, and once matched it shows the lobby.
#pragma once

#include <string>
#include <string_view>

#include "engine/time/task.hpp"
#include "engine/ui/control.hpp"
#include "game/online/match_player.hpp"
#include "game/seats.hpp"

namespace vorlin {

namespace ui {
class Button;
class Label;
class LineEdit;
class Panel;
}  // namespace ui

class LobbyPanel;

class MatchmakingScreen : public ui::Control {
 public:
  static constexpr double WIPE_SECONDS = 2.0;
  static constexpr int MIN_PLAYERS = 2;
  static constexpr int MAX_PLAYERS = SEAT_COUNT;

  // The preference that keeps the e-mail address of the latest successful sign-in.
  static constexpr std::string_view EMAIL_PREF = "sign_in_email";

  explicit MatchmakingScreen(std::string name = "matchmaking");

  // Both finish when the attempt has ended (a failure shows in the error label). A press while
  // an earlier one still waits for the server does nothing.
  Task _on_btn_register_pressed();
  Task _on_btn_sign_in_pressed();
  void _on_btn_back_button_up();
  void _matchmaker_matched(const MatchPlayers& players);

  // Signing in or registering is waiting for the server.
  bool signing_in() const { return signing_in_; }

  ui::Panel& login_panel() const { return *login_panel_; }
  ui::LineEdit& txt_email() const { return *txt_email_; }
  ui::LineEdit& txt_username() const { return *txt_username_; }
  ui::LineEdit& txt_password() const { return *txt_password_; }
  ui::Label& lbl_error() const { return *lbl_error_; }
  ui::Label& lbl_message() const { return *lbl_message_; }
  ui::Button& btn_register() const { return *btn_register_; }
  ui::Button& btn_sign_in() const { return *btn_sign_in_; }
  ui::Button& btn_back() const { return *btn_back_; }
  LobbyPanel& lobby_panel() const { return *lobby_panel_; }

  void ready() override;

 private:
  void build_login_panel();
  ui::LineEdit& add_field(ui::Control& list, const char* name, const char* caption,
                          const char* placeholder);
  // Authenticates (creating the account with `create`), opens the socket and joins the matchmaker.
  Task sign_in(bool create);
  void set_busy(bool busy);
  std::string remembered_email() const;
  void remember_email(const std::string& email);
  // A failure of online play after the sign-in: the waiting message turns into it.
  void show_online_failure(const std::string& message);
  // What the form says when the deployment names no game server, and how to name one.
  static std::string no_server_text();

  ui::Panel* login_panel_ = nullptr;
  ui::LineEdit* txt_email_ = nullptr;
  ui::LineEdit* txt_username_ = nullptr;
  ui::LineEdit* txt_password_ = nullptr;
  ui::Label* lbl_error_ = nullptr;
  ui::Label* lbl_message_ = nullptr;
  ui::Button* btn_register_ = nullptr;
  ui::Button* btn_sign_in_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  LobbyPanel* lobby_panel_ = nullptr;
  bool signing_in_ = false;
  bool leaving_ = false;
};

}  // namespace vorlin
