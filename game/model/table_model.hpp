// The table's one state with its notifications: the move manager changes it through these verbs,
// and the scene's objects, the seats and the tally subscribe to follow what changed.
//
// What the rest of the game reads: state() for the piles, faces, zero piles and phase;
// legal_moves(state(), seat) for what a seat may do; score_round(state()) for the round's
// counts; is_pickable(state(), card) for whether a card may be picked up; fingerprint(state())
// to compare tables.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/model/table_moves.hpp"
#include "game/model/table_state.hpp"

namespace vorlin::model {

// What changed. `move` is set for APPLIED (forward or, with move->reverse, a reversal), for
// OPENING and for LAID_OUT (its card and the pile it went to, NO_ID when off the table), and is
// valid only during the notification.
struct TableChange {
  // LAID_OUT: a card set down outside the round's moves (lay_out).
  enum class Kind { APPLIED, OPENING, LAID_OUT, PLAY_OPENED, RESET };
  Kind kind = Kind::RESET;
  const TableMove* move = nullptr;
};

class TableModel {
 public:
  using Listener = std::function<void(const TableModel&, const TableChange&)>;

  // Ends the subscription when destroyed; outliving the model is harmless.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept;
    ~Subscription();

   private:
    friend class TableModel;
    struct Entry {
      int id;
      Listener listener;
    };
    using Registry = std::vector<Entry>;
    Subscription(std::weak_ptr<Registry> registry, int id)
        : registry_(std::move(registry)), id_(id) {}
    void end();
    std::weak_ptr<Registry> registry_;
    int id_ = 0;
  };

  TableModel();

  const TableState& state() const { return state_; }

  // Judged and applied (see apply_move); listeners hear of it only when it was applied.
  Refusal apply(TableMove& move);
  Refusal apply_opening(const TableMove& move);
  // See model::lay_out.
  Refusal lay_out(CardId card, std::optional<PileId> pile);
  void open_play();
  // A new table (or, with `state`, a checked snapshot of one).
  void reset(TableState state = TableState());

  [[nodiscard]] Subscription subscribe(Listener listener) const;

 private:
  void notify(const TableChange& change) const;

  TableState state_;
  std::shared_ptr<Subscription::Registry> listeners_;
  mutable int next_id_ = 1;
};

}  // namespace vorlin::model
