// The coordinator of an online match, as far as the table needs it: whether the game on the
// table is an online one, whether this peer is the host, and the remote call that asks every
// other peer to run a method on its object with the same object path. The session, matchmaking
// and the match-state transport plug in through `set_transport`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.hpp"

namespace vorlin {

// An object that other peers may call through a remote call.
class CustomRpcReceiver {
 public:
  virtual ~CustomRpcReceiver() = default;
  // The only methods other peers may invoke on this object.
  virtual std::vector<std::string> _get_custom_rpc_methods() const = 0;
  // Runs one of those methods with the call's argument list. False, with nothing changed, when
  // the method is not offered or the list has the wrong length; a method refuses arguments of
  // the wrong kind itself, with a line on standard error.
  virtual bool call_custom_rpc(std::string_view method, const nlohmann::json& args) = 0;
};

class OnlineMatch : public Node {
 public:
  // Peer number 0 addresses every other peer.
  static constexpr int every_peer = 0;
  static constexpr int host_peer_id = 1;

  // What carries a remote call to the other peers: the addressed peer number, the target's
  // object path, the method and the argument list.
  using Transport = std::function<void(int peer, const std::string& node_path,
                                       const std::string& method, const nlohmann::json& args)>;

  OnlineMatch();

  // The match data; empty offline.
  nlohmann::json dict = nlohmann::json::object();
  // This peer's peer number; 0 while it has none.
  int my_peer_id = 0;
  // This peer's server session id; empty offline.
  std::string my_session_id;

  // Whether the table now shown was set up for online play; the table sets it at every set-up.
  bool is_online() const { return online_; }
  void set_online(bool online) { online_ = online; }

  bool is_network_server() const { return my_peer_id == host_peer_id; }
  const std::string& get_my_session_id() const { return my_session_id; }

  // Asks every other peer to call `method` with `args` on its object at `object`'s path.
  // Nothing is sent while the game is offline or no transport is installed.
  void custom_rpc(const Node& object, const std::string& method,
                  nlohmann::json args = nlohmann::json::array());
  // The same, addressed to the peer with that number (every_peer: all of them).
  void custom_rpc_id(const Node& object, int peer, const std::string& method,
                     nlohmann::json args = nlohmann::json::array());

  void set_transport(Transport transport) { transport_ = std::move(transport); }
  bool has_transport() const { return static_cast<bool>(transport_); }

 private:
  bool online_ = false;
  Transport transport_;
};

}  // namespace vorlin
