// A signed-in player's session against a real Nakama server, whose tokens live 60 seconds: the
// session is renewed before its token runs out, and a socket opened after that accepts it.
// Runs only when VORLIN_NAKAMA_HOST names a server (scripts/nakama_tests.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "engine/core/scene_tree.hpp"
#include "game/online/online.hpp"

using namespace vorlin;

namespace {

bool pump_for(SceneTree& tree, const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    tree.step(SceneTree::PHYSICS_DT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(RealServerSessionTest, ASessionOutlivesItsToken) {
  if (!std::getenv("VORLIN_NAKAMA_HOST"))
    GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
  SceneTree tree;
  auto& online =
      tree.add_singleton(std::make_unique<Online>(NakamaServerSettings::from_deployment()));
  std::random_device device;
  const std::string email = "life" + std::to_string(device()) + "@example.com";
  auto reply = online.get_nakama_client().authenticate_email(email, "password1", "", true);
  ASSERT_TRUE(pump_for(
      tree, [&] { return reply.done(); }, 10));
  ASSERT_FALSE(reply.result()->is_exception()) << reply.result()->error_message();
  online.set_nakama_session(reply.result());
  Task connecting = online.connect_nakama_socket();
  ASSERT_TRUE(pump_for(
      tree, [&] { return connecting.done(); }, 10));
  ASSERT_TRUE(online.is_nakama_socket_connected());

  const NakamaSessionPtr first = online.nakama_session();
  const double first_expiry = first->expire_time();
  ASSERT_LT(first_expiry - NakamaSession::now_unix_seconds(), 400.0)
      << "the server gives long tokens: this test is for its short ones";
  // Past the first token's end, the session is still good and the socket still open.
  ASSERT_TRUE(pump_for(
      tree, [&] { return NakamaSession::now_unix_seconds() > first_expiry + 3.0; },
      first_expiry - NakamaSession::now_unix_seconds() + 10.0));
  EXPECT_NE(online.nakama_session()->token(), first->token());
  EXPECT_FALSE(online.nakama_session()->is_expired());
  EXPECT_TRUE(online.is_nakama_socket_connected());
  EXPECT_EQ(online.connection_state(), ConnectionState::CONNECTED);

  // The server takes the renewed token for a new socket.
  auto fresh = online.get_nakama_client().create_socket();
  auto opened = fresh->connect(*online.nakama_session());
  ASSERT_TRUE(pump_for(
      tree, [&] { return opened.done(); }, 10));
  EXPECT_FALSE(opened.result().is_exception()) << opened.result().error->message;
  EXPECT_TRUE(fresh->is_connected_to_host());
  fresh->close();
}

}  // namespace
