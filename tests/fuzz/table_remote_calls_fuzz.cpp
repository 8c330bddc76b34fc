// Remote calls on a real headless table, scene and all. This peer hosts an online table of four
// seats (its own, a guest's and two CPU seats, all played by the computer); the input becomes the
// guest's remote calls, move records that name the table's real cards and piles, delivered
// through the match as the game server would deliver them. Whatever the guest sends, and in
// whatever order, the table keeps every card on exactly one pile. The model's own target,
// remote_moves, judges far more moves a second; this one covers the way in through the match.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/match_rpc_message.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/table_invariants.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"
#include "game/table/pile.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

namespace {

constexpr const char* MATCH_ID = "fuzz-match";
constexpr const char* HOST = "a-host-session";
constexpr const char* GUEST = "b-guest-session";
constexpr int MOST_CALLS = 48;
// Frames for the opening deal before the input is played, and for the last motions after it.
constexpr int MOST_OPENING_FRAMES = 3000;
constexpr int SETTLING_FRAMES = 90;
constexpr int INPUTS_PER_TABLE = 200;

// The host's messages to the guest go nowhere: only this table is checked.
struct Nowhere : MatchRelay {
  void send(std::int64_t, const std::string&) override {}
};

void collect_paths(const Node& node, std::vector<std::string>& cards,
                   std::vector<std::string>& piles) {
  if (dynamic_cast<const CardBody*>(&node)) cards.push_back(node.get_path());
  if (dynamic_cast<const Pile*>(&node)) piles.push_back(node.get_path());
  for (const auto& child : node.children()) collect_paths(*child, cards, piles);
}

// The hosting peer's tree with a freshly dealt table.
struct HostTable {
  HostTable() {
    tree.add_singleton(std::make_unique<Changer>());
    tree.add_singleton(std::make_unique<WindowWatcher>());
    manager = &tree.add_singleton(std::make_unique<MoveManager>());
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    manager->set_clock([this] { return static_cast<std::int64_t>(tree.time()); });
    tree.register_scene(std::string(scene_paths::TABLE), [](SceneTree&) {
      return std::make_unique<PlayGame>(PlayGame::Options{.cpu_plays_local_seat = true});
    });
    const MatchPlayers players = {Player{HOST, 0, "Host"}, Player{GUEST, 0, "Guest"}};
    match->join_relayed(std::make_shared<Nowhere>(), MATCH_ID, players, HOST);
    fuzz::require(match->is_network_server(), "the fuzzing peer does not host the match");
    nlohmann::json hands = nlohmann::json::array();
    for (const char* id : {HOST, GUEST, "_CPU_1", "_CPU_2"})
      hands.push_back({{"seed", std::string("fuzz/") + id}, {"id", id}});
    match->match_data = {{"hands", hands}};
    tree.change_scene(std::string(scene_paths::TABLE));
    tree.set_paused(false);
    for (int frame = 0; frame < MOST_OPENING_FRAMES && !(table() && manager->play_open()); ++frame)
      tree.step(SceneTree::PHYSICS_DT);
    fuzz::require(table() && manager->play_open(), "the table did not open");
    collect_paths(*table(), cards, piles);
  }

  PlayGame* table() { return dynamic_cast<PlayGame*>(tree.current_scene()); }

  SceneTree tree;
  MoveManager* manager = nullptr;
  OnlineMatch* match = nullptr;
  std::vector<std::string> cards;
  std::vector<std::string> piles;
  // The guest's count of the records it made, as the host expects them.
  std::int64_t guest_sequence = 0;
};

std::string pick(FuzzedDataProvider& input, const std::vector<std::string>& paths) {
  switch (input.ConsumeIntegralInRange(0, 15)) {
    case 0:
      return "";
    case 1:
      return input.ConsumeRandomLengthString(40);
    default:
      return paths.empty() ? ""
                           : paths[input.ConsumeIntegralInRange<std::size_t>(0, paths.size() - 1)];
  }
}

// One record, mostly well formed and naming real things, now and then not.
nlohmann::json record(FuzzedDataProvider& input, HostTable& host) {
  const char* const clients[] = {GUEST, GUEST, GUEST, HOST, "_CPU_1", ""};
  const std::string client =
      clients[input.ConsumeIntegralInRange<std::size_t>(0, std::size(clients) - 1)];
  std::int64_t sequence = client == GUEST ? ++host.guest_sequence : 1;
  if (input.ConsumeIntegralInRange(0, 7) == 0)
    sequence = input.ConsumeIntegralInRange<std::int64_t>(-2, 10);
  return {{"ts", input.ConsumeIntegralInRange(0, 86400)},
          {"c", client},
          {"cp", pick(input, host.cards)},
          {"fpp", pick(input, host.piles)},
          {"tpp", pick(input, host.piles)},
          {"p", nlohmann::json::object()},
          {"mt", input.ConsumeIntegralInRange(0, 8)},
          {"ib", input.ConsumeIntegralInRange(0, 15) == 0},
          {"ta", input.ConsumeIntegralInRange(0, 4)},
          {"ir", input.ConsumeBool()},
          {"d", 0.0},
          {"n", sequence},
          {"g", input.ConsumeIntegralInRange(0, 3)},
          {"tb", input.ConsumeIntegralInRange(0, 7) == 0 ? input.ConsumeIntegral<std::int64_t>()
                                                         : host.manager->table_id()}};
}

std::string call(FuzzedDataProvider& input, HostTable& host) {
  if (input.ConsumeIntegralInRange(0, 15) == 0) return input.ConsumeRandomLengthString(200);
  const std::string_view methods[] = {MoveManager::PROPOSE_METHOD, MoveManager::PROPOSE_METHOD,
                                      MoveManager::PROPOSE_METHOD, MoveManager::COMMIT_METHOD,
                                      MoveManager::REFUSE_METHOD};
  const std::string_view method =
      methods[input.ConsumeIntegralInRange<std::size_t>(0, std::size(methods) - 1)];
  RemoteCall remote{input.ConsumeIntegralInRange(0, 2), host.manager->get_path(),
                    std::string(method), nlohmann::json::array({record(input, host)})};
  return remote.to_payload();
}

// Dealing a table takes far longer than playing an input on it, so one table serves a run of
// inputs and is dealt afresh after a while, or sooner once its round is over.
HostTable& table_for_next_input() {
  static std::unique_ptr<HostTable> host;
  static int inputs_played = 0;
  if (!host || ++inputs_played > INPUTS_PER_TABLE || host->table()->round_end_started()) {
    host.reset();
    host = std::make_unique<HostTable>();
    inputs_played = 0;
  }
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  HostTable& host = table_for_next_input();
  FuzzedDataProvider input(data, size);
  const UserPresence guest{"guest-user", GUEST, "Guest"};
  for (int n = 0; n < MOST_CALLS && input.remaining_bytes() > 0; ++n) {
    host.match->receive_relayed(MatchData{
        MATCH_ID, guest, static_cast<std::int64_t>(MatchOpCode::CUSTOM_RPC), call(input, host)});
    for (int frames = input.ConsumeIntegralInRange(0, 3); frames > 0; --frames)
      host.tree.step(SceneTree::PHYSICS_DT);
  }
  for (int frame = 0; frame < SETTLING_FRAMES; ++frame) host.tree.step(SceneTree::PHYSICS_DT);
  const PlayGame* table = host.table();
  fuzz::require(table != nullptr, "the table is gone");
  const std::vector<std::string> problems = check_table_invariants(*table);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  fuzz::require(problems.empty(), "the table's bookkeeping broke");
  return 0;
}
