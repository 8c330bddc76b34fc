/*
 * Builds the table a Lua script gets from `require("nakama")` and answers its calls from C++.
 * Installing puts closures in `package.loaded`, so it has to happen before a script requires the
 * module. The closures carry a pointer to one NakamaStandIn, through which they reach the random
 * generator, the clock, the match callbacks, the storage and the registered hooks. Tables and JSON
 * text cross between Lua and C++ as nlohmann::json values. A call that fails ends in a Lua error
 * in the calling script.
 */
#include "game/arena/nakama_stand_in.hpp"

#include <cstdio>

#include "engine/io/log.hpp"
#include "game/arena/lua_json.hpp"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace vorlin {

namespace {

// The pointer is upvalue 1 of the running closure, placed there by install_nakama_stand_in; a
// function pushed without that upvalue must not call this.
NakamaStandIn& stand_in_of(lua_State* state) {
  return *static_cast<NakamaStandIn*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// The functions below raise Lua errors only once their C++ values are gone: each does its C++
// work in a helper that returns, then raises with a fixed message if that failed.

bool encode_top(lua_State* state, std::string& text, std::string& why) {
  nlohmann::json value;
  if (!read_json(state, 1, value, why)) return false;
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw an exception here, in the middle of a call from Lua.
  text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return true;
}

int json_encode(lua_State* state) {
  luaL_checkany(state, 1);
  bool ok = false;
  {
    std::string text, why;
    ok = encode_top(state, text, why);
    if (ok) lua_pushlstring(state, text.data(), text.size());
    // Lua copies the message onto its stack, so it outlives `why`, and the lua_error below raises
    // whatever is on top.
    if (!ok) lua_pushstring(state, ("json_encode: " + why).c_str());
  }
  if (!ok) return lua_error(state);
  return 1;
}

int json_decode(lua_State* state) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(state, 1, &size);
  bool ok = false;
  {
    // Passing false turns parse exceptions off: bad text gives a discarded value instead. The
    // explicit end pointer keeps zero bytes inside the text from cutting it short.
    const nlohmann::json value = nlohmann::json::parse(text, text + size, nullptr, false);
    ok = !value.is_discarded();
    if (ok) push_json(state, value);
  }
  if (!ok) return luaL_error(state, "json_decode: the text is not JSON");
  return 1;
}

int uuid_v4(lua_State* state) {
  const std::string id = draw_uuid_v4(stand_in_of(state).rng);
  lua_pushlstring(state, id.data(), id.size());
  return 1;
}

int time_ms(lua_State* state) {
  const NakamaStandIn& nk = stand_in_of(state);
  // Without a clock the time is 0. A Lua number is a double, which holds whole milliseconds
  // exactly up to 2^53.
  lua_pushnumber(state, nk.now_ms ? static_cast<double>(nk.now_ms()) : 0.0);
  return 1;
}

template <LogLevel level>
int logger(lua_State* state) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(state, 1, &size);
  write_log(level, std::string_view(text, size));
  return 0;
}

int match_create(lua_State* state) {
  NakamaStandIn& nk = stand_in_of(state);
  const char* module = luaL_checkstring(state, 1);
  bool ok = false;
  {
    nlohmann::json params;
    std::string why;
    // Parameters are optional: when absent or nil, `params` stays a JSON null and the match is
    // still made.
    ok = lua_isnoneornil(state, 2) || read_json(state, 2, params, why);
    // An unset callback and a failed creation both come out as an empty id, which is the one sign
    // of failure here.
    std::string id = ok && nk.match_create ? nk.match_create(module, params) : std::string();
    ok = !id.empty();
    if (ok) lua_pushlstring(state, id.data(), id.size());
  }
  if (!ok) return luaL_error(state, "match_create: the match could not be made");
  return 1;
}

int match_signal(lua_State* state) {
  NakamaStandIn& nk = stand_in_of(state);
  const char* id = luaL_checkstring(state, 1);
  const char* data = luaL_optstring(state, 2, "");
  bool ok = false;
  {
    // Only a missing answer counts as failure; an empty string is a valid reply and is returned to
    // the script.
    std::optional<std::string> answer = nk.match_signal ? nk.match_signal(id, data) : std::nullopt;
    ok = answer.has_value();
    if (ok) lua_pushlstring(state, answer->data(), answer->size());
  }
  if (!ok) return luaL_error(state, "failed to signal match: match not found");
  return 1;
}

