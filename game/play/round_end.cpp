#include "game/play/round_end.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/time/tween.hpp"
#include "engine/time/waits.hpp"
#include "game/seat/seat_label.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

using namespace round_end;

// Moves a node in world space; the tally's targets are world positions and rotations.
Tween& move_to(Tween& tween, Node3D& node, Vec3 to, double seconds) {
  return tween.tween_vec3([&node](Vec3 v) { node.set_global_position(v); },
                          [&node] { return node.global_position(); }, to, seconds);
}

Tween& turn_to(Tween& tween, Node3D& node, Vec3 to, double seconds) {
  return tween.tween_rotation([&node](Vec3 v) { node.set_global_rotation(v); },
                              [&node] { return node.global_rotation(); }, to, seconds);
}

// "+3", "-7": a count with its sign written out, also for 0.
std::string counted(char sign, int n) {
  std::string text(1, sign);
  text += std::to_string(n);
  return text;
}

void show_at(Label3D& label, Vec3 world, const std::string& text) {
  label.set_global_position(world);
  label.set_text(text);
  label.set_visible(true);
}

void show_heading(Label3D* heading, Vec3 world) {
  if (!heading) return;
  heading->set_global_position(world);
  heading->set_visible(true);
}

// The darkening is the overlay's colour mixed into the shading of everything under its plane,
// which looks as the blended plane would and spares a pass over the whole window.
std::shared_ptr<Material> overlay_material(MeshInstance3D& overlay) {
  overlay.set_dims_beneath(true);
  if (!overlay.material_override()) {
    auto material = Material::make(CLEAR);
    material->transparent = true;
    material->unshaded = true;
    overlay.set_material_override(material);
  }
  return overlay.material_override();
}

// Which seat of the list owns a card: the one whose seat number the card's back carries.
int owner_index(const std::vector<RoundEndSeat>& seats, const CardBody& card) {
  for (size_t i = 0; i < seats.size(); ++i)
    if (seats[i].seat_number == card.back_idx) return static_cast<int>(i);
  return -1;
}

// The tally's layout, in world units from each portrait along the table's x: the cards played
// onto the mat ("+") in a row from PLAYED_X, the cards left on the score pile ("-") in a row
// after the longest played row, then the total. The headings stand over the column of portraits
// at the portrait spot, a little nearer the viewer.
constexpr double CARD_STEP_X = 0.1;    // between cards in a row, and per card of the longest row
constexpr double CARD_STEP_Y = 0.005;  // each card of a row a little above the one before
constexpr double CARD_LIFT = 0.1;
constexpr double LABEL_LIFT = 0.2;
constexpr double PLAYED_LABEL_LIFT = 0.11;
constexpr double PLAYED_X = 1.0;
constexpr double PLAYED_LABEL_X = 1.1;  // where a seat's "+0" stands when it played nothing
constexpr double LEFT_X = 2.2;
constexpr double LEFT_LABEL_X = 2.3;  // where a seat's "-0" stands when its pile is empty
constexpr double TOTAL_X = 4.1;
constexpr double PLAYED_HEADING_X = 1.5;
constexpr double LEFT_HEADING_X = 2.6;
constexpr double TOTAL_HEADING_X = 4.2;
constexpr double HEADING_Z = 0.1;

Vec3 played_heading_at(Vec3 spot) {
  return {spot.x + PLAYED_HEADING_X, spot.y + LABEL_LIFT, spot.z + HEADING_Z};
}
Vec3 left_heading_at(Vec3 spot, int longest_played) {
  return {spot.x + LEFT_HEADING_X + CARD_STEP_X * longest_played, spot.y + LABEL_LIFT,
          spot.z + HEADING_Z};
}

