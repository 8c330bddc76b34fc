// The shared mat in the middle of the table: three rows of zero piles that open one after
// another, each at the arrival of a 0, and a volume that offers a dragged 0 to the next pile.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node3d.hpp"
#include "game/table/deck_size.hpp"

namespace vorlin {

class Area3D;
class CardBody;
class Node;
class Pile;

class CenterPlayMat : public Node3D {
 public:
  // The rows, in the order in which their piles open.
  static constexpr std::array<std::string_view, 3> ROW_NAMES{"TopRow", "MiddleRow", "BottomRow"};
  static constexpr std::string_view GROUP = "center_mat";
  // Layout of the mat that build() makes: piles per row and their spacing.
  static constexpr std::array<int, 3> ROW_SIZES{5, 6, 5};
  static constexpr int PILE_COUNT = ROW_SIZES[0] + ROW_SIZES[1] + ROW_SIZES[2];
  static_assert(PILE_COUNT == SEAT_COUNT * ZEROS_PER_DECK, "every 0 of every deck has a pile");
  static constexpr double PILE_SPACING_X = 0.8;
  static constexpr double ROW_SPACING_Z = 1.15;

  // An empty mat with its three rows; add the zero piles to the rows before it enters the tree.
  explicit CenterPlayMat(std::string name = "CenterPlayMat");
  ~CenterPlayMat() override;

  // The table's mat: sixteen zero piles, rows of five, six and five, staggered so that they
  // sit like a honeycomb. The piles of a row are named ZeroPile, ZeroPile2, ZeroPile3, ...
  static std::unique_ptr<CenterPlayMat> build();

  // Every zero pile, in opening order: TopRow's children, then MiddleRow's, then BottomRow's.
  std::vector<Pile*> piles;
  // Index in `piles` of the pile that the next 0 opens: always the first pile not open, or the
  // end of the list when every pile is open.
  int pile_idx = 0;
  // The open piles, in the order in which they were opened.
  std::vector<Pile*> can_enter_piles;

  // The pile the next 0 opens, or none when every pile is open.
  Pile* next_pile() const;
  // The pile that takes this card as the next 0, or none (not a zero, no pile left, refused).
  Pile* find_next_on_mat(const CardBody* card) const;
  // The first open pile that takes this card, oldest first, or none.
  Pile* check_add_piles(const CardBody* card) const;
  // The forward step after a 0 was laid: open the next pile and move on to the next unopened one.
  void open_next_zero_pile();
  // The step back after a 0 was taken back from `emptied` (or, when no pile is named, from the
  // open pile left empty): the pile closes again unless other cards remain on it, and the next 0
  // goes to the first closed pile in list order.
  void close_after_undo(Pile* emptied = nullptr);
  // Closes an open pile: it no longer takes dragged cards, leaves can_enter_piles, and becomes
  // the next pile if it comes first in list order.
  void close_pile(Pile& pile);
  bool is_open(const Pile& pile) const;

  void _on_mat_area_body_entered(Node* body);

  Area3D& mat_area() const { return *mat_area_; }
  Node3D& row(size_t i) const { return *rows_.at(i); }

  void ready() override;

 private:
  void list_piles();
  Pile* empty_open_pile() const;
  int first_closed_index() const;

  std::array<Node3D*, 3> rows_{};
  Area3D* mat_area_ = nullptr;
};

}  // namespace vorlin
