// The match's reaction to what the game server's socket brings: a peer that waits in the
// matchmaker of a loopback server is handed any lines of input as socket messages (matches,
// presences, match data, errors), and whatever they claim, the match it keeps is one it can play.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "game/online/online_match.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/hostile_server.hpp"

using namespace vorlin;

namespace {

constexpr int MOST_MESSAGES = 16;
constexpr int FRAMES_AFTER_EACH = 3;

struct Peer {
  HostileServer server;
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  SceneTree tree;
  OnlineMatch* match = &tree.add_singleton(std::make_unique<OnlineMatch>());
  std::shared_ptr<NakamaSocket> socket;

  void frame() {
    server.poll();
    net->poll();
    tree.step(SceneTree::PHYSICS_DT);
  }
  // A connected socket, opened again after an input closed it.
  bool connected() {
    if (socket && socket->is_connected_to_host()) return true;
    socket =
        std::make_shared<NakamaSocket>(net, NakamaEndpoint{false, "127.0.0.1", server.port()}, 2.0);
    const auto session = NakamaSession::from_tokens(HostileServer::session_token(), "", false);
    auto reply = socket->connect(*session);
    for (int i = 0; i < 2000 && !reply.done(); ++i) frame();
    return socket->is_connected_to_host();
  }
};

void check_players(const OnlineMatch& match) {
  const MatchPlayers& players = match.players();
  fuzz::require(players.size() <= static_cast<std::size_t>(match.max_players),
                "a match larger than asked for");
  std::set<std::string> sessions;
  std::set<int> numbers;
  for (const Player& p : players) {
    fuzz::require(sessions.insert(p.session_id).second, "a player seated twice");
    fuzz::require(p.peer_id == 0 || numbers.insert(p.peer_id).second, "a peer number given twice");
  }
  if (match.my_peer_id != 0)
    fuzz::require(sessions.contains(match.get_my_session_id()),
                  "this peer is not among its players");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  static Peer peer;
  if (!peer.connected()) return 0;
  Task matchmaking = peer.match->start_matchmaking(peer.socket, {.min_count = 2, .max_count = 4});
  for (int i = 0; i < 2000 && peer.match->matchmaker_ticket().empty(); ++i) peer.frame();

  std::string_view input = fuzz::as_text(data, size);
  for (int n = 0; n < MOST_MESSAGES && !input.empty(); ++n) {
    const auto end = input.find('\n');
    peer.socket->handle_message(std::string(input.substr(0, end)));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    for (int f = 0; f < FRAMES_AFTER_EACH; ++f) peer.frame();
    check_players(*peer.match);
  }
  Task leaving = peer.match->leave();
  for (int f = 0; f < FRAMES_AFTER_EACH; ++f) peer.frame();
  return 0;
}
