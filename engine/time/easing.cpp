#include "engine/time/easing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlin {

namespace {

// Each curve is written once as its ease-in form; the other eases are built from it, which is
// how Penner's OUT, IN_OUT and OUT_IN variants relate to his IN functions.
double bounce_out(double t) {
  constexpr double n = 7.5625;
  constexpr double d = 2.75;
  if (t < 1.0 / d) return n * t * t;
  if (t < 2.0 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// Overshoot of BACK; Penner uses a larger one (x 1.525) for the IN_OUT ease.
constexpr double BACK_S = 1.70158;

double back_in(double t, double s) {
  return t * t * ((s + 1.0) * t - s);
}

double curve_in(Trans trans, double t) {
  switch (trans) {
    case Trans::LINEAR:
      return t;
    case Trans::SINE:
      return 1.0 - std::cos(t * std::numbers::pi / 2.0);
    case Trans::QUAD:
      return t * t;
    case Trans::CUBIC:
      return t * t * t;
    // Penner's exponential curve jumps by 2^-10 at the start; pin the end points exactly.
    case Trans::EXPO:
      return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case Trans::BACK:
      return back_in(t, BACK_S);
    case Trans::BOUNCE:
      return 1.0 - bounce_out(1.0 - t);
  }
  return t;
}

double curve_out(Trans trans, double t) {
  if (trans == Trans::BOUNCE) return bounce_out(t);
  if (trans == Trans::EXPO) return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
  return 1.0 - curve_in(trans, 1.0 - t);
}

}  // namespace

double ease_value(Trans trans, Ease ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  switch (ease) {
    case Ease::IN:
      return curve_in(trans, t);
    case Ease::OUT:
      return curve_out(trans, t);
    case Ease::IN_OUT:
      if (trans == Trans::BACK) {
        const double s = BACK_S * 1.525;
        return t < 0.5 ? back_in(2.0 * t, s) / 2.0 : 1.0 - back_in(2.0 - 2.0 * t, s) / 2.0;
      }
      return t < 0.5 ? curve_in(trans, 2.0 * t) / 2.0 : 0.5 + curve_out(trans, 2.0 * t - 1.0) / 2.0;
    case Ease::OUT_IN:
      return t < 0.5 ? curve_out(trans, 2.0 * t) / 2.0 : 0.5 + curve_in(trans, 2.0 * t - 1.0) / 2.0;
  }
  return t;
}

}  // namespace vorlin
