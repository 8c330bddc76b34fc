/*
 * Runs one match handler in its own interpreter. The constructor loads the module, keeps its table
 * and a dispatcher table in the Lua registry and calls match_init; later events go through
 * call_handler, which passes the stored state in and keeps the first result as the next state.
 * While the handler runs, the dispatcher's functions reach back into the match and fill `sent_`
 * and `to_kick_`. Kicks are carried out only after the handler has returned, and sends wait for
 * take_sent. Once `running_` is false, no handler is called again.
 */
#include "game/arena/module_match.hpp"

#include <algorithm>
#include <utility>

#include "engine/io/log.hpp"
#include "game/arena/lua_json.hpp"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace vorlin {

namespace {

// Nakama's bounds on what match_init may ask for.
constexpr int FASTEST_TICK_RATE = 30;

// The upvalue is the `this` the constructor bound to the dispatcher's closures, so these functions
// work only as such closures and the match must stay at its address.
ModuleMatch& match_of(lua_State* state) {
  return *static_cast<ModuleMatch*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// Only a real string counts: a missing field or another type, numbers included, gives empty text.
// The stack is left as it was.
std::string text_field(lua_State* state, int table, const char* key) {
  lua_getfield(state, table, key);
  std::string text;
  if (lua_type(state, -1) == LUA_TSTRING) text = lua_tostring(state, -1);
  lua_pop(state, 1);
  return text;
}

// The session ids of a list of presences at `index`; false for anything else.
bool read_sessions(lua_State* state, int index, std::vector<std::string>& sessions) {
  if (lua_type(state, index) != LUA_TTABLE) return false;
  const std::size_t count = lua_objlen(state, index);
  for (std::size_t i = 1; i <= count; ++i) {
    lua_rawgeti(state, index, static_cast<int>(i));
    const bool table = lua_type(state, -1) == LUA_TTABLE;
    // A table without a session id adds an empty string and does not fail the list; only an
    // element that is no table does.
    if (table) sessions.push_back(text_field(state, lua_gettop(state), "session_id"));
    lua_pop(state, 1);
    if (!table) return false;
  }
  return true;
}

// Reports bad arguments and C++ exceptions alike as false, so that the caller can raise the Lua
// error after the C++ objects are gone.
bool collect_broadcast(lua_State* state, ModuleSend& send) {
  try {
    send.op_code = static_cast<std::int64_t>(lua_tonumber(state, 1));
    if (lua_type(state, 2) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* data = lua_tolstring(state, 2, &size);
      send.data.assign(data, size);
    } else if (!lua_isnoneornil(state, 2)) {
      return false;
    }
    if (!lua_isnoneornil(state, 3) && !read_sessions(state, 3, send.to)) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int broadcast_message(lua_State* state) {
  // This may raise and jump straight out, skipping destructors, so it comes before any C++ object
  // is made.
  luaL_checknumber(state, 1);
  bool ok = false;
  {
    ModuleSend send;
    ok = collect_broadcast(state, send);
    if (ok) match_of(state).dispatch(std::move(send));
  }
  // `send` has been destroyed with the block above; raising inside it would leak its strings.
  if (!ok) return luaL_error(state, "broadcast_message: expects an op code, text and presences");
  return 0;
}

// Turns session ids into the full presences of current members and passes over ids that match
// none. The search stays valid while it runs because kick only queues.
bool collect_kicks(lua_State* state, ModuleMatch& match) {
  try {
    std::vector<std::string> sessions;
    if (!read_sessions(state, 1, sessions)) return false;
    for (const std::string& session : sessions) {
      const auto& members = match.members();
      auto member = std::find_if(members.begin(), members.end(),
                                 [&](const ModulePresence& p) { return p.session_id == session; });
      if (member != members.end()) match.kick(*member);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int match_kick(lua_State* state) {
  if (!collect_kicks(state, match_of(state)))
    return luaL_error(state, "match_kick: expects a list of presences");
  return 0;
}

// Accepts the call and changes nothing: the context keeps the label that match_init gave.
int match_label_update(lua_State*) {
  return 0;
}

}  // namespace

void push_presence(lua_State* state, const ModulePresence& presence) {
  lua_createtable(state, 0, 4);
  lua_pushstring(state, presence.user_id.c_str());
  lua_setfield(state, -2, "user_id");
  lua_pushstring(state, presence.session_id.c_str());
  lua_setfield(state, -2, "session_id");
  lua_pushstring(state, presence.username.c_str());
  lua_setfield(state, -2, "username");
  lua_pushstring(state, "stand-in");
  lua_setfield(state, -2, "node");
}

ModuleMatch::ModuleMatch(std::string id, const ModuleMatchSettings& settings)
    : id_(std::move(id)), lua_(settings.limits) {
  // Seed and storage are set before the module loads, so code that runs at load time already finds
  // them.
  nakama_.rng.seed(settings.seed);
  nakama_.storage = settings.storage;
  if (!lua_.set_module_folder(settings.folder) || !install_nakama_stand_in(lua_, nakama_)) return;
  const std::string module = settings.module;
  const bool loaded = lua_.protect("loading " + module, [this, &module](lua_State* state) {
    lua_getglobal(state, "require");
    lua_pushstring(state, module.c_str());
    lua_call(state, 1, 1);
    luaL_checktype(state, -1, LUA_TTABLE);
    // luaL_ref pops the table and returns its registry key, which also keeps the table from being
    // collected.
    handler_ref_ = luaL_ref(state, LUA_REGISTRYINDEX);
    const luaL_Reg functions[] = {{"broadcast_message", broadcast_message},
                                  {"broadcast_message_deferred", broadcast_message},
                                  {"match_kick", match_kick},
                                  {"match_label_update", match_label_update}};
    lua_newtable(state);
    for (const luaL_Reg& function : functions) {
      lua_pushlightuserdata(state, this);
      lua_pushcclosure(state, function.func, 1);
      lua_setfield(state, -2, function.name);
    }
    dispatcher_ref_ = luaL_ref(state, LUA_REGISTRYINDEX);
  });
  if (!loaded) return;
  const nlohmann::json& params = settings.params;
  // match_init gets only the context and the parameters. `running_` turns true only if nothing in
  // this body raised, so any failure leaves a match that refuses all calls.
  running_ = lua_.protect("match_init of " + module, [this, &params](lua_State* state) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, handler_ref_);
    lua_getfield(state, -1, "match_init");
    push_context(state);
    push_json(state, params);
    lua_call(state, 2, 3);
    // The three results are state, tick rate and label, at -3, -2 and -1. A rate of 10.9 is cut to
    // 10, and one that is not a number reads as 0 and is refused below.
    const int rate = static_cast<int>(lua_tonumber(state, -2));
    if (lua_isnil(state, -3) || rate < 1 || rate > FASTEST_TICK_RATE)
      luaL_error(state, "match_init must give a state and a tick rate from 1 to 30");
    tick_rate_ = rate;
    if (lua_type(state, -1) == LUA_TSTRING) label_ = lua_tostring(state, -1);
    // luaL_ref pops what it stores, so it is given a copy of the state.
    lua_pushvalue(state, -3);
    state_ref_ = luaL_ref(state, LUA_REGISTRYINDEX);
  });
}

ModuleMatch::~ModuleMatch() = default;

// Leaves one table on the stack. During match_init it still shows an empty label and a tick rate
// of 1, as both are set from that call's results.
void ModuleMatch::push_context(lua_State* state) const {
  lua_createtable(state, 0, 6);
  lua_newtable(state);
  lua_setfield(state, -2, "env");
  lua_pushstring(state, "Match");
  lua_setfield(state, -2, "execution_mode");
  lua_pushstring(state, id_.c_str());
  lua_setfield(state, -2, "match_id");
  lua_pushstring(state, "stand-in");
  lua_setfield(state, -2, "match_node");
  lua_pushstring(state, label_.c_str());
  lua_setfield(state, -2, "match_label");
  lua_pushnumber(state, tick_rate_);
  lua_setfield(state, -2, "match_tick_rate");
}

// Calls one handler function with context, dispatcher, tick and state, then whatever
// `push_arguments` adds, which must be exactly `extra_arguments` values. `results` must be at
// least 1, as the first is the new state. False means the match was not running, the handler
// failed, or it ended the match.
bool ModuleMatch::call_handler(const char* name, int extra_arguments,
                               const std::function<void(lua_State*)>& push_arguments, int results,
                               const std::function<void(lua_State*)>& read_results) {
  if (!running_) return false;
  bool ended = false;
  const bool ok = lua_.protect(name, [&](lua_State* state) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, handler_ref_);
    lua_getfield(state, -1, name);
    push_context(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, dispatcher_ref_);
    lua_pushnumber(state, static_cast<double>(tick_));
    lua_rawgeti(state, LUA_REGISTRYINDEX, state_ref_);
    push_arguments(state);
    lua_call(state, 4 + extra_arguments, results);
    // With three results above the handler table the top is 4, so the first result is at 4 - 3 + 1
    // = 2.
    const int first = lua_gettop(state) - results + 1;
    // A nil state is how a handler ends its match; the other results are then not read.
    if (lua_isnil(state, first)) {
      ended = true;
      return;
    }
    lua_pushvalue(state, first);
    // Writing to the same registry slot keeps `state_ref_` valid and lets go of the old state.
    lua_rawseti(state, LUA_REGISTRYINDEX, state_ref_);
    if (read_results) read_results(state);
  });
  if (!ok) {
    stop("its handler failed");
    return false;
  }
  if (ended) stop("its handler ended it");
  // This runs outside the protected call because each kick calls match_leave through a protected
  // call of its own, with a fresh budget. That call may stop the match as well.
  apply_kicks();
  return !ended;
}

void ModuleMatch::stop(const char* why) {
  if (!running_) return;
  running_ = false;
  log_info("Server module: match ", id_, " stopped: ", why);
}

bool ModuleMatch::join(const ModulePresence& presence) {
  bool allowed = false;
  const bool ok = call_handler(
      "match_join_attempt", 2,
      [&presence](lua_State* state) {
        push_presence(state, presence);
        lua_newtable(state);
      },
      3, [&allowed](lua_State* state) { allowed = lua_toboolean(state, -2) != 0; });
  if (!ok || !allowed) return false;
  // A session that joins again replaces its old entry, so no session is listed twice.
  forget_member(presence.session_id);
  members_.push_back(presence);
  call_handler(
      "match_join", 1,
      [&presence](lua_State* state) {
        lua_createtable(state, 1, 0);
        push_presence(state, presence);
        lua_rawseti(state, -2, 1);
      },
      1, nullptr);
  // match_join may have ended the match, so the answer is the state after it and not the earlier
  // verdict.
  return running_;
}

void ModuleMatch::leave(const ModulePresence& presence) {
  const auto member = std::find(members_.begin(), members_.end(), presence);
  if (member == members_.end()) return;
  // Removed before match_leave runs, so what the handler sends there no longer reaches this
  // player. It also lets nested kicks come to an end, since each one shrinks the list.
  members_.erase(member);
  call_handler(
      "match_leave", 1,
      [&presence](lua_State* state) {
        lua_createtable(state, 1, 0);
        push_presence(state, presence);
        lua_rawseti(state, -2, 1);
      },
      1, nullptr);
}

void ModuleMatch::loop(std::span<const ModuleMessage> messages) {
  call_handler(
      "match_loop", 1,
      [&messages](lua_State* state) {
        lua_createtable(state, static_cast<int>(messages.size()), 0);
        int at = 1;
        for (const ModuleMessage& message : messages) {
          lua_createtable(state, 0, 5);
          push_presence(state, message.sender);
          lua_setfield(state, -2, "sender");
          lua_pushnumber(state, static_cast<double>(message.op_code));
          lua_setfield(state, -2, "op_code");
          // An empty message has no `data` field, so the handler sees nil and not "".
          if (!message.data.empty()) {
            lua_pushlstring(state, message.data.data(), message.data.size());
            lua_setfield(state, -2, "data");
          }
          lua_pushboolean(state, 1);
          lua_setfield(state, -2, "reliable");
          lua_rawseti(state, -2, at++);
        }
      },
      1, nullptr);
  // The first loop sees the tick 0. The count goes on even when the match is stopped.
  ++tick_;
}

std::optional<std::string> ModuleMatch::signal(const std::string& data) {
  std::string answer;
  const bool ok = call_handler(
      "match_signal", 1,
      [&data](lua_State* state) { lua_pushlstring(state, data.data(), data.size()); }, 2,
      [&answer](lua_State* state) {
        if (lua_type(state, -1) == LUA_TSTRING) answer = lua_tostring(state, -1);
      });
  // No value means the match could not answer; an answer that is not a string comes back as empty
  // text.
  if (!ok) return std::nullopt;
  return answer;
}

void ModuleMatch::dispatch(ModuleSend send) {
  // No receivers stands for everyone who is a member now; the ids are written out at once, so a
  // later join does not get the message.
  if (send.to.empty()) {
    for (const ModulePresence& member : members_) send.to.push_back(member.session_id);
  } else {
    // As the server does, only members are sent to.
    std::erase_if(send.to, [this](const std::string& session) {
      return std::none_of(members_.begin(), members_.end(),
                          [&](const ModulePresence& p) { return p.session_id == session; });
    });
  }
  if (!send.to.empty()) sent_.push_back(std::move(send));
}

void ModuleMatch::kick(const ModulePresence& presence) {
  to_kick_.push_back(presence);
}

// Kicked players leave once the handler has returned, and the handler hears of it.
void ModuleMatch::apply_kicks() {
  // Taken out of the queue first, because leave runs match_leave, which may queue kicks and come
  // back into this function.
  std::vector<ModulePresence> kicks = std::move(to_kick_);
  to_kick_.clear();
  for (const ModulePresence& presence : kicks) {
    // Passes over a player queued twice or already removed by a nested kick.
    if (std::find(members_.begin(), members_.end(), presence) == members_.end()) continue;
    kicked_.push_back(presence);
    leave(presence);
  }
}

// Goes by session id alone, so an entry is found even if the user name differs.
void ModuleMatch::forget_member(const std::string& session_id) {
  std::erase_if(members_, [&](const ModulePresence& p) { return p.session_id == session_id; });
}

// Hands the list over and leaves an empty one, so each send is taken once.
std::vector<ModuleSend> ModuleMatch::take_sent() {
  return std::exchange(sent_, {});
}

std::vector<ModulePresence> ModuleMatch::take_kicked() {
  return std::exchange(kicked_, {});
}

}  // namespace vorlin
