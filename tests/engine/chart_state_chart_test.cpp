/*
 * Tests a StateChart: named groups, each with at most one active state, changed by named events.
 * The fixture puts a chart under an owner node and logs each enter and exit, so most tests build
 * groups, states and transitions, call start, send events and compare the log. The order in that
 * log is the main contract: exit comes before enter, groups act in the order they were added, and
 * events sent from handlers wait until the running change is over. Later tests cover bad
 * descriptions, endless event chains, a chart freed by its own handler, per-frame handlers and two
 * larger charts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"

using namespace vorlin;

namespace {

// A chart under a plain owner node, recording every handler call as "enter G/S", "exit G/S".
class ChartTest : public ::testing::Test {
 protected:
  // Both references point to nodes inside the tree, so tree must be declared before owner, and
  // owner before chart. Members are initialized in order of declaration.
  ChartTest() : owner(tree.root().add<Node>("Owner")), chart(owner.add<StateChart>("StateChart")) {}

  // Adds a state whose enter and exit are logged, plus `extra` run after the enter is logged.
  void state(const std::string& group, const std::string& name, std::function<void()> extra = {}) {
    // The handlers run long after this call returns, so they copy group, name and extra instead of
    // referring to the parameters.
    chart.add_state(
        group, name,
        {.on_enter =
             [this, group, name, extra] {
               // Logging before extra runs puts the enter line ahead of whatever extra causes,
               // such as a sent event or a further log entry.
               log.push_back("enter " + group + "/" + name);
               if (extra) extra();
             },
         .on_exit = [this, group, name] { log.push_back("exit " + group + "/" + name); }});
  }

  SceneTree tree;
  Node& owner;
  StateChart& chart;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ChartTest, StartEntersInitialStatesInGroupOrderAndEmitsSignals) {
  // Groups are entered in the order they were added here. The initial state is found by name:
  // "Face" is added first, yet "Back" is entered.
  chart.add_group("Side", "Back");
  chart.add_group("Motion", "Idle");
  state("Side", "Face");
  state("Side", "Back");
  state("Motion", "Idle");
  Log signals;
  chart.state_entered.connect(
      [&](const std::string& g, const std::string& s) { signals.push_back(g + "/" + s); });

  // Before start a group has no active state, which reads as an empty string, the same answer an
  // unknown group gives below.
  EXPECT_EQ(chart.active_state("Side"), "");
  chart.start();
  chart.start();  // a second start changes nothing

  EXPECT_EQ(log, (Log{"enter Side/Back", "enter Motion/Idle"}));
  EXPECT_EQ(signals, (Log{"Side/Back", "Motion/Idle"}));
  EXPECT_TRUE(chart.is_active("Side", "Back"));
  EXPECT_FALSE(chart.is_active("Side", "Face"));
  EXPECT_EQ(chart.active_state("Motion"), "Idle");
  EXPECT_EQ(chart.active_state("NoSuchGroup"), "");
}

TEST_F(ChartTest, EventActsInEveryGroupThatExpectsItExitBeforeEnter) {
  chart.add_group("A", "A1");
  chart.add_group("B", "B1");
  chart.add_group("C", "C1");
  for (const char* s : {"A1", "A2"}) state("A", s);
  for (const char* s : {"B1", "B2"}) state("B", s);
  state("C", "C1");
  state("C", "C2");
  chart.add_transition("A", "A1", "go", "A2");
  chart.add_transition("B", "B1", "go", "B2");
  chart.add_transition("C", "C2", "go", "C1");  // C is in C1: "go" means nothing there
  Log exits;
  chart.state_exited.connect(
      [&](const std::string& g, const std::string& s) { exits.push_back(g + "/" + s); });
  chart.start();
  log.clear();

  // One event goes through all the groups, and each finishes its exit and enter before the next
  // begins. C is in C1, which has no edge for it, so C adds nothing to the log.
  chart.send_event("go");
  chart.send_event("unknown_event");

  EXPECT_EQ(log, (Log{"exit A/A1", "enter A/A2", "exit B/B1", "enter B/B2"}));
  EXPECT_EQ(exits, (Log{"A/A1", "B/B1"}));
  EXPECT_EQ(chart.active_state("C"), "C1");

  // A2 has no transition for "go": a repeated event is ignored.
  log.clear();
  chart.send_event("go");
  EXPECT_TRUE(log.empty());
}

TEST_F(ChartTest, NamedSourceBeatsAnyAndGuardsFallThrough) {
  chart.add_group("M", "Idle");
  for (const char* s : {"Idle", "Fall", "Lift", "Held"}) state("M", s);
  bool allow_lift = false;
  // The guard reads allow_lift through a reference when the event arrives, so changing the
  // variable later changes the outcome without touching the chart.
  chart.add_transition("M", "Idle", "grab", "Lift", [&] { return allow_lift; });
  chart.add_transition("M", StateChart::ANY, "grab", "Held");
  chart.add_transition("M", StateChart::ANY, "fall", "Fall");
  // This edge is added after the ANY edge for the same event and still wins, so a named source has
  // priority whatever the order of adding.
  chart.add_transition("M", "Fall", "fall", "Idle");  // the named source wins over ANY
  chart.start();

  chart.send_event("grab");  // guard refuses: the ANY transition is next in line
  EXPECT_EQ(chart.active_state("M"), "Held");
  // Held has no edge of its own for this event, so the ANY edge leads to Fall. The same event sent
  // again finds the named edge from Fall and leads to Idle.
  chart.send_event("fall");
  EXPECT_EQ(chart.active_state("M"), "Fall");
  chart.send_event("fall");
  EXPECT_EQ(chart.active_state("M"), "Idle");
  allow_lift = true;
  chart.send_event("grab");
  EXPECT_EQ(chart.active_state("M"), "Lift");

  // A state and edges added while the chart runs take part too, the first added first.
  state("M", "Dropped");
  // Two edges share a source and an event, and neither has a guard. The one added first decides,
  // so the chart ends in Dropped and not in Idle.
  chart.add_transition("M", "Lift", "drop", "Dropped");
  chart.add_transition("M", "Lift", "drop", "Idle");
  chart.send_event("drop");
  EXPECT_EQ(chart.active_state("M"), "Dropped");
}

// Events are told apart by number, and those a state has no edge for are turned away by a mask of
// 64 bits: edges added after start, from ANY, and past the 64th event name still act.
TEST_F(ChartTest, EveryEventNameActsWhereverItHasAnEdge) {
  chart.add_group("G", "A");
  state("G", "A");
  state("G", "B");
  // Odd numbers lead to B and even ones back to A. "e69" is the seventieth name, beyond what 64
  // bits can tell apart one by one, and must still move the chart to B.
  for (int i = 0; i < 70; ++i)
    chart.add_transition("G", "A", "e" + std::to_string(i), i % 2 ? "B" : "A");
  chart.add_transition("G", StateChart::ANY, "home", "A");
  chart.start();
  log.clear();
  chart.send_event("e69");
  chart.send_event("e2");  // no edge from B
  chart.send_event("unknown");
  chart.send_event("home");
  // This name is first used after start, so whatever the chart prepared at start has to be brought
  // up to date when an edge is added.
  chart.add_transition("G", "A", "late", "B");
  chart.send_event("late");
  EXPECT_EQ(log, (Log{"exit G/A", "enter G/B", "exit G/B", "enter G/A", "exit G/A", "enter G/B"}));
}

TEST_F(ChartTest, TransitionToTheActiveStateReentersIt) {
  chart.add_group("M", "Fall");
  state("M", "Fall");
  // An edge whose target is already active is not skipped: the state's exit and enter handlers
  // both run again.
  chart.add_transition("M", StateChart::ANY, "fall", "Fall");
  chart.start();
  log.clear();
  chart.send_event("fall");
  EXPECT_EQ(log, (Log{"exit M/Fall", "enter M/Fall"}));
}

TEST_F(ChartTest, EventsSentDuringAChangeTakeEffectAfterItInOrder) {
  chart.add_group("M", "Idle");
  chart.add_group("P", "Off");
  state("M", "Idle");
  // Entering Follow sends two events; neither may cut into the change that is running.
  state("M", "Follow", [this] {
    // The send returns before the event acts. If it acted at once, the exit of Follow would be
    // logged before "Follow enter done".
    chart.send_event("picked");
    chart.send_event("light");
    log.push_back("Follow enter done");
  });
  state("M", "Picked");
  state("P", "Off");
  state("P", "On");
  chart.add_transition("M", "Idle", "follow", "Follow");
  chart.add_transition("M", "Follow", "picked", "Picked");
  // This edge back to Off makes P log its own handling of "follow". That shows the event reaching
  // P before the queued "picked" changes M.
  chart.add_transition("P", "Off", "follow", "Off");
  chart.add_transition("P", "Off", "light", "On");
  chart.start();
  log.clear();

  chart.send_event("follow");

  EXPECT_EQ(log, (Log{"exit M/Idle", "enter M/Follow", "Follow enter done",
                      // the same event still reaches the next group before the queue runs
                      "exit P/Off", "enter P/Off",
                      // then the queued events, in the order sent
                      "exit M/Follow", "enter M/Picked", "exit P/Off", "enter P/On"}));
}

TEST_F(ChartTest, EventsSentFromStartAndFromSignalHandlersAreQueuedToo) {
  chart.add_group("Seat", "Setup");
  // The event is sent while start is still entering states. It must wait like one sent during a
  // transition, although no send_event call is being handled yet.
  state("Seat", "Setup", [this] { chart.send_event("ready"); });
  state("Seat", "Ready");
  chart.add_transition("Seat", "Setup", "ready", "Ready");
  Log seen;
  chart.state_entered.connect([&](const std::string&, const std::string& s) {
    // If "ready" acted before the signal for Setup went out, the first entry would read "Setup
    // while Ready". The listener must find the chart in the state it is being told about.
    seen.push_back(s + " while " + std::string(chart.active_state("Seat")));
  });
  chart.start();
  EXPECT_EQ(seen, (Log{"Setup while Setup", "Ready while Ready"}));
}

TEST_F(ChartTest, EventsBeforeStartAndBadDescriptionsAreReportedAndIgnored) {
  LogCapture capture;
  chart.add_group("M", "Idle");
  chart.add_group("M", "Other");
  state("M", "Idle");
  state("M", "Idle");
  state("Nope", "X");
  chart.add_transition("M", "Idle", "go", "Missing");
  chart.add_transition("M", "Missing", "go", "Idle");
  chart.send_event("go");
  // The five errors are the repeated group, the repeated state, the state in an unknown group, the
  // edge to a missing target and the edge from a missing source. The early event is a warning and
  // does not count here.
  EXPECT_EQ(capture.count(LogLevel::ERROR), 5u);
  EXPECT_TRUE(capture.contains("/root/Owner/StateChart", LogLevel::ERROR));
  EXPECT_TRUE(capture.contains("Missing", LogLevel::ERROR));
  EXPECT_TRUE(capture.contains("before start", LogLevel::WARNING));

  // The first description of the group holds, so Idle is entered, and entered once. The refused
  // edge left nothing behind, so "go" does not move the chart.
  chart.start();
  EXPECT_EQ(log, (Log{"enter M/Idle"}));
  chart.send_event("go");
  EXPECT_EQ(chart.active_state("M"), "Idle");
}

TEST_F(ChartTest, MissingInitialStateLeavesOnlyThatGroupInactive) {
  LogCapture capture;
  chart.add_group("A", "Nowhere");
  chart.add_group("B", "B1");
  state("A", "A1");
  state("B", "B1");
  // The failed group is reported and skipped, and start goes on to the groups after it.
  chart.start();
  EXPECT_TRUE(capture.contains("no initial state Nowhere", LogLevel::ERROR));
  EXPECT_EQ(chart.active_state("A"), "");
  EXPECT_EQ(chart.active_state("B"), "B1");
}

TEST_F(ChartTest, HandlersThatPingPongForeverAreCutOff) {
  LogCapture capture;
  chart.add_group("M", "Ping");
  // Each enter handler sends the event that leads to the other state, so the queue never runs
  // empty by itself. Start has to give up after some number of events.
  chart.add_state("M", "Ping", {.on_enter = [this] { chart.send_event("pong"); }});
  chart.add_state("M", "Pong", {.on_enter = [this] { chart.send_event("ping"); }});
  chart.add_transition("M", "Ping", "pong", "Pong");
  chart.add_transition("M", "Pong", "ping", "Ping");
  chart.start();  // returns instead of hanging
  EXPECT_TRUE(capture.contains("keep sending events", LogLevel::ERROR));
  // The chart still works afterwards.
  EXPECT_FALSE(chart.active_state("M").empty());
}

TEST_F(ChartTest, ChartDestroyedByItsOwnHandlerStopsCleanly) {
  chart.add_group("A", "A1");
  chart.add_group("B", "B1");
  state("A", "A1");
  // The extra step runs inside the chart's own enter handler, so the chart disappears while its
  // send_event call is still on the stack.
  state("A", "A2", [this] { tree.root().remove_child(owner); });  // frees owner and chart now
  state("B", "B1");
  state("B", "B2");
  chart.add_transition("A", "A1", "go", "A2");
  chart.add_transition("B", "B1", "go", "B2");
  chart.start();
  log.clear();
  chart.send_event("go");  // must not touch the freed chart (AddressSanitizer watches this)
  // B also has an edge for "go", but the loop over groups must end once the chart is gone. From
  // here on owner and chart refer to freed nodes, so the test reads just log and tree, which
  // belong to the fixture.
  EXPECT_EQ(log, (Log{"exit A/A1", "enter A/A2"}));
  EXPECT_EQ(tree.get_node("/root/Owner"), nullptr);
}

TEST_F(ChartTest, FrameAndPhysicsHandlersRunForActiveStatesAndStopWhilePaused) {
  int idle_frames = 0, fall_frames = 0, fall_steps = 0;
  double frame_time = 0.0;
  chart.add_group("M", "Idle");
  chart.add_state("M", "Idle", {.on_process = [&](double) { ++idle_frames; }});
  chart.add_state("M", "Fall",
                  {.on_process =
                       [&](double dt) {
                         ++fall_frames;
                         frame_time += dt;
                       },
                   .on_physics = [&](double) { ++fall_steps; }});
  chart.add_transition("M", "Idle", "fall", "Fall");
  chart.start();

  tree.advance_frames(3);
  EXPECT_EQ(idle_frames, 3);
  EXPECT_EQ(fall_steps, 0);

  chart.send_event("fall");
  // Each frame lasts two physics steps. The frame handler runs twice and is given the whole frame
  // time, 2 + 2 steps in sum, while the physics handler runs four times.
  tree.advance_frames(2, SceneTree::PHYSICS_DT * 2);  // two frames, four physics steps
  EXPECT_EQ(idle_frames, 3);
  EXPECT_EQ(fall_frames, 2);
  EXPECT_NEAR(frame_time, SceneTree::PHYSICS_DT * 4, 1e-9);
  EXPECT_EQ(fall_steps, 4);

  // The event is not undone by the pause: Fall stays active, and its handlers simply stop being
  // called until the owner's mode changes below.
  tree.set_paused(true);
  tree.advance_frames(3);
  EXPECT_EQ(fall_frames, 2);
  EXPECT_EQ(fall_steps, 4);

  // A chart whose owner keeps running while paused keeps running too.
  owner.set_process_mode(ProcessMode::ALWAYS);
  tree.advance_frames(1);
  EXPECT_EQ(fall_frames, 3);
}

// The shapes the game needs: a card with three concurrent groups and sixteen events, and a seat
// whose four states each follow from the event of the same name.
class CardShapedChart : public ChartTest {
 protected:
  // Starts the chart once its description is complete, so the tests begin with back_shown,
  // not_pickable and idle active. The base class has already built the tree and the chart by then.
  CardShapedChart() {
    chart.add_group("side", "back_shown");
    chart.add_group("pickability", "not_pickable");
    chart.add_group("motion", "idle");
    for (const char* s : {"back_shown", "face_shown", "flipping", "constantly_flipping"})
      state("side", s);
    for (const char* s : {"not_pickable", "pickable", "cpu"}) state("pickability", s);
    for (const char* s : {"idle", "fall", "tween_deal", "tween_pile", "tween_home", "lift"})
      state("motion", s);
    state("motion", "follow", [this] { chart.send_event("picked"); });
    state("motion", "picked");

    // Different events may lead to the same state. "flipping" acts from back_shown and
    // "flipping_back" from face_shown, so the event sent has to fit the side that is showing.
    chart.add_transition("side", "back_shown", "flipping", "flipping");
    chart.add_transition("side", "face_shown", "flipping_back", "flipping");
    chart.add_transition("side", "flipping", "face_shown", "face_shown");
    chart.add_transition("side", "flipping", "back_shown", "back_shown");
    chart.add_transition("side", StateChart::ANY, "constantly_flip", "constantly_flipping");
    // No edge is added from "cpu" to either of these states, which is what makes that state final.
    // Each state also has an edge to itself, so a repeated event enters it again.
    for (const char* from : {"not_pickable", "pickable"}) {
      chart.add_transition("pickability", from, "pickable", "pickable");
      chart.add_transition("pickability", from, "not_pickable", "not_pickable");
    }
    chart.add_transition("pickability", StateChart::ANY, "cpu", "cpu");
    chart.add_transition("motion", StateChart::ANY, "tween_deal", "tween_deal");
    chart.add_transition("motion", StateChart::ANY, "tween_pile", "tween_pile");
    chart.add_transition("motion", StateChart::ANY, "fall", "fall");
    chart.add_transition("motion", StateChart::ANY, "lift", "lift");
    // Leaving "tween_home" without an ANY edge limits it to these three sources; in other motion
    // states the event does nothing.
    for (const char* from : {"lift", "follow", "picked"})
      chart.add_transition("motion", from, "tween_home", "tween_home");
    chart.add_transition("motion", "lift", "follow", "follow");
    chart.add_transition("motion", "follow", "picked", "picked");
    chart.add_transition("motion", "fall", "idle", "idle");
    chart.start();
  }
};

TEST_F(CardShapedChart, BackToBackEventsAllTakeEffectInTheirOwnGroups) {
  chart.send_event("pickable");
  chart.send_event("lift");
  // The queued "picked" is handled before this call returns, so the next line already sees the
  // state after follow.
  chart.send_event("follow");  // entering follow sends "picked"
  EXPECT_EQ(chart.active_state("motion"), "picked");

  chart.send_event("tween_pile");
  chart.send_event("flipping");
  chart.send_event("not_pickable");
  EXPECT_EQ(chart.active_state("motion"), "tween_pile");
  EXPECT_EQ(chart.active_state("side"), "flipping");
  EXPECT_EQ(chart.active_state("pickability"), "not_pickable");

  chart.send_event("tween_home");  // only a held card goes home
  EXPECT_EQ(chart.active_state("motion"), "tween_pile");
  chart.send_event("face_shown");
  chart.send_event("flipping");  // a face-up card stays face up
  EXPECT_EQ(chart.active_state("side"), "face_shown");
}

TEST_F(CardShapedChart, CpuMarkIsNeverLeft) {
  // The later two events find no edge from "cpu" and are ignored. The other groups have no edge
  // for "cpu", so the side stays as it was.
  chart.send_event("cpu");
  chart.send_event("pickable");
  chart.send_event("not_pickable");
  EXPECT_EQ(chart.active_state("pickability"), "cpu");
  EXPECT_EQ(chart.active_state("side"), "back_shown");
}

TEST_F(ChartTest, SeatShapedChartFollowsEachEventToItsState) {
  bool is_playing = false;
  chart.add_group("play", "setup");
  state("play", "setup");
  state("play", "dealing", [this] { chart.send_event("no"); });
  state("play", "no", [&] { is_playing = false; });
  state("play", "playing", [this] { chart.send_event("yes"); });
  state("play", "yes", [&] { is_playing = true; });
  // Each name serves as both event and target, and ANY lets it act from whichever state is active.
  for (const char* s : {"dealing", "no", "playing", "yes"})
    chart.add_transition("play", StateChart::ANY, s, s);
  chart.start();

  // One call passes through two states: entering "dealing" queues "no", which is handled before
  // the call returns. "playing" leads on to "yes" in the same way.
  chart.send_event("dealing");
  EXPECT_EQ(chart.active_state("play"), "no");
  EXPECT_FALSE(is_playing);
  chart.send_event("playing");
  EXPECT_EQ(chart.active_state("play"), "yes");
  EXPECT_TRUE(is_playing);
}

}  // namespace
