// How a game client reaches the loopback test server: its key and port on 127.0.0.1, plain HTTP.
#pragma once

#include "game/online/online.hpp"
#include "tests/support/fake_nakama_server.hpp"

namespace vorlin {

inline NakamaServerSettings loopback_settings(const FakeNakamaServer& server) {
  NakamaServerSettings settings;
  settings.server_key = server.server_key();
  settings.host = "127.0.0.1";
  settings.port = server.port();
  settings.scheme = "http";
  return settings;
}

}  // namespace vorlin
