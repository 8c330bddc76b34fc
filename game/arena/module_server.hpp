// The game server's module outside the server: loads every *.lua file of the module's folder as
// Nakama does at start, keeps the hooks and remote calls it registers, and runs the
// authoritative matches it creates (ModuleMatch). The headless arena and the tests drive it in
// place of a real Nakama, so they run the very code the server runs.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/arena/module_match.hpp"

namespace vorlin {

struct MatchedUser {
  ModulePresence presence;
  std::map<std::string, std::string> string_properties;
};

class ModuleServer {
 public:
  ModuleServer(std::filesystem::path folder, std::uint64_t seed, LuaLimits limits = {});
  ~ModuleServer();
  ModuleServer(const ModuleServer&) = delete;
  ModuleServer& operator=(const ModuleServer&) = delete;

  // Every file loaded and nothing failed.
  bool loaded() const { return loaded_; }
  // The matchmaker matched these players: the id of the authoritative match the module made
  // for them, or none when it left them to a relayed match (or failed).
  std::optional<std::string> matchmaker_matched(const std::vector<MatchedUser>& users);
  // A remote call the module registered; its answer, or none when there is no such call or it
  // failed.
  std::optional<std::string> rpc(const std::string& id, const std::string& payload);
  // The same, called by a signed-in player (the call's context names them).
  std::optional<std::string> rpc(const std::string& id, const std::string& payload,
                                 const ModulePresence& caller);
  // The match with that id, while it runs; nullptr otherwise.
  ModuleMatch* match(const std::string& id);

 private:
  std::string create_match(const std::string& module, const nlohmann::json& params);
  std::optional<std::string> call_rpc(const std::string& id, const std::string& payload,
                                      const ModulePresence* caller);

  std::filesystem::path folder_;
  LuaLimits limits_;
  LuaSandbox lua_;
  NakamaStandIn nakama_;
  bool loaded_ = false;
  std::map<std::string, std::unique_ptr<ModuleMatch>> matches_;
};

// The folder of the game's server module in the source tree, or VORLIN_SERVER_MODULES when set.
std::filesystem::path server_module_folder();

}  // namespace vorlin
