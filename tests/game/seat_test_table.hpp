// A headless table for the seat, pointer and CPU tests: a tree with the move manager and match
// singletons, a stand-in for the table in group "game_map", a table top the cards rest on, the
// centre mat, and up to four seats around it. Several can live side by side (two peers).
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/time/task.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/seat/hand.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_identity.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "tests/support/table_fixture.hpp"

namespace vorlin::test {

struct SeatTable {
  // How far the seats sit from the centre; far enough that no seat reaches another's cards.
  static constexpr double seat_distance = 6.0;

  SeatTable() {
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
    // The local seat reads the avatar picture; keep the tests away from the real data folder.
    const std::string data_dir = (std::filesystem::temp_directory_path() / "vorlin_seat_tests");
    ::setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
    manager = &tree.add_singleton(std::make_unique<MoveManager>());
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    manager->set_clock([this] { return now; });
    table = &static_cast<FakeTable&>(tree.root().add_child(std::make_unique<FakeTable>()));
    auto& top = table->add<StaticBody3D>("TableTop");
    // The top face lies half a card below the seats' level, so a card put at height 0 rests.
    top.add_box(Vec3(20.0, 0.1, 20.0), Vec3(0.0, -0.1 - CardBody::HEIGHT_SIZE / 2.0, 0.0));
    hands = &table->add<Node3D>("Hands");
    mat = &static_cast<CenterPlayMat&>(table->add_child(CenterPlayMat::build()));
  }

  // Seat n (1 to 4) named Hand<n>, turned to face the centre from its side of the table.
  Hand& add_hand(int n, Node3D* cursor = nullptr) {
    auto hand = std::make_unique<Hand>("Hand" + std::to_string(n), n);
    const double turn = (n - 1) * std::numbers::pi / 2.0;
    hand->set_position(Vec3(seat_distance * std::sin(turn), 0.0, seat_distance * std::cos(turn)));
    hand->set_rotation(Vec3(0.0, turn, 0.0));
    hand->cursor = cursor;
    return static_cast<Hand&>(hands->add_child(std::move(hand)));
  }

  // The table's opening: every seat's set-up in seat order in one frame, not waited for.
  void open() {
    for (size_t i = 0; i < hands->child_count(); ++i)
      if (auto* hand = dynamic_cast<Hand*>(hands->child(i))) {
        Task set_up = hand->after_ready();
      }
  }

  void frame(int n = 1) { tree.advance_frames(n); }
  void run(double seconds) { tree.advance(seconds); }

  SceneTree tree;
  MoveManager* manager = nullptr;
  OnlineMatch* match = nullptr;
  FakeTable* table = nullptr;
  Node3D* hands = nullptr;
  CenterPlayMat* mat = nullptr;
  std::int64_t now = 1000;
};

enum Colour { BLUE = 0, GREEN = 1, RED = 2, YELLOW = 3 };

// A card of `colour` and `value` (0 to 9) belonging to the seat, made outside its deck.
inline CardBody& add_card(Hand& hand, Colour colour, int value) {
  const int number = static_cast<int>(colour) * 10 + value;
  auto card = std::make_unique<CardBody>("c" + std::to_string(number));
  card->curr_idx_x = number / CardIdentity::Y_IDX_LEN;
  card->curr_idx_y = number % CardIdentity::Y_IDX_LEN;
  card->back_idx = hand.seat_number;
  card->cursor = hand.cursor;
  card->deal_pile_active = hand.deal_pile_active;
  auto& added = static_cast<CardBody&>(hand.add_child(std::move(card)));
  added.check_cpu();
  return added;
}

// Lists the cards on the pile as if they had landed there, the last one on top: laid out through
// the move manager, so the table's model lists them too.
inline void stack(Pile& pile, std::initializer_list<CardBody*> cards) {
  auto* manager = pile.get_tree().find_singleton<MoveManager>();
  for (CardBody* card : cards) {
    if (!manager || !manager->lay_out(*card, &pile)) {
      ADD_FAILURE() << "cannot lay " << card->get_path() << " on " << pile.get_path();
      return;
    }
    card->set_global_position(pile.global_position() +
                              Vec3(0.0, CardBody::HEIGHT_SIZE * (pile.cards.size() - 1), 0.0));
  }
}

// The names of a pile's cards, bottom first.
inline std::vector<std::string> names_of(const Pile& pile) {
  std::vector<std::string> names;
  for (const CardBody* card : pile.cards) names.push_back(card->name());
  return names;
}

}  // namespace vorlin::test
