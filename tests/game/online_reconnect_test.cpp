// Keeping a game-server session over the loopback server: the token renewed before it runs out,
// a lost socket opened again (and the player back in the match) soon after the network returns,
// the refresh token kept privately between runs, and a restarted program taken back to its match.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "game/online/online.hpp"
#include "game/online/online_match.hpp"
#include "game/runs_on.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"

using namespace vorlin;

namespace {

constexpr const char* PASSWORD = "password1";

std::filesystem::path own_folder() {
  auto dir = std::filesystem::temp_directory_path() /
             (std::string("vorlin_reconnect_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// One player's program: its tree with the session singleton (and the match coordinator), on a
// frame clock of its own.
struct Program {
  SceneTree tree;
  Online* online = nullptr;
  OnlineMatch* match = nullptr;
  std::vector<ConnectionState> states;

  Program(const FakeNakamaServer& server, std::optional<std::filesystem::path> file) {
    online = &tree.add_singleton(std::make_unique<Online>(loopback_settings(server), file));
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    online->connection_changed.connect([this](ConnectionState s) { states.push_back(s); });
  }
};

struct OnlineReconnectTest : ::testing::Test {
  std::unique_ptr<FakeNakamaServer> server;
  std::vector<std::unique_ptr<Program>> programs;
  double frame_dt = SceneTree::PHYSICS_DT;
  double game_time = 0.0;  // frame time since the start, the same on every program

  void start_server(FakeNakamaServer::Options options = {}) {
    server = std::make_unique<FakeNakamaServer>(options);
  }
  Program& add_program(std::optional<std::filesystem::path> file = std::nullopt) {
    programs.push_back(std::make_unique<Program>(*server, file));
    return *programs.back();
  }
  bool pump(const std::function<bool()>& done, double seconds = 5.0) {
    return pump_until(
        *server,
        [&] {
          game_time += frame_dt;
          for (auto& p : programs) p->tree.step(frame_dt);
        },
        done, seconds);
  }
  void sign_in(Program& p, const std::string& email) {
    auto reply = p.online->get_nakama_client().authenticate_email(email, PASSWORD, "", true);
    ASSERT_TRUE(pump([&] { return reply.done(); }));
    ASSERT_FALSE(reply.result()->is_exception()) << reply.result()->error_message();
    p.online->set_nakama_session(reply.result());
    Task connecting = p.online->connect_nakama_socket();
    ASSERT_TRUE(pump([&] { return connecting.done(); }));
    ASSERT_TRUE(p.online->is_nakama_socket_connected());
  }
  // Both players are matched and joined into one relayed match; its id.
  std::string match_two(Program& a, Program& b) {
    for (Program* p : {&a, &b})
      runs_on_by_itself(p->match->start_matchmaking(p->online->nakama_socket()));
    EXPECT_TRUE(pump([&] {
      return a.match->match_state() == MatchState::READY &&
             b.match->match_state() == MatchState::READY;
    }));
    return a.match->match_id();
  }
};

TEST_F(OnlineReconnectTest, ASessionOutlivesItsTokenAndOpensASocketAfterIt) {
  start_server({.token_life_seconds = 2.0});
  Program& p = add_program();
  sign_in(p, "ann@example.com");
  const std::string first_token = p.online->nakama_session()->token();
  const double first_expiry = p.online->nakama_session()->expire_time();

  // Well past the first token's end, on the wall clock the server judges by.
  ASSERT_TRUE(pump([&] { return NakamaSession::now_unix_seconds() > first_expiry + 0.5; }, 6.0));
  EXPECT_GE(server->refresh_count(), 1);
  EXPECT_NE(p.online->nakama_session()->token(), first_token);
  EXPECT_FALSE(p.online->nakama_session()->is_expired());
  EXPECT_EQ(p.online->connection_state(), ConnectionState::CONNECTED);

  // A socket opened now carries the renewed token, which the server accepts.
  server->drop_all_connections();
  ASSERT_TRUE(pump([&] { return p.states.size() >= 3; }));
  EXPECT_EQ(p.online->connection_state(), ConnectionState::CONNECTED);
  EXPECT_TRUE(p.online->is_nakama_socket_connected());
  EXPECT_EQ(server->open_socket_count(), 1);
}

// The network goes away for a while at several frame rates; each time, once it is back, both
// players have a socket again and are back in their match within 3 seconds of frame time.
TEST_F(OnlineReconnectTest, AfterAnOutageThePlayersAreBackInTheirMatchWithinThreeSeconds) {
  start_server();
  Program& ann = add_program();
  Program& bob = add_program();
  sign_in(ann, "ann@example.com");
  sign_in(bob, "bob@example.com");
  const std::string match_id = match_two(ann, bob);
  ASSERT_FALSE(match_id.empty());

  // What the coordinator does with a socket that came back: it goes into the same match.
  std::vector<Reply<NakamaResult<Match>>> rejoins;
  for (Program* p : {&ann, &bob})
    p->online->socket_reconnected.connect(
        [&rejoins, &match_id](const std::shared_ptr<NakamaSocket>& socket) {
          rejoins.push_back(socket->join_match(match_id));
        });

  struct Outage {
    double seconds;
    double fps;
  };
  const Outage outages[] = {{0.1, 60}, {0.7, 15}, {1.4, 144}, {3.1, 60}, {6.5, 30}, {2.2, 15}};
  std::vector<double> back_after, wall_after;
  for (const Outage& outage : outages) {
    SCOPED_TRACE(outage.seconds);
    frame_dt = 1.0 / outage.fps;
    rejoins.clear();
    server->set_reachable(false);
    const double lost_at = game_time;
    ASSERT_TRUE(pump([&] { return game_time - lost_at >= outage.seconds; }));
    for (Program* p : {&ann, &bob})
      EXPECT_EQ(p->online->connection_state(), ConnectionState::RECONNECTING);

    server->set_reachable(true);
    const double returned_at = game_time;
    const auto wall_start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump([&] {
      return rejoins.size() == 2 &&
             std::all_of(rejoins.begin(), rejoins.end(), [](auto& r) { return r.done(); });
    }));
    back_after.push_back(game_time - returned_at);
    wall_after.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
    EXPECT_LT(back_after.back(), 3.0);
    for (auto& rejoin : rejoins) EXPECT_FALSE(rejoin.result().is_exception());
    EXPECT_EQ(server->match_members(match_id).size(), 2u);
    for (Program* p : {&ann, &bob})
      EXPECT_EQ(p->online->connection_state(), ConnectionState::CONNECTED);
  }
  std::sort(back_after.begin(), back_after.end());
  std::sort(wall_after.begin(), wall_after.end());
  std::printf(
      "[ figure   ] back in the match after the network returned: median %.2f s of frame "
      "time (longest %.2f s), %.3f s of wall time\n",
      back_after[back_after.size() / 2], back_after.back(), wall_after[wall_after.size() / 2]);
}

TEST_F(OnlineReconnectTest, ASocketClosedOnPurposeOrAServerThatIsGoneIsNotReopened) {
  start_server();
  Program& p = add_program();
  sign_in(p, "ann@example.com");
  p.online->nakama_socket()->close();
  ASSERT_TRUE(pump([&] { return p.online->connection_state() == ConnectionState::OFFLINE; }));
  int frames = 0;
  ASSERT_TRUE(pump([&] { return ++frames > 60; }));
  EXPECT_EQ(server->open_socket_count(), 0);

  // A server that has gone away is tried again and again, the old socket kept meanwhile.
  Program& q = add_program();
  sign_in(q, "bob@example.com");
  LogCapture log;
  server->stop();
  frames = 0;
  ASSERT_TRUE(pump([&] { return ++frames > 600; }));
  EXPECT_EQ(q.online->connection_state(), ConnectionState::RECONNECTING);
  EXPECT_NE(q.online->nakama_socket(), nullptr);
  EXPECT_FALSE(q.online->is_nakama_socket_connected());
  // Ten seconds of frames: with the pauses growing to two seconds, a handful of tries.
  const auto tries = log.count(LogLevel::WARNING);
  EXPECT_GE(tries, 4u);
  EXPECT_LE(tries, 9u);
}

TEST_F(OnlineReconnectTest, ARefreshTokenThatRunsOutEndsTheSessionOnlyWhenTheSocketIsLost) {
  start_server({.token_life_seconds = 2.0, .refresh_life_seconds = 1.0});
  const auto dir = own_folder();
  Program& p = add_program(dir / "session.json");
  sign_in(p, "ann@example.com");
  EXPECT_TRUE(std::filesystem::exists(dir / "session.json"));
  const double expiry = p.online->nakama_session()->expire_time();
  LogCapture log;
  ASSERT_TRUE(pump([&] { return NakamaSession::now_unix_seconds() > expiry + 0.2; }, 6.0));
  // The refusal came, and play would go on: the open socket outlives its token.
  EXPECT_TRUE(log.contains("can no longer be renewed", LogLevel::ERROR));
  EXPECT_EQ(p.online->connection_state(), ConnectionState::CONNECTED);
  EXPECT_FALSE(std::filesystem::exists(dir / "session.json")) << "a useless token is not kept";

  server->drop_all_connections();
  ASSERT_TRUE(pump([&] { return p.online->connection_state() == ConnectionState::GONE; }));
  EXPECT_EQ(server->open_socket_count(), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(OnlineReconnectTest, TheKeptSessionIsPrivateAndTakesARestartedProgramBackToItsMatch) {
  start_server();
  const auto dir = own_folder();
  std::string match_id, refresh_token, token;
  std::filesystem::path file;
  {
    Program& ann = add_program(dir / "ann.json");
    Program& bob = add_program(dir / "bob.json");
    sign_in(ann, "ann@example.com");
    sign_in(bob, "bob@example.com");
    match_id = match_two(ann, bob);
    // Play starts (the host's coordinator says so); the host's file names the match from then.
    const bool ann_hosts = ann.match->is_network_server();
    Program& host = ann_hosts ? ann : bob;
    file = dir / (ann_hosts ? "ann.json" : "bob.json");
    refresh_token = host.online->nakama_session()->refresh_token();
    token = host.online->nakama_session()->token();
    host.match->start_playing();
    ASSERT_TRUE(pump([&] { return read_saved_session(file)->match_id == match_id; }));
    // The program stops without leaving (a crash).
    std::erase_if(programs, [&](auto& p) { return p.get() == &host; });
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = *read_file(file);
  EXPECT_NE(text.find(refresh_token), std::string::npos);
  EXPECT_EQ(text.find(PASSWORD), std::string::npos);
  EXPECT_EQ(text.find(token), std::string::npos) << "the short-lived token is not kept";

  // It starts again.
  Program& again = add_program(file);
  EXPECT_EQ(again.online->match_to_rejoin(), match_id);
  std::string asked_for;
  std::shared_ptr<NakamaSocket> given;
  again.online->rejoin_requested.connect(
      [&](const std::shared_ptr<NakamaSocket>& socket, const std::string& id) {
        given = socket;
        asked_for = id;
      });
  auto rejoining = again.online->rejoin_saved_match();
  ASSERT_TRUE(pump([&] { return rejoining.done(); }));
  EXPECT_EQ(rejoining.result(), std::nullopt);
  EXPECT_EQ(asked_for, match_id);
  ASSERT_NE(given, nullptr);
  EXPECT_TRUE(given->is_connected_to_host());
  EXPECT_EQ(again.online->connection_state(), ConnectionState::CONNECTED);
  auto join = given->join_match(match_id);
  ASSERT_TRUE(pump([&] { return join.done(); }));
  EXPECT_FALSE(join.result().is_exception());

  // Against a server that no longer knows the token, the kept session is forgotten.
  start_server();
  programs.clear();
  ASSERT_TRUE(
      write_saved_session(file, {loopback_settings(*server).address(), refresh_token, match_id}));
  Program& elsewhere = add_program(file);
  auto refused = elsewhere.online->rejoin_saved_match();
  ASSERT_TRUE(pump([&] { return refused.done(); }));
  ASSERT_TRUE(refused.result().has_value());
  EXPECT_NE(refused.result()->find("sign in"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(elsewhere.online->match_to_rejoin().empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
