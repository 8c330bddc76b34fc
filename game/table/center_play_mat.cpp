/*
 * Lays out the zero piles in three rows and keeps track of which are open. ready() lists the piles
 * row by row; a dragged 0 that enters the mat's volume is then offered to the pile at pile_idx,
 * which hands on a move record. Opening and closing are separate calls, and both keep
 * can_enter_piles, the pile's own flags and pile_idx in step.
 */
#include "game/table/center_play_mat.hpp"

#include <algorithm>

#include "engine/io/log.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/table/card_body.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

// The mat reaches a little past its outer piles on every side.
constexpr double MAT_HALF_WIDTH = 2.6;
constexpr double MAT_HALF_DEPTH = 1.9;
// Tall enough that a card dragged low over the mat is seen.
constexpr double VOLUME_HALF_HEIGHT = 0.3;

std::string zero_pile_name(int i) {
  std::string name = "ZeroPile";
  if (i > 0) name += std::to_string(i + 1);
  return name;
}

}  // namespace

CenterPlayMat::CenterPlayMat(std::string name) : Node3D(std::move(name)) {
  add_to_group(std::string(GROUP));
  auto mesh_material = Material::make(Color{0.16, 0.42, 0.27, 1.0});
  add<MeshInstance3D>("MatMesh", Mesh::plane(Vec2(2.0 * MAT_HALF_WIDTH, 2.0 * MAT_HALF_DEPTH)),
                      mesh_material);
  mat_area_ = &add<Area3D>("MatArea");
  // The box takes half extents, unlike the plane above, which takes full sizes; raised by its half
  // height, it spans y from 0 to 0.6.
  mat_area_->add_box(Vec3(MAT_HALF_WIDTH, VOLUME_HALF_HEIGHT, MAT_HALF_DEPTH),
                     Vec3(0.0, VOLUME_HALF_HEIGHT, 0.0));
  // Presses go to the piles on the mat, never to the mat itself.
  mat_area_->set_input_ray_pickable(false);
  for (size_t i = 0; i < ROW_NAMES.size(); ++i) rows_[i] = &add<Node3D>(std::string(ROW_NAMES[i]));
}

CenterPlayMat::~CenterPlayMat() = default;

std::unique_ptr<CenterPlayMat> CenterPlayMat::build() {
  auto mat = std::make_unique<CenterPlayMat>();
  for (size_t r = 0; r < ROW_NAMES.size(); ++r) {
    Node3D& row = mat->row(r);
    row.set_position(Vec3(0.0, 0.0, (static_cast<double>(r) - 1.0) * ROW_SPACING_Z));
    const int count = ROW_SIZES[r];
    // Five piles sit at x from -1.6 to 1.6 and six from -2.0 to 2.0, so neighbouring rows are half
    // a spacing apart.
    for (int i = 0; i < count; ++i) {
      auto& pile = row.add<Pile>(zero_pile_name(i), PILE_TYPE::ZERO);
      // Rows of different lengths are centred, which staggers them like a honeycomb.
      pile.set_position(Vec3((i - (count - 1) / 2.0) * PILE_SPACING_X, 0.0, 0.0));
    }
  }
  return mat;
}

void CenterPlayMat::ready() {
  list_piles();
  mat_area_->body_entered.connect(*this, [this](Node* body) { _on_mat_area_body_entered(body); });
}

// Starts from nothing open: the list of open piles is emptied and the index returns to 0. Children
// of a row that are not piles are skipped.
void CenterPlayMat::list_piles() {
  piles.clear();
  can_enter_piles.clear();
  pile_idx = 0;
  for (Node3D* row : rows_) {
    for (const auto& child : row->children())
      if (auto* pile = dynamic_cast<Pile*>(child.get())) piles.push_back(pile);
  }
}

// ---------------------------------------------------------------- questions

Pile* CenterPlayMat::next_pile() const {
  if (pile_idx < 0 || pile_idx >= static_cast<int>(piles.size())) return nullptr;
  return piles[pile_idx];
}

Pile* CenterPlayMat::find_next_on_mat(const CardBody* card) const {
  if (!card || !card->is_zero()) return nullptr;
  // The next pile is still closed at this point. That does not stop it, because try_add_check()
  // looks at can_lay and not at can_enter.
  Pile* next = next_pile();
  return next && next->try_add_check(card) ? next : nullptr;
}

Pile* CenterPlayMat::check_add_piles(const CardBody* card) const {
  for (Pile* pile : can_enter_piles) {
    if (!pile->can_enter) return nullptr;
    if (pile->try_add_check(card)) return pile;
  }
  return nullptr;
}

bool CenterPlayMat::is_open(const Pile& pile) const {
  return std::find(can_enter_piles.begin(), can_enter_piles.end(), &pile) != can_enter_piles.end();
}

// ---------------------------------------------------------------- opening and closing

void CenterPlayMat::open_next_zero_pile() {
  if (pile_idx < 0 || pile_idx >= static_cast<int>(piles.size())) {
    log_error("CenterPlayMat: every zero pile is open already");
    return;
  }
  Pile& pile = *piles[pile_idx];
  pile.can_enter = true;
  pile.pointer_enabled = true;
  can_enter_piles.push_back(&pile);
  // Searched afresh rather than counted up, because a pile may have closed out of order. With
  // piles 0, 1 and 2 open, closing 1 sets the index to 1; opening it again moves the index on to
  // 3.
  pile_idx = first_closed_index();
}

void CenterPlayMat::close_after_undo(Pile* emptied) {
  Pile* pile = emptied ? emptied : empty_open_pile();
  // A pile that still holds cards stays open: closing it would strand them.
  if (!pile || !is_open(*pile) || !pile->cards.empty()) return;
  close_pile(*pile);
}

void CenterPlayMat::close_pile(Pile& pile) {
  pile.can_enter = false;
  pile.pointer_enabled = false;
  std::erase(can_enter_piles, &pile);
  pile_idx = first_closed_index();
}

Pile* CenterPlayMat::empty_open_pile() const {
  // Newest first, so that with several empty open piles the one opened last is closed.
  for (auto it = can_enter_piles.rbegin(); it != can_enter_piles.rend(); ++it)
    if ((*it)->cards.empty()) return *it;
  return nullptr;
}

int CenterPlayMat::first_closed_index() const {
  for (size_t i = 0; i < piles.size(); ++i)
    if (!is_open(*piles[i])) return static_cast<int>(i);
  return static_cast<int>(piles.size());
}

// ---------------------------------------------------------------- the local player's 0

void CenterPlayMat::_on_mat_area_body_entered(Node* body) {
  auto* card = dynamic_cast<CardBody*>(body);
  // Leaves out cards that may not be picked up, that wait for release to be laid, or that are
  // flying home.
  if (!card || !card->pickable || card->laid_on_release || card->flying_home()) return;
  if (Pile* pile = find_next_on_mat(card)) pile->try_add_card(card, MoveType::CENTER_ZERO);
}

}  // namespace vorlin
