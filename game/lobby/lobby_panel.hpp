// The lobby: one status row per matched player and the Ready button. Every peer shows the same
// panel at the same object path, so the players' Ready calls and the host's start reach it on
// every peer. When the last player is ready, the host lists the seats and every peer opens the
// table with that list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/translate.hpp"
#include "engine/ui/panel.hpp"
#include "game/online/match_player.hpp"
#include "game/online/online_match.hpp"

namespace vorlin {

namespace ui {
class Button;
class Label;
class VBoxContainer;
}  // namespace ui

class PlayerStatusRow;
class Texture;

class LobbyPanel : public ui::Panel, public CustomRpcReceiver {
 public:
  static constexpr double WIPE_SECONDS = 2.0;
  // A row's status as peers send it; each row shows it in the player's language.
  static constexpr const char* READY = tr_noop("Ready");
  static constexpr const char* NOT_READY = tr_noop("Not Ready");
  static constexpr const char* LEFT = tr_noop("Left");
  static constexpr const char* DROPPED = tr_noop("Did not join");
  // Remote calls: a player's own Ready, and the host's start with the seat list.
  static constexpr std::string_view READY_METHOD = "player_is_ready";
  static constexpr std::string_view START_METHOD = "transition_to_game";

  explicit LobbyPanel(std::string name = "LobbyPanel");

  // The players whose Ready call this peer has received, its own included, in order of arrival.
  std::vector<std::string> ready_players;

  void add_players(const MatchPlayers& players);
  void _on_btn_ready_pressed();
  void player_is_ready(const std::string& id, const std::string& status);
  // The host only: draws the seats and tells every peer, itself first, to open the table.
  void start_game();
  // Stores the seat list "hands" in the match data and covers the screen on the way to the table.
  void transition_to_game(const nlohmann::json& hands);

  bool is_ready(std::string_view session_id) const;
  PlayerStatusRow* row(std::string_view session_id) const;
  ui::VBoxContainer& list() const { return *list_; }
  ui::Button& btn_ready() const { return *btn_ready_; }
  // The latest word about a player who left or was dropped.
  ui::Label& lbl_notice() const { return *lbl_notice_; }

  void ready() override;

 private:
  // The table of remote calls the lobby takes.
  void offer_calls();
  OnlineMatch* match() const;
  // Every player still in the match has declared itself ready.
  bool everyone_ready(const OnlineMatch& match) const;
  // The host starts the game once every player still in the match is ready.
  void start_when_everyone_ready();
  // `notice` names the player as "{name}".
  void player_gone(const Player& player, const char* status, const char* notice);
  // The picture of this base64 text, decoded the first time it is asked for and shared by every
  // row that shows it; none when it is no picture.
  std::shared_ptr<Texture> avatar_picture(const std::string& text);

  ui::VBoxContainer* list_;
  ui::Button* btn_ready_;
  ui::Label* lbl_notice_;
  // By the hash and length of their base64 text (the text itself may be megabytes); failures are
  // kept too, so that a broken picture is reported once.
  std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<Texture>> avatars_;
};

}  // namespace vorlin
