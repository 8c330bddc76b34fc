/*
 * Works out which piles would take a held card and lays a flat frame over each one. show_for
 * rebuilds the list of piles on every call, picks the landing pile through pile_under_card, then
 * matches frames to piles by index. Frames are pooled: made when the list first grows that long,
 * afterwards only moved, restyled or hidden.
 */
#include "game/seat/drop_target_outline.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_look.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

constexpr double STRIP = 0.05;        // width of a frame's strip
constexpr double STRONG_GROW = 1.12;  // the landing pile's frame stands this much wider
constexpr double MARGIN = 0.06;       // between the card's edge and the frame
constexpr double ABOVE = 0.03;        // above the pile's top card
const Color SOFT = Color::hex("f5c542b0");
const Color STRONG = Color::hex("fff2a8");

std::shared_ptr<Material> frame_material(Color color) {
  auto material = Material::make(color);
  material->transparent = color.a < 1.0;
  material->unshaded = true;
  material->double_sided = true;
  return material;
}

bool holds(const std::vector<Pile*>& piles, const Pile* pile) {
  return std::find(piles.begin(), piles.end(), pile) != piles.end();
}

}  // namespace

// Candidate order decides when the card overlaps several piles that would take it. The mat is
// asked only after every candidate has failed, and may be null.
Pile* pile_under_card(const CardBody& card, const std::vector<Pile*>& candidates,
                      const CenterPlayMat* mat) {
  for (Pile* pile : candidates)
    if (pile->overlaps_body(card) && pile->takes_from_pointer(&card)) return pile;
  if (mat && mat->mat_area().overlaps_body(card)) return mat->find_next_on_mat(&card);
  return nullptr;
}

DropTargetOutline::DropTargetOutline(std::string name)
    : Node3D(std::move(name)), soft_(frame_material(SOFT)), strong_(frame_material(STRONG)) {}

// Builds frames until `index` exists. Each is added as a child node, and `frames_` keeps plain
// pointers to them for reuse.
Node3D& DropTargetOutline::frame(size_t index) {
  while (frames_.size() <= index) {
    auto& f = add<Node3D>("Frame" + std::to_string(frames_.size() + 1));
    const double w = CardLook::WIDTH + 2.0 * MARGIN;
    const double l = CardLook::LENGTH + 2.0 * MARGIN;
    // Left, right, near and far strips of a frame round a card-sized rectangle.
    const Vec3 places[4] = {{-w / 2, 0, 0}, {w / 2, 0, 0}, {0, 0, l / 2}, {0, 0, -l / 2}};
    // The side strips are longer by one strip width, so they reach the outer edges of the near and
    // far strips and close the corners.
    const Vec2 sizes[4] = {{STRIP, l + STRIP}, {STRIP, l + STRIP}, {w, STRIP}, {w, STRIP}};
    for (int k = 0; k < 4; ++k) {
      auto& strip =
          f.add<MeshInstance3D>("Strip" + std::to_string(k + 1), Mesh::plane(sizes[k]), soft_);
      strip.set_position(places[k]);
    }
    frames_.push_back(&f);
  }
  return *frames_[index];
}

void DropTargetOutline::place_frame(Node3D& f, const Pile& pile, bool strong) {
  // Round the card on top, where the next card lands, or the pile's own place when empty.
  const CardBody* top = pile.top_card();
  Vec3 at = top ? top->global_position() : pile.global_position();
  at.y += ABOVE;
  f.set_global_position(at);
  // Only the pile's turn about the vertical axis is copied, so the frame stays level.
  f.set_global_rotation({0.0, pile.global_rotation().y, 0.0});
  const double grow = strong ? STRONG_GROW : 1.0;
  f.set_scale({grow, 1.0, grow});
  // The material is set on every call because a frame belongs to an index, not a pile: the one
  // marking the target now may mark an ordinary pile next time.
  const auto& material = strong ? strong_ : soft_;
  for (const auto& child : f.children())
    if (auto* strip = dynamic_cast<MeshInstance3D*>(child.get()))
      strip->set_material_override(material);
  f.set_visible(true);
}

void DropTargetOutline::show_for(const CardBody& card, const std::vector<Pile*>& candidates,
                                 const CenterPlayMat* mat, bool lay_on_release) {
  outlined_.clear();
  for (Pile* pile : candidates)
    if (pile->takes_from_pointer(&card)) outlined_.push_back(pile);
  // The mat's next pile may already be among the candidates; the check keeps it from getting two
  // frames.
  if (mat)
    if (Pile* next = mat->find_next_on_mat(&card); next && !holds(outlined_, next))
      outlined_.push_back(next);
  // Outlining needs only a pile that would take the card, while the target must also be under it,
  // or the card over the mat.
  target_ = lay_on_release ? pile_under_card(card, candidates, mat) : nullptr;
  for (size_t i = 0; i < outlined_.size(); ++i)
    place_frame(frame(i), *outlined_[i], outlined_[i] == target_);
  // Frames left from a longer list are hidden: with five made and three piles outlined, indexes 3
  // and 4 go dark.
  for (size_t i = outlined_.size(); i < frames_.size(); ++i) frames_[i]->set_visible(false);
}

void DropTargetOutline::clear() {
  outlined_.clear();
  target_ = nullptr;
  for (Node3D* f : frames_) f->set_visible(false);
}

}  // namespace vorlin
