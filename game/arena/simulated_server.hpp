// The game server as the headless arena plays it: relayed match state between peers that live
// in one process, on one simulated clock. Every message waits on the sender's link and on the
// receiver's link, each a fixed delay plus a random jitter drawn from the arena's seed, so
// messages overtake one another as they do on a busy network, and the same seed gives the same
// deliveries. A link may also lose a share of the messages, deliver a share twice, and cut a
// share short (what a server whose queue is full, a resend or a broken frame would do).
//
// It can also run the game server's own module (through the Lua host) and carry the match that
// module orders: what a peer sends then goes to the match, whose loop runs at its own tick rate
// on the simulated clock, and what the match sends goes to the peers it names, each message on
// the same links as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/nakama/nakama_types.hpp"
#include "game/arena/module_server.hpp"
#include "game/online/online_match.hpp"

namespace vorlin {

class SimulatedServer {
 public:
  struct Link {
    double delay = 0.0;   // seconds, each way
    double jitter = 0.0;  // seconds: up to this much more, drawn for every message
    double loss = 0.0;    // the share of messages that never arrive
    double copy = 0.0;    // the share that arrive twice
    double cut = 0.0;     // the share whose payload arrives cut short
  };

  SimulatedServer(std::string match_id, Link link, std::uint64_t seed);
  ~SimulatedServer();

  // A peer of the match: its session, and the coordinator that receives what the others send.
  // Gives the relay through which that peer sends.
  std::shared_ptr<MatchRelay> connect(const std::string& session, OnlineMatch& receiver);

  // Runs the module in `folder`, matches these peers (session and coordinator) as the matchmaker
  // would, and joins each to the match the module orders for them. False, with the reason, when
  // the module would not load or made no such match.
  struct OrderedPeer {
    std::string session;
    OnlineMatch* receiver = nullptr;
  };
  bool order_by_module(const std::filesystem::path& folder, std::span<const OrderedPeer> peers,
                       std::string& problem);
  // Runs the ordered match's loop for every tick due by `now`.
  void run_until(double now);

  // Hands every message due by `now` to the peer with that session.
  void deliver(const std::string& session, double now);
  // The clock messages are stamped with when they are sent.
  void set_now(double now) { now_ = now; }
  // Messages still on their way.
  std::size_t in_flight() const { return in_flight_.size() + to_match_.size(); }
  // Messages lost, copied and cut so far.
  struct Faults {
    std::uint64_t lost = 0, copied = 0, cut = 0;
  };
  const Faults& faults() const { return faults_; }

 private:
  struct Peer {
    std::string session;
    OnlineMatch* receiver = nullptr;
  };
  struct Message {
    double due = 0.0;
    std::uint64_t order = 0;  // keeps deliveries due at the same moment in sending order
    std::string to;
    MatchData data;
  };
  // A peer's message on its way to the ordered match.
  struct ToMatch {
    double due = 0.0;
    ModuleMessage message;
  };
  class Relay;

  void send(const std::string& from, std::int64_t op_code, const std::string& payload);
  double leg();
  bool happens(double share);

  std::string match_id_;
  Link link_;
  RandomNumberGenerator rng_;
  double now_ = 0.0;
  std::uint64_t sent_ = 0;
  std::vector<Peer> peers_;
  std::vector<Message> in_flight_;
  Faults faults_;
  // The ordered match, when the module runs.
  std::unique_ptr<ModuleServer> module_;
  ModuleMatch* match_ = nullptr;
  std::vector<ModulePresence> presences_;
  std::vector<ToMatch> to_match_;
  double next_tick_at_ = 0.0;
};

}  // namespace vorlin
