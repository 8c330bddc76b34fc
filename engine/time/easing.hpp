// Transition curves and eases for timed interpolations (the classic Penner set).
#pragma once

namespace vorlin {

enum class Trans { LINEAR, EXPO, BOUNCE, SINE, QUAD, CUBIC, BACK };
enum class Ease { IN, OUT, IN_OUT, OUT_IN };

// Eased progress for t in [0, 1]: 0 at t = 0 and 1 at t = 1 for every curve and ease.
// BACK overshoots in between; the others stay within [0, 1].
double ease_value(Trans trans, Ease ease, double t);

}  // namespace vorlin
