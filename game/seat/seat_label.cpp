#include "game/seat/seat_label.hpp"

#include <numbers>

#include "engine/core/input_event.hpp"
#include "engine/render/label_3d.hpp"

namespace vorlin {

SeatLabel::SeatLabel(std::string name, std::string text) : Area3D(std::move(name)) {
  add_box(Vec3(VOLUME_WIDTH, VOLUME_HEIGHT, VOLUME_DEPTH) * 0.5);
  // The volume only listens for the pointer; cards passing through it are no concern of it.
  set_monitoring(false);
  text_ = &add<Label3D>("Text", std::move(text));
  // Lying flat, readable from the seat's own side of the table.
  text_->set_rotation(Vec3(-std::numbers::pi / 2.0, 0.0, 0.0));
  text_->set_font_size(56.0);
  text_->outline_size = 6.0;
  text_->modulate = Color{1.0, 0.93, 0.55, 1.0};
  set_shown(false);
}

void SeatLabel::set_shown(bool shown) {
  set_visible(shown);
  set_input_ray_pickable(shown);
}

void SeatLabel::ready() {
  Area3D::ready();
  input_event.connect(*this,
                      [this](Camera3D*, InputEvent& event, Vec3, Vec3) { _on_input_event(event); });
}

void SeatLabel::_on_input_event(InputEvent& event) {
  const auto* button = event.as<MouseButtonEvent>();
  const auto* touch = event.as<ScreenTouchEvent>();
  if ((button && button->pressed) || (touch && touch->pressed)) pressed.emit();
}

}  // namespace vorlin
