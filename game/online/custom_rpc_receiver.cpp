/*
 * Finds a receiver's table entry by exact name and runs its handler, and reads from an argument
 * list the client id that a rule compares.
 */
#include "game/online/custom_rpc_receiver.hpp"

#include <algorithm>

namespace vorlin {

std::optional<std::string> RemoteCallRule::subject_of(const nlohmann::json& args) const {
  if (!subject_) return std::nullopt;
  return subject_(args);
}

const RemoteMethod* CustomRpcReceiver::find_remote_method(std::string_view method) const {
  const auto it = std::find_if(methods_.begin(), methods_.end(),
                               [method](const RemoteMethod& m) { return m.name == method; });
  return it == methods_.end() ? nullptr : &*it;
}

// The entry's rule is not checked here, so the caller must have put the call through
// refuse_remote_call first.
bool CustomRpcReceiver::call_custom_rpc(std::string_view method, const nlohmann::json& args) const {
  const RemoteMethod* entry = find_remote_method(method);
  return entry && entry->run(args);
}

std::optional<std::string> first_argument_text(const nlohmann::json& args) {
  if (!args.is_array() || args.empty() || !args[0].is_string()) return std::nullopt;
  return args[0].get<std::string>();
}

}  // namespace vorlin
