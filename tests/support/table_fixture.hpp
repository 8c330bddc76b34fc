// A headless table for tests: a tree with the move manager and match singletons, a stand-in for
// the table in group "game_map", one seat with its six piles, the centre mat, and cards made by
// colour and value. Time runs only when the test advances it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/moves/move_manager.hpp"
#include "game/moves/round_over_listener.hpp"
#include "game/online/online_match.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin::test {

// Stands in for the table: it only remembers which seats ended the round.
class FakeTable : public Node3D, public RoundOverListener {
 public:
  FakeTable() : Node3D("main") { add_to_group("game_map"); }
  void round_over(Node* seat) override {
    round_over_seats.push_back(seat);
    // The real table stops the game at once, leaving whatever is still queued unapplied.
    if (pause_on_round_over) get_tree().set_paused(true);
  }
  std::vector<Node*> round_over_seats;
  bool pause_on_round_over = false;
};

// One seat's object with its six piles, named as the table names them.
struct Seat {
  int number = 1;  // seat number, 1 to 4, in the order the seats were added
  Node3D* node = nullptr;
  Node3D* cursor = nullptr;  // none for a seat without a pointer (CPU, other peers)
  Pile* deal = nullptr;      // CardPile
  Pile* active = nullptr;    // CardPileActive
  Pile* wood[3] = {};        // Woodpile, Woodpile2, Woodpile3
  Pile* score = nullptr;     // ScorePile
};

// A remote call the match would have sent.
struct SentCall {
  int peer = 0;
  std::string node_path;
  std::string method;
  nlohmann::json args;
};

// Takes every card off the pile, leaving them on no pile, in the table's model as on the table:
// for tables a test lays out directly.
void empty_pile(Pile& pile);

class TableFixture : public ::testing::Test {
 public:
  // Colours in deck order, as CardIdentity numbers them.
  enum Colour { BLUE = 0, GREEN = 1, RED = 2, YELLOW = 3 };

  TableFixture();

  // A seat under /root/main/Hands. Call before the first frame runs set-up.
  Seat& add_seat(const std::string& name, bool with_pointer = true);
  // A card of `colour` and `value` (0 to 9) belonging to `seat`, placed at the seat's origin,
  // with the seat's own back unless another is given.
  CardBody& add_card(Seat& seat, Colour colour, int value, int back_idx = 0);

  // Lists cards on a pile at once, as if they had landed there earlier: laid out through the move
  // manager, so the table's model lists them too.
  void stack(Pile& pile, std::initializer_list<CardBody*> cards);

  // Runs one frame, or n frames, or the given seconds of game time.
  void frame(int n = 1) { tree.advance_frames(n); }
  void run(double seconds) { tree.advance(seconds); }
  // Applies every queued record (one per frame) and lets motions end.
  void settle(double seconds = 3.0);

  // Makes the game online; calls the match would send are recorded in `sent`.
  void go_online(bool as_host);
  std::vector<std::string> sent_methods() const;

  SceneTree tree;
  MoveManager* manager = nullptr;
  OnlineMatch* match = nullptr;
  FakeTable* table = nullptr;
  Node3D* hands = nullptr;
  CenterPlayMat* mat = nullptr;
  std::deque<Seat> seats;  // a deque, so that references to seats stay valid
  std::vector<SentCall> sent;
  // The stamp clock every handed-over record gets; tests move it on.
  std::int64_t now = 1000;
};

}  // namespace vorlin::test
