#include "game/arena/lua_sandbox.hpp"

#include <cstdlib>

#include "engine/io/log.hpp"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>
}

namespace vorlin {

namespace {

// How many instructions pass between two looks at the budget.
constexpr int INSTRUCTIONS_PER_LOOK = 1000;

struct ProtectedCall {
  LuaSandbox* sandbox;
  const std::function<void(lua_State*)>* body;
};

// An error outside any protected call would end the process; there is none, since every entry
// goes through protect(), but should one slip through it is logged before Lua aborts.
int on_panic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  log_error("Lua: unprotected error: ", message ? message : "(no message)");
  return 0;
}

// The libraries a match handler needs; no files, no processes, no debug hooks of its own.
void open_libraries(lua_State* state) {
  const luaL_Reg libraries[] = {{"", luaopen_base},
                                {LUA_LOADLIBNAME, luaopen_package},
                                {LUA_TABLIBNAME, luaopen_table},
                                {LUA_STRLIBNAME, luaopen_string},
                                {LUA_MATHLIBNAME, luaopen_math}};
  for (const luaL_Reg& library : libraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
  // Loading code from files or text stays with the host.
  for (const char* name : {"dofile", "loadfile", "load", "loadstring"}) {
    lua_pushnil(state);
    lua_setglobal(state, name);
  }
}

}  // namespace

LuaSandbox::LuaSandbox(LuaLimits limits) : limits_(limits) {
  state_ = lua_newstate(&LuaSandbox::allocate, this);
  if (!state_) {
    log_error("Lua: the interpreter could not be made");
    return;
  }
  lua_atpanic(state_, on_panic);
  lua_sethook(state_, &LuaSandbox::count_instructions, LUA_MASKCOUNT, INSTRUCTIONS_PER_LOOK);
  if (!protect("opening Lua's libraries", open_libraries)) {
    lua_close(state_);
    state_ = nullptr;
  }
}

LuaSandbox::~LuaSandbox() {
  if (state_) lua_close(state_);
}

void* LuaSandbox::allocate(void* self, void* block, std::size_t old_size, std::size_t new_size) {
  auto& sandbox = *static_cast<LuaSandbox*>(self);
  if (new_size == 0) {
    std::free(block);
    sandbox.used_ -= old_size;
    return nullptr;
  }
  if (new_size > old_size && sandbox.used_ + (new_size - old_size) > sandbox.limits_.memory_bytes)
    return nullptr;  // Lua raises "not enough memory" in the call that asked
  void* grown = std::realloc(block, new_size);
  if (!grown) return nullptr;
  sandbox.used_ = sandbox.used_ - old_size + new_size;
  return grown;
}

void LuaSandbox::count_instructions(lua_State* state, lua_Debug*) {
  void* self = nullptr;
  lua_getallocf(state, &self);
  auto& sandbox = *static_cast<LuaSandbox*>(self);
  sandbox.instructions_left_ -= INSTRUCTIONS_PER_LOOK;
  if (sandbox.instructions_left_ < 0) luaL_error(state, "the call ran past its instruction budget");
}

int LuaSandbox::run_protected(lua_State* state) {
  const auto& call = *static_cast<const ProtectedCall*>(lua_touserdata(state, 1));
  lua_pop(state, 1);
  (*call.body)(state);
  return 0;
}

bool LuaSandbox::protect(std::string_view what, const std::function<void(lua_State*)>& body) {
  if (!state_) {
    log_error("Lua: ", what, ": there is no interpreter");
    return false;
  }
  instructions_left_ = limits_.instructions_per_call;
  const int top = lua_gettop(state_);
  ProtectedCall call{this, &body};
  const int status = lua_cpcall(state_, &LuaSandbox::run_protected, &call);
  if (status != 0) {
    const char* message = lua_tostring(state_, -1);
    log_error("Lua: ", what, ": ", message ? message : "an error without a message");
  }
  lua_settop(state_, top);
  // What a failed call left behind (a runaway table) is given back at once, so the next call
  // has the whole allowance again.
  if (status != 0) lua_gc(state_, LUA_GCCOLLECT, 0);
  return status == 0;
}

bool LuaSandbox::set_module_folder(const std::filesystem::path& folder) {
  const std::string pattern = (folder / "?.lua").string();
  return protect("setting the module folder", [&pattern](lua_State* state) {
    lua_getglobal(state, "package");
    lua_pushstring(state, pattern.c_str());
    lua_setfield(state, -2, "path");
    lua_pushstring(state, "");
    lua_setfield(state, -2, "cpath");
  });
}

}  // namespace vorlin
