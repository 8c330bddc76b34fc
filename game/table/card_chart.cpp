// The card's state chart, written out as its tables: three groups that run side by side, their
// states with the handlers of each, and the events that move between them.
#include <string_view>

#include "engine/chart/state_chart.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {

struct Edge {
  std::string_view group, from, event, to;
};

constexpr std::string_view ANY = StateChart::ANY;

// An event acts only in its own group, and only from the states listed for it; everywhere else
// it is ignored. Sources left open by the rules are chosen so that a card in a deal or pile
// flight cannot be lifted, and a held card keeps its home until it is released.
constexpr Edge EDGES[] = {
    // side: which face shows
    {"side", "back_shown", "flipping", "flipping"},
    {"side", "face_shown", "flipping_back", "flipping"},
    {"side", "flipping", "face_shown", "face_shown"},
    {"side", "flipping", "back_shown", "back_shown"},
    {"side", ANY, "constantly_flip", "constantly_flipping"},
    // pickability: cpu is never left
    {"pickability", "not_pickable", "pickable", "pickable"},
    {"pickability", "pickable", "not_pickable", "not_pickable"},
    {"pickability", ANY, "cpu", "cpu"},
    // motion
    {"motion", ANY, "tween_deal", "tween_deal"},
    {"motion", ANY, "tween_pile", "tween_pile"},
    {"motion", "lift", "tween_home", "tween_home"},
    {"motion", "follow", "tween_home", "tween_home"},
    {"motion", "picked", "tween_home", "tween_home"},
    {"motion", "idle", "lift", "lift"},
    {"motion", "fall", "lift", "lift"},
    {"motion", "lift", "follow", "follow"},
    {"motion", "follow", "picked", "picked"},
    {"motion", ANY, "fall", "fall"},
    {"motion", "fall", "idle", "idle"},
};

}  // namespace

void CardBody::build_chart() {
  StateChart& c = *chart_;

  // A new card lies face down and may not be picked up; it stays where it is put until dealt.
  c.add_group("side", "back_shown");
  c.add_state("side", "back_shown", {.on_enter = [this] { _on_back_shown_state_entered(); }});
  c.add_state("side", "face_shown", {.on_enter = [this] { _on_face_shown_state_entered(); }});
  c.add_state("side", "flipping", {.on_enter = [this] { _on_flipping_state_entered(); }});
  c.add_state("side", "constantly_flipping", {.on_physics = [this](double dt) {
                _on_constantly_flipping_state_physics_processing(dt);
              }});

  c.add_group("pickability", "not_pickable");
  c.add_state("pickability", "not_pickable",
              {.on_enter = [this] { _on_not_pickable_state_entered(); }});
  c.add_state("pickability", "pickable", {.on_enter = [this] { _on_pickable_state_entered(); }});
  c.add_state("pickability", "cpu", {.on_enter = [this] { _on_cpu_state_entered(); }});

  c.add_group("motion", "idle");
  c.add_state("motion", "idle", {.on_enter = [this] { _on_idle_state_entered(); }});
  c.add_state("motion", "fall",
              {.on_enter = [this] { _on_fall_state_entered(); },
               .on_physics = [this](double dt) { _on_fall_state_physics_processing(dt); }});
  // The flights are coroutines that run on after their state has been left.
  c.add_state("motion", "tween_deal", {.on_enter = [this] { _on_tween_deal_state_entered(); }});
  c.add_state("motion", "tween_pile",
              {.on_enter = [this] { _on_tween_pile_state_entered(); },
               .on_exit = [this] { _on_tween_pile_state_exited(); }});
  c.add_state("motion", "tween_home", {.on_enter = [this] { _on_tween_home_state_entered(); }});
  c.add_state("motion", "lift",
              {.on_enter = [this] { _on_lift_state_entered(); },
               .on_process = [this](double dt) { _on_lift_state_processing(dt); }});
  c.add_state("motion", "follow", {.on_enter = [this] { _on_follow_state_entered(); }});
  c.add_state("motion", "picked",
              {.on_enter = [this] { _on_picked_state_entered(); },
               .on_process = [this](double dt) { _on_picked_state_processing(dt); }});

  for (const Edge& e : EDGES) c.add_transition(e.group, e.from, std::string(e.event), e.to);
}

}  // namespace vorlin
