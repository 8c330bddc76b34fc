/*
 * Shows a row of seat badges, each with a portrait, a name and the number of cards left in the
 * seat's score pile. bind() assigns the seats to badges, local player first, and subscribes to the
 * table model when there is one. From then on each table change runs refresh(), which works out
 * every count again and hands it to the badge. Badge order is therefore not seat order, and seats_
 * links the two.
 */
#include "game/play/seat_badges.hpp"

#include <algorithm>

#include "engine/io/translate.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/play/hud_layout.hpp"
#include "game/seat/hand.hpp"
#include "game/seats.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

constexpr double PAD = 5.0;
constexpr double AVATAR = SeatBadges::BADGE_HEIGHT - 2 * PAD;
// The text starts 6 units right of the avatar, and its width is what remains up to the right
// padding, so a change to the badge's size or PAD carries through to both.
constexpr double TEXT_LEFT = PAD + AVATAR + 6.0;
constexpr double TEXT_WIDTH = SeatBadges::BADGE_WIDTH - TEXT_LEFT - PAD;

}  // namespace

SeatBadge::SeatBadge(std::string name, HudLayout& layout) : ui::Panel(std::move(name)) {
  set_title_visible(false);
  set_color(Color{0.03, 0.04, 0.07, 0.72});
  set_corner_radius(8.0);
  avatar_ = &add<ui::TextureRect>("Avatar");
  avatar_->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_COVERED);
  avatar_->set_corner_radius(6.0);
  layout.place(*avatar_, ui::AnchorPreset::TOP_LEFT, {AVATAR, AVATAR}, {PAD, PAD});
  name_ = &add<ui::Label>("Name");
  layout.place(*name_, ui::AnchorPreset::TOP_LEFT, {TEXT_WIDTH, 18}, {TEXT_LEFT, PAD}, 0.85);
  name_->set_bold(true);
  count_ = &add<ui::Label>("Count");
  layout.place(*count_, ui::AnchorPreset::TOP_LEFT, {40, 30}, {TEXT_LEFT, PAD + 18}, 1.7);
  count_->set_bold(true);
  count_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  caption_ =
      &add<ui::Label>("Caption", pgettext("after a count of cards in the score pile", "left"));
  // The caption shares the count's line: 42 is the count's width of 40 plus a gap of 2, taken from
  // the caption's width as well so that it ends where the name does.
  layout.place(*caption_, ui::AnchorPreset::TOP_LEFT, {TEXT_WIDTH - 42, 30},
               {TEXT_LEFT + 42, PAD + 18}, 0.8);
  caption_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  caption_->set_color(ui::palette::TEXT_MUTED);
}

void SeatBadge::show_seat(const Hand& seat, bool you) {
  name_->set_text(you ? tr("You") : seat.player_name);
  // A seat number of 0 would wrap to a huge index, so the one bounds check below catches numbers
  // too low as well as too high and falls back to the plain text colour.
  const size_t index = static_cast<size_t>(seat.seat_number - 1);
  const Color seat_color =
      index < Hand::HAND_COLORS.size() ? Color::hex(Hand::HAND_COLORS[index]) : ui::palette::TEXT;
  name_->set_color(seat_color);
  set_border(you ? std::optional<Color>(seat_color) : std::nullopt);
  avatar_->set_texture(seat.portrait ? seat.portrait->picture().texture() : nullptr);
}

void SeatBadge::set_count(std::optional<int> cards_left) {
  // refresh() passes counts for all seats after any table change, so the labels are touched only
  // where the number differs.
  if (cards_left == shown_count_) return;
  shown_count_ = cards_left;
  count_->set_text(cards_left ? std::to_string(*cards_left) : std::string());
  caption_->set_visible(cards_left.has_value());
  // An empty score pile may call the round's end.
  count_->set_color(cards_left == 0 ? ui::palette::ACCENT : ui::palette::TEXT);
}

SeatBadges::SeatBadges(HudLayout& layout) : ui::Control("SeatBadges") {
  for (size_t i = 0; i < badges_.size(); ++i)
    badges_[i] = &add<SeatBadge>("Badge" + std::to_string(i + 1), layout);
  // There is one gap fewer than there are badges, so the row has no trailing space and centres
  // exactly.
  const double row = SEAT_COUNT * BADGE_WIDTH + (SEAT_COUNT - 1) * GAP;
  layout.on_scale([this, &layout, row](double s) {
    place(ui::AnchorPreset::CENTER_TOP, Vec2{row, BADGE_HEIGHT} * s,
          Vec2{0.0, (in_top_row(layout.viewport(), s) ? WIDE_TOP : TALL_TOP) * s});
    for (size_t i = 0; i < badges_.size(); ++i)
      badges_[i]->place(ui::AnchorPreset::TOP_LEFT, Vec2{BADGE_WIDTH, BADGE_HEIGHT} * s,
                        Vec2{(BADGE_WIDTH + GAP) * static_cast<double>(i) * s, 0.0});
  });
}

// Every pointer in `seats` must be set, as each is dereferenced here. `table` may be null, and the
// counts then come from the seats' own score piles.
void SeatBadges::bind(const std::array<Hand*, SEAT_COUNT>& seats, int local_index,
                      const model::TableModel* table) {
  table_ = table;
  // Assigning replaces the subscription held from an earlier bind, with an empty one when there is
  // no table.
  table_notes_ = table ? table->subscribe([this](const model::TableModel&,
                                                 const model::TableChange&) { refresh(); })
                       : model::TableModel::Subscription();
  // The local player first, then round the table in seat order.
  for (size_t k = 0; k < seats.size(); ++k) {
    // With four seats and local_index 2 the badges show seats 2, 3, 0, 1. A negative index starts
    // at seat 0 and marks nobody as the local player.
    const size_t i = (static_cast<size_t>(std::max(local_index, 0)) + k) % seats.size();
    seats_[k] = seats[i];
    badges_[k]->show_seat(*seats[i], local_index >= 0 && k == 0);
  }
  refresh();
}

void SeatBadges::refresh() {
  for (size_t k = 0; k < seats_.size(); ++k) {
    const Hand* seat = seats_[k];
    // Entries may still be null if this runs before bind() has filled them.
    if (!seat) continue;
    const model::SeatIndex index = seat->seat_number - 1;
    if (table_ && model::is_seat(index)) {
      const model::TableState& state = table_->state();
      const auto left =
          static_cast<int>(state.cards(model::seat_pile(index, model::PileSlot::SCORE)).size());
      // While dealing, an empty pile means that its cards have yet to arrive, so no count is
      // given; a 0 would be coloured as a pile played out.
      badges_[k]->set_count(left == 0 && state.phase() == model::Phase::DEALING
                                ? std::nullopt
                                : std::optional<int>(left));
    } else if (seat->score_pile)
      badges_[k]->set_count(static_cast<int>(seat->score_pile->cards.size()));
  }
}

// Picks the top offset by the same test as the row's placement, so both must change together. The
// result is in scaled units and includes 10 unscaled units of space below the badges.
double SeatBadges::band_height(Vec2 viewport, double scale) {
  return ((in_top_row(viewport, scale) ? WIDE_TOP : TALL_TOP) + BADGE_HEIGHT + 10.0) * scale;
}

}  // namespace vorlin