// Stage 4a: each card on the mat flies to its owner's row of played cards, counted up.
void add_played_cards(Tween& tween, const RoundEndDisplay& display,
                      const std::vector<RoundEndSeat>& seats, const std::vector<Vec3>& portraits,
                      Vec3 spot, RoundScores& scores, int& longest_played) {
  if (!display.center_mat) return;
  for (Pile* pile : display.center_mat->can_enter_piles) {
    for (auto it = pile->cards.rbegin(); it != pile->cards.rend(); ++it) {
      CardBody& card = **it;
      const int owner = owner_index(seats, card);
      if (owner < 0) continue;
      const int nth = ++scores[owner].played;
      const Vec3 at = portraits[owner];
      Label3D& label = seats[owner].portrait->center_mat_score();
      move_to(tween, card,
              {at.x + PLAYED_X + CARD_STEP_X * nth, at.y + CARD_LIFT + CARD_STEP_Y * nth, at.z},
              PLAYED_STEP);
      tween.parallel();
      turn_to(tween, card, {0.0, 0.0, CardBody::ROTATION_BACK}, PLAYED_STEP);
      tween.parallel();
      move_to(
          tween, label,
          {at.x + PLAYED_X + CARD_STEP_X * nth, at.y + PLAYED_LABEL_LIFT + CARD_STEP_Y * nth, at.z},
          PLAYED_STEP);
      tween.tween_callback([&label, nth] {
        label.set_text(counted('+', nth));
        label.set_visible(true);
      });
      longest_played = std::max(longest_played, scores[owner].played);
    }
    Label3D* heading = display.played_heading;
    tween.tween_callback([heading, spot] { show_heading(heading, played_heading_at(spot)); });
  }
}

// Stage 4b: each seat's remaining score-pile cards line up after the longest played row,
// counted down; seats with none still show "+n" and "-0".
void add_cards_left(Tween& tween, const RoundEndDisplay& display,
                    const std::vector<RoundEndSeat>& seats, const std::vector<Vec3>& portraits,
                    Vec3 spot, RoundScores& scores, int longest_played) {
  // The row's final counts are the table's own score when it is known; the flights only place
  // the cards.
  const RoundScores* told = display.scores ? &*display.scores : nullptr;
  for (const RoundEndSeat& seat : seats)
    if (seat.vorlin_label) seat.vorlin_label->set_shown(false);
  Label3D* played_heading = display.played_heading;
  Label3D* left_heading = display.left_heading;
  const double row_shift = CARD_STEP_X * longest_played;
  for (size_t i = 0; i < seats.size(); ++i) {
    const Vec3 at = portraits[i];
    Label3D& played_label = seats[i].portrait->center_mat_score();
    Label3D& left_label = seats[i].portrait->score_pile_score();
    const std::vector<CardBody*> cards =
        seats[i].score_pile ? seats[i].score_pile->cards : std::vector<CardBody*>{};
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
      CardBody& card = **it;
      const int nth = ++scores[i].left;
      const double x = at.x + LEFT_X + row_shift + CARD_STEP_X * nth;
      move_to(tween, card, {x, at.y + CARD_LIFT + CARD_STEP_Y * nth, at.z}, PLAYED_STEP);
      tween.parallel();
      turn_to(tween, card, {0.0, 0.0, CardBody::ROTATION_BACK}, PLAYED_STEP);
      tween.parallel();
      move_to(tween, left_label, {x, at.y + LABEL_LIFT + CARD_STEP_Y * nth, at.z}, LEFT_STEP);
      tween.tween_callback([&left_label, left_heading, nth, spot, longest_played] {
        left_label.set_text(counted('-', nth));
        left_label.set_visible(true);
        show_heading(left_heading, left_heading_at(spot, longest_played));
      });
    }
    if (cards.empty()) tween.tween_interval(EMPTY_SCORE_PILE_STEP);
    const int played = told ? (*told)[i].played : scores[i].played;
    const int left = told ? (*told)[i].left : scores[i].left;
    tween.tween_callback([&played_label, &left_label, played_heading, left_heading, played, left,
                          at, spot, longest_played, row_shift] {
      if (!played_label.visible())
        show_at(played_label, {at.x + PLAYED_LABEL_X, at.y + PLAYED_LABEL_LIFT, at.z},
                counted('+', played));
      show_heading(left_heading, left_heading_at(spot, longest_played));
      show_heading(played_heading, played_heading_at(spot));
      if (!left_label.visible())
        show_at(left_label, {at.x + LEFT_LABEL_X + row_shift, at.y + LABEL_LIFT, at.z},
                counted('-', left));
    });
  }
}

