#include "game/lobby/matchmaking_screen.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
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

// The screen is drawn for a window of this size and scaled with the window, so that it fits
// from 640×400 up: the title above the login panel, and the panel's fullest form (the server
// key shown, a match to rejoin) below it.
constexpr Vec2 DESIGN_WINDOW{680, 590};
constexpr double TITLE_BAND = 84;  // the title's margin and height above the panel
constexpr Vec2 LOGIN_SIZE{620, 490};
constexpr Vec2 LOBBY_SIZE{500, 480};  // four rows, the Ready button and a line of news
constexpr double ROW_HEIGHT = 34;
constexpr double FOLD_HEIGHT = 26;
constexpr double ERROR_HEIGHT = 84;
constexpr double BUTTON_HEIGHT = 44;
// Where a row's caption ends and its field begins, as a share of the row.
constexpr double CAPTION_SHARE = 0.24;
const Color ERROR_COLOR = Color::hex("ff8a80");
const Color REASON_COLOR = Color::hex("ffe082");

std::string trimmed(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(BLANKS);
  return std::string(text.substr(first, last - first + 1));
}

// A child spanning `from` to `to` of its row's width, the row's whole height.
void span(ui::Control& control, double from, double to) {
  control.set_anchors(from, 0.0, to, 1.0);
  control.set_offsets(0, 0, 0, 0);
}

std::optional<int> port_number(const std::string& text) {
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port <= 0 ||
      port > 65535)
    return std::nullopt;
  return port;
}

}  // namespace

double MatchmakingScreen::scale_for(Vec2 viewport) {
  const double s = std::min(viewport.y / DESIGN_WINDOW.y, viewport.x / DESIGN_WINDOW.x);
  return std::clamp(s, 0.5, 4.0);
}

void MatchmakingScreen::on_scale(std::function<void(double)> apply) {
  apply(scale_);
  scaled_.push_back(std::move(apply));
}

void MatchmakingScreen::fit(Vec2 viewport) {
  if (viewport == viewport_) return;
  viewport_ = viewport;
  scale_ = scale_for(viewport);
  for (const auto& apply : scaled_) apply(scale_);
}

MatchmakingScreen::MatchmakingScreen(std::string name) : Control(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  auto& background = add<ui::ColorRect>("Background", Color::hex("12301f"));
  background.place(ui::AnchorPreset::FULL_RECT);

  auto& title = add<ui::Label>("LblTitle", tr("Play online"));
  title.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  title.set_bold(true);
  title.set_shadow(true);
  on_scale([&title](double s) {
    title.place(ui::AnchorPreset::TOP_WIDE, {0, 48 * s}, {0, 24 * s});
    title.set_font_scale(2.0 * s);
  });

  build_login_panel();

  lbl_message_ = &add<ui::Label>("LblMessage", tr("Looking for other players..."));
  lbl_message_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_message_->set_autowrap(true);
  lbl_message_->set_shadow(true);
  lbl_message_->hide();
  on_scale([this](double s) {
    lbl_message_->set_anchors(0.5, 0.5, 0.5, 0.5);
    lbl_message_->set_offsets(-260 * s, -60 * s, 260 * s, 60 * s);
    lbl_message_->set_font_scale(1.3 * s);
  });

  lobby_panel_ = &add<LobbyPanel>("LobbyPanel");
  lobby_panel_->set_anchors(0.5, 0.5, 0.5, 0.5);
  lobby_panel_->set_offsets(-LOBBY_SIZE.x / 2.0, -LOBBY_SIZE.y / 2.0, LOBBY_SIZE.x / 2.0,
                            LOBBY_SIZE.y / 2.0);
  lobby_panel_->hide();

  btn_back_ = &add<ui::Button>("BtnBack", tr("Back"));
  on_scale([this](double s) {
    btn_back_->place(ui::AnchorPreset::TOP_LEFT, {100 * s, 40 * s}, {16 * s, 16 * s});
    btn_back_->set_font_scale(s);
  });
  btn_back_->button_up.connect(*this, [this] { _on_btn_back_button_up(); });
}

