// Framing the table for the window: each camera keeps its direction and field of view and
// comes as near as it can while the player's seat and the centre mat stay whole in the picture,
// clear of the screen's top band where the clocks, buttons and seat badges stand, and every
// other seat's piles stay on the screen below that band. So a wide, a square and a tall window each
// show the cards as large as they can.
#pragma once

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "game/seats.hpp"

namespace vorlin {

class CenterPlayMat;
class Hand;

struct CameraAim {
  Vec3 eye;
  Vec3 look;
  double fov = 42.0;  // vertical, degrees
};

// How much of the screen, in normalised device coordinates (-1 to 1), the points may fill.
struct FrameBox {
  double side = 0.96;   // the left edge, at -side
  double right = 0.96;  // the right edge: less where a panel stands at the window's right
  double bottom = 0.96;
  double top = 0.80;  // below the top band
};

// What must be in the picture: `clear` points inside the box (the player's own seat and the
// centre, with room round them), `seen` points anywhere below the box's top (the opponents'
// piles, which may be cut at the window's edges).
struct FramePoints {
  std::vector<Vec3> clear;
  std::vector<Vec3> seen;
  // The side seats' labels and portraits: whole in a wide window. A tall window is as wide as
  // the table allows only when these may reach past its side edges; the badges at the top name
  // every seat and count its cards, and another seat's labels are not this player's to click.
  std::vector<Vec3> seen_when_wide;
};

// The piles and portrait of the seat in the near place and the centre's piles, with room for a
// card round each and the count labels nearer the player; for the other seats, every pile's
// card and the seat's labels whole (a side seat's cards lie across the picture, and its labels
// stand beyond them towards the window's edge), and the portrait (for a side seat, those two
// only in a wide window).
FramePoints table_points(const std::array<Hand*, SEAT_COUNT>& seats, const CenterPlayMat& mat);

// The eye on the line from `aim.look` through `aim.eye` at the distance that just fits the
// points for a window of `aspect` (width / height): from a tenth of the layout's distance to
// three times it.
Vec3 framed_eye(const CameraAim& aim, double aspect, const FramePoints& points, FrameBox box);

// The aim moved sideways (eye and look together, along the view's right) and then framed as
// framed_eye frames it, so that the `clear` points stand in the middle of the box's width: for
// a box that leaves out a panel at one side.
CameraAim framed_off_centre(CameraAim aim, double aspect, const FramePoints& points, FrameBox box);

}  // namespace vorlin
