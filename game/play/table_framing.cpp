/*
 * Finds how near a camera's eye can stand while everything it must show stays in the picture.
 * table_points turns the seats and the centre mat into groups of world points, and framed_eye
 * searches along the line of sight for the nearest distance that fits accepts. framed_off_centre
 * alternates that search with sideways steps measured by across. Nothing is kept between calls, so
 * the points must be gathered again once a pile, label or portrait has moved.
 */
#include "game/play/table_framing.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "game/play/table_layout.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/seat_label.hpp"
#include "game/table/card_look.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

// The corners of a rectangle lying on the table in a seat's own axes, centred on `at`.
void add_rectangle(std::vector<Vec3>& to, const Transform& seat, Vec3 at, double half_across,
                   double half_along) {
  // The basis turns the seat's axes into world ones, so for a seat turned a quarter the
  // rectangle's width runs along the world's z.
  const Vec3 across = seat.basis * Vec3(1.0, 0.0, 0.0);
  const Vec3 along = seat.basis * Vec3(0.0, 0.0, 1.0);
  for (double a : {-half_across, half_across})
    for (double b : {-half_along, half_along}) to.push_back(at + across * a + along * b);
}

bool inside(const Vec3& eye, const CameraAim& aim, double aspect, const std::vector<Vec3>& points,
            const FrameBox& box) {
  const glm::dmat4 view = glm::lookAt(eye, aim.look, Vec3(0.0, 1.0, 0.0));
  const glm::dmat4 projection = glm::perspective(glm::radians(aim.fov), aspect, 0.05, 500.0);
  const glm::dmat4 both = projection * view;
  for (const Vec3& p : points) {
    const glm::dvec4 clip = both * glm::dvec4(p, 1.0);
    // Dividing by w would mirror a point behind the eye back into the picture, so such a point
    // counts as outside.
    if (clip.w <= 0.0) return false;
    const double x = clip.x / clip.w;
    const double y = clip.y / clip.w;
    if (x < -box.side || x > box.right || y < -box.bottom || y > box.top) return false;
  }
  return true;
}

bool fits(const Vec3& eye, const CameraAim& aim, double aspect, const FramePoints& points,
          const FrameBox& box) {
  // These points keep the box's top but may run under a side panel: with `right` at 0.5, a pile at
  // 0.8 passes here and would fail as a `clear` point.
  const FrameBox anywhere{.side = 0.99, .right = 0.99, .bottom = 0.99, .top = box.top};
  return inside(eye, aim, aspect, points.clear, box) &&
         inside(eye, aim, aspect, points.seen, anywhere) &&
         (aspect < 1.0 || inside(eye, aim, aspect, points.seen_when_wide, anywhere));
}

// The leftmost and rightmost of the points across the picture, -1 to 1.
std::pair<double, double> across(const CameraAim& aim, double aspect,
                                 const std::vector<Vec3>& points) {
  const glm::dmat4 view = glm::lookAt(aim.eye, aim.look, Vec3(0.0, 1.0, 0.0));
  const glm::dmat4 projection = glm::perspective(glm::radians(aim.fov), aspect, 0.05, 500.0);
  double lowest = 1.0, highest = -1.0;
  for (const Vec3& p : points) {
    const glm::dvec4 clip = projection * view * glm::dvec4(p, 1.0);
    if (clip.w <= 0.0) continue;
    lowest = std::min(lowest, clip.x / clip.w);
    highest = std::max(highest, clip.x / clip.w);
  }
  return {lowest, highest};
}

}  // namespace

