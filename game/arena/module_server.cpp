/*
 * Hosts the server's side of the modules in one interpreter and owns the matches, which each run
 * in an interpreter of their own. The constructor connects match creation and signals to this
 * object, then requires the modules of the folder in name order. Remote calls and the matchmaker
 * hook are found through registry references kept in `nakama_` and run as protected calls. All
 * interpreters share one storage.
 */
#include "game/arena/module_server.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "engine/io/log.hpp"
#include "game/arena/lua_json.hpp"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace vorlin {

namespace {

// Sorted because a directory is listed in no fixed order, and the modules should load in the same
// order each time. A folder that cannot be read is logged and gives no names.
std::vector<std::string> module_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".lua") names.push_back(entry.path().stem().string());
  }
  if (error) log_error("Server module: cannot read ", folder.string(), ": ", error.message());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The environment variable wins if it is set and not empty; then comes the source tree, if the
// build names one, and last a folder relative to the working directory.
std::filesystem::path server_module_folder() {
  if (const char* folder = std::getenv("VORLIN_SERVER_MODULES"); folder && *folder) return folder;
#ifdef VORLIN_SOURCE_DIR
  return std::filesystem::path(VORLIN_SOURCE_DIR) / "server";
#else
  return "server";
#endif
}

ModuleServer::ModuleServer(std::filesystem::path folder, std::uint64_t seed, LuaLimits limits)
    : folder_(std::move(folder)), limits_(limits), lua_(limits) {
  nakama_.rng.seed(seed);
  // Both callbacks are set before the modules load and hold `this`, so the server must stay at its
  // address while Lua can call them.
  nakama_.match_create = [this](const std::string& module, const nlohmann::json& params) {
    return create_match(module, params);
  };
  nakama_.match_signal = [this](const std::string& id, const std::string& data) {
    ModuleMatch* running = match(id);
    return running ? running->signal(data) : std::nullopt;
  };
  if (!lua_.set_module_folder(folder_) || !install_nakama_stand_in(lua_, nakama_)) return;
  const std::vector<std::string> names = module_names(folder_);
  loaded_ = !names.empty();
  if (names.empty()) log_error("Server module: no *.lua file in ", folder_.string());
  for (const std::string& name : names) {
    // The protected call stands before `&& loaded_`, so later modules still load after one fails,
    // while a single failure keeps the result false: true, false, true ends as false.
    loaded_ = lua_.protect("loading " + name, [&name](lua_State* state) {
      lua_getglobal(state, "require");
      lua_pushstring(state, name.c_str());
      lua_call(state, 1, 0);
    }) && loaded_;
  }
}

ModuleServer::~ModuleServer() = default;

// Gives the new match's id, or an empty string if its module did not load or match_init failed.
std::string ModuleServer::create_match(const std::string& module, const nlohmann::json& params) {
  std::string id = draw_uuid_v4(nakama_.rng) + ".";
  // Each match draws its seed from the server's generator, so the order of creation decides the
  // seeds. The sum is made in 64 bits: a draw of 4294967295 gives 4294967296 and does not wrap to
  // 0.
  ModuleMatchSettings settings{folder_, module, params, nakama_.rng.next_u32() + 1ull, limits_,
                               nakama_.storage};
  auto match = std::make_unique<ModuleMatch>(id, settings);
  // The failed match was never stored, so it is destroyed on return.
  if (!match->running()) return {};
  matches_[id] = std::move(match);
  return id;
}

// No value comes back when no hook is set, when the hook raised, or when it returned something
// other than a string.
std::optional<std::string> ModuleServer::matchmaker_matched(const std::vector<MatchedUser>& users) {
  if (nakama_.matchmaker_matched == LUA_NOREF) return std::nullopt;
  nlohmann::json list = nlohmann::json::array();
  for (const MatchedUser& user : users) {
    // The JSON library reads a list of pairs that start with a string as an object, so an entry is
    // {"presence": {...}, "properties": {...}}.
    list.push_back({{"presence",
                     {{"user_id", user.presence.user_id},
                      {"session_id", user.presence.session_id},
                      {"username", user.presence.username},
                      {"node", "stand-in"}}},
                    {"properties", user.string_properties}});
  }
  std::optional<std::string> id;
  const int hook = nakama_.matchmaker_matched;
  lua_.protect("the matchmaker hook", [&](lua_State* state) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, hook);
    // The hook's context is an empty table; the matched users are its second argument.
    lua_newtable(state);
    push_json(state, list);
    lua_call(state, 2, 1);
    if (lua_type(state, -1) == LUA_TSTRING) id = lua_tostring(state, -1);
  });
  return id;
}

std::optional<std::string> ModuleServer::rpc(const std::string& id, const std::string& payload) {
  return call_rpc(id, payload, nullptr);
}

std::optional<std::string> ModuleServer::rpc(const std::string& id, const std::string& payload,
                                             const ModulePresence& caller) {
  return call_rpc(id, payload, &caller);
}

// An unknown id, a raised error and an answer that is not a string all give no value; only the
// error is logged. Without a caller the context has no user fields, which lets the function tell a
// server call from a player's.
std::optional<std::string> ModuleServer::call_rpc(const std::string& id, const std::string& payload,
                                                  const ModulePresence* caller) {
  const auto found = nakama_.rpcs.find(id);
  if (found == nakama_.rpcs.end()) return std::nullopt;
  std::optional<std::string> answer;
  const int function = found->second;
  lua_.protect("the remote call " + id, [&](lua_State* state) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, function);
    lua_newtable(state);
    lua_pushstring(state, "rpc");
    lua_setfield(state, -2, "execution_mode");
    if (caller) {
      lua_pushstring(state, caller->user_id.c_str());
      lua_setfield(state, -2, "user_id");
      lua_pushstring(state, caller->username.c_str());
      lua_setfield(state, -2, "username");
      lua_pushstring(state, caller->session_id.c_str());
      lua_setfield(state, -2, "session_id");
    }
    // Pushed with its length, so zero bytes in the payload reach the function.
    lua_pushlstring(state, payload.data(), payload.size());
    lua_call(state, 2, 1);
    if (lua_type(state, -1) == LUA_TSTRING) answer = lua_tostring(state, -1);
  });
  return answer;
}

// A stopped match stays in `matches_` but is treated as unknown. The pointer still belongs to the
// map.
ModuleMatch* ModuleServer::match(const std::string& id) {
  const auto found = matches_.find(id);
  if (found == matches_.end() || !found->second->running()) return nullptr;
  return found->second.get();
}

}  // namespace vorlin
