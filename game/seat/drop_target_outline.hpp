// While the local player holds a card, gold frames round the piles that would take it, so the
// player sees where a drag will lay it; a brighter, wider frame marks the pile it lands on when
// let go here (with "lay cards where I let go"). The frames stand in world space.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/node3d.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class Material;
class Pile;

class DropTargetOutline : public Node3D {
 public:
  explicit DropTargetOutline(std::string name = "DropTargetOutline");

  // The piles that would take `card` from the pointer now, in table order (a 0's next centre
  // pile among them); `target` is the one it would land on if let go now, or none.
  void show_for(const CardBody& card, const std::vector<Pile*>& candidates,
                const CenterPlayMat* mat, bool lay_on_release);
  void clear();

  const std::vector<Pile*>& outlined() const { return outlined_; }
  Pile* target() const { return target_; }

 private:
  // One frame of four strips; made on first need and kept.
  Node3D& frame(size_t index);
  void place_frame(Node3D& frame, const Pile& pile, bool strong);

  std::shared_ptr<Material> soft_;
  std::shared_ptr<Material> strong_;
  std::vector<Node3D*> frames_;
  std::vector<Pile*> outlined_;
  Pile* target_ = nullptr;
};

// The pile that takes `card` if the pointer lets it go now: the first candidate pile whose
// volume holds the card and that would take it, else the centre's next zero pile while the
// card is over the centre mat.
Pile* pile_under_card(const CardBody& card, const std::vector<Pile*>& candidates,
                      const CenterPlayMat* mat);

}  // namespace vorlin
