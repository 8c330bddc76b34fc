// Scripted peers of the game server's module, run through the Lua stand-in: a match made by the
// module's matchmaker hook, players who join, leave, come back and send op codes with JSON
// bodies, and each player's inbox of what the match sent them, decoded.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/arena/module_server.hpp"

namespace vorlin::test {

// Op codes of the module's protocol (docs/server-protocol.md).
enum ServerOp : std::int64_t {
  OP_READY = 10,
  OP_RECORD = 11,
  OP_FINGERPRINT = 12,
  OP_CATCH_UP = 13,
  OP_NEXT_ROUND = 14,
  OP_START = 15,
  OP_REMATCH = 16,
  OP_SEATS = 100,
  OP_DEAL = 101,
  OP_RECORDS = 102,
  OP_REFUSED = 104,
  OP_DIFFERS = 105,
};

struct Received {
  std::int64_t op = 0;
  nlohmann::json body;
};

class ModulePeers {
 public:
  // `players` users "u1".."uN" matched together; their first sessions are "s1".."sN".
  // With `matched` false, nobody is matched: a player makes a private table (create_table).
  explicit ModulePeers(int players, std::uint64_t seed = 7, bool matched = true)
      : server_(server_module_folder(), seed) {
    std::vector<MatchedUser> users;
    for (int i = 1; i <= players; ++i) {
      presences_.push_back(presence(i, "s" + std::to_string(i)));
      users.push_back({presences_.back(), {{"authority", "server"}}});
    }
    if (!matched) return;
    if (std::optional<std::string> id = server_.matchmaker_matched(users)) match_id_ = *id;
  }

  // A remote call by the player; its answer as JSON (null when the call failed).
  nlohmann::json rpc(int player, const std::string& id, const nlohmann::json& payload) {
    const std::optional<std::string> answer = server_.rpc(id, payload.dump(), of(player));
    return answer ? nlohmann::json::parse(*answer) : nlohmann::json();
  }
  // The player makes a private table, which becomes the match these peers play.
  nlohmann::json create_table(int player) {
    nlohmann::json answer = rpc(player, "vorlin_private_create", nlohmann::json::object());
    if (answer.contains("match_id")) match_id_ = answer["match_id"];
    return answer;
  }
  nlohmann::json join_by_code(int player, const std::string& code) {
    return rpc(player, "vorlin_private_join", {{"code", code}});
  }
  const std::string& match_id() const { return match_id_; }

  ModuleServer& server() { return server_; }
  ModuleMatch& match() {
    ModuleMatch* match = server_.match(match_id_);
    if (!match) throw std::runtime_error("the match is not running");
    return *match;
  }
  bool running() { return server_.match(match_id_) != nullptr; }

  static ModulePresence presence(int player, const std::string& session) {
    const std::string n = std::to_string(player);
    return {"00000000-0000-4000-8000-00000000000" + n, session, "player" + n};
  }
  const ModulePresence& of(int player) const { return presences_[player - 1]; }

  bool join(int player) { return match().join(of(player)); }
  void leave(int player) { match().leave(of(player)); }
  // The player comes back on a new session.
  bool rejoin(int player, const std::string& session) {
    presences_[player - 1] = presence(player, session);
    return join(player);
  }

  void send(int player, std::int64_t op, const nlohmann::json& body) {
    outgoing_.push_back({of(player), op, body.dump()});
  }
  void send_raw(int player, std::int64_t op, std::string data) {
    outgoing_.push_back({of(player), op, std::move(data)});
  }

  // One run of the loop with what was sent since the last; what it sent lands in the inboxes.
  void loop() {
    std::vector<ModuleMessage> messages = std::exchange(outgoing_, {});
    match().loop(messages);
    collect();
  }
  void loops(int count) {
    for (int i = 0; i < count && running(); ++i) loop();
  }
  void collect() {
    if (!running()) return;
    for (ModuleSend& send : match().take_sent()) {
      for (const std::string& session : send.to) {
        inbox_[session].push_back({send.op_code, nlohmann::json::parse(send.data)});
      }
    }
  }

  std::vector<Received>& inbox(int player) { return inbox_[of(player).session_id]; }
  std::vector<Received> take(int player) { return std::exchange(inbox(player), {}); }

  // Everyone joins and is ready; the first table is dealt. Its deal, as player 1 received it.
  nlohmann::json deal_table() {
    for (int i = 1; i <= static_cast<int>(presences_.size()); ++i) join(i);
    for (int i = 1; i <= static_cast<int>(presences_.size()); ++i)
      send(i, OP_READY, nlohmann::json::object());
    loop();
    loops(2);
    return last(1, OP_DEAL);
  }

  // The latest message of that kind in the player's inbox; null when there is none.
  nlohmann::json last(int player, std::int64_t op) {
    const std::vector<Received>& messages = inbox(player);
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->op == op) return it->body;
    return nullptr;
  }
  std::vector<nlohmann::json> all(int player, std::int64_t op) {
    std::vector<nlohmann::json> out;
    for (const Received& message : inbox(player))
      if (message.op == op) out.push_back(message.body);
    return out;
  }
  // Every record the player received, in the order received.
  std::vector<nlohmann::json> records(int player) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& body : all(player, OP_RECORDS))
      for (const nlohmann::json& record : body["records"]) out.push_back(record);
    return out;
  }

 private:
  ModuleServer server_;
  std::string match_id_;
  std::vector<ModulePresence> presences_;
  std::vector<ModuleMessage> outgoing_;
  std::map<std::string, std::vector<Received>> inbox_;
};

// A move record of `seat` as the game writes it, numbered `n` in deal `tb`.
inline nlohmann::json move_record(const std::string& seat, std::int64_t n, std::int64_t tb) {
  return {{"ts", 3600},
          {"c", seat},
          {"cp", "/root/PlayGame/" + seat + "/Card" + std::to_string(n)},
          {"fpp", "/root/PlayGame/" + seat + "/CardPileActive"},
          {"tpp", "/root/PlayGame/CenterPlayMat/TopRow/ZeroPile1"},
          {"p", nlohmann::json::object()},
          {"mt", 0},
          {"ib", false},
          {"ta", 0},
          {"ir", false},
          {"d", 0.0},
          {"n", n},
          {"g", 0},
          {"tb", tb}};
}

}  // namespace vorlin::test
