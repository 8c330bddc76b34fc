// Keeps an online table honest about the match it belongs to. When a player leaves, every table
// says so and the host's computer plays on for them; when this peer loses the match (the
// connection closed, the host left), the table says what happened and plays on offline, the
// computer taking every other seat. While the connection is being brought back the table says
// "Reconnecting…" and waits. In a match the game server orders, a player who drops is played by
// the computer of the peer the server names until they are back, and that role passes to
// another peer when its peer goes. A banner across the top carries the words for a few seconds,
// then fades: it stands over the centre's piles.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/node.hpp"
#include "engine/io/translate.hpp"
#include "game/online/match_player.hpp"
#include "game/online/online.hpp"
#include "game/seats.hpp"

namespace vorlin {

namespace ui {
class Label;
}  // namespace ui

class CpuSeats;
class Hand;
class OnlineMatch;
class TableHud;
class Tween;

class OnlineTableWatch : public Node {
 public:
  // The banner's words when the match ends for this peer, by what ended it.
  static constexpr const char* PLAYS_ON_OFFLINE = tr_noop(
      " The match has ended for this table: the computer plays on for the others. Main menu "
      "leads back.");
  // How long the banner stands at full strength, and how long it then takes to fade away.
  static constexpr double BANNER_SECONDS = 6.0;
  static constexpr double BANNER_FADE_SECONDS = 1.0;
  static constexpr const char* RECONNECTING = tr_noop("Reconnecting…");

  // The table's side: where the banner goes, the seats and who may play them.
  struct Table {
    TableHud* hud = nullptr;
    const std::array<Hand*, SEAT_COUNT>* seats = nullptr;
    const std::optional<int>* local_index = nullptr;
    CpuSeats* cpus = nullptr;
    std::function<bool()> round_ended;
    // The table is this peer's own from now on.
    std::function<void()> gone_offline;
  };

  OnlineTableWatch(Table table, OnlineMatch& match);

  ui::Label& banner() const { return *banner_; }

  void ready() override;

 private:
  void _on_online_match_player_left(const Player& player);
  void _on_online_match_lost(const std::string& why);
  void _on_connection_changed(ConnectionState state);
  // The server's match: a player dropped or came back; the seats the computer plays here.
  void _on_player_away(const Player& player);
  void _on_player_back(const Player& player);
  void take_computer_seats();
  void give_computer_seats_back();
  // A seat this peer's computer plays for someone else: a computer's seat, or a player's who is
  // away from the match.
  bool stands_in_for_others(const Hand& seat) const;
  void watch_server_order();
  // Shows `text`; a lasting one stays until something else is said.
  void say(const std::string& text, bool lasting = false);
  void set_banner_strength(double alpha);
  Hand* seat_of(const std::string& client_id) const;

  Table table_;
  OnlineMatch& match_;
  ui::Label* banner_ = nullptr;
  Color banner_color_;
  std::shared_ptr<Tween> banner_fade_;
  bool lost_ = false;
  bool reconnecting_ = false;
  bool ran_cpu_seats_ = false;
};

}  // namespace vorlin
