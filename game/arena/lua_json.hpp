// JSON values between nlohmann::json and Lua, as Nakama's json_encode and json_decode convert
// them: an object is a table with string keys, an array a table 1..n, null is nil, and a table
// with no element at 1 is an object (so an empty table is {}). Both run inside
// LuaSandbox::protect and bound the depth they descend to.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

extern "C" {
#include <lua5.1/lua.h>
}

namespace vorlin {

inline constexpr int LUA_JSON_DEEPEST = 64;

// Pushes `value`; raises a Lua error when it nests deeper than LUA_JSON_DEEPEST.
void push_json(lua_State* state, const nlohmann::json& value);

// The value at `index` as JSON; false, with the reason, for what JSON cannot hold (functions,
// endless numbers, nesting deeper than LUA_JSON_DEEPEST or a table inside itself).
bool read_json(lua_State* state, int index, nlohmann::json& out, std::string& why);

}  // namespace vorlin
