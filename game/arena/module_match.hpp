// One authoritative match of a server module, run as Nakama runs it: the module's handler
// (match_init, match_join_attempt, match_join, match_leave, match_loop) in an interpreter of its
// own, called with a dispatcher that sends match data and removes players. What the handler sends
// is collected for the caller to deliver. A handler that fails or ends the match stops it, as the
// server would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/arena/lua_sandbox.hpp"
#include "game/arena/nakama_stand_in.hpp"

namespace vorlin {

struct ModulePresence {
  std::string user_id;
  std::string session_id;
  std::string username;
  bool operator==(const ModulePresence&) const = default;
};

// A message from a player to the match.
struct ModuleMessage {
  ModulePresence sender;
  std::int64_t op_code = 0;
  std::string data;
};

// A message the handler sent: to these sessions (members at the time of sending).
struct ModuleSend {
  std::int64_t op_code = 0;
  std::string data;
  std::vector<std::string> to;
};

struct ModuleMatchSettings {
  std::filesystem::path folder;  // where the module's files are
  std::string module;            // the handler's module name, as match_create names it
  nlohmann::json params;
  std::uint64_t seed = 1;
  LuaLimits limits{};
  // The server's storage, shared with the interpreter of the server's remote calls.
  std::shared_ptr<StandInStorage> storage = std::make_shared<StandInStorage>();
};

class ModuleMatch {
 public:
  ModuleMatch(std::string id, const ModuleMatchSettings& settings);
  ~ModuleMatch();
  ModuleMatch(const ModuleMatch&) = delete;
  ModuleMatch& operator=(const ModuleMatch&) = delete;

  const std::string& id() const { return id_; }
  bool running() const { return running_; }
  int tick_rate() const { return tick_rate_; }
  std::int64_t tick() const { return tick_; }
  const std::vector<ModulePresence>& members() const { return members_; }
  std::size_t memory_used() const { return lua_.memory_used(); }

  // Whether the handler lets this player in; a player let in is a member until it leaves.
  bool join(const ModulePresence& presence);
  void leave(const ModulePresence& presence);
  // One run of the match loop with the messages received since the last.
  void loop(std::span<const ModuleMessage> messages);
  // The handler's answer to a signal from the server's own code; none once the match has ended
  // (or ends by it).
  std::optional<std::string> signal(const std::string& data);

  // What the handler sent, and whom it removed, since the last call.
  std::vector<ModuleSend> take_sent();
  std::vector<ModulePresence> take_kicked();

  // Called by the dispatcher.
  void dispatch(ModuleSend send);
  void kick(const ModulePresence& presence);

 private:
  bool call_handler(const char* name, int extra_arguments,
                    const std::function<void(lua_State*)>& push_arguments, int results,
                    const std::function<void(lua_State*)>& read_results);
  void push_context(lua_State* state) const;
  void stop(const char* why);
  void apply_kicks();
  void forget_member(const std::string& session_id);

  std::string id_;
  LuaSandbox lua_;
  NakamaStandIn nakama_;
  bool running_ = false;
  int tick_rate_ = 1;
  std::int64_t tick_ = 0;
  int handler_ref_ = -2;
  int state_ref_ = -2;
  int dispatcher_ref_ = -2;
  std::string label_;
  std::vector<ModulePresence> members_;
  std::vector<ModuleSend> sent_;
  std::vector<ModulePresence> kicked_;
  std::vector<ModulePresence> to_kick_;
};

void push_presence(lua_State* state, const ModulePresence& presence);

}  // namespace vorlin