// Stage 4c: every seat's total at the end of its row, under the total heading.
void add_totals(Tween& tween, const RoundEndDisplay& display,
                const std::vector<RoundEndSeat>& seats, const std::vector<Vec3>& portraits,
                Vec3 spot, const RoundScores& scores, int longest_played) {
  std::vector<Label3D*> labels;
  for (const RoundEndSeat& seat : seats) labels.push_back(&seat.portrait->total_score());
  Label3D* heading = display.total_heading;
  const double row_shift = CARD_STEP_X * longest_played;
  tween.tween_callback([labels, heading, portraits, spot, scores, row_shift] {
    show_heading(heading,
                 {spot.x + TOTAL_HEADING_X + row_shift, spot.y + LABEL_LIFT, spot.z + HEADING_Z});
    for (size_t i = 0; i < labels.size(); ++i) {
      if (labels[i]->visible()) continue;
      show_at(*labels[i],
              {portraits[i].x + TOTAL_X + row_shift, portraits[i].y + LABEL_LIFT, portraits[i].z},
              std::to_string(scores[i].total()));
    }
  });
}

// Half the banner's height in world units: as drawn once measured, otherwise from its font and
// lines (an outlined line stands a little taller than its font size).
double banner_half_height(const Label3D& banner) {
  if (banner.world_size().y > 0.0) return banner.world_size().y / 2;
  const auto lines = 1 + std::count(banner.text().begin(), banner.text().end(), '\n');
  return static_cast<double>(lines) * banner.font_size() * banner.pixel_size() * 1.25 / 2;
}

// `local` (a position under the banner's parent), moved down the view at the same distance from
// the camera as far as the banner's top edge needs to clear the covered band; the banner keeps its
// size on screen. A window's shape changes where a fixed spot lands on it.
Vec3 clear_of_covered_top(const RoundEndDisplay& display, const Label3D& banner, Vec3 local) {
  const auto* parent = dynamic_cast<const Node3D*>(banner.parent());
  const Camera3D* camera = display.camera;
  if (!camera || !parent || display.covered_top <= 0.0) return local;
  const Transform to_world = parent->global_transform();
  const Vec3 world = to_world.apply(local);
  const Transform view = camera->global_transform();
  const double depth = glm::dot(world - view.origin, -glm::normalize(view.basis[2]));
  if (depth <= camera->near_plane()) return local;
  // Across a plane facing the camera, screen distance is proportional to world distance.
  const Vec3 down = -glm::normalize(view.basis[1]);
  const double centre = camera->unproject_position(world).y;
  const double pixels_per_unit = camera->unproject_position(world + down).y - centre;
  if (pixels_per_unit <= 0.0) return local;
  const double top = centre - banner_half_height(banner) * pixels_per_unit;
  if (top >= display.covered_top) return local;
  return to_world.inverse().apply(world + down * ((display.covered_top - top) / pixels_per_unit));
}

std::shared_ptr<Tween> paused_tween(Node& owner) {
  auto tween = owner.create_tween();
  tween->set_pause_mode(Tween::PauseMode::PROCESS);
  return tween;
}

// Stage 1: the banner grows out of the calling seat's score pile, settles beside its spot and
// rises to stand above the portrait column.
// A round ended by force has no caller: the banner grows where it settles.
std::shared_ptr<Tween> run_banner(Node& owner, const RoundEndDisplay& display,
                                  const RoundEndSeat* caller, int round, Vec3 portrait_spot) {
  Label3D& banner = *display.banner;
  banner.set_text(round_over_banner_text(
      round, caller ? std::optional<std::string>(caller->player_name) : std::nullopt));
  const Vec3 spot = clear_of_covered_top(
      display, banner, display.banner_spot ? display.banner_spot->position() : banner.position());
  const Vec3 risen =
      clear_of_covered_top(display, banner, {spot.x, portrait_spot.y + 0.2, portrait_spot.z - 0.5});
  banner.set_visible(true);
  banner.set_position(spot);
  if (caller && caller->score_pile)
    banner.set_global_position(caller->score_pile->global_position());
  banner.set_scale(Vec3(0.0));
  auto set = [&banner](Vec3 v) { banner.set_position(v); };
  auto get = [&banner] { return banner.position(); };
  auto tween = paused_tween(owner);
  tween->tween_vec3([&banner](Vec3 s) { banner.set_scale(s); },
                    [&banner] { return banner.scale(); }, Vec3(1.0), BANNER_GROW);
  tween->set_trans(Trans::BOUNCE);
  tween->parallel();
  tween->tween_vec3(set, get, spot, BANNER_SETTLE);
  tween->set_trans(Trans::EXPO);
  tween->tween_vec3(set, get, spot, BANNER_HOLD);
  tween->set_trans(Trans::LINEAR);
  tween->tween_vec3(set, get, risen, BANNER_RISE);
  return tween;
}

