// The local player's pointer marker: a bare 3D point that follows the mouse over the table. A
// left press over a pickable card lifts it, the card follows the marker while the mouse moves,
// and the release sends it home unless a pile has taken it meanwhile. While a card is held the
// piles that would take it are outlined; with "lay cards where I let go" the card is laid on
// the pile under it at the release instead of on the first pile it passes over.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_event.hpp"
#include "engine/core/node3d.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class DropTargetOutline;
class Pile;

class PlayerPointer : public Node3D {
 public:
  static constexpr std::string_view SCENE_PATH = "scenes/player";
  // Rays look this far into the table for a card.
  static constexpr double RAY_LENGTH = 100.0;
  // The preference that lays a held card where it is let go (off: on the first pile that
  // takes it on the way).
  static constexpr std::string_view LAY_ON_RELEASE_PREF = "lay_on_release";

  explicit PlayerPointer(std::string name = "cursor_marker");

  // --- Settings ---
  double lift_height = 0.5;  // height of the plane in which a lifted card is dragged

  // --- State ---
  bool dragging = false;
  // The lift point of the last pick; the drag plane is the horizontal plane through it.
  Vec3 start_drag_pos{0.0};
  // The card picked last (none until the first pick, or when it has left the table).
  CardBody* dragged_card() const;
  // The one recorded event still to be acted on.
  std::optional<InputEvent> last_event;
  // A release recorded since the last step: it is acted on at the next step even when a motion
  // or a press has been recorded after it, so no drag outlives its release.
  bool release_pending = false;
  // Read from the preferences at every lift, when there is a preferences store.
  bool lay_on_release = false;

  struct Pick {
    CardBody* card;
    Vec3 point;
  };
  // The pickable card that the ray through this screen point meets first, and the point hit;
  // none when the first solid body met is anything else.
  std::optional<Pick> pick_card_under_mouse(const Vec2& pos) const;

  // Records left-button presses and releases and pointer motions; acts on them at the next
  // physics step, where the physics world can be queried (a pending release first). Never marks
  // an event handled, so the volumes of the piles and the seat labels see the same events.
  void input(InputEvent& event) override;
  void physics_process(double dt) override;
  void ready() override;

  // Lets go of a lifted card as a release would: it goes home unless a pile has taken it.
  // Pending events are dropped.
  void let_go();

  DropTargetOutline& outline() const { return *outline_; }

 private:
  void on_press(const Vec2& pos);
  void end_drag();
  void on_motion(const Vec2& pos);
  // The piles a held card may be laid on, gathered at the lift.
  void gather_piles();
  void update_outline();
  bool read_lay_on_release() const;

  CardBody* dragged_card_ = nullptr;
  std::weak_ptr<const void> dragged_life_;
  DropTargetOutline* outline_ = nullptr;
  std::vector<Pile*> piles_;
  std::vector<std::weak_ptr<const void>> pile_lives_;
  CenterPlayMat* mat_ = nullptr;
};

}  // namespace vorlin
