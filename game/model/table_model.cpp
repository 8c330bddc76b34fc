/*
 * Passes each change to the table's rules and then tells the listeners, so they see the state as
 * it is after the change. A refused move notifies nobody. Listeners live in a shared registry that
 * subscriptions hold only weakly, so either side may go first.
 */
#include "game/model/table_model.hpp"

#include <algorithm>

namespace vorlin::model {

TableModel::Subscription& TableModel::Subscription::operator=(Subscription&& other) noexcept {
  // Moving onto itself must not end the subscription. Otherwise the old one ends first, and the
  // emptied source removes nothing when destroyed.
  if (this != &other) {
    end();
    registry_ = std::move(other.registry_);
    id_ = other.id_;
    other.registry_.reset();
  }
  return *this;
}

TableModel::Subscription::~Subscription() {
  end();
}

void TableModel::Subscription::end() {
  // Once the model is gone the lock yields null and there is nothing to remove.
  if (const std::shared_ptr<Registry> registry = registry_.lock())
    std::erase_if(*registry, [this](const Entry& e) { return e.id == id_; });
  registry_.reset();
}

TableModel::TableModel() : listeners_(std::make_shared<Subscription::Registry>()) {}

// Listeners get the move after apply_move has filled in its taken count.
Refusal TableModel::apply(TableMove& move) {
  Refusal refusal = apply_move(state_, move);
  if (!refusal) notify({TableChange::Kind::APPLIED, &move});
  return refusal;
}

Refusal TableModel::apply_opening(const TableMove& move) {
  Refusal refusal = model::apply_opening(state_, move);
  if (!refusal) notify({TableChange::Kind::OPENING, &move});
  return refusal;
}

Refusal TableModel::lay_out(CardId card, std::optional<PileId> pile) {
  Refusal refusal = model::lay_out(state_, card, pile);
  const TableMove laid{.type = MoveType::NONE, .card = card, .to = pile.value_or(NO_ID)};
  if (!refusal) notify({TableChange::Kind::LAID_OUT, &laid});
  return refusal;
}

void TableModel::open_play() {
  model::open_play(state_);
  notify({TableChange::Kind::PLAY_OPENED, nullptr});
}

void TableModel::reset(TableState state) {
  state_ = std::move(state);
  notify({TableChange::Kind::RESET, nullptr});
}

TableModel::Subscription TableModel::subscribe(Listener listener) const {
  // Ids are not reused, so ending one subscription cannot remove a later one.
  const int id = next_id_++;
  listeners_->push_back({id, std::move(listener)});
  return Subscription(listeners_, id);
}

void TableModel::notify(const TableChange& change) const {
  // A listener may subscribe or end a subscription while it hears: go over a copy, and skip
  // those ended meanwhile.
  const Subscription::Registry listeners = *listeners_;
  for (const Subscription::Entry& entry : listeners) {
    const bool still = std::any_of(listeners_->begin(), listeners_->end(),
                                   [&](const Subscription::Entry& e) { return e.id == entry.id; });
    if (still) entry.listener(*this, change);
  }
}

}  // namespace vorlin::model
