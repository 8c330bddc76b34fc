/*
 * Takes a round from its end to the results panel. end() accepts one call, stops the seats and
 * hands over to play(), which starts the display as a coroutine; when that delivers the scores,
 * finish() stores them, has the match count them, fills the panel and fits the camera to the
 * tally. The constructor builds the display's objects once and display_ keeps pointers to them.
 * set_table() has to come before end(), which reads the seats and cameras from table_; the tally
 * and the callbacks may be left empty.
 */
#include "game/play/table_round_end.hpp"

#include <string>
#include <vector>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/ui/panel.hpp"
#include "game/audio/sound_board.hpp"
#include "game/model/table_reading.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seat_badges.hpp"
#include "game/play/table_cameras.hpp"
#include "game/play/table_hud.hpp"
#include "game/play/table_layout.hpp"
#include "game/seat/hand.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

using namespace table_layout;

// The heading starts hidden, and tally_points() leaves it out of the camera's framing for as long
// as it stays so.
Label3D& add_heading(Node3D& parent, const char* name, const char* text) {
  auto& label = parent.add<Label3D>(name, text);
  label.set_font_size(56);
  label.set_pixel_size(0.006);
  label.billboard = true;
  label.outline_size = 8;
  label.modulate = Color::hex("f5c542");
  label.outline_modulate = Color::hex("1a0f05");
  label.set_visible(false);
  return label;
}

// The tally's portraits and the labels beside them, with room for the labels' text.
FramePoints tally_points(const std::array<Hand*, SEAT_COUNT>& seats,
                         const RoundEndDisplay& display) {
  // Both rooms are half-widths: a portrait at x = 1.0 asks for the stretch from 0.4 to 1.6.
  constexpr double PORTRAIT_ROOM = 0.6;
  constexpr double LABEL_ROOM = 0.45;
  FramePoints points;
  auto add_around = [&points](Vec3 at, double room) {
    for (double dx : {-room, room})
      for (double dz : {-room, room}) points.clear.push_back(at + Vec3(dx, 0.0, dz));
  };
  for (const Hand* seat : seats) {
    add_around(seat->portrait->global_position(), PORTRAIT_ROOM);
    for (const Label3D* label :
         {&seat->portrait->center_mat_score(), &seat->portrait->score_pile_score(),
          &seat->portrait->total_score()})
      if (label->visible()) add_around(label->global_position(), LABEL_ROOM);
  }
  for (const Label3D* heading :
       {display.played_heading, display.left_heading, display.total_heading})
    if (heading && heading->visible()) add_around(heading->global_position(), LABEL_ROOM);
  return points;
}

// The round's score as the table's model reckons it, once the model has followed the whole round.
std::optional<RoundScores> model_scores(SceneTree& tree) {
  const auto* manager = tree.find_singleton<MoveManager>();
  // A model that is not in step with the table cannot give the round's count, so no scores are
  // returned then.
  if (!manager || !manager->model_in_step()) return std::nullopt;
  const model::RoundScore counted = model::score_round(manager->table_model().state());
  RoundScores scores;
  for (size_t i = 0; i < scores.size(); ++i) scores[i] = {counted[i].played, counted[i].left};
  return scores;
}

}  // namespace

void style_tally_labels(Portrait& portrait) {
  for (Label3D* label :
       {&portrait.center_mat_score(), &portrait.score_pile_score(), &portrait.total_score()}) {
    label->billboard = true;
    label->no_depth_test = true;
    label->set_font_size(60);
    label->set_pixel_size(0.005);
    label->modulate = Color::hex("ffffff");
    label->outline_size = 10;
    label->outline_modulate = Color::hex("101010");
  }
  // Has to follow the loop, which has just painted this label white with the other two.
  portrait.total_score().modulate = Color::hex("f5c542");
}

// The display's parent cancels its camera's transform, so that its children stand in table
// coordinates, where the tally's world positions are reckoned.
TableRoundEnd::TableRoundEnd(Node3D& table, Camera3D& camera, CenterPlayMat& mat,
                             Signal<>& finished)
    : owner_(table), finished_(finished) {
  root_ = &camera.add<Node3D>("RoundEnd");
  // An identity global transform cancels the camera's pose of this moment only. Once the camera
  // moves, the children move with it, which is why frame_tally() sets it again.
  root_->set_global_transform(Transform{});

  auto& banner = root_->add<Label3D>("RoundEndLabel");
  banner.set_font_size(72);
  banner.set_pixel_size(0.008);
  banner.billboard = true;
  banner.no_depth_test = true;
  banner.outline_size = 12;
  banner.modulate = Color::hex("f5c542");
  banner.outline_modulate = Color::hex("1a0f05");
  banner.set_visible(false);
  auto& spot = root_->add<Node3D>("RoundEndSpot");
  spot.set_position(ROUND_END_SPOT);

  // Made for this sheet alone, so that clear_overlay() can recolour it without touching another
  // mesh.
  auto material = Material::make(round_end::CLEAR);
  material->transparent = true;
  material->unshaded = true;
  material->double_sided = true;
  material->render_priority = -10;
  auto& overlay = root_->add<MeshInstance3D>("RoundOverMesh", Mesh::plane(OVERLAY_SIZE), material);
  overlay.set_position({0.0, OVERLAY_HEIGHT, 0.0});

  display_.banner = &banner;
  display_.banner_spot = &spot;
  display_.overlay = &overlay;
  display_.played_heading = &add_heading(*root_, "PlayedCardsLabel", tr("Played"));
  display_.left_heading =
      &add_heading(*root_, "VorlinPileLabel", pgettext("cards left in the score pile", "Left"));
  display_.total_heading = &add_heading(*root_, "RoundTotalLabel", tr("Total"));
  display_.center_mat = &mat;
}

