/*
 * Copies values between JSON trees and the Lua stack, going one call deeper for each nested table.
 * Pushing leaves exactly one Lua value on the stack; reading leaves the stack as it was when it
 * returns and builds its result in `out`. Trouble is told in two ways: pushing raises a Lua error,
 * so it needs a protected call around it, while reading returns false and hands up `why` from the
 * level that failed.
 */
#include "game/arena/lua_json.hpp"

#include <cmath>
#include <cstdint>

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace vorlin {

namespace {

void push_value(lua_State* state, const nlohmann::json& value, int depth) {
  if (depth > LUA_JSON_DEEPEST) luaL_error(state, "JSON nested too deep");
  // A level keeps its table, and for an object the key too, on the stack while the child is built,
  // so room is asked for at every depth.
  luaL_checkstack(state, 4, "JSON nested too deep");
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      lua_createtable(state, 0, static_cast<int>(value.size()));
      for (const auto& [key, member] : value.items()) {
        if (member.is_null()) continue;
        lua_pushlstring(state, key.data(), key.size());
        push_value(state, member, depth + 1);
        lua_rawset(state, -3);
      }
      return;
    case nlohmann::json::value_t::array: {
      lua_createtable(state, static_cast<int>(value.size()), 0);
      int at = 1;
      for (const nlohmann::json& element : value) {
        push_value(state, element, depth + 1);
        // `at` moves on for null elements too, so later ones keep their place: [1, null, 3] fills
        // 1 and 3 and leaves 2 nil.
        lua_rawseti(state, -2, at++);
      }
      return;
    }
    case nlohmann::json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      lua_pushlstring(state, text.data(), text.size());
      return;
    }
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(state, value.get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(state, value.get<double>());
      return;
    default:
      lua_pushnil(state);
      return;
  }
}

// Whole numbers become JSON integers, so a table key 5 is written "5" and not "5.0"; 1e19 is past
// the bound and stays floating.
nlohmann::json number_json(double number) {
  constexpr double LARGEST_WHOLE = 9.2e18;  // inside what int64 holds
  if (number == std::floor(number) && std::fabs(number) < LARGEST_WHOLE)
    return static_cast<std::int64_t>(number);
  return number;
}

bool read_value(lua_State* state, int index, nlohmann::json& out, std::string& why, int depth) {
  if (depth > LUA_JSON_DEEPEST) {
    why = "nested too deep (or a table inside itself)";
    return false;
  }
  // Made absolute because the pushes below would shift what a relative index means: with five
  // values on the stack, -1 becomes 5.
  if (index < 0) index = lua_gettop(state) + index + 1;
  switch (lua_type(state, index)) {
    case LUA_TNIL:
      out = nullptr;
      return true;
    case LUA_TBOOLEAN:
      out = lua_toboolean(state, index) != 0;
      return true;
    case LUA_TNUMBER: {
      const double number = lua_tonumber(state, index);
      if (!std::isfinite(number)) {
        why = "a number that is not finite";
        return false;
      }
      out = number_json(number);
      return true;
    }
    case LUA_TSTRING: {
      std::size_t size = 0;
      const char* text = lua_tolstring(state, index, &size);
      out = std::string(text, size);
      return true;
    }
    case LUA_TTABLE:
      break;
    default:
      why = std::string("a value of type ") + lua_typename(state, lua_type(state, index));
      return false;
  }
  if (!lua_checkstack(state, 4)) {
    why = "nested too deep";
    return false;
  }
  const std::size_t length = lua_objlen(state, index);
  // A length above 0 makes an array, and string keys beside it are left out: {10, 20, x = 1} gives
  // [10, 20].
  if (length > 0) {
    out = nlohmann::json::array();
    for (std::size_t i = 1; i <= length; ++i) {
      lua_rawgeti(state, index, static_cast<int>(i));
      nlohmann::json element;
      const bool ok = read_value(state, -1, element, why, depth + 1);
      lua_pop(state, 1);
      if (!ok) return false;
      out.push_back(std::move(element));
    }
    return true;
  }
  out = nlohmann::json::object();
  lua_pushnil(state);
  while (lua_next(state, index) != 0) {
    std::string key;
    // The type is tested first because lua_tolstring would turn a number key into a string in
    // place, which confuses lua_next.
    if (lua_type(state, -2) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* text = lua_tolstring(state, -2, &size);
      key.assign(text, size);
    } else if (lua_type(state, -2) == LUA_TNUMBER) {
      key = number_json(lua_tonumber(state, -2)).dump();
    } else {
      // Keys of other types are dropped with their value; the key itself stays on the stack for
      // lua_next to go on from.
      lua_pop(state, 1);
      continue;
    }
    nlohmann::json member;
    if (!read_value(state, -1, member, why, depth + 1)) {
      lua_pop(state, 2);
      return false;
    }
    lua_pop(state, 1);
    out[key] = std::move(member);
  }
  return true;
}

}  // namespace

void push_json(lua_State* state, const nlohmann::json& value) {
  push_value(state, value, 0);
}

bool read_json(lua_State* state, int index, nlohmann::json& out, std::string& why) {
  // A C++ exception must not unwind through Lua's C frames, so it ends here as a reason.
  try {
    return read_value(state, index, out, why, 0);
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

}  // namespace vorlin