// The storage functions take a list of objects, each named by collection, key and user (the
// system's when none is given, as the server does).
std::string storage_name(const nlohmann::json& object) {
  const auto text = [&object](const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  std::string user = text("user_id");
  if (user.empty()) user = "00000000-0000-0000-0000-000000000000";
  return text("collection") + "\n" + user + "\n" + text("key");
}

bool read_object_list(lua_State* state, nlohmann::json& list, std::string& why) {
  if (!read_json(state, 1, list, why)) return false;
  // An empty Lua table does not show whether it is a list or an object, so an empty object is
  // taken as an empty list.
  if (list.is_object() && list.empty()) list = nlohmann::json::array();
  if (!list.is_array()) {
    why = "expects a list of objects";
    return false;
  }
  for (const nlohmann::json& object : list) {
    if (!object.is_object() || !object.contains("collection") || !object.contains("key")) {
      why = "expects each object to name a collection and a key";
      return false;
    }
  }
  return true;
}

enum class StorageVerb { READ, WRITE, DELETE };

bool run_storage(lua_State* state, StorageVerb verb, std::string& why) {
  // A C++ exception must not travel through Lua's C frames, so it is turned into a message for
  // storage() to raise.
  try {
    nlohmann::json list;
    if (!read_object_list(state, list, why)) return false;
    StandInStorage& storage = *stand_in_of(state).storage;
    nlohmann::json answer = nlohmann::json::array();
    for (nlohmann::json& object : list) {
      const std::string name = storage_name(object);
      if (verb == StorageVerb::READ) {
        const auto found = storage.objects.find(name);
        // An object that is not stored is left out, so the answer can be shorter than the request:
        // asking for three with one missing returns two.
        if (found == storage.objects.end()) continue;
        nlohmann::json read = found->second;
        answer.push_back(std::move(read));
      } else if (verb == StorageVerb::WRITE) {
        if (!object.contains("value") || !object["value"].is_object()) {
          why = "expects each value to be a table";
          return false;
        }
        // One counter serves all objects: two writes to fresh storage get versions "1" and "2",
        // even under different names. The version is set before storing, so later reads return it
        // too.
        object["version"] = std::to_string(++storage.writes);
        storage.objects[name] = object;
        answer.push_back({{"collection", object["collection"]},
                          {"key", object["key"]},
                          {"version", object["version"]}});
      } else {
        storage.objects.erase(name);
      }
    }
    if (verb != StorageVerb::DELETE) push_json(state, answer);
    return true;
  } catch (const std::exception& error) {
    why = error.what();
    return false;
  }
}

// A Lua C function takes only the state, so the verb is a template argument, giving each verb a
// function of its own to register.
template <StorageVerb verb>
int storage(lua_State* state) {
  luaL_checktype(state, 1, LUA_TTABLE);
  bool ok = false;
  {
    std::string why;
    ok = run_storage(state, verb, why);
    if (!ok) lua_pushstring(state, ("storage: " + why).c_str());
  }
  if (!ok) return lua_error(state);
  // Deleting pushes no answer, so it must report zero results.
  return verb == StorageVerb::DELETE ? 0 : 1;
}

int register_matchmaker_matched(lua_State* state) {
  luaL_checktype(state, 1, LUA_TFUNCTION);
  NakamaStandIn& nk = stand_in_of(state);
  lua_pushvalue(state, 1);
  // Frees the earlier hook so that the last registration wins. At first the field holds LUA_NOREF,
  // which luaL_unref ignores.
  luaL_unref(state, LUA_REGISTRYINDEX, nk.matchmaker_matched);
  nk.matchmaker_matched = luaL_ref(state, LUA_REGISTRYINDEX);
  return 0;
}

int register_rpc(lua_State* state) {
  luaL_checktype(state, 1, LUA_TFUNCTION);
  const char* id = luaL_checkstring(state, 2);
  NakamaStandIn& nk = stand_in_of(state);
  lua_pushvalue(state, 1);
  const int ref = luaL_ref(state, LUA_REGISTRYINDEX);
  bool ok = true;
  try {
    // emplace leaves an existing entry untouched, so for a repeated id the old reference is
    // released and replaced by hand.
    auto [at, fresh] = nk.rpcs.emplace(id, ref);
    if (!fresh) {
      luaL_unref(state, LUA_REGISTRYINDEX, at->second);
      at->second = ref;
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return luaL_error(state, "register_rpc: out of memory");
  return 0;
}

}  // namespace

std::string draw_uuid_v4(RandomNumberGenerator& rng) {
  std::uint32_t words[4];
  for (std::uint32_t& word : words) word = rng.next_u32();
  // Overwrites only the top four bits of the third group: 0x12345678 becomes 0x12344678, printed
  // as 1234-4678.
  words[1] = (words[1] & 0xffff0fffu) | 0x00004000u;  // version 4
  // Fixes the top two bits to binary 10, so the fourth group starts with 8, 9, a or b: 0xffffffff
  // becomes 0xbfffffff.
  words[2] = (words[2] & 0x3fffffffu) | 0x80000000u;  // the RFC 4122 variant
  // 32 hex digits, 4 hyphens and the closing zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", words[0], words[1] >> 16,
                words[1] & 0xffffu, words[2] >> 16, words[2] & 0xffffu, words[3]);
  return text;
}

bool install_nakama_stand_in(LuaSandbox& sandbox, NakamaStandIn& stand_in) {
  return sandbox.protect("installing the nakama module", [&stand_in](lua_State* state) {
    const luaL_Reg functions[] = {{"json_encode", json_encode},
                                  {"json_decode", json_decode},
                                  {"uuid_v4", uuid_v4},
                                  {"time", time_ms},
                                  {"logger_debug", logger<LogLevel::INFO>},
                                  {"logger_info", logger<LogLevel::INFO>},
                                  {"logger_warn", logger<LogLevel::WARNING>},
                                  {"logger_error", logger<LogLevel::ERROR>},
                                  {"match_create", match_create},
                                  {"match_signal", match_signal},
                                  {"storage_read", storage<StorageVerb::READ>},
                                  {"storage_write", storage<StorageVerb::WRITE>},
                                  {"storage_delete", storage<StorageVerb::DELETE>},
                                  {"register_matchmaker_matched", register_matchmaker_matched},
                                  {"register_rpc", register_rpc}};
    lua_newtable(state);
    for (const luaL_Reg& function : functions) {
      // The closure takes this pointer as its upvalue and does not own it.
      lua_pushlightuserdata(state, &stand_in);
      lua_pushcclosure(state, function.func, 1);
      lua_setfield(state, -2, function.name);
    }
    // `require` looks in package.loaded first, so it returns this table without searching for a
    // file.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loaded");
    // The stack holds the new table, `package` and `loaded`, so -3 is the new table.
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "nakama");
  });
}

}  // namespace vorlin
