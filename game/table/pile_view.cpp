#include "game/table/pile_view.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/time/timer.hpp"
#include "game/table/card_look.hpp"

namespace vorlin {

namespace {

// Lying flat just above the cards, readable from above.
constexpr double DECORATION_HEIGHT = 0.002;

constexpr int SPINNER_SIZE = 64;

// The busy marker: a ring with a gap, so that its turning shows.
Image spinner_image() {
  constexpr int SIZE = SPINNER_SIZE;
  constexpr double OUTER = 30.0;
  constexpr double INNER = 22.0;
  Image image(SIZE, SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double dx = x + 0.5 - SIZE / 2.0;
      const double dy = y + 0.5 - SIZE / 2.0;
      const double r = std::hypot(dx, dy);
      if (r > OUTER || r < INNER) continue;
      // The gap is a quarter turn; the ring fades towards it like a comet's tail.
      const double turn = (std::atan2(dy, dx) + std::numbers::pi) / (2.0 * std::numbers::pi);
      if (turn > 0.75) continue;
      image.set_pixel(x, y, Color{1.0, 1.0, 1.0, 0.25 + turn});
    }
  }
  return image;
}

// Drawn only once a renderer asks: a table has dozens of piles, and headless none is seen.
std::shared_ptr<Texture> spinner_texture() {
  return Texture::deferred({SPINNER_SIZE, SPINNER_SIZE}, "pile spinner",
                           [] { return std::optional<Image>(spinner_image()); });
}

}  // namespace

PileView::PileView(std::string name) : Node3D(std::move(name)) {
  outline_ = &add<MeshInstance3D>("Outline", Mesh::plane(Vec2(CardLook::WIDTH, CardLook::LENGTH)),
                                  Material::make(Color{1.0, 1.0, 1.0, 0.18}));
  outline_->material_override()->transparent = true;
  outline_->material_override()->unshaded = true;
  outline_->set_position(Vec3(0.0, DECORATION_HEIGHT, 0.0));

  count_label_ = &add<Label3D>("CountLabel", "0");
  count_label_->set_position(Vec3(0.0, DECORATION_HEIGHT, CardLook::LENGTH * 0.5 + 0.12));
  count_label_->set_rotation(Vec3(-std::numbers::pi / 2.0, 0.0, 0.0));
  // Read from across the table at a slant: large, white, with a dark rim.
  count_label_->set_font_size(44.0);
  count_label_->modulate = Color::hex("f4f4f4");
  count_label_->outline_size = 9.0;
  count_label_->outline_modulate = Color::hex("141414");

  spinner_ = &add<Sprite3D>("Spinner", spinner_texture());
  spinner_->pixel_size = 0.006;
  spinner_->set_position(Vec3(0.0, 0.05, 0.0));
  spinner_->set_rotation(Vec3(-std::numbers::pi / 2.0, 0.0, 0.0));
  spinner_->set_visible(false);

  notice_label_ = &add<Label3D>("NoticeLabel", "");
  notice_label_->set_position(Vec3(0.0, 0.3, -CardLook::LENGTH * 0.5 - 0.12));
  notice_label_->set_rotation(Vec3(-std::numbers::pi / 2.0, 0.0, 0.0));
  // Read from the near seat across the mat: larger than the count labels.
  notice_label_->set_font_size(110.0);
  notice_label_->outline_size = 16.0;
  notice_label_->outline_modulate = Color::hex("141414");
  notice_label_->set_visible(false);
}

void PileView::show_notice(const std::string& text, Color colour) {
  notice_label_->set_text(text);
  notice_label_->modulate = colour;
  notice_label_->set_visible(true);
  if (!is_inside_tree()) return;
  notice_timer_ = std::make_shared<Timer>(NOTICE_SECONDS, false, false, this);
  get_tree().adopt_timer(notice_timer_);
  const Timer* mine = notice_timer_.get();
  notice_timer_->timeout.connect_once(*this, [this, mine] {
    if (notice_timer_.get() == mine) notice_label_->set_visible(false);
  });
}

void PileView::ready() {
  set_process(true);
  // Only the spinner turns each frame: the loop passes the view by while it is hidden.
  set_process_resting(!busy());
}

void PileView::process(double dt) {
  if (!spinner_->visible()) return;
  Vec3 turn = spinner_->rotation();
  turn.y = std::remainder(turn.y - SPINNER_SPEED * dt, 2.0 * std::numbers::pi);
  spinner_->set_rotation(turn);
}

void PileView::show_count(std::size_t count) {
  count_label_->set_text(std::to_string(count));
}

void PileView::set_count_visible(bool visible) {
  count_label_->set_visible(visible);
}

void PileView::set_busy(bool busy) {
  spinner_->set_visible(busy);
  set_process_resting(!busy);
}

bool PileView::busy() const {
  return spinner_->visible();
}

}  // namespace vorlin
