// Turns short straight strokes on a touch screen into swipe events: a touch released within
// `swipe_time` of its press, in a direction near enough to one of the four axes, is fed back
// into the input system as an InputEventSwipe. Placed in a scene (scene path
// `scenes/controls/touch/swipe_detector`); other input passes by untouched.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace vorlin {

class SwipeDetector : public Node {
 public:
  static constexpr std::string_view SCENE_PATH = "scenes/controls/touch/swipe_detector";
  static constexpr double LEAST_SLOPE = 1.0;
  static constexpr double MOST_SLOPE = 1.5;

  explicit SwipeDetector(std::string name = "SwipeDetector");

  // --- Settings ---
  double max_diagonal_slope() const { return max_diagonal_slope_; }
  // Kept within 1.0 to 1.5.
  void set_max_diagonal_slope(double slope);
  double swipe_time = 0.25;  // seconds from press to release

  // Raised when a touch has been held for swipe_time, with where it started.
  Signal<Vec2> swipe_canceled;

  // The direction of a stroke, or none when it is too diagonal (or has no length).
  static std::optional<Vec2> swipe_direction(Vec2 from, Vec2 to, double max_diagonal_slope);

  void input(InputEvent& event) override;
  void process(double dt) override;

 private:
  double max_diagonal_slope_ = 1.3;
  Vec2 start_{0.0};
  // Seconds left on the stroke's timer; none while it is not running.
  std::optional<double> remaining_;
};

}  // namespace vorlin