FramePoints table_points(const std::array<Hand*, SEAT_COUNT>& seats, const CenterPlayMat& mat) {
  // Half a card across and towards the centre; nearer the player the count labels stand too.
  constexpr double ROOM = 0.5;
  constexpr double LABEL_ROOM = 0.9;
  // A portrait's half size, and a little room round another seat's cards for a stack's edges.
  constexpr double PORTRAIT_ROOM = 0.3;
  constexpr double EDGE_ROOM = 0.05;
  FramePoints points;
  auto add_around = [&points](Vec3 at) {
    for (double dx : {-ROOM, ROOM})
      for (double dz : {-ROOM, LABEL_ROOM}) points.clear.push_back(at + Vec3(dx, 0.0, dz));
  };
  const Vec3 near_place = table_layout::SEATS[0].position;
  for (const Hand* seat : seats) {
    std::vector<Vec3> places;
    for (const Pile* pile : seat->all_piles()) places.push_back(pile->global_position());
    places.push_back(seat->score_pile->global_position());
    const Vec3 portrait = seat->portrait->global_position();
    // The near seat is known by where it stands, not by its index, so whichever seat holds the
    // near place gets the roomy framing.
    if (glm::distance(seat->global_position(), near_place) < 1e-3) {
      for (const Vec3& at : places) add_around(at);
      add_around(portrait);
      continue;
    }
    const Transform& axes = seat->global_transform();
    for (const Vec3& at : places)
      add_rectangle(points.seen, axes, at, CardLook::WIDTH / 2.0 + EDGE_ROOM,
                    CardLook::LENGTH / 2.0 + EDGE_ROOM);
    const Vec3 place = seat->global_position();
    // A side seat stands farther out along x than along z. Its labels and portrait go to the list
    // that fits skips when the aspect is below 1.
    const bool side_seat = std::abs(place.x) > std::abs(place.z);
    std::vector<Vec3>& beside = side_seat ? points.seen_when_wide : points.seen;
    add_rectangle(beside, axes, portrait, PORTRAIT_ROOM, PORTRAIT_ROOM);
    for (const SeatLabel* label : {seat->pop_top_label, seat->reverse_label, seat->vorlin_label})
      add_rectangle(beside, axes, label->global_position(), SeatLabel::VOLUME_WIDTH / 2.0,
                    SeatLabel::VOLUME_DEPTH / 2.0);
  }
  for (const Pile* pile : mat.piles) add_around(pile->global_position());
  return points;
}

CameraAim framed_off_centre(CameraAim aim, double aspect, const FramePoints& points, FrameBox box) {
  if (points.clear.empty() || aspect <= 0.0) return aim;
  const Vec3 forward = aim.look - aim.eye;
  // The view must not point straight up or down: the cross product would be zero and have no
  // direction to normalize.
  const Vec3 right = glm::normalize(glm::cross(forward, Vec3(0.0, 1.0, 0.0)));
  const double middle = (box.right - box.side) / 2.0;
  // Each pass moves the points most of the way to the middle; a few passes settle them.
  constexpr int PASSES = 4;
  for (int pass = 0; pass < PASSES; ++pass) {
    aim.eye = framed_eye(aim, aspect, points, box);
    const auto [lowest, highest] = across(aim, aspect, points.clear);
    const double miss = (lowest + highest) / 2.0 - middle;
    // Half the picture's width in world units, measured at the distance of `look`, turns the miss
    // into a step. In a box with side 0.96 and right 0.5 the middle is -0.23; points from -0.5 to
    // 0.7 centre on 0.1 and miss by 0.33. Moving eye and look to the right shifts the points left.
    const double half_width =
        glm::distance(aim.eye, aim.look) * std::tan(glm::radians(aim.fov) / 2.0) * aspect;
    const Vec3 step = right * (miss * half_width);
    aim.eye += step;
    aim.look += step;
  }
  // The last sideways step changed what fits, so the distance is searched once more.
  aim.eye = framed_eye(aim, aspect, points, box);
  return aim;
}

Vec3 framed_eye(const CameraAim& aim, double aspect, const FramePoints& points, FrameBox box) {
  const Vec3 away = aim.eye - aim.look;
  const double farthest = glm::length(away);
  if (farthest <= 0.0 || aspect <= 0.0 || points.clear.empty()) return aim.eye;
  const Vec3 direction = away / farthest;
  // A farther eye sees everything a nearer one does, so the nearest fitting distance is found
  // by halving.
  double near = 0.1 * farthest;
  double far = farthest;
  if (!fits(aim.look + direction * far, aim, aspect, points, box)) {
    // The given distance is too near, so the eye backs off by 5% at a time. After 23 steps it is
    // about 3.07 times as far, past the cap of three, where the points may still not fit.
    double out = far;
    for (int i = 0; i < 40 && !fits(aim.look + direction * out, aim, aspect, points, box); ++i)
      out *= 1.05;
    return aim.look + direction * std::min(out, 3.0 * farthest);
  }
  // `far` has passed fits and is replaced only by distances that pass too, which is why it is the
  // one returned. If all nearer distances fit, the search closes in on a tenth of the given one.
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (near + far);
    if (fits(aim.look + direction * mid, aim, aspect, points, box)) {
      far = mid;
    } else {
      near = mid;
    }
  }
  return aim.look + direction * far;
}

}  // namespace vorlin
