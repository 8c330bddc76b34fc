// A state chart as a node: concurrent groups of flat states, switched by events sent by name,
// with handlers on entering, on leaving, every frame and every physics step of a state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace vorlin {

// What a state does; every handler is optional.
struct StateHandlers {
  // The initialisers let owners name only the handlers they need ({.on_enter = ...}) without
  // tripping -Wmissing-field-initializers.
  std::function<void()> on_enter = nullptr;
  std::function<void()> on_exit = nullptr;
  std::function<void(double)> on_process = nullptr;  // every frame while the state is active
  std::function<void(double)> on_physics = nullptr;  // every physics step while it is active
};

// Built once by its owner, as a table:
//   chart.add_group("Motion", "Idle");
//   chart.add_state("Motion", "Idle", {.on_enter = [this] { ... }});
//   chart.add_transition("Motion", StateChart::ANY, "fall", "Fall");
// then start()ed. An event acts in every group whose active state has a transition for it and
// is ignored by the others. Events sent while the chart is changing state (from a handler or a
// signal) are queued and handled right after the change, in the order sent. The frame and physics
// handlers follow the chart's pause behaviour, which it inherits from its parent like any node.
class StateChart : public Node {
 public:
  // As the source of a transition: whichever state of the group is active.
  static constexpr std::string_view ANY = "*";

  explicit StateChart(std::string name = "StateChart");

  // Groups are entered and searched in the order they are added.
  void add_group(std::string group, std::string initial_state);
  void add_state(std::string_view group, std::string state, StateHandlers handlers = {});
  // `from` and `to` must be states added before. Of the transitions for an event, the first whose
  // guard holds is taken; those from the active state by name come before those from ANY. A
  // transition to the active state itself leaves and re-enters it.
  void add_transition(std::string_view group, std::string_view from, std::string event,
                      std::string_view to, std::function<bool()> guard = {});

  // Enters every group's initial state, in group order. Calls after the first do nothing.
  void start();
  bool is_started() const { return started_; }

  // Before start() an event finds no active state; it is dropped with a warning.
  void send_event(std::string_view event);

  bool is_active(std::string_view group, std::string_view state) const;
  // The group's active state; empty for an unknown group or before start().
  std::string_view active_state(std::string_view group) const;

  // (group, state), after the state's own enter or exit handler has run.
  Signal<const std::string&, const std::string&> state_entered;
  Signal<const std::string&, const std::string&> state_exited;

  void process(double dt) override;
  void physics_process(double dt) override;

 private:
  struct State {
    std::string name;
    StateHandlers handlers;
  };
  // Events are numbered by their first appearance in a transition; the chart compares numbers.
  using EventId = uint32_t;
  struct Transition {
    EventId event;
    int from;  // index of the source state, or FROM_ANY
    int to;
    std::function<bool()> guard;
  };
  struct Group {
    std::string name;
    std::string initial;
    std::vector<State> states;
    std::vector<Transition> transitions;
    // Once the chart has started, the transitions are kept grouped by source (in the order
    // they were added within each source), and the edges from source s are
    // transitions[by_source[s + 1], by_source[s + 2]) (s = FROM_ANY included).
    std::vector<uint32_t> by_source;
    // Per source state (FROM_ANY excluded), a bit for every event below 64 that has an edge from
    // it or from ANY: most events a card is sent change nothing, and are turned away here.
    std::vector<uint64_t> takes;
    int active = -1;
  };
  static constexpr int FROM_ANY = -1;
  static constexpr EventId MASKED_EVENTS = 64;

  Group* find_group(std::string_view name);
  const Group* find_group(std::string_view name) const;
  static int find_state(const Group& group, std::string_view name);
  // The number of a known event, if any transition names it.
  std::optional<EventId> find_event(std::string_view name) const;
  EventId intern_event(std::string name);
  static bool may_take(const Group& group, EventId event);
  static const Transition* pick_transition(const Group& group, EventId event);
  static void index_by_source(Group& group);
  // Each returns false when a handler destroyed the chart, which must then not be touched.
  bool dispatch(EventId event);
  bool change_state(Group& group, int to);
  bool enter_state(Group& group, int index);
  void drain_queue();
  using TickHandler = std::function<void(double)>;
  bool has_tick_handler(TickHandler StateHandlers::*which) const;
  void refresh_ticking();
  void run_tick(TickHandler StateHandlers::*which, double dt);
  void report(const std::string& problem) const;

  std::vector<Group> groups_;
  std::vector<std::string> event_names_;  // by EventId
  mutable EventId last_found_ = 0;
  std::deque<EventId> queued_;
  bool started_ = false;
  bool changing_ = false;
  bool ticks_process_ = false;  // an active state has an on_process handler
  bool ticks_physics_ = false;
};

}  // namespace vorlin
