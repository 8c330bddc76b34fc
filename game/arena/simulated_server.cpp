#include "game/arena/simulated_server.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorlin {

class SimulatedServer::Relay : public MatchRelay {
 public:
  Relay(SimulatedServer& server, std::string session)
      : server_(server), session_(std::move(session)) {}
  void send(std::int64_t op_code, const std::string& payload) override {
    server_.send(session_, op_code, payload);
  }

 private:
  SimulatedServer& server_;
  std::string session_;
};

SimulatedServer::SimulatedServer(std::string match_id, Link link, std::uint64_t seed)
    : match_id_(std::move(match_id)), link_(link) {
  rng_.seed(seed);
}

std::shared_ptr<MatchRelay> SimulatedServer::connect(const std::string& session,
                                                     OnlineMatch& receiver) {
  peers_.push_back({session, &receiver});
  return std::make_shared<Relay>(*this, session);
}

double SimulatedServer::leg() {
  return link_.delay + (link_.jitter > 0.0 ? rng_.randf_range(0.0, link_.jitter) : 0.0);
}

bool SimulatedServer::happens(double share) {
  return share > 0.0 && rng_.randf() < share;
}

void SimulatedServer::send(const std::string& from, std::int64_t op_code,
                           const std::string& payload) {
  const double up = leg();
  for (const Peer& peer : peers_) {
    if (peer.session == from) continue;
    if (happens(link_.loss)) {
      ++faults_.lost;
      continue;
    }
    MatchData data{match_id_, UserPresence{from, from, from}, op_code, payload};
    if (happens(link_.cut) && !payload.empty()) {
      ++faults_.cut;
      data.data.resize(rng_.bounded(static_cast<std::uint32_t>(payload.size())));
    }
    if (happens(link_.copy)) {
      ++faults_.copied;
      in_flight_.push_back({now_ + up + leg() + leg(), sent_++, peer.session, data});
    }
    in_flight_.push_back({now_ + up + leg(), sent_++, peer.session, std::move(data)});
  }
}

void SimulatedServer::deliver(const std::string& session, double now) {
  auto not_due = [&](const Message& m) { return m.to != session || m.due > now; };
  const auto split = std::stable_partition(in_flight_.begin(), in_flight_.end(), not_due);
  std::vector<Message> due(std::make_move_iterator(split),
                           std::make_move_iterator(in_flight_.end()));
  in_flight_.erase(split, in_flight_.end());
  std::sort(due.begin(), due.end(), [](const Message& a, const Message& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  auto peer = std::find_if(peers_.begin(), peers_.end(),
                           [&](const Peer& p) { return p.session == session; });
  if (peer == peers_.end()) return;
  for (const Message& message : due) peer->receiver->receive_relayed(message.data);
}

}  // namespace vorlin
