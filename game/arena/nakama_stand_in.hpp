// The few functions of Nakama's `nakama` Lua module that the game's server module calls, for
// running that module outside the server: json_encode, json_decode, uuid_v4, the logger, time,
// match_create, match_signal, storage_read, storage_write, storage_delete,
// register_matchmaker_matched and register_rpc. What the module registers is kept here as
// references into the interpreter that loaded it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/random.hpp"
#include "game/arena/lua_sandbox.hpp"

namespace vorlin {

// The server's storage objects, shared by the module's interpreters: the value (a JSON object)
// of each collection, user and key.
struct StandInStorage {
  std::map<std::string, nlohmann::json, std::less<>> objects;
  // Values written so far, for a version each write changes.
  std::int64_t writes = 0;
};

struct NakamaStandIn {
  // Makes an authoritative match of `module` with `params`; its id, or empty when it failed.
  std::function<std::string(const std::string& module, const nlohmann::json& params)> match_create;
  // The match's answer to a signal; none when no such match runs.
  std::function<std::optional<std::string>(const std::string& id, const std::string& data)>
      match_signal;
  std::shared_ptr<StandInStorage> storage = std::make_shared<StandInStorage>();
  // Milliseconds since the epoch, as nk.time() gives them.
  std::function<std::int64_t()> now_ms;
  // uuid_v4 draws from here, so the same seed gives the same ids (and the same deals).
  RandomNumberGenerator rng;

  // Registry references of what the module registered (LUA_NOREF while none).
  int matchmaker_matched = -2;
  std::map<std::string, int, std::less<>> rpcs;
};

// Makes `require("nakama")` in `sandbox` give the stand-in's functions. `stand_in` must outlive
// the sandbox's use of them.
bool install_nakama_stand_in(LuaSandbox& sandbox, NakamaStandIn& stand_in);

// A version 4 UUID drawn from `rng`.
std::string draw_uuid_v4(RandomNumberGenerator& rng);

}  // namespace vorlin
