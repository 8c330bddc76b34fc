/*
 * Times a touch from press to release and turns a quick, nearly straight stroke into an
 * InputEventSwipe. A press stores the start and starts the countdown; a release while it runs has
 * its direction judged. If the time runs out first, process() emits swipe_canceled and the later
 * release is ignored. A value in `remaining_` is what marks a stroke as under way.
 */
#include "game/presentation/swipe_detector.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"

namespace vorlin {

SwipeDetector::SwipeDetector(std::string name) : Node(std::move(name)) {
  set_process_input(true);
  set_process(true);
}

void SwipeDetector::set_max_diagonal_slope(double slope) {
  max_diagonal_slope_ = std::clamp(slope, LEAST_SLOPE, MOST_SLOPE);
}

std::optional<Vec2> SwipeDetector::swipe_direction(Vec2 from, Vec2 to, double max_diagonal_slope) {
  const Vec2 stroke = to - from;
  const double length = glm::length(stroke);
  if (length <= 0.0) return std::nullopt;
  const Vec2 d = stroke / length;
  // Along an axis the two parts sum to 1; at 45 degrees to about 1.414.
  if (std::abs(d.x) + std::abs(d.y) >= max_diagonal_slope) return std::nullopt;
  auto sign = [](double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); };
  // The result points against the finger's movement: a stroke of (100, 10) has parts summing to
  // about 1.09, passes a limit of 1.3 and gives (-1, 0). An exact tie counts as vertical.
  if (std::abs(d.x) > std::abs(d.y)) return Vec2{-sign(d.x), 0.0};
  return Vec2{0.0, -sign(d.y)};
}

void SwipeDetector::input(InputEvent& event) {
  const auto* touch = event.as<ScreenTouchEvent>();
  if (!touch || event.is_handled()) return;
  if (touch->pressed) {
    start_ = touch->position;
    remaining_ = swipe_time;
    return;
  }
  if (!remaining_) return;  // released after the timer ran out
  remaining_.reset();
  if (const auto direction = swipe_direction(start_, touch->position, max_diagonal_slope_))
    get_tree().push_input(InputEvent(InputEventSwipe{*direction}));
}

void SwipeDetector::process(double dt) {
  if (!remaining_) return;
  *remaining_ -= dt;
  if (*remaining_ > 0.0) return;
  remaining_.reset();
  swipe_canceled.emit(start_);
}

}  // namespace vorlin
