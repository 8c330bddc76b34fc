// One seat at the table: it owns a forty-card deck and six piles, shuffles the deck from its seed
// text, stacks and deals it, opens play, and offers the pop-top, undo and round-end calls.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node3d.hpp"
#include "engine/core/signal.hpp"
#include "engine/time/task.hpp"
#include "game/seat/seat_entry.hpp"
#include "game/seats.hpp"

namespace vorlin {

class CardBody;
class Pile;
class Portrait;
class SeatLabel;
class StateChart;

class Hand : public Node3D {
 public:
  // Indexed by seat number - 1: the portrait's picture colour and its room colour.
  static constexpr std::array<std::string_view, SEAT_COUNT> HAND_COLORS{"5ef080", "d93945",
                                                                        "3fbcef", "ffde00"};
  static constexpr std::array<std::string_view, SEAT_COUNT> DARK_COLORS{"46ee6d", "d32935",
                                                                        "29b4ed", "ebcc00"};
  static constexpr int SCORE_PILE_SIZE = 10;
  // The set-up waits this long before dealing, so every seat's deck is stacked first.
  static constexpr double DEAL_DELAY = 3.0;
  // Between the cards dealt to the wood piles.
  static constexpr double WOOD_DEAL_INTERVAL = 0.5;
  static constexpr std::string_view CARD_SCENE = "scenes/controls/card_body";
  static constexpr std::string_view CPU_PICTURE_PREFIX = "assets/images/cpu_players/cpu_";

  // A seat with its piles, portrait, labels and state chart, laid out along the seat's x axis.
  explicit Hand(std::string name = "Hand", int seat_number = 1);
  ~Hand() override;

  // --- Settings, in place before set-up ---
  int seat_number = 1;  // seat number, 1 to 4
  // The pointer marker; only the local player's seat has one.
  Node3D* cursor = nullptr;
  // Online only: the seat's entry of the seat list, whose seed the deck is shuffled from and
  // whose client id the seat is named by.
  std::optional<SeatEntry> listed;
  // A seat on its own opens play when its deal is done; at a table, the table opens every seat's
  // play at once when all of them have been dealt.
  bool opens_play_itself = true;

  // --- State ---
  std::vector<CardBody*> cards;  // deck order, then shuffled order
  std::string seed_text;         // the seed text the deck was shuffled from
  std::string player_name;       // "Player <n>"
  bool is_playing = false;       // true from the opening of play

  // --- Notifications ---
  Signal<> dealt;  // the opening deal has put its last card down
  // Whether pop-top is offered: exactly while its label is shown.
  bool can_pop_top() const;

  // --- Parts ---
  Pile* deal_pile = nullptr;         // CardPile
  Pile* deal_pile_active = nullptr;  // CardPileActive
  std::array<Pile*, 3> wood_piles{};
  Pile* score_pile = nullptr;
  Portrait* portrait = nullptr;
  SeatLabel* pop_top_label = nullptr;
  SeatLabel* reverse_label = nullptr;
  SeatLabel* vorlin_label = nullptr;
  StateChart& state_chart() const { return *chart_; }
  // The five piles that open to the local pointer: every pile but the score pile.
  std::array<Pile*, 5> all_piles() const;

  // --- Operations ---
  // Names, colours and picture; the deck built, seeded, shuffled and stacked; 3 s later the
  // deal. The table starts it once per seat without waiting for it.
  Task after_ready();
  // The opening deal: one card to each wood pile half a second apart, then ten to the score pile.
  // Its waits count physics steps, so it takes the same game time at any frame rate.
  Task deal();
  // Play begins at this seat (unless the round has ended already).
  void open_play();
  // Asks for the round's end in this seat's name, if its score pile is empty. The record goes
  // the way of every move, so online the host's order holds it like any other.
  void announce_game_over();
  // The round is over: nothing more is played at this seat, even when the game runs on.
  void end_play();
  CardBody* get_top_of_scorepile() const;
  // Asks for the pop-top of this seat's deal pile, by the seat's player or its CPU opponent.
  void send_pop_top();
  void connected_pop_top(bool vis);
  void connected_reverse(bool vis);
  void disallow_reverse();

  // --- Clicks on the labels ---
  void _on_pop_top_label_pressed();
  void _on_reverse_label_pressed();
  void _on_vorlin_label_pressed();

 private:
  void build_parts();
  void build_chart();
  void set_up_portrait();
  void subscribe();
  void create_deck();
  // Online, takes the seed text and the client id from its seat-list entry; offline draws a
  // seed text.
  void seed();
  void stack_deck();
  void _on_dealing_state_entered();
  void _on_play_locked_entered();
  void _on_playing_state_entered();
  void _on_play_open_entered();

  StateChart* chart_ = nullptr;
  bool play_ended_ = false;
  bool dealt_ = false;
};

}  // namespace vorlin
