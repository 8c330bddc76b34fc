// The game server as the headless arena plays it: relayed match state between peers that live
// in one process, on one simulated clock. Every message waits on the sender's link and on the
// receiver's link, each a fixed delay plus a random jitter drawn from the arena's seed, so
// messages overtake one another as they do on a busy network, and the same seed gives the same
// deliveries. A link may also lose a share of the messages, deliver a share twice, and cut a
// share short (what a server whose queue is full, a resend or a broken frame would do).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/nakama/nakama_types.hpp"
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

  // A peer of the match: its session, and the coordinator that receives what the others send.
  // Gives the relay through which that peer sends.
  std::shared_ptr<MatchRelay> connect(const std::string& session, OnlineMatch& receiver);

  // Hands every message due by `now` to the peer with that session.
  void deliver(const std::string& session, double now);
  // The clock messages are stamped with when they are sent.
  void set_now(double now) { now_ = now; }
  // Messages still on their way.
  std::size_t in_flight() const { return in_flight_.size(); }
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
};

}  // namespace vorlin
