// One Lua 5.1 interpreter with bounds: the memory it may hold and the instructions one call may
// run. Every entry into Lua is a protected call; a Lua error, a runaway loop or memory running
// out comes back as false with a line on standard error, never as a C++ exception or a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

extern "C" {
#include <lua5.1/lua.h>
}

namespace vorlin {

struct LuaLimits {
  std::size_t memory_bytes = std::size_t{64} << 20;
  std::int64_t instructions_per_call = 20'000'000;
};

class LuaSandbox {
 public:
  explicit LuaSandbox(LuaLimits limits = {});
  ~LuaSandbox();
  LuaSandbox(const LuaSandbox&) = delete;
  LuaSandbox& operator=(const LuaSandbox&) = delete;

  // False when the interpreter could not be made; every call then fails.
  bool usable() const { return state_ != nullptr; }
  lua_State* state() const { return state_; }

  // `require` finds modules as `<folder>/<name>.lua`.
  bool set_module_folder(const std::filesystem::path& folder);

  // Runs `body` in protected mode with the instruction budget renewed: it may push, call Lua
  // (lua_call) and raise Lua errors. `body` must leave no C++ object that owns memory alive
  // across a call that can raise. False, with "<what>: <Lua's message>", when it raised.
  bool protect(std::string_view what, const std::function<void(lua_State*)>& body);

  std::size_t memory_used() const { return used_; }

 private:
  static void* allocate(void* self, void* block, std::size_t old_size, std::size_t new_size);
  static void count_instructions(lua_State* state, lua_Debug* debug);
  static int run_protected(lua_State* state);

  LuaLimits limits_;
  std::size_t used_ = 0;
  std::int64_t instructions_left_ = 0;
  lua_State* state_ = nullptr;
};

}  // namespace vorlin