void MatchmakingScreen::build_login_panel() {
  login_panel_ = &add<ui::Panel>("LoginPanel");
  login_panel_->set_title(tr("Sign in to play online"));
  login_panel_->set_title_visible(true);
  login_panel_->set_mouse_filter(ui::MouseFilter::STOP);
  on_scale([this](double s) {
    // Below the title, in the middle of what is left.
    login_panel_->set_anchors(0.5, 0.0, 0.5, 0.0);
    const double free_height = std::max(viewport_.y - TITLE_BAND * s, LOGIN_SIZE.y * s);
    const double top = TITLE_BAND * s + (free_height - LOGIN_SIZE.y * s) / 2.0;
    login_panel_->set_offsets(-LOGIN_SIZE.x / 2.0 * s, top, LOGIN_SIZE.x / 2.0 * s,
                              top + LOGIN_SIZE.y * s);
    login_panel_->set_font_scale(s);
  });

  auto& list = login_panel_->add<ui::VBoxContainer>("Fields");
  list.place(ui::AnchorPreset::FULL_RECT);
  on_scale([&list](double s) {
    list.set_offsets(20 * s, 12 * s, -20 * s, -14 * s);
    list.set_separation(6 * s);
  });

  // Where the game server is: address, port and whether the connection is secure.
  ui::Control& server = add_row(list, "ServerRow", tr("Server"), ROW_HEIGHT);
  txt_host_ = &server.add<ui::LineEdit>("TxtHost");
  span(*txt_host_, CAPTION_SHARE, 0.64);
  txt_host_->set_placeholder("games.example.org");
  txt_port_ = &server.add<ui::LineEdit>("TxtPort");
  span(*txt_port_, 0.66, 0.79);
  txt_port_->set_max_length(5);
  txt_port_->set_text(std::to_string(NakamaServerSettings{}.port));
  chk_secure_ = &server.add<ui::CheckBox>("ChkSecure", tr("Secure"));
  span(*chk_secure_, 0.81, 1.0);
  chk_secure_->set_pressed(NakamaServerSettings{}.scheme == "https");
  scale_fonts(*txt_host_);
  scale_fonts(*txt_port_);
  scale_fonts(*chk_secure_);

  ui::Control& fold = add_row(list, "AdvancedRow", "", FOLD_HEIGHT);
  btn_advanced_ = &fold.add<ui::Button>("BtnAdvanced", tr("Advanced settings +"));
  span(*btn_advanced_, CAPTION_SHARE, 0.64);
  on_scale([this](double s) { btn_advanced_->set_font_scale(0.85 * s); });
  btn_advanced_->pressed.connect(*this, [this] { show_advanced(!key_row_->visible()); });
  key_row_ = &add_row(list, "KeyRow", tr("Server key"), ROW_HEIGHT);
  txt_server_key_ = &key_row_->add<ui::LineEdit>("TxtServerKey");
  span(*txt_server_key_, CAPTION_SHARE, 1.0);
  txt_server_key_->set_secret(true);  // never shown, as it is never written to the log
  txt_server_key_->set_placeholder(tr("As the server's operator gives it"));
  scale_fonts(*txt_server_key_);
  key_row_->hide();

  txt_email_ = &add_field(list, "TxtEmail", tr("E-mail"), "you@example.com");
  txt_username_ = &add_field(list, "TxtUsername", tr("User name"), tr("Only to register"));
  txt_password_ = &add_field(list, "TxtPassword", tr("Password"), tr("At least 8 characters"));
  txt_password_->set_secret(true);

  btn_rejoin_ = &list.add<ui::Button>("BtnRejoin", tr("Rejoin the match in progress"));
  on_scale([this](double s) {
    btn_rejoin_->set_size({0, 40 * s});
    btn_rejoin_->set_font_scale(s);
  });
  btn_rejoin_->pressed.connect(*this, [this] { _on_btn_rejoin_pressed(); });
  btn_rejoin_->hide();

  lbl_error_ = &list.add<ui::Label>("LblError");
  lbl_error_->set_autowrap(true);
  lbl_error_->set_shrink_to_fit(true);
  lbl_error_->set_color(ERROR_COLOR);
  on_scale([this](double s) {
    lbl_error_->set_size({0, ERROR_HEIGHT * s});
    lbl_error_->set_font_scale(s);
  });

  ui::Control& buttons = add_row(list, "ButtonRow", "", BUTTON_HEIGHT);
  btn_sign_in_ = &buttons.add<ui::Button>("BtnSignIn", tr("Sign in"));
  span(*btn_sign_in_, 0.0, 0.49);
  btn_register_ = &buttons.add<ui::Button>("BtnRegister", tr("Register"));
  span(*btn_register_, 0.51, 1.0);
  scale_fonts(*btn_sign_in_);
  scale_fonts(*btn_register_);
  btn_sign_in_->pressed.connect(*this, [this] { _on_btn_sign_in_pressed(); });
  btn_register_->pressed.connect(*this, [this] { _on_btn_register_pressed(); });
  txt_password_->text_entered.connect(*this,
                                      [this](const std::string&) { _on_btn_sign_in_pressed(); });
}

void MatchmakingScreen::scale_fonts(ui::Control& control) {
  on_scale([&control](double s) { control.set_font_scale(s); });
}

