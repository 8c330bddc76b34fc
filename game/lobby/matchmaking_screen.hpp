// Where online play begins: the player names the game server (saved for the next start), signs
// in (or registers) with e-mail and password, the screen opens the real-time socket and puts the
// player into the matchmaker for two to four players, and once matched it shows the lobby. A
// program that stopped in the middle of a match offers to go back to it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/task.hpp"
#include "engine/ui/control.hpp"
#include "game/online/match_player.hpp"
#include "game/seats.hpp"

namespace vorlin {

namespace ui {
class Button;
class CheckBox;
class Label;
class LineEdit;
class Panel;
}  // namespace ui

class LobbyPanel;
class Online;
class OnlineMatch;
struct ServerDeal;
struct ServerSeats;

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
  // Takes the player back to the match the program was in when it last stopped.
  Task _on_btn_rejoin_pressed();
  void _matchmaker_matched(const MatchPlayers& players);
  // Which game server this is and who orders the table, as the lobby says it.
  static std::string server_words(const OnlineMatch& match);

  // Signing in or registering is waiting for the server.
  bool signing_in() const { return signing_in_; }

  ui::Panel& login_panel() const { return *login_panel_; }
  ui::LineEdit& txt_email() const { return *txt_email_; }
  ui::LineEdit& txt_username() const { return *txt_username_; }
  ui::LineEdit& txt_password() const { return *txt_password_; }
  ui::LineEdit& txt_host() const { return *txt_host_; }
  ui::LineEdit& txt_port() const { return *txt_port_; }
  ui::CheckBox& chk_secure() const { return *chk_secure_; }
  ui::LineEdit& txt_server_key() const { return *txt_server_key_; }
  ui::Button& btn_advanced() const { return *btn_advanced_; }
  ui::Control& key_row() const { return *key_row_; }
  ui::Button& btn_rejoin() const { return *btn_rejoin_; }
  ui::Label& lbl_error() const { return *lbl_error_; }
  ui::Label& lbl_message() const { return *lbl_message_; }
  ui::Button& btn_register() const { return *btn_register_; }
  ui::Button& btn_sign_in() const { return *btn_sign_in_; }
  ui::Button& btn_back() const { return *btn_back_; }
  LobbyPanel& lobby_panel() const { return *lobby_panel_; }

  void ready() override;
  void process(double dt) override;

  // The screen's scale for a window of that size (1 at the size it is drawn for).
  static double scale_for(Vec2 viewport);

 private:
  void build_login_panel();
  // A row of the form: its caption on the left (none when empty) and room for fields.
  ui::Control& add_row(ui::Control& list, const std::string& name, const char* caption,
                       double height);
  ui::LineEdit& add_field(ui::Control& list, const char* name, const char* caption,
                          const char* placeholder);
  void scale_fonts(ui::Control& control);
  void on_scale(std::function<void(double)> apply);
  void fit(Vec2 viewport);
  void show_advanced(bool shown);
  void fill_server_fields(const Online& online);
  // Why the server fields do not name a server yet; nullopt when they do.
  std::optional<std::string> server_problem() const;
  // Points the session at the server the fields name, saving it when it changed; false when it
  // could not be saved.
  bool apply_server_fields(Online& online);
  void show_error(const std::string& text);
  // Authenticates (creating the account with `create`), opens the socket and joins the matchmaker.
  Task sign_in(bool create);
  void set_busy(bool busy);
  std::string remembered_email() const;
  void remember_email(const std::string& email);
  // A failure of online play after the sign-in: the waiting message turns into it.
  void show_online_failure(const std::string& message);
  // The server's match: the lobby marks who the server says is ready, and its deal opens the
  // table.
  void show_ready(const ServerSeats& seats);
  void open_dealt_table(const ServerDeal& deal);

  ui::Panel* login_panel_ = nullptr;
  ui::LineEdit* txt_email_ = nullptr;
  ui::LineEdit* txt_username_ = nullptr;
  ui::LineEdit* txt_password_ = nullptr;
  ui::LineEdit* txt_host_ = nullptr;
  ui::LineEdit* txt_port_ = nullptr;
  ui::CheckBox* chk_secure_ = nullptr;
  ui::LineEdit* txt_server_key_ = nullptr;
  ui::Button* btn_advanced_ = nullptr;
  ui::Control* key_row_ = nullptr;
  ui::Button* btn_rejoin_ = nullptr;
  ui::Label* lbl_error_ = nullptr;
  ui::Label* lbl_message_ = nullptr;
  ui::Button* btn_register_ = nullptr;
  ui::Button* btn_sign_in_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  LobbyPanel* lobby_panel_ = nullptr;
  bool signing_in_ = false;
  bool leaving_ = false;
  bool showing_reason_ = false;
  bool table_opening_ = false;  // the error label gives the reason the buttons are greyed
  std::vector<std::function<void(double)>> scaled_;
  double scale_ = 1.0;
  Vec2 viewport_{0, 0};
};

}  // namespace vorlin
