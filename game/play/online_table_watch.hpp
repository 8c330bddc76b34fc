// Keeps an online table honest about the match it belongs to. When a player leaves, every table
// says so and the host's computer plays on for them; when this peer loses the match (the
// connection closed, the host left), the table says what happened and plays on offline, the
// computer taking every other seat. A banner across the top carries the words for a few seconds,
// then fades: it stands over the centre's piles.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/node.hpp"
#include "game/online/match_player.hpp"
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
  static constexpr const char* PLAYS_ON_OFFLINE =
      " The match has ended for this table: the computer plays on for the others. Main menu "
      "leads back.";
  // How long the banner stands at full strength, and how long it then takes to fade away.
  static constexpr double BANNER_SECONDS = 6.0;
  static constexpr double BANNER_FADE_SECONDS = 1.0;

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
  void say(const std::string& text);
  void set_banner_strength(double alpha);
  Hand* seat_of(const std::string& client_id) const;

  Table table_;
  OnlineMatch& match_;
  ui::Label* banner_ = nullptr;
  Color banner_color_;
  std::shared_ptr<Tween> banner_fade_;
  bool lost_ = false;
};

}  // namespace vorlin