int TableRoundEnd::round_number() const {
  return table_.tally ? table_.tally->round() : 1;
}

void TableRoundEnd::end(Node* seat) {
  if (started_) {
    log_info("PlayGame: the round has already ended; another call to end it is ignored");
    return;
  }
  const std::array<Hand*, SEAT_COUNT>& seats = *table_.seats;
  std::optional<size_t> caller;
  // Seats are matched by identity, and the index found is what caller() reports.
  for (size_t i = 0; i < seats.size(); ++i)
    if (seat && seats[i] == seat) caller = i;
  if (seat && !caller)
    log_error(
        "PlayGame: the round was ended for a seat that is not at this table; the display "
        "names nobody as its caller");
  // Set before any seat or callback is told, so that a second end() made from one of them stops at
  // the check above.
  started_ = true;
  caller_ = caller;
  play_cue(owner_.get_tree(), SoundCue::VORLIN_CALL);
  table_.cameras->unframe();
  // The round's result is what the tally shows: when the game resumes afterwards (the pause
  // menu's "Back to game"), nobody plays on and every card stays where the display puts it
  // (the display's own interpolations belong to the table and run regardless).
  for (Hand* hand : seats) hand->end_play();
  if (Node* hands = owner_.get_node("Hands")) hands->set_process_mode(ProcessMode::DISABLED);
  if (table_.on_started) table_.on_started();
  play(caller);
}

namespace {

// The display's end, awaited as the table's own task: it ends with the table.
Task then_finish([[maybe_unused]] Node3D& table, TaskOf<RoundScores> shown,
                 std::function<void(const RoundScores&)> finish) {
  // The coroutine holds the display's task and the callback by value, so both last until the
  // scores arrive, however long after play() has returned.
  const RoundScores scores = co_await shown;
  finish(scores);
}

}  // namespace

void TableRoundEnd::play(std::optional<size_t> caller) {
  SceneTree& tree = owner_.get_tree();
  std::vector<RoundEndSeat> seats;
  for (Hand* hand : *table_.seats)
    seats.push_back({hand->seat_number, hand->player_name, hand->portrait, hand->score_pile,
                     hand->vorlin_label});
  // A copy: the values set below belong to this one run. The objects behind its pointers are
  // shared, so frame_tally() can later see through display_ which headings are visible.
  RoundEndDisplay display = display_;
  display.portrait_spot = &table_.cameras->current_spot();
  display.clips = table_.clips;
  display.camera = tree.current_camera();
  // The height in pixels taken up at the top of the window: a band of 60 with a clearance of 10
  // gives 70.
  display.covered_top =
      SeatBadges::band_height(tree.viewport_size(), table_.hud->layout().scale()) +
      table_.banner_clearance;
  display.scores = model_scores(tree);
  then_finish(owner_, play_round_end(owner_, display, std::move(seats), caller, round_number()),
              [this](const RoundScores& scores) { finish(scores); });
}

// The order matters. The scores are stored first, so that scores() answers whoever is called
// below. The match counts the round before show_result() reads its totals and winner, and the
// panel is filled before frame_tally() measures where its left edge lies.
void TableRoundEnd::finish(const RoundScores& scores) {
  scores_ = scores;
  play_cue(owner_.get_tree(), SoundCue::ROUND_END);
  if (table_.tally) table_.tally->record_round(scores);
  if (table_.on_tallied) table_.on_tallied(scores);
  show_result(scores);
  frame_tally();
  finished_.emit();
  if (table_.after_finished) table_.after_finished();
}

void TableRoundEnd::show_result(const RoundScores& scores) {
  const std::array<Hand*, SEAT_COUNT>& seats = *table_.seats;
  const std::optional<int>& local = *table_.local_index;
  RoundResult result;
  result.scores = scores;
  result.round = round_number();
  result.target = MatchTally::TARGET_SCORE;
  if (local) result.you = static_cast<size_t>(*local);
  for (size_t i = 0; i < seats.size(); ++i) {
    result.names[i] =
        local && *local == static_cast<int>(i) ? std::string(tr("You")) : seats[i]->player_name;
    result.seeds[i] = seats[i]->seed_text;
    // The round's own totals stand only where no match is counted; otherwise the tally's replace
    // them below.
    result.totals[i] = scores[i].total();
  }
  if (MatchTally* tally = table_.tally) {
    result.totals = tally->totals();
    result.match_winner = tally->match_winner();
    result.deal = is_online_table(owner_.get_tree()) ? std::string() : tally->deal_text();
  }
  table_.hud->result_panel().show_result(result);
}

void TableRoundEnd::frame_tally() {
  const Vec2 size = owner_.get_tree().viewport_size();
  const RoundResultPanel& panel = table_.hud->result_panel();
  if (!panel.visible()) {
    table_.cameras->mark_framed(size);
    return;
  }
  constexpr double GAP = 12.0;  // pixels between the tally and the panel
  const double scale = table_.hud->layout().scale();
  // The right limit is the panel's left edge less the scaled gap: an edge at 900 with scale 1.5
  // gives 900 - 18 = 882. The points are gathered before the call, while the camera has not yet
  // moved the display's labels. On false the display's transform is left as it is.
  if (!table_.cameras->frame_tally(size, SeatBadges::band_height(size, scale),
                                   panel.global_rect().position.x - GAP * scale,
                                   tally_points(*table_.seats, display_)))
    return;
  // The display's objects stand in table coordinates, not the camera's.
  root_->set_global_transform(Transform{});
}

void TableRoundEnd::clear_overlay() {
  if (auto& material = display_.overlay->material_override())
    material->albedo_color = round_end::CLEAR;
}

}  // namespace vorlin
