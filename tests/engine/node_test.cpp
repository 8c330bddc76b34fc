/*
 * Exercises the scene tree with its nodes, signals and 3D transforms. Tests that need a tree build
 * their own and drive its frames by hand with step, advance or advance_frames, so nothing depends
 * on the real clock. Scene changes, queue_free and deferred calls wait for the end of a frame,
 * which is why a step(0.0) often stands between a request and its check. The tree owns its nodes,
 * so a reference kept by a test is good only until the node is freed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"

using namespace vorlin;

namespace {

// Counts its hooks so that tests can see which nodes ran.
class Counter : public Node {
 public:
  // Turns on both kinds of processing, since the pause and accumulator tests read both counters.
  explicit Counter(std::string name) : Node(std::move(name)) {
    set_process(true);
    set_physics_process(true);
  }
  void ready() override { ++readies; }
  void process(double) override { ++frames; }
  void physics_process(double) override { ++physics_steps; }
  int readies = 0, frames = 0, physics_steps = 0;
};

// Gives main/Hands with Hand1 to Hand4, each holding a CardPile. The scene is returned detached;
// the tree takes ownership and puts it under the root when the scene change is carried out. The
// unused parameter is there to fit register_scene.
std::unique_ptr<Node> build_table(SceneTree&) {
  auto main = std::make_unique<Node>("main");
  auto& hands = main->add<Node>("Hands");
  for (int i = 1; i <= 4; ++i) hands.add<Node>("Hand" + std::to_string(i)).add<Node>("CardPile");
  return main;
}

}  // namespace

TEST(Node, PathsFollowRenamingAndResolveBothWays) {
  SceneTree tree;
  auto& table = tree.root().add<Node>("main");
  auto& hands = table.add<Node>("Hands");
  auto& hand = hands.add<Node>("Hand1");
  auto& pile = hand.add<Node>("CardPile");
  EXPECT_EQ(pile.get_path(), "/root/main/Hands/Hand1/CardPile");
  // Renaming a node in the middle must change the paths of its descendants too, so a path stored
  // before the rename no longer resolves.
  hand.set_name("abc-session");
  EXPECT_EQ(pile.get_path(), "/root/main/Hands/abc-session/CardPile");
  EXPECT_EQ(tree.get_node("/root/main/Hands/abc-session/CardPile"), &pile);
  EXPECT_EQ(hands.get_node("abc-session/CardPile"), &pile);
  // From the pile, ".." is the hand and "../.." is Hands; the last part then goes down again to
  // the hand.
  EXPECT_EQ(pile.get_node("../../abc-session"), &hand);
  EXPECT_EQ(pile.get_node("."), &pile);
  EXPECT_EQ(tree.get_node("/root/main/Hands/Hand1"), nullptr);
  // An absolute path has to start with the root's own name.
  EXPECT_EQ(tree.get_node("/other/main"), nullptr);
  // Four steps up from the pile reach the root; the fifth and sixth climb past it, which gives
  // null rather than stopping at the root.
  EXPECT_EQ(pile.get_node("../../../../../.."), nullptr);
}

TEST(Node, SiblingNamesStayUnique) {
  SceneTree tree;
  auto& a = tree.root().add<Node>("Card");
  auto& b = tree.root().add<Node>("Card");
  EXPECT_EQ(a.name(), "Card");
  EXPECT_EQ(b.name(), "Card2");
  // "Card" is still taken by a, so b ends up as "Card2" again. Its own current name does not count
  // as a clash, or it would have become "Card3".
  b.set_name("Card");
  EXPECT_EQ(b.name(), "Card2");
  // A slash separates the parts of a path, so a name containing one could not be looked up; it
  // becomes an underscore.
  b.set_name("a/b");
  EXPECT_EQ(b.name(), "a_b");
}

// Paths depend only on names and structure, not on the tree instance, so one path finds the
// matching node in both trees. The scenes exist only after the steps.
TEST(Node, TwoTreesBuiltAlikeHaveTheSamePaths) {
  SceneTree one, two;
  one.register_scene("scenes/main", build_table);
  two.register_scene("scenes/main", build_table);
  one.change_scene("scenes/main");
  two.change_scene("scenes/main");
  one.step(0.0);
  two.step(0.0);
  const std::string path = "/root/main/Hands/Hand3/CardPile";
  ASSERT_NE(one.get_node(path), nullptr);
  ASSERT_NE(two.get_node(path), nullptr);
  EXPECT_EQ(one.get_node(path)->get_path(), two.get_node(path)->get_path());
}

TEST(Node, ReadyRunsOnceChildrenFirst) {
  SceneTree tree;
  std::vector<std::string> order;
  struct Recorder : Node {
    Recorder(std::string n, std::vector<std::string>& o) : Node(std::move(n)), order(o) {}
    void ready() override { order.push_back(name()); }
    std::vector<std::string>& order;
  };
  // The pair is put together outside the tree, so both ready calls come from the single add_child
  // below, the child's first.
  auto parent = std::make_unique<Recorder>("parent", order);
  parent->add<Recorder>("child", order);
  auto& p = tree.root().add_child(std::move(parent));
  EXPECT_EQ(order, (std::vector<std::string>{"child", "parent"}));
  // remove_child hands ownership back, so the node survives the move. Entering the tree a second
  // time must not call ready again, and the count stays at 2.
  auto moved = tree.root().remove_child(p);
  tree.root().add_child(std::move(moved));
  EXPECT_EQ(order.size(), 2u);
}

TEST(Node, GroupsAndFirstNodeInTreeOrder) {
  SceneTree tree;
  auto& a = tree.root().add<Node>("a");
  auto& b = tree.root().add<Node>("b");
  auto& a_child = a.add<Node>("child");
  // b joins the group first on purpose: the result must follow tree order (a, its child, b), not
  // the order of joining.
  b.add_to_group("game_map");
  a_child.add_to_group("game_map");
  EXPECT_EQ(tree.get_first_node_in_group("game_map"), &a_child);
  EXPECT_EQ(tree.get_nodes_in_group("game_map"), (std::vector<Node*>{&a_child, &b}));
  // Freeing a takes its child along, and the group must forget that child as well; b is then the
  // first member.
  a.queue_free();
  tree.step(0.0);
  EXPECT_EQ(tree.get_first_node_in_group("game_map"), &b);
  EXPECT_EQ(tree.get_first_node_in_group("nothing"), nullptr);
}

// Three running frames and then two paused ones: a plain node counts 3, an ALWAYS node 3 + 2 = 5,
// and a WHEN_PAUSED node only the last 2. The node with no mode of its own, under the ALWAYS
// parent, follows that parent and also counts 5.
TEST(SceneTree, PauseStopsPausableNodesOnly) {
  SceneTree tree;
  auto& plain = tree.root().add<Counter>("plain");
  auto& always = tree.root().add<Counter>("always");
  always.set_process_mode(ProcessMode::ALWAYS);
  auto& menu = tree.root().add<Counter>("menu");
  menu.set_process_mode(ProcessMode::WHEN_PAUSED);
  auto& inherits = always.add<Counter>("inherits");

  tree.advance_frames(3);
  tree.set_paused(true);
  tree.advance_frames(2);
  EXPECT_EQ(plain.frames, 3);
  EXPECT_EQ(plain.physics_steps, 3);
  EXPECT_EQ(always.frames, 5);
  EXPECT_EQ(inherits.frames, 5);
  EXPECT_EQ(menu.frames, 2);
}

TEST(SceneTree, PhysicsRunsAtSixtyHertzFromAnAccumulator) {
  SceneTree tree;
  auto& c = tree.root().add<Counter>("c");
  // One second cut into 144 frames should give 60 physics steps. Rounding in the summed frame
  // times can leave the last step just short of due, so one step either way is allowed.
  tree.advance(1.0, 1.0 / 144.0);
  EXPECT_EQ(c.frames, 144);
  EXPECT_NEAR(c.physics_steps, 60, 1);
  // Half a second would be 30 steps at 60 Hz, but one frame may run no more than the cap. The 61
  // in the bound is the 60 steps so far plus the tolerance of one.
  tree.step(0.5);  // a long stall is capped, not replayed in full
  EXPECT_LE(c.physics_steps, 61 + SceneTree::MAX_PHYSICS_STEPS_PER_FRAME);
}

TEST(SceneTree, ChangeSceneDiscardsTheOldSceneAtTheEndOfTheFrame) {
  SceneTree tree;
  tree.register_scene("scenes/main", build_table);
  tree.register_scene("scenes/empty", [](SceneTree&) { return std::make_unique<Node>("empty"); });
  ASSERT_TRUE(tree.change_scene("scenes/main"));
  tree.step(0.0);
  Node* old = tree.current_scene();
  ASSERT_NE(old, nullptr);
  bool old_alive_in_frame = false;
  auto& probe = old->add<Counter>("probe");
  // The watch tells whether the probe still exists without touching it, as the reference may
  // dangle after the step.
  const auto watch = probe.watch();
  // Only requests the change. The old scene must stay reachable for the rest of the frame, since
  // code running in that frame may still hold its nodes; the step then destroys it and installs
  // the new one.
  tree.change_scene("scenes/empty");
  old_alive_in_frame = tree.get_node("/root/main/Hands") != nullptr;
  EXPECT_TRUE(old_alive_in_frame);
  tree.step(0.0);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(tree.get_node("/root/main"), nullptr);
  EXPECT_NE(tree.get_node("/root/empty"), nullptr);
  // An unregistered name is refused at once with false, not at the end of the frame.
  EXPECT_FALSE(tree.change_scene("scenes/unknown"));
}

TEST(SceneTree, SingletonsComeBeforeScenesAndSurviveThem) {
  SceneTree tree;
  struct MoveQueue : Node {
    MoveQueue() : Node("MoveManager") {}
    int kept = 0;
  };
  tree.register_scene("scenes/main", build_table);
  tree.change_scene("scenes/main");
  tree.step(0.0);
  // Added while a scene is already live, yet it must become the root's first child, ahead of that
  // scene.
  auto& mm = tree.add_singleton(std::make_unique<MoveQueue>());
  mm.kept = 7;
  EXPECT_EQ(tree.root().child(0), &mm);
  // Reloading the same scene replaces its nodes but not the singleton; a rebuilt MoveQueue would
  // have kept at 0 instead of 7.
  tree.change_scene("scenes/main");
  tree.step(0.0);
  // This lookup goes by C++ type, while the path below uses the node's name, "MoveManager".
  ASSERT_NE(tree.expect_singleton<MoveQueue>(), nullptr);
  EXPECT_EQ(tree.expect_singleton<MoveQueue>()->kept, 7);
  EXPECT_EQ(tree.get_node("/root/MoveManager"), &mm);
}

TEST(SceneTree, DeferredCallsRunAtFrameEndUnlessTheOwnerDied) {
  SceneTree tree;
  auto& a = tree.root().add<Node>("a");
  auto& b = tree.root().add<Node>("b");
  std::vector<std::string> calls;
  a.call_deferred([&] { calls.push_back("a"); });
  b.call_deferred([&] { calls.push_back("b"); });
  b.queue_free();
  // A call deferred while the deferred calls are being run joins the same flush, so "nested"
  // appears after this one step.
  tree.call_deferred([&] {
    calls.push_back("tree");
    tree.call_deferred([&] { calls.push_back("nested"); });
  });
  EXPECT_TRUE(calls.empty());
  tree.step(0.0);
  // b is freed after the deferred calls of the frame, so its call still ran.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "tree", "nested"}));
  a.call_deferred([&] { calls.push_back("a2"); });
  a.queue_free();
  tree.step(0.0);
  EXPECT_EQ(calls.back(), "a2");
}

// The first emit adds 1 from the listener and 100 from the one-time handler; the second adds only
// 1, giving 102. Once the listener is freed its connection goes too, so the last emit changes
// nothing and no connection is left.
TEST(Signal, ConnectionsDieWithTheirOwner) {
  SceneTree tree;
  Signal<int> changed;
  int seen = 0;
  auto& listener = tree.root().add<Node>("listener");
  changed.connect(listener, [&](int v) { seen += v; });
  changed.connect_once([&](int v) { seen += 100 * v; });
  changed.emit(1);
  changed.emit(1);
  EXPECT_EQ(seen, 102);
  listener.queue_free();
  tree.step(0.0);
  changed.emit(1);
  EXPECT_EQ(seen, 102);
  EXPECT_EQ(changed.connection_count(), 0u);
}

TEST(Signal, AHandlerMayDisconnectAndConnectDuringEmission) {
  Signal<> s;
  int first = 0, second = 0, late = 0;
  // Declared ahead of the connect because the handler captures it by reference and reads it only
  // when emitted, after the assignment.
  ConnectionId id = 0;
  id = s.connect([&] {
    ++first;
    s.disconnect(id);
    s.connect([&] { ++late; });
  });
  s.connect([&] { ++second; });
  // The handler added during this emission is not called by it, only by the next, so late ends at
  // 1. Removing the first handler mid-emission must not make the second miss its turn.
  s.emit();
  s.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(late, 1);
}

// A button's handler may free the button, and the signal with it, even from a nested emission.
TEST(Signal, AHandlerMayDestroyTheSignalItIsCalledFrom) {
  auto s = std::make_unique<Signal<int>>();
  std::vector<int> seen;
  s->connect([&](int v) {
    seen.push_back(v);
    if (v == 1) s->emit(2);  // nested: the inner emission destroys the signal
  });
  s->connect([&](int v) {
    seen.push_back(10 * v);
    if (v == 2) s.reset();
  });
  s->connect([&](int v) { seen.push_back(100 * v); });
  s->emit(1);
  EXPECT_EQ(s, nullptr);
  // emit(1) records 1 and emits 2 from inside the first handler; that records 2, then 20, and
  // destroys the signal. Both emissions must stop there without reading the freed signal, so 200,
  // 10 and 100 never appear.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 20}));
}

TEST(Node3D, WorldTransformComposesAndFollowsTheParent) {
  SceneTree tree;
  auto& seat = tree.root().add<Node3D>("seat");
  seat.set_position({1, 0, 0});
  seat.set_rotation({0, glm::half_pi<double>(), 0});
  auto& pile = seat.add<Node3D>("pile");
  pile.set_position({0, 0, -1});
  // The seat's quarter turn about y carries the pile's offset (0, 0, -1) to (-1, 0, 0), which
  // cancels the seat's x of 1 and puts the pile at the origin. Moving the seat to x = 2 then gives
  // 1.
  const Vec3 g = pile.global_position();
  EXPECT_NEAR(g.x, 0.0, 1e-9);
  EXPECT_NEAR(g.z, 0.0, 1e-9);
  seat.set_position({2, 0, 0});
  EXPECT_NEAR(pile.global_position().x, 1.0, 1e-9);
  // Sets the place in world space and leaves the rotation alone, so the quarter turn inherited
  // from the seat is still there.
  pile.set_global_position({5, 1, 5});
  EXPECT_NEAR(pile.global_position().y, 1.0, 1e-9);
  EXPECT_NEAR(pile.global_rotation().y, glm::half_pi<double>(), 1e-9);
  // Half a turn about the pile's own x axis turns it upside down: its local up now points to world
  // -y.
  pile.rotate_object_local({1, 0, 0}, glm::pi<double>());
  const Vec3 up = pile.global_transform().basis * Vec3(0, 1, 0);
  EXPECT_NEAR(up.y, -1.0, 1e-9);
}

// Each edit, whatever came before it, must show in the world transform as if the node had been
// built with its final position, rotation and scale in one go.
TEST(Node3D, EveryEditShowsInTheWorldTransform) {
  SceneTree tree;
  auto& seat = tree.root().add<Node3D>("seat");
  seat.set_rotation({0, 0.4, 0});
  auto& card = seat.add<Node3D>("card");
  auto& twin = seat.add<Node3D>("twin");
  const std::function<void(Node3D&)> edits[] = {
      [](Node3D& n) {
        n.set_position({1, 2, 3});
      },
      [](Node3D& n) {
        n.set_rotation({0.3, -0.2, 0.1});
      },
      [](Node3D& n) {
        n.translate({0, 0.5, 0});
      },
      [](Node3D& n) {
        n.set_scale({2, 1, 0.5});
      },
      [](Node3D& n) {
        n.set_position({-1, 0, 4});
      },
      [](Node3D& n) {
        n.rotate({0, 1, 0}, 0.7);
      },
      [](Node3D& n) {
        n.rotate_object_local({1, 0, 0}, -0.3);
      },
      [](Node3D& n) {
        n.set_transform({basis_from_euler({0.1, 0.2, 0.3}), Vec3(5, 6, 7)});
      },
      [](Node3D& n) {
        n.set_global_position({0, 1, 0});
      },
  };
  // The edits pile up on the same card, so each one starts from the state left by those before it.
  for (size_t i = 0; i < std::size(edits); ++i) {
    (void)card.global_transform();  // the cached transform is the one that could go stale
    edits[i](card);
    // The twin gets the card's final local values through plain setters, under the same turned
    // parent. A difference in world transform therefore comes from how the card was edited, not
    // from where it hangs.
    twin.set_scale(card.scale());
    twin.set_rotation(card.rotation());
    twin.set_position(card.position());
    const Transform got = card.global_transform(), want = twin.global_transform();
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(glm::length(got.basis[c] - want.basis[c]), 0.0, 1e-12) << "edit " << i;
    EXPECT_NEAR(glm::length(got.origin - want.origin), 0.0, 1e-12) << "edit " << i;
  }
}

// A node queued for deletion may be destroyed another way before the frame ends: with its parent,
// or on its own. The flush must pass it by rather than read the freed node.
TEST(SceneTree, AQueuedNodeDestroyedBeforeTheFlushIsPassedBy) {
  for (const bool destroy_parent : {true, false}) {
    SceneTree tree;
    Node& parent = tree.root().add<Node>("Parent");
    Node& child = parent.add<Node>("Child");
    Node& sibling = tree.root().add<Node>("Sibling");
    child.queue_free();
    sibling.queue_free();
    // The reset destroys the returned node on the spot, while its child or itself is still in the
    // deletion queue. The sibling was queued after it, so the flush has to get past the dead entry
    // to reach the sibling.
    if (destroy_parent)
      tree.root().remove_child(parent).reset();
    else
      parent.remove_child(child).reset();
    tree.step(0.0);
    EXPECT_EQ(tree.get_node("/root/Sibling"), nullptr) << "the other queued node is still freed";
    // With the parent destroyed nothing remains under the root; otherwise the parent itself is
    // still there.
    EXPECT_EQ(tree.root().child_count(), destroy_parent ? 0u : 1u);
  }
}

// The checked lookup names the missing type in the log, in every build, and gives null; a
// singleton that leaves the tree is not found dangling afterwards.
TEST(SceneTree, AMissingSingletonIsLoggedAndGivesNull) {
  SceneTree tree;
  struct Service : Node {
    Service() : Node("Service") {}
  };
  LogCapture log;
  // find_singleton is for callers that can do without the service, and logs nothing;
  // expect_singleton gives the same null but also logs an error.
  EXPECT_EQ(tree.find_singleton<Service>(), nullptr);
  EXPECT_TRUE(log.lines().empty()) << "the quiet lookup says nothing";
  EXPECT_EQ(tree.expect_singleton<Service>(), nullptr);
  EXPECT_TRUE(log.contains("missing application singleton", LogLevel::ERROR));
  EXPECT_TRUE(log.contains("Service"));

  Service& service = tree.add_singleton(std::make_unique<Service>());
  EXPECT_EQ(tree.expect_singleton<Service>(), &service);
  // Freeing the node must also drop it from the lookup by type, or the next call would return a
  // dangling pointer.
  service.queue_free();
  tree.step(0.0);
  EXPECT_EQ(tree.find_singleton<Service>(), nullptr);
}

TEST(SceneTree, TheRootIsNeverQueuedForDeletion) {
  SceneTree tree;
  Node& kept = tree.root().add<Node>("Kept");
  Node& freed = tree.root().add<Node>("Freed");
  LogCapture log;
  // The root holds every other node, so the request is refused with a logged error and leaves no
  // mark on it. The request for the other node in the same frame is still carried out.
  tree.root().queue_free();
  freed.queue_free();
  tree.step(0.0);
  EXPECT_TRUE(log.contains("root", LogLevel::ERROR));
  EXPECT_FALSE(tree.root().is_queued_for_deletion());
  EXPECT_EQ(tree.get_node("/root/Kept"), &kept);
  EXPECT_EQ(tree.get_node("/root/Freed"), nullptr) << "other nodes are still freed";
}
