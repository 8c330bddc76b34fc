// A TCP relay on 127.0.0.1 between the game and a real game server, which a test can cut as a
// player's network is cut: while it is down, every connection through it dies at once without a
// closing word and new ones are refused. It runs on its own context, which the test polls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vorlin {

class CutProxy {
 public:
  CutProxy(const std::string& host, std::uint16_t port);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  std::uint16_t port() const;
  void set_reachable(bool reachable);
  void poll();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace vorlin
