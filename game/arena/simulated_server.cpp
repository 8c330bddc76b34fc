/*
 * Plays the game server in memory: messages wait in queues with the simulated time they fall due,
 * and nothing arrives until a caller asks for it. Without a module, send() queues a copy for every
 * other peer and deliver() hands over those due. With a module, send() queues for the module's
 * match, run_until() runs its ticks and queues what it sends, and deliver() finds those messages
 * only after that. Delays and faults are drawn from one seeded generator, so the order of calls
 * decides which message meets which fault.
 */
#include "game/arena/simulated_server.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorlin {

// A peer's way to the server, which adds the session the message comes from. It holds a plain
// reference, so the server must outlive every relay it gave out.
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

SimulatedServer::~SimulatedServer() = default;

bool SimulatedServer::order_by_module(const std::filesystem::path& folder,
                                      std::span<const OrderedPeer> peers, std::string& problem) {
  // This number comes from the server's own generator, so the same seed hands the module the same
  // one.
  module_ = std::make_unique<ModuleServer>(folder, rng_.next_u64());
  if (!module_->loaded()) {
    problem = "the server module in " + folder.string() + " did not load";
    return false;
  }
  std::vector<MatchedUser> users;
  for (size_t k = 0; k < peers.size(); ++k) {
    // The module compares user ids as the server gives them: in a UUID's shape.
    std::string number = std::to_string(k + 1);
    // The last group has twelve digits: the first peer's is eleven zeros and a 1.
    const std::string user_id =
        "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
    presences_.push_back({user_id, peers[k].session, "Player " + std::to_string(k + 1)});
    users.push_back({presences_.back(), {{"authority", "server"}}});
  }
  const std::optional<std::string> id = module_->matchmaker_matched(users);
  match_ = id ? module_->match(*id) : nullptr;
  if (!match_) {
    problem = "the server module made no match of its own for the matched peers";
    return false;
  }
  match_id_ = *id;
  next_tick_at_ = now_;
  // All presences are listed before the first peer joins, so a message sent from within
  // join_ordered() already finds its sender in send().
  for (size_t k = 0; k < peers.size(); ++k) {
    if (!match_->join(presences_[k])) {
      problem = "the server module's match let " + presences_[k].username + " not in";
      return false;
    }
    peers_.push_back({peers[k].session, peers[k].receiver});
    const ModulePresence& p = presences_[k];
    peers[k].receiver->join_ordered(std::make_shared<Relay>(*this, p.session_id), match_id_,
                                    UserPresence{p.user_id, p.session_id, p.username});
  }
  return true;
}

void SimulatedServer::run_until(double now) {
  if (!match_) return;
  const double tick = 1.0 / std::max(match_->tick_rate(), 1);
  // Catches up on every tick missed: at 4 ticks a second, from 0 to a now of 0.6, it runs 0, 0.25
  // and 0.5 and leaves 0.75 as the next. A match that stops during its loop gets no further tick.
  while (next_tick_at_ <= now && match_->running()) {
    auto not_due = [&](const ToMatch& m) { return m.due > next_tick_at_; };
    // Messages due by this tick move to the back; being stable, the split hands them to the loop
    // in the order they were queued.
    const auto split = std::stable_partition(to_match_.begin(), to_match_.end(), not_due);
    std::vector<ModuleMessage> messages;
    for (auto it = split; it != to_match_.end(); ++it) messages.push_back(std::move(it->message));
    to_match_.erase(split, to_match_.end());
    match_->loop(messages);
    for (ModuleSend& sent : match_->take_sent())
      for (const std::string& to : sent.to)
        in_flight_.push_back({next_tick_at_ + leg(), sent_++, to,
                              MatchData{match_id_, UserPresence{}, sent.op_code, sent.data}});
    match_->take_kicked();
    next_tick_at_ += tick;
  }
}

// The receiver is kept as a bare pointer, so it must stay alive for as long as its session is
// delivered to.
std::shared_ptr<MatchRelay> SimulatedServer::connect(const std::string& session,
                                                     OnlineMatch& receiver) {
  peers_.push_back({session, &receiver});
  return std::make_shared<Relay>(*this, session);
}

double SimulatedServer::leg() {
  // A delay of 0.05 with a jitter of 0.02 gives 0.05 to 0.07 seconds.
  return link_.delay + (link_.jitter > 0.0 ? rng_.randf_range(0.0, link_.jitter) : 0.0);
}

bool SimulatedServer::happens(double share) {
  // A share of zero draws no random number, so a fault that is switched off does not shift the
  // later draws.
  return share > 0.0 && rng_.randf() < share;
}

void SimulatedServer::send(const std::string& from, std::int64_t op_code,
                           const std::string& payload) {
  // Drawn once per message: in a relayed match all receivers share this way up and differ only in
  // the way down.
  const double up = leg();
  if (match_) {
    auto sender = std::find_if(presences_.begin(), presences_.end(),
                               [&](const ModulePresence& p) { return p.session_id == from; });
    if (sender == presences_.end()) return;
    if (happens(link_.loss)) {
      ++faults_.lost;
      return;
    }
    ModuleMessage message{*sender, op_code, payload};
    // The cut comes before the copy, so both carry the same shortened payload.
    if (happens(link_.cut) && !payload.empty()) {
      ++faults_.cut;
      message.data.resize(rng_.bounded(static_cast<std::uint32_t>(payload.size())));
    }
    if (happens(link_.copy)) {
      ++faults_.copied;
      // The copy takes one leg more than the original: with a delay of 0.05 and no jitter they
      // fall due 0.05 and 0.10 seconds from now.
      to_match_.push_back({now_ + up + leg(), message});
    }
    to_match_.push_back({now_ + up, std::move(message)});
    return;
  }
  for (const Peer& peer : peers_) {
    if (peer.session == from) continue;
    // Faults are drawn for each receiver, so one peer can miss a message that another gets.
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
  // The due messages are out of the queue before any is handed over: a receiver that answers at
  // once makes send() append to in_flight_, which could invalidate iterators into it.
  in_flight_.erase(split, in_flight_.end());
  std::sort(due.begin(), due.end(), [](const Message& a, const Message& b) {
    // Jitter lets a later message overtake an earlier one; those due at the same moment keep the
    // order of sending.
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  auto peer = std::find_if(peers_.begin(), peers_.end(),
                           [&](const Peer& p) { return p.session == session; });
  if (peer == peers_.end()) return;
  for (const Message& message : due) peer->receiver->receive_relayed(message.data);
}

}  // namespace vorlin