ui::Control& MatchmakingScreen::add_row(ui::Control& list, const std::string& name,
                                        const char* caption, double height) {
  auto& row = list.add<ui::Control>(name);
  on_scale([&row, height](double s) { row.set_size({0, height * s}); });
  if (*caption) {
    auto& label = row.add<ui::Label>(name + "Caption", caption);
    span(label, 0.0, CAPTION_SHARE - 0.02);
    label.set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
    on_scale([&label](double s) { label.set_font_scale(0.95 * s); });
  }
  return row;
}

ui::LineEdit& MatchmakingScreen::add_field(ui::Control& list, const char* name, const char* caption,
                                           const char* placeholder) {
  ui::Control& row = add_row(list, std::string(name) + "Row", caption, ROW_HEIGHT);
  auto& field = row.add<ui::LineEdit>(name);
  span(field, CAPTION_SHARE, 1.0);
  field.set_placeholder(placeholder);
  scale_fonts(field);
  return field;
}

void MatchmakingScreen::show_advanced(bool shown) {
  key_row_->set_visible(shown);
  btn_advanced_->set_text(shown ? tr("Advanced settings -") : tr("Advanced settings +"));
}

void MatchmakingScreen::fill_server_fields(const Online& online) {
  // A server nobody named shows as an empty address to fill in, not as the built-in default.
  txt_host_->set_text(online.is_configured() ? online.nakama_host : std::string());
  txt_port_->set_text(std::to_string(online.nakama_port));
  chk_secure_->set_pressed(online.nakama_scheme != "http");
  txt_server_key_->set_text(online.nakama_server_key);
  // The key is asked for only when it is missing; otherwise it stays folded away.
  show_advanced(online.is_configured() && online.nakama_server_key.empty());
}

std::optional<std::string> MatchmakingScreen::server_problem() const {
  if (trimmed(txt_host_->text()).empty())
    return std::string(tr("Enter the game server's address above to sign in or register."));
  if (!port_number(trimmed(txt_port_->text())))
    return std::string(tr("The server's port is a number from 1 to 65535."));
  return std::nullopt;
}

void MatchmakingScreen::process(double) {
  fit(get_tree().viewport_size());
  // Sign in and Register wait for a server, and the form says what is missing.
  const std::optional<std::string> problem = server_problem();
  const bool blocked = problem.has_value();
  btn_sign_in_->set_disabled(signing_in_ || blocked);
  btn_register_->set_disabled(signing_in_ || blocked);
  if (blocked) {
    btn_sign_in_->set_tooltip(*problem);
    btn_register_->set_tooltip(*problem);
    if (lbl_error_->text().empty() || showing_reason_) {
      lbl_error_->set_text(*problem);
      lbl_error_->set_color(REASON_COLOR);
      showing_reason_ = true;
    }
  } else {
    btn_sign_in_->set_tooltip("");
    btn_register_->set_tooltip("");
    if (showing_reason_) {
      lbl_error_->set_text("");
      lbl_error_->set_color(ERROR_COLOR);
      showing_reason_ = false;
    }
  }
}

void MatchmakingScreen::show_error(const std::string& text) {
  showing_reason_ = false;
  lbl_error_->set_color(ERROR_COLOR);
  lbl_error_->set_text(text);
}

