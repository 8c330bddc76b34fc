#include "game/lobby/matchmaking_screen.hpp"

#include <memory>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/lobby/sign_in_words.hpp"
#include "game/online/online.hpp"
#include "game/online/online_match.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/runs_on.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"

namespace vorlin {

namespace {

constexpr Vec2 LOGIN_SIZE{480, 480};
constexpr Vec2 LOBBY_SIZE{500, 480};  // four rows, the Ready button and a line of news
constexpr Vec2 FIELD_SIZE{0, 36};
constexpr Vec2 CAPTION_SIZE{0, 20};
constexpr Vec2 BUTTON_SIZE{0, 44};
const Color ERROR_COLOR = Color::hex("ff8a80");

std::string trimmed(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(BLANKS);
  return std::string(text.substr(first, last - first + 1));
}

void centre(ui::Control& control, Vec2 size) {
  control.set_anchors(0.5, 0.5, 0.5, 0.5);
  control.set_offsets(-size.x / 2.0, -size.y / 2.0, size.x / 2.0, size.y / 2.0);
}

}  // namespace

MatchmakingScreen::MatchmakingScreen(std::string name) : Control(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  auto& background = add<ui::ColorRect>("Background", Color::hex("12301f"));
  background.place(ui::AnchorPreset::FULL_RECT);

  auto& title = add<ui::Label>("LblTitle", "Play online");
  title.place(ui::AnchorPreset::TOP_WIDE, {0, 60}, {0, 24});
  title.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  title.set_font_scale(2.0);
  title.set_bold(true);
  title.set_shadow(true);

  build_login_panel();

  lbl_message_ = &add<ui::Label>("LblMessage", "Looking for other players...");
  centre(*lbl_message_, {520, 120});
  lbl_message_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_message_->set_autowrap(true);
  lbl_message_->set_font_scale(1.3);
  lbl_message_->set_shadow(true);
  lbl_message_->hide();

  lobby_panel_ = &add<LobbyPanel>("LobbyPanel");
  centre(*lobby_panel_, LOBBY_SIZE);
  lobby_panel_->hide();

  btn_back_ = &add<ui::Button>("BtnBack", "Back");
  btn_back_->place(ui::AnchorPreset::TOP_LEFT, {120, 44}, {20, 20});
  btn_back_->button_up.connect(*this, [this] { _on_btn_back_button_up(); });
}

void MatchmakingScreen::build_login_panel() {
  login_panel_ = &add<ui::Panel>("LoginPanel");
  centre(*login_panel_, LOGIN_SIZE);
  login_panel_->set_title("Sign in to play online");
  login_panel_->set_title_visible(true);
  login_panel_->set_mouse_filter(ui::MouseFilter::STOP);

  auto& list = login_panel_->add<ui::VBoxContainer>("Fields");
  list.place(ui::AnchorPreset::FULL_RECT);
  list.set_offsets(24, 12, -24, -20);
  list.set_separation(6);
  txt_email_ = &add_field(list, "TxtEmail", "E-mail", "you@example.com");
  txt_username_ = &add_field(list, "TxtUsername", "User name (to register)", "Your name");
  txt_password_ = &add_field(list, "TxtPassword", "Password", "At least 8 characters");
  txt_password_->set_secret(true);

  lbl_error_ = &list.add<ui::Label>("LblError");
  lbl_error_->set_size({0, 96});
  lbl_error_->set_autowrap(true);
  lbl_error_->set_color(ERROR_COLOR);

  btn_sign_in_ = &list.add<ui::Button>("BtnSignIn", "Sign in");
  btn_sign_in_->set_size(BUTTON_SIZE);
  btn_register_ = &list.add<ui::Button>("BtnRegister", "Register");
  btn_register_->set_size(BUTTON_SIZE);
  btn_sign_in_->pressed.connect(*this, [this] { _on_btn_sign_in_pressed(); });
  btn_register_->pressed.connect(*this, [this] { _on_btn_register_pressed(); });
  txt_password_->text_entered.connect(*this,
                                      [this](const std::string&) { _on_btn_sign_in_pressed(); });
}

ui::LineEdit& MatchmakingScreen::add_field(ui::Control& list, const char* name, const char* caption,
                                           const char* placeholder) {
  auto& label = list.add<ui::Label>(std::string(name) + "Caption", caption);
  label.set_size(CAPTION_SIZE);
  label.set_font_scale(0.9);
  auto& field = list.add<ui::LineEdit>(name);
  field.set_size(FIELD_SIZE);
  field.set_placeholder(placeholder);
  return field;
}

void MatchmakingScreen::ready() {
  SceneTree& tree = get_tree();
  if (auto* changer = tree.find_singleton<Changer>()) {
    changer->set_shader_position(Changer::UNCOVERED);
    changer->In(WIPE_SECONDS);
  }
  if (auto* match = tree.find_singleton<OnlineMatch>()) {
    match->matchmaker_matched.connect(*this,
                                      [this](const MatchPlayers& p) { _matchmaker_matched(p); });
    match->error.connect(*this, [this](const std::string& m) { show_online_failure(m); });
    match->disconnected.connect(
        *this, [this] { show_online_failure("The connection to the game server was closed"); });
  }
  if (auto* online = tree.find_singleton<Online>(); online && !online->is_configured())
    lbl_error_->set_text(no_server_text());
  // A returning player finds the address they last signed in with and types the password.
  const std::string email = remembered_email();
  txt_email_->set_text(email);
  if (email.empty())
    txt_email_->grab_focus();
  else
    txt_password_->grab_focus();
}

std::string MatchmakingScreen::remembered_email() const {
  const auto* prefs = get_tree().find_singleton<PlayerPrefs>();
  if (!prefs || !prefs->has_pref(EMAIL_PREF)) return {};
  const nlohmann::json value = prefs->get_pref(EMAIL_PREF, "");
  if (!value.is_string()) {
    log_warning("The remembered e-mail address is not text; the field starts empty");
    return {};
  }
  return value.get<std::string>();
}

// Only the address: the password is never stored.
void MatchmakingScreen::remember_email(const std::string& email) {
  auto* prefs = get_tree().find_singleton<PlayerPrefs>();
  if (!prefs || remembered_email() == email) return;
  if (!prefs->set_pref(EMAIL_PREF, email))
    log_warning("The e-mail address could not be remembered for the next start");
}

std::string MatchmakingScreen::no_server_text() {
  return "No game server is set up for online play. " + NakamaServerSettings::how_to_configure();
}

Task MatchmakingScreen::_on_btn_register_pressed() {
  return sign_in(true);
}

Task MatchmakingScreen::_on_btn_sign_in_pressed() {
  return sign_in(false);
}

Task MatchmakingScreen::sign_in(bool create) {
  if (signing_in_) co_return;
  SceneTree& tree = get_tree();
  Online* online = tree.find_singleton<Online>();
  OnlineMatch* match = tree.find_singleton<OnlineMatch>();
  if (!online || !match) {
    lbl_error_->set_text("Online play is not available in this build");
    co_return;
  }
  const std::string email = trimmed(txt_email_->text());
  const std::string username = trimmed(txt_username_->text());
  const std::string password = trimmed(txt_password_->text());
  if (!online->is_configured()) {
    lbl_error_->set_text(no_server_text());
    co_return;
  }
  if (std::optional<std::string> problem = check_sign_in_fields(email, password)) {
    lbl_error_->set_text(*problem);
    co_return;
  }
  if (create) {
    if (std::optional<std::string> problem = check_new_user_name(username)) {
      lbl_error_->set_text(*problem);
      txt_username_->grab_focus();
      co_return;
    }
  }

  set_busy(true);
  // Signing in names an existing account, whose user name the server already knows.
  const std::string account_name = create ? username : std::string();
  Reply<NakamaSessionPtr> reply =
      online->get_nakama_client().authenticate_email(email, password, account_name, create);
  NakamaSessionPtr session = co_await reply;
  // The answer also comes while the back button's wipe runs; a player on the way out is not
  // put into the matchmaker any more.
  if (leaving_) co_return;
  online->set_nakama_session(session);
  if (!session || session->is_exception()) {
    const NakamaError failure = session && session->get_exception()
                                    ? *session->get_exception()
                                    : NakamaError{NakamaError::TRANSPORT, "no answer", 0};
    log_error("Sign-in failed: ", failure.message);
    lbl_error_->set_text(sign_in_failure_text(failure));
    set_busy(false);
    co_return;
  }
  lbl_error_->set_text("");
  remember_email(email);

  Task connecting = online->connect_nakama_socket();
  co_await connecting;
  if (leaving_) co_return;
  if (!online->nakama_socket()) {
    lbl_error_->set_text("The connection to the game server is still being opened; try again.");
    set_busy(false);
    co_return;
  }
  if (!online->is_nakama_socket_connected()) {
    const std::string detail = online->last_socket_error().empty()
                                   ? std::string("the connection closed at once")
                                   : online->last_socket_error();
    lbl_error_->set_text(connection_failure_text(detail));
    // The next press signs in afresh, and with the new session comes a new socket.
    online->set_nakama_session(nullptr);
    set_busy(false);
    co_return;
  }
  login_panel_->hide();
  lbl_message_->set_text("Looking for other players...");
  lbl_message_->show();
  set_busy(false);
  const MatchmakingRequest request{.min_count = MIN_PLAYERS, .max_count = MAX_PLAYERS};
  runs_on_by_itself(match->start_matchmaking(online->nakama_socket(), request));
}

void MatchmakingScreen::set_busy(bool busy) {
  signing_in_ = busy;
  btn_sign_in_->set_disabled(busy);
  btn_register_->set_disabled(busy);
}

void MatchmakingScreen::_matchmaker_matched(const MatchPlayers& players) {
  std::string text = "players [";
  for (size_t i = 0; i < players.size(); ++i) {
    const Player& p = players[i];
    if (i > 0) text += ", ";
    text += "{session_id: " + p.session_id + ", peer_id: " + std::to_string(p.peer_id) +
            ", username: " + p.username + "}";
  }
  text += "]";
  log_info(text);
  lbl_message_->hide();
  lobby_panel_->show();
}

// The coordinator has reset itself, so a lobby on the screen would stand for a match that is
// gone: the message takes its place.
void MatchmakingScreen::show_online_failure(const std::string& message) {
  if (login_panel_->visible()) return;  // still signing in: the error label speaks for it
  lobby_panel_->hide();
  lbl_message_->set_text(message + ". Press Back to leave.");
  lbl_message_->show();
}

void MatchmakingScreen::_on_btn_back_button_up() {
  SceneTree& tree = get_tree();
  leaving_ = true;
  // A player who walks away leaves the matchmaker and the match, so that nobody is matched
  // with, or waits in a lobby for, a player who is no longer on this screen.
  if (auto* match = tree.find_singleton<OnlineMatch>();
      match && match->match_mode() != MatchMode::NONE)
    match->leave();
  wipe_to_scene(tree, scene_paths::MAIN_MENU, WIPE_SECONDS);
}

}  // namespace vorlin