// Stage 3: the portraits stand in a column from the spot on while the table darkens.
std::shared_ptr<Tween> run_line_up(Node& owner, const RoundEndDisplay& display,
                                   const std::vector<RoundEndSeat>& seats, Vec3 spot) {
  auto tween = paused_tween(owner);
  tween->set_parallel(true);
  for (size_t i = 0; i < seats.size(); ++i) {
    Portrait& portrait = *seats[i].portrait;
    turn_to(*tween, portrait, Vec3(0.0), LINE_UP);
    move_to(*tween, portrait, {spot.x, spot.y, spot.z + PORTRAIT_GAP + PORTRAIT_GAP * i}, LINE_UP);
  }
  if (display.overlay) {
    auto material = overlay_material(*display.overlay);
    tween->tween_color([material](Color c) { material->albedo_color = c; },
                       [material] { return material->albedo_color; }, DARKENED, DARKEN);
  }
  return tween;
}

}  // namespace

std::string round_over_banner_text(int round, const std::optional<std::string>& caller) {
  const std::string heading = fill_in(tr("Round {round} Over"), "{round}", std::to_string(round));
  return heading + "\n" +
         (caller ? fill_in(tr("{name} called Vorlin!"), "{name}", *caller) : tr("Ended early"));
}

RoundScores build_tally(Tween& tween, const RoundEndDisplay& display,
                        const std::vector<RoundEndSeat>& seats, Vec3 spot) {
  std::vector<Vec3> portraits;
  for (const RoundEndSeat& seat : seats) portraits.push_back(seat.portrait->global_position());
  // Where each card flies: its place in its seat's row.
  RoundScores flown{};
  int longest_played = 0;
  add_played_cards(tween, display, seats, portraits, spot, flown, longest_played);
  add_cards_left(tween, display, seats, portraits, spot, flown, longest_played);
  const RoundScores shown = display.scores.value_or(flown);
  add_totals(tween, display, seats, portraits, spot, shown, longest_played);
  return shown;
}

TaskOf<RoundScores> play_round_end(Node& owner, RoundEndDisplay display,
                                   std::vector<RoundEndSeat> seats, std::optional<size_t> caller,
                                   int round) {
  SceneTree& tree = owner.get_tree();
  tree.set_paused(true);
  const Vec3 spot = display.portrait_spot ? display.portrait_spot->global_position() : Vec3(0.0);

  std::shared_ptr<Tween> banner =
      run_banner(owner, display, caller ? &seats.at(*caller) : nullptr, round, spot);
  co_await *banner;

  if (display.clips && display.clips->has_clip(MOVE_TO_END_CLIP)) {
    display.clips->queue(MOVE_TO_END_CLIP);
    Signal<std::string>& clip_finished = display.clips->finished_awaitable();
    co_await clip_finished;
  }
  display.banner->set_visible(false);

  std::shared_ptr<Tween> line_up = run_line_up(owner, display, seats, spot);
  TimerAwait settle = wait_seconds(owner, LINE_UP_WAIT, true);
  co_await settle;

  std::shared_ptr<Tween> tally = paused_tween(owner);
  const RoundScores scores = build_tally(*tally, display, seats, spot);
  co_await *tally;
  co_return scores;
}

}  // namespace vorlin