bool MatchmakingScreen::apply_server_fields(Online& online) {
  NakamaServerSettings settings;
  settings.host = trimmed(txt_host_->text());
  settings.port = port_number(trimmed(txt_port_->text())).value_or(0);
  settings.scheme = chk_secure_->is_pressed() ? "https" : "http";
  settings.server_key = trimmed(txt_server_key_->text());
  settings.configured = true;
  const bool same = online.is_configured() && settings.host == online.nakama_host &&
                    settings.port == online.nakama_port &&
                    settings.scheme == online.nakama_scheme &&
                    settings.server_key == online.nakama_server_key;
  if (same) return true;
  online.use_server(settings);
  // Saved for the next start; signing in goes ahead either way, and the form says if it failed.
  const auto file = NakamaServerSettings::user_file();
  return file && settings.save_to(*file);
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
        *this, [this] { show_online_failure(tr("The connection to the game server was closed")); });
    // In a match the server orders, Ready is a word to the server, which says who is ready and
    // deals the first table itself.
    match->route_to_server(std::string(LobbyPanel::READY_METHOD), ServerOp::READY);
    match->seats_changed.connect(*this, [this](const ServerSeats& seats) { show_ready(seats); });
    match->dealt.connect(*this, [this](const ServerDeal& deal) { open_dealt_table(deal); });
  }
  if (auto* online = tree.find_singleton<Online>()) {
    fill_server_fields(*online);
    // A program that stopped in the middle of a match offers to go back to it.
    btn_rejoin_->set_visible(!online->match_to_rejoin().empty());
  }
  set_process(true);
  fit(tree.viewport_size());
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
    show_error(tr("Online play is not available in this build"));
    co_return;
  }
  const std::string email = trimmed(txt_email_->text());
  const std::string username = trimmed(txt_username_->text());
  const std::string password = trimmed(txt_password_->text());
  if (std::optional<std::string> problem = server_problem()) {
    show_error(*problem);
    co_return;
  }
  if (std::optional<std::string> problem = check_sign_in_fields(email, password)) {
    show_error(*problem);
    co_return;
  }
  if (create) {
    if (std::optional<std::string> problem = check_new_user_name(username)) {
      show_error(*problem);
      txt_username_->grab_focus();
      co_return;
    }
  }

  const bool settings_saved = apply_server_fields(*online);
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
    show_error(sign_in_failure_text(failure));
    set_busy(false);
    co_return;
  }
  show_error(settings_saved ? ""
                            : tr("The server settings could not be saved for the next start."));
  remember_email(email);

  Task connecting = online->connect_nakama_socket();
  co_await connecting;
  if (leaving_) co_return;
  if (!online->nakama_socket()) {
    show_error(tr("The connection to the game server is still being opened; try again."));
    set_busy(false);
    co_return;
  }
  if (!online->is_nakama_socket_connected()) {
    const std::string detail = online->last_socket_error().empty()
                                   ? std::string(tr("the connection closed at once"))
                                   : online->last_socket_error();
    show_error(connection_failure_text(detail));
    // The next press signs in afresh, and with the new session comes a new socket.
    online->set_nakama_session(nullptr);
    set_busy(false);
    co_return;
  }
  login_panel_->hide();
  lbl_message_->set_text(tr("Looking for other players..."));
  lbl_message_->show();
  set_busy(false);
  const MatchmakingRequest request{.min_count = MIN_PLAYERS, .max_count = MAX_PLAYERS};
  runs_on_by_itself(match->start_matchmaking(online->nakama_socket(), request));
}

void MatchmakingScreen::set_busy(bool busy) {
  signing_in_ = busy;
  const bool blocked = busy || server_problem().has_value();
  btn_sign_in_->set_disabled(blocked);
  btn_register_->set_disabled(blocked);
  btn_rejoin_->set_disabled(busy);
}

Task MatchmakingScreen::_on_btn_rejoin_pressed() {
  if (signing_in_) co_return;
  Online* online = get_tree().find_singleton<Online>();
  if (!online) co_return;
  set_busy(true);
  auto rejoining = online->rejoin_saved_match();
  const std::optional<std::string> failure = co_await rejoining;
  if (leaving_) co_return;
  set_busy(false);
  if (failure) {
    show_error(*failure);
    btn_rejoin_->set_visible(!online->match_to_rejoin().empty());
    co_return;
  }
  btn_rejoin_->hide();
  login_panel_->hide();
  lbl_message_->set_text(tr("Going back to your match..."));
  lbl_message_->show();
}

void MatchmakingScreen::show_ready(const ServerSeats& seats) {
  for (const SeatedPlayer& player : seats.players)
    if (player.ready && !lobby_panel_->is_ready(player.table_id()))
      lobby_panel_->player_is_ready(player.table_id(), LobbyPanel::READY);
}

// The first table (or, for a player coming back after a restart, the table in play).
void MatchmakingScreen::open_dealt_table(const ServerDeal& deal) {
  if (leaving_ || table_opening_) return;
  const nlohmann::json* hands = json_member(deal.body, "hands");
  if (!hands) return;
  table_opening_ = true;
  lobby_panel_->transition_to_game(*hands);
}

// Which game server this is, in words for the lobby.
std::string MatchmakingScreen::server_words(const OnlineMatch& match) {
  if (match.authority() == MatchAuthority::SERVER)
    return fill_in(tr("Game server {name}: the server orders the table."), "{name}",
                   match.server_info()->describe());
  if (match.server_info())
    return fill_in(tr("Game server {name}: the first player's game orders the table."), "{name}",
                   match.server_info()->describe());
  return tr("A stock game server: the first player's game orders the table.");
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
  if (const auto* match = get_tree().find_singleton<OnlineMatch>()) {
    const std::string words = server_words(*match);
    log_info("Lobby: ", words);
    lobby_panel_->lbl_notice().set_text(words);
  }
}

// The coordinator has reset itself, so a lobby on the screen would stand for a match that is
// gone: the message takes its place.
void MatchmakingScreen::show_online_failure(const std::string& message) {
  if (login_panel_->visible()) return;  // still signing in: the error label speaks for it
  lobby_panel_->hide();
  lbl_message_->set_text(fill_in(tr("{problem}. Press Back to leave."), "{problem}", message));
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
