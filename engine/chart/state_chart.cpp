/*
 * Runs a table of groups, states and transitions that is indexed at start() and again after later
 * additions. A sent event becomes a number in a queue; draining the queue offers each event to the
 * groups in order, and a group that finds a transition leaves its old state and enters the new
 * one. Handlers and signal listeners may send more events or even destroy the chart, so
 * `changing_` holds back nested draining, and a false result travels up to stop any further use of
 * the members.
 */
#include "engine/chart/state_chart.hpp"

#include <algorithm>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {
// Handlers that keep sending each other events would otherwise hang the frame for good.
constexpr int MAX_EVENTS_PER_CHANGE = 1000;
}  // namespace

StateChart::StateChart(std::string name) : Node(std::move(name)) {
  // Both callbacks stay enabled for the chart's whole life; refresh_ticking() marks them as
  // resting while no active state has a handler for them.
  set_process(true);
  set_physics_process(true);
  refresh_ticking();
}

void StateChart::report(const std::string& problem) const {
  log_error("StateChart ", get_path(), ": ", problem);
}

StateChart::Group* StateChart::find_group(std::string_view name) {
  for (auto& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

const StateChart::Group* StateChart::find_group(std::string_view name) const {
  for (const auto& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

// The "not found" result has the same value as FROM_ANY, so a caller must rule it out before using
// it as a transition's source.
int StateChart::find_state(const Group& group, std::string_view name) {
  for (size_t i = 0; i < group.states.size(); ++i)
    if (group.states[i].name == name) return static_cast<int>(i);
  return -1;
}

void StateChart::add_group(std::string group, std::string initial_state) {
  if (find_group(group)) {
    report("group " + group + " is added twice");
    return;
  }
  groups_.push_back(Group{std::move(group), std::move(initial_state), {}, {}, {}, {}, -1});
}

void StateChart::add_state(std::string_view group, std::string state, StateHandlers handlers) {
  Group* g = find_group(group);
  if (!g) {
    report("state " + state + " added to the unknown group " + std::string(group));
    return;
  }
  if (state.empty() || state == ANY || find_state(*g, state) >= 0) {
    report("state \"" + state + "\" of group " + g->name + " is not a new state name");
    return;
  }
  g->states.push_back(State{std::move(state), std::move(handlers)});
  // Both index tables are sized by the number of states, so a state added after the start needs
  // them rebuilt.
  if (started_) index_by_source(*g);
  refresh_ticking();
}

void StateChart::add_transition(std::string_view group, std::string_view from, std::string event,
                                std::string_view to, std::function<bool()> guard) {
  Group* g = find_group(group);
  const int from_index = !g ? -1 : from == ANY ? FROM_ANY : find_state(*g, from);
  const int to_index = g ? find_state(*g, to) : -1;
  // A negative `from_index` is an error only when `from` is not ANY, since FROM_ANY is negative
  // too.
  if (!g || (from != ANY && from_index < 0) || to_index < 0) {
    report("transition " + std::string(group) + "/" + std::string(from) + " --" + event + "--> " +
           std::string(to) + " names an unknown group or state");
    return;
  }
  const EventId id = intern_event(std::move(event));
  g->transitions.push_back(Transition{id, from_index, to_index, std::move(guard)});
  if (started_) index_by_source(*g);
}

std::optional<StateChart::EventId> StateChart::find_event(std::string_view name) const {
  // The same event often comes again and again (a pile marks all its cards not pickable after
  // every change): the last one found is tried first.
  if (last_found_ < event_names_.size() && event_names_[last_found_] == name) return last_found_;
  for (size_t i = 0; i < event_names_.size(); ++i) {
    if (event_names_[i] == name) {
      last_found_ = static_cast<EventId>(i);
      return last_found_;
    }
  }
  return std::nullopt;
}

// An event's number is its position in `event_names_`, where names are only appended, so numbers
// already stored in transitions and in the queue stay valid.
StateChart::EventId StateChart::intern_event(std::string name) {
  if (const auto known = find_event(name)) return *known;
  event_names_.push_back(std::move(name));
  return static_cast<EventId>(event_names_.size() - 1);
}

// Sorts the transitions by source and turns counts per source into start offsets. With two states
// and sources -1, 0, 0, 1, the counts are 0, 1, 2, 1 and the running sums 0, 1, 3, 4: ANY owns
// transition 0, state 0 owns 1 and 2, and state 1 owns 3.
void StateChart::index_by_source(Group& group) {
  // The sort must be stable: the order of adding decides which guard is tried first.
  std::stable_sort(group.transitions.begin(), group.transitions.end(),
                   [](const Transition& a, const Transition& b) { return a.from < b.from; });
  group.by_source.assign(group.states.size() + 2, 0);
  for (const Transition& t : group.transitions) ++group.by_source[static_cast<size_t>(t.from) + 2];
  for (size_t i = 1; i < group.by_source.size(); ++i) group.by_source[i] += group.by_source[i - 1];
  // Events numbered past the mask are never turned away by it.
  uint64_t from_any = 0;
  group.takes.assign(group.states.size(), 0);
  for (const Transition& t : group.transitions) {
    const uint64_t bit = t.event < MASKED_EVENTS ? uint64_t{1} << t.event : 0;
    if (t.from == FROM_ANY)
      from_any |= bit;
    else
      group.takes[static_cast<size_t>(t.from)] |= bit;
  }
  for (uint64_t& mask : group.takes) mask |= from_any;
}

// A quick test before the search; true means only "perhaps", since guards are not asked. The group
// must have an active state. Testing the number first also keeps the shift below 64, beyond which
// it would be undefined.
bool StateChart::may_take(const Group& group, EventId event) {
  return event >= MASKED_EVENTS ||
         (group.takes[static_cast<size_t>(group.active)] >> event & uint64_t{1}) != 0;
}

void StateChart::start() {
  if (started_) return;
  started_ = true;
  // Every card carries a chart: the tables are complete now, so their spare room goes.
  for (Group& g : groups_) {
    g.states.shrink_to_fit();
    g.transitions.shrink_to_fit();
    index_by_source(g);
  }
  // Events sent by the first enter handlers wait until every group has been entered.
  changing_ = true;
  for (size_t i = 0; i < groups_.size(); ++i) {
    Group& g = groups_[i];
    const int initial = find_state(g, g.initial);
    if (initial < 0) {
      report("group " + g.name + " has no initial state " + g.initial);
      // The group keeps -1 as its active state, so dispatch() and the ticks pass it by.
      continue;
    }
    // False means that the chart is gone, so `changing_` must not be written either.
    if (!enter_state(g, initial)) return;
  }
  changing_ = false;
  drain_queue();
}

void StateChart::send_event(std::string_view event) {
  if (!started_) {
    log_warning("StateChart ", get_path(), ": event \"", event, "\" sent before start, dropped");
    return;
  }
  // An event that no transition names can change nothing, now or later.
  const auto id = find_event(event);
  if (!id) return;
  queued_.push_back(*id);
  // A change under way picks the event up when it has finished.
  if (!changing_) drain_queue();
}

// Handles events one at a time, including those queued meanwhile by handlers. The limit counts all
// events of one drain: 1000 are dispatched, and whatever is still queued then is dropped.
void StateChart::drain_queue() {
  int handled = 0;
  while (!queued_.empty()) {
    if (++handled > MAX_EVENTS_PER_CHANGE) {
      report("events keep sending events; dropping " + std::to_string(queued_.size()) +
             " queued events, starting with \"" + event_names_[queued_.front()] + "\"");
      queued_.clear();
      break;
    }
    const EventId event = queued_.front();
    queued_.pop_front();
    // Makes send_event() only queue while handlers run; otherwise a nested drain would start a
    // second change in the middle of this one.
    changing_ = true;
    if (!dispatch(event)) return;
    changing_ = false;
  }
}

// Returns the first matching transition whose guard holds, or null. Adding 1 and 2 to the source
// keeps FROM_ANY in range: it reads offsets 0 and 1, while state 2 reads offsets 3 and 4. A failed
// guard only moves the search on to the next edge.
const StateChart::Transition* StateChart::pick_transition(const Group& group, EventId event) {
  // The edges from the active state first, then those from any state.
  for (const int from : {group.active, FROM_ANY}) {
    const size_t first = group.by_source[static_cast<size_t>(from) + 1];
    const size_t end = group.by_source[static_cast<size_t>(from) + 2];
    for (size_t i = first; i < end; ++i) {
      const Transition& t = group.transitions[i];
      if (t.event == event && (!t.guard || t.guard())) return &t;
    }
  }
  return nullptr;
}

// Each group takes at most one transition per event. Groups act in turn, so a guard in a later
// group already sees the earlier groups in their new states.
bool StateChart::dispatch(EventId event) {
  for (size_t i = 0; i < groups_.size(); ++i) {
    Group& g = groups_[i];
    if (g.active < 0 || !may_take(g, event)) continue;
    const Transition* t = pick_transition(g, event);
    if (t && !change_state(g, t->to)) return false;
  }
  return true;
}

// Leaves the active state and enters `to`, which may be the same state. The group must have an
// active state. The old state still counts as active during its exit handler and the
// `state_exited` signal.
bool StateChart::change_state(Group& group, int to) {
  // Expires when the chart is destroyed; it is checked after each call that runs outside code,
  // before any member is used again.
  const auto life = watch();
  const State& old = group.states[static_cast<size_t>(group.active)];
  // A copy: the handler may destroy the chart, and with it the handler's own storage.
  if (auto on_exit = old.handlers.on_exit) {
    on_exit();
    if (life.expired()) return false;
  }
  state_exited.emit(group.name, old.name);
  if (life.expired()) return false;
  group.active = -1;
  refresh_ticking();
  return enter_state(group, to);
}

bool StateChart::enter_state(Group& group, int index) {
  const auto life = watch();
  // Set before the handler runs, so that the handler and the listeners of `state_entered` find the
  // new state active.
  group.active = index;
  refresh_ticking();
  const State& state = group.states[static_cast<size_t>(index)];
  if (auto on_enter = state.handlers.on_enter) {
    on_enter();
    if (life.expired()) return false;
  }
  state_entered.emit(group.name, state.name);
  return !life.expired();
}

bool StateChart::is_active(std::string_view group, std::string_view state) const {
  // An unknown group or one without an active state gives an empty name, which must not match an
  // empty `state`.
  return active_state(group) == state && !state.empty();
}

// The view points into the chart's own table, so it should not be kept across adding states or the
// end of the chart.
std::string_view StateChart::active_state(std::string_view group) const {
  const Group* g = find_group(group);
  if (!g || g->active < 0) return {};
  return g->states[static_cast<size_t>(g->active)].name;
}

// Most charts rest in states without frame work, and the loop visits every chart every step:
// the answer is kept at hand rather than looked up through the groups each time.
void StateChart::process(double dt) {
  if (ticks_process_) run_tick(&StateHandlers::on_process, dt);
}

void StateChart::physics_process(double dt) {
  if (ticks_physics_) run_tick(&StateHandlers::on_physics, dt);
}

// The member pointer selects the frame or the physics handler, so one loop serves both.
bool StateChart::has_tick_handler(TickHandler StateHandlers::*which) const {
  for (const Group& g : groups_)
    if (g.active >= 0 && g.states[static_cast<size_t>(g.active)].handlers.*which) return true;
  return false;
}

// Must follow each change of a group's active state: process() and physics_process() trust these
// flags and would skip a new state's handlers if they were stale.
void StateChart::refresh_ticking() {
  ticks_process_ = has_tick_handler(&StateHandlers::on_process);
  ticks_physics_ = has_tick_handler(&StateHandlers::on_physics);
  set_process_resting(!ticks_process_);
  set_physics_process_resting(!ticks_physics_);
}

void StateChart::run_tick(TickHandler StateHandlers::*which, double dt) {
  const auto life = watch();
  for (size_t i = 0; i < groups_.size(); ++i) {
    // The active state is read when the group's turn comes, so if an earlier group's handler
    // switches this group, the new state's handler runs in the same step.
    const Group& g = groups_[i];
    if (g.active < 0) continue;
    const TickHandler& handler = g.states[static_cast<size_t>(g.active)].handlers.*which;
    if (!handler) continue;
    handler(dt);
    if (life.expired()) return;
  }
}

}  // namespace vorlin
