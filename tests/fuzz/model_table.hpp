// A table model dealt as the table's own opening deals it, for the targets that play on the
// model alone: every move it applied is kept in order, the opening's included, and its listeners'
// notes are counted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/model/table_model.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace vorlin::fuzz {

// A small, fixed generator, so an input deals the same table on every machine.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

struct ModelTable {
  static constexpr int SCORE_CARDS = 10;

  model::TableModel model;
  std::vector<model::TableMove> log;
  int notes = 0;
  model::TableModel::Subscription listening =
      model.subscribe([this](const model::TableModel&, const model::TableChange&) { ++notes; });

  // Each seat's deck shuffled and stacked on its deal pile, one card to each wood pile and ten
  // to the score pile, face up; then play opens.
  void deal(std::uint64_t seed) {
    model.reset();
    log.clear();
    using namespace model;
    SplitMix random{seed};
    for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
      std::array<CardId, CARDS_PER_DECK> deck{};
      for (int i = 0; i < CARDS_PER_DECK; ++i) deck[i] = seat * CARDS_PER_DECK + i;
      for (int i = CARDS_PER_DECK - 1; i > 0; --i)
        std::swap(deck[i], deck[random.next() % static_cast<std::uint64_t>(i + 1)]);
      const PileId deal_pile = seat_pile(seat, PileSlot::DEAL);
      // Each stacking move puts its card at the bottom: the last card goes first.
      for (auto card = deck.rbegin(); card != deck.rend(); ++card)
        open({.type = MoveType::NONE, .card = *card, .to = deal_pile, .opening = true});
      auto deal_top_to = [&](PileId pile) {
        open({.type = MoveType::DEAL,
              .card = *model.state().top(deal_pile),
              .from = deal_pile,
              .to = pile,
              .opening = true});
      };
      for (int nth = 0; nth < WOOD_PILES_PER_SEAT; ++nth) deal_top_to(wood_pile(seat, nth));
      for (int n = 0; n < SCORE_CARDS; ++n) deal_top_to(seat_pile(seat, PileSlot::SCORE));
    }
    model.open_play();
  }

  // The same as deal(seed) for one of 256 seeds, each dealt once and then copied: dealing move by
  // move costs more than most inputs' play.
  void deal_one_of_256(std::uint8_t seed) {
    struct Dealt {
      model::TableState state;
      std::vector<model::TableMove> log;
    };
    static std::array<std::optional<Dealt>, 256> dealt;
    std::optional<Dealt>& known = dealt[seed];
    if (!known) {
      deal(seed);
      known = Dealt{model.state(), log};
    }
    model.reset(known->state);
    log = known->log;
  }

 private:
  void open(const model::TableMove& move) {
    require(!model.apply_opening(move), "an opening move of the deal was refused");
    log.push_back(move);
  }
};

}  // namespace vorlin::fuzz
