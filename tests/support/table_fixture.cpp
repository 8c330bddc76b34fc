/*
 * Builds a small card table in a scene tree for tests, with a move manager, an online match, a mat
 * and as many seats as a test adds. A seat comes first, then cards made for it, which belong to no
 * pile until they are stacked through the move manager. Frames then carry queued moves through,
 * and once the fixture is online, outgoing calls are recorded in a list instead of reaching a
 * network.
 */
#include "tests/support/table_fixture.hpp"

#include <memory>

namespace vorlin::test {

namespace {

// Where a seat's piles lie along its x axis, and how far the seat sits from the mat.
constexpr double deal_x = -2.4;
constexpr double active_x = -1.6;
constexpr double first_wood_x = -0.4;
constexpr double pile_step_x = 0.8;
constexpr double score_x = 2.4;
constexpr double seat_z = 4.0;

}  // namespace

TableFixture::TableFixture() {
  manager = &tree.add_singleton(std::make_unique<MoveManager>());
  match = &tree.add_singleton(std::make_unique<OnlineMatch>());
  // The manager reads `now` afresh at each call, so a changed value counts from the next move on.
  manager->set_clock([this] { return now; });
  table = &static_cast<FakeTable&>(tree.root().add_child(std::make_unique<FakeTable>()));
  hands = &table->add<Node3D>("Hands");
  mat = &static_cast<CenterPlayMat&>(table->add_child(CenterPlayMat::build()));
}

Seat& TableFixture::add_seat(const std::string& name, bool with_pointer) {
  auto node = std::make_unique<Node3D>(name);
  node->set_position(Vec3(0.0, 0.0, seat_z));
  Seat seat;
  // Seats count from 1: the number is taken before the seat is stored, so the first finds an empty
  // list.
  seat.number = static_cast<int>(seats.size()) + 1;
  seat.deal = &node->add<Pile>("CardPile", PILE_TYPE::DEAL);
  seat.active = &node->add<Pile>("CardPileActive", PILE_TYPE::PLAY);
  seat.deal->deal_pile_active = seat.active;
  // The undo of a turn-over brings the cards back through this link.
  seat.active->deal_pile_active = seat.deal;
  const char* wood_names[] = {"Woodpile", "Woodpile2", "Woodpile3"};
  for (int i = 0; i < 3; ++i) {
    seat.wood[i] = &node->add<Pile>(wood_names[i], PILE_TYPE::WOOD);
    // The three piles lie at x = -0.4, 0.4 and 1.2, between the active pile at -1.6 and the score
    // pile at 2.4.
    seat.wood[i]->set_position(Vec3(first_wood_x + i * pile_step_x, 0.0, 0.0));
  }
  seat.score = &node->add<Pile>("ScorePile", PILE_TYPE::SCORE);
  for (Pile* pile : {seat.deal, seat.active, seat.wood[0], seat.wood[1], seat.wood[2], seat.score})
    pile->seat_number = seat.number;
  seat.deal->set_position(Vec3(deal_x, 0.0, 0.0));
  seat.active->set_position(Vec3(active_x, 0.0, 0.0));
  seat.score->set_position(Vec3(score_x, 0.0, 0.0));
  seat.deal->label_shown = true;
  seat.score->label_shown = true;
  if (with_pointer) seat.cursor = &node->add<Node3D>("Cursor");
  // The seat's node is handed to the tree only when complete. Ownership moves but the nodes stay
  // where they are, so the pile pointers taken above remain good.
  seat.node = &static_cast<Node3D&>(hands->add_child(std::move(node)));
  seats.push_back(seat);
  return seats.back();
}

CardBody& TableFixture::add_card(Seat& seat, Colour colour, int value, int back_idx) {
  // Ten numbers per colour: value 10 of colour 0 gives 10 and value 1 of colour 1 gives 11, so
  // values 1 to 10 never collide. The number is then split into quotient and remainder by
  // Y_IDX_LEN.
  const int number = static_cast<int>(colour) * 10 + value;
  auto card = std::make_unique<CardBody>("CardBody");
  card->curr_idx_x = number / CardIdentity::Y_IDX_LEN;
  card->curr_idx_y = number % CardIdentity::Y_IDX_LEN;
  // A back index of zero or less means the seat's own number.
  card->back_idx = back_idx > 0 ? back_idx : seat.number;
  card->cursor = seat.cursor;
  card->deal_pile_active = seat.active;
  return static_cast<CardBody&>(seat.node->add_child(std::move(card)));
}

void TableFixture::stack(Pile& pile, std::initializer_list<CardBody*> cards) {
  for (CardBody* card : cards) {
    EXPECT_TRUE(manager->lay_out(*card, &pile)) << card->get_path();
    // The height is worked out after lay_out, from the pile's count at that moment, so the order
    // of the list is the order from bottom to top.
    card->set_global_position(pile.global_position() +
                              Vec3(0.0, CardBody::HEIGHT_SIZE * pile.cards.size(), 0.0));
  }
}

void empty_pile(Pile& pile) {
  auto* manager = pile.get_tree().find_singleton<MoveManager>();
  while (CardBody* top = pile.top_card()) {
    if (!manager || !manager->lay_out(*top, nullptr)) {
      ADD_FAILURE() << "no move manager takes " << top->get_path() << " off the table";
      // Stops at the first refusal, since the same card would stay on top and the loop would not
      // end.
      return;
    }
  }
}

void TableFixture::settle(double seconds) {
  while (!manager->move_queue.empty()) frame();
  // The extra time starts only once the queue is empty. That wait has no limit, so the queued
  // moves must be ones that frames can finish.
  run(seconds);
}

void TableFixture::go_online(bool as_host) {
  match->set_online(true);
  // A guest always plays as peer 2.
  match->my_peer_id = as_host ? OnlineMatch::HOST_PEER_ID : 2;
  match->set_transport([this](int peer, const std::string& path, const std::string& method,
                              const nlohmann::json& args) {
    sent.push_back({peer, path, method, args});
  });
}

// Methods stand in the order they were sent, with repeats kept.
std::vector<std::string> TableFixture::sent_methods() const {
  std::vector<std::string> methods;
  for (const SentCall& call : sent) methods.push_back(call.method);
  return methods;
}

}  // namespace vorlin::test
