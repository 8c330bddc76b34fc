// The local player's pointer marker: a bare 3D point that follows the mouse over the table. A
// left press over a pickable card lifts it, the card follows the marker while the mouse moves,
// and the release sends it home unless a pile has taken it meanwhile.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/input_event.hpp"
#include "engine/core/node3d.hpp"

namespace vorlin {

class CardBody;

class PlayerPointer : public Node3D {
 public:
  static constexpr std::string_view scene_path = "scenes/player";
  // Rays look this far into the table for a card.
  static constexpr double ray_length = 100.0;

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

  struct Pick {
    CardBody* card;
    Vec3 point;
  };
  // The pickable card that the ray through this screen point meets first, and the point hit;
  // none when the first solid body met is anything else.
  std::optional<Pick> pick_card_under_mouse(const Vec2& pos) const;

  // Records left-button presses and releases and pointer motions; acts on them at the next
  // physics step, where the physics world can be queried. Never marks an event handled, so the
  // volumes of the piles and the seat labels see the same events.
  void input(InputEvent& event) override;
  void physics_process(double dt) override;
  void ready() override;

  // Lets go of a lifted card as a release would: it goes home unless a pile has taken it.
  // Pending events are dropped.
  void let_go();

 private:
  void on_press(const Vec2& pos);
  void on_release();
  void on_motion(const Vec2& pos);

  CardBody* dragged_card_ = nullptr;
  std::weak_ptr<const void> dragged_life_;
};

}  // namespace vorlin
