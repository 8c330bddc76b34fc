// The server-session singleton against the loopback server: one client, sessions replacing
// each other with their sockets, the socket's connection steps, and the deployment settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/core/scene_tree.hpp"
#include "engine/io/base64.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "game/online/online.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"

using namespace vorlin;

namespace {

// Signs in and opens the socket the way the sign-in screen does: two waits for the server.
class SignInProbe : public Node {
 public:
  explicit SignInProbe(Online& online) : Node("SignInProbe"), online_(online) {}
  // Set at the end of sign_in whether or not the server accepted the player, so a wait on it ends
  // after a refused sign-in too.
  bool finished = false;

  // A coroutine: the call returns at its first wait and the rest runs in later frames. The strings
  // are taken by value because the coroutine then holds its own copies, while references to the
  // caller's temporaries would dangle after the first co_await.
  Task sign_in(std::string email, std::string password, bool create) {
    auto reply = online_.get_nakama_client().authenticate_email(email, password, "", create);
    NakamaSessionPtr session = co_await reply;
    // A refused sign-in is stored as well: its session carries the error message, which the failed
    // sign-in test reads back from the singleton.
    online_.set_nakama_session(session);
    if (!session->is_exception()) {
      Task connecting = online_.connect_nakama_socket();
      co_await connecting;
    }
    finished = true;
  }

 private:
  Online& online_;
};

// Members are destroyed in reverse order, so the tree, and the Online singleton it owns, goes
// before the server it talks to. The server must also come first because the constructor takes the
// settings from it.
struct OnlineSessionTest : ::testing::Test {
  FakeNakamaServer server;
  SceneTree tree;
  // Borrowed: the tree owns the singleton, so this pointer is good for as long as the tree lives.
  Online* online = nullptr;

  OnlineSessionTest() {
    online = &tree.add_singleton(std::make_unique<Online>(loopback_settings(server)));
  }

  // Runs server and tree together until the condition holds. ASSERT_TRUE needs a function
  // returning void, and on a timeout it returns from this helper alone: the calling test carries
  // on with its next line.
  template <class Pred>
  void pump(Pred done, double seconds = 5.0) {
    ASSERT_TRUE(pump_until(
        server, [&] { tree.step(SceneTree::PHYSICS_DT); }, done, seconds));
  }
  // Signs in through a probe node and returns once the probe has finished, with the socket step
  // included when the session was accepted. Pass create as false to use an account that exists
  // already or to provoke a refusal.
  SignInProbe& sign_in(const std::string& email, bool create = true) {
    auto owned = std::make_unique<SignInProbe>(*online);
    // Taken before the move below: afterwards the owning pointer is empty, but the node stays at
    // the same address inside the tree.
    SignInProbe& probe = *owned;
    tree.root().add_child(std::move(owned));
    probe.sign_in(email, "password1", create);
    pump([&] { return probe.finished; });
    return probe;
  }
};

// Builds a three-part token whose middle part holds the claims, with exp in Unix seconds.
// to_string writes a double with six decimals, so 1000.0 becomes "exp":1000.000000. The signature
// is a fixed word, so such a token suits code that reads the claims without checking who signed
// them.
std::string token_expiring_at(double exp) {
  auto url = [](std::string text) {
    // Tokens use the URL form of base64: '-' and '_' stand in for '+' and '/', and the padding at
    // the end is dropped.
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
  };
  const std::string claims = R"({"uid":"u1","usn":"old","exp":)" + std::to_string(exp) + "}";
  return "e30." + url(base64_encode(claims)) + ".sig";
}

TEST_F(OnlineSessionTest, OneClientKeepsTheSettingsItWasMadeWith) {
  NakamaClient& first = online->get_nakama_client();
  // Changed after the client was made, so it must have no effect: the second call returns the same
  // object, still on the loopback server's port.
  online->nakama_port = 1;
  EXPECT_EQ(&online->get_nakama_client(), &first);
  EXPECT_EQ(first.port(), server.port());
}

TEST_F(OnlineSessionTest, SignInRaisesTheSessionAndSocketNotifications) {
  int changed = 0, connected = 0;
  std::shared_ptr<NakamaSocket> announced;
  // The handlers are connected before the sign-in, since a signal raised earlier would go
  // uncounted.
  online->session_changed.connect([&](const NakamaSessionPtr&) { ++changed; });
  online->session_connected.connect([&](const NakamaSessionPtr&) { ++connected; });
  online->socket_connected.connect([&](const std::shared_ptr<NakamaSocket>& s) { announced = s; });
  sign_in("ann@example.com");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(connected, 1);
  ASSERT_NE(online->nakama_socket(), nullptr);
  // The very object that was announced is the one stored, not a second socket to the same server.
  EXPECT_EQ(announced, online->nakama_socket());
  EXPECT_TRUE(online->is_nakama_socket_connected());
  EXPECT_EQ(server.open_socket_count(), 1);
}

TEST_F(OnlineSessionTest, AFailedSignInIsStoredButNotConnected) {
  int changed = 0, connected = 0;
  online->session_changed.connect([&](const NakamaSessionPtr&) { ++changed; });
  online->session_connected.connect([&](const NakamaSessionPtr&) { ++connected; });
  // With create off and no such account on a fresh server, the sign-in is refused; session_changed
  // still fires once, session_connected does not.
  sign_in("nobody@example.com", false);
  ASSERT_NE(online->nakama_session(), nullptr);
  EXPECT_EQ(online->nakama_session()->error_message(), "User account not found.");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(connected, 0);
}

TEST_F(OnlineSessionTest, ExpiredSessionIsChangedButNotConnected) {
  // An expiry of 1000 seconds after the start of 1970 is long past, whatever the clock of the
  // machine says.
  auto expired = NakamaSession::from_tokens(token_expiring_at(1000.0), "", false);
  ASSERT_TRUE(expired);
  int changed = 0, connected = 0;
  online->session_changed.connect([&](const NakamaSessionPtr&) { ++changed; });
  online->session_connected.connect([&](const NakamaSessionPtr&) { ++connected; });
  // Nothing is pumped after this call, so both counts show what storing the session does by
  // itself, before another frame runs.
  online->set_nakama_session(std::make_shared<const NakamaSession>(*expired));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(connected, 0);
}

TEST_F(OnlineSessionTest, SigningInAgainClosesTheOldSocketAndAllowsANewOne) {
  sign_in("ann@example.com");
  // This shared pointer keeps the old socket alive after the singleton lets go of it, so that its
  // closed signal and its state can still be checked.
  auto first = online->nakama_socket();
  int first_closed = 0;
  first->closed.connect([&] { ++first_closed; });

  auto& probe = sign_in("ann@example.com", false);
  EXPECT_TRUE(probe.finished);
  // The new sign-in may finish before the old socket's closing does, hence a wait here, and
  // another below until the server too counts one socket.
  pump([&] { return first_closed == 1; });
  ASSERT_NE(online->nakama_socket(), nullptr);
  EXPECT_NE(online->nakama_socket(), first);
  EXPECT_FALSE(first->is_connected_to_host());
  EXPECT_TRUE(online->is_nakama_socket_connected());
  pump([&] { return server.open_socket_count() == 1; });
}

TEST_F(OnlineSessionTest, ConnectingTwiceOpensOneSocket) {
  // Signs in without the probe, which would open a socket itself and leave no first connection to
  // start by hand.
  auto reply =
      online->get_nakama_client().authenticate_email("ann@example.com", "password1", "", true);
  pump([&] { return reply.done(); });
  online->set_nakama_session(reply.result());
  int announced = 0;
  online->socket_connected.connect([&](const std::shared_ptr<NakamaSocket>&) { ++announced; });

  Task first = online->connect_nakama_socket();
  EXPECT_TRUE(online->is_nakama_socket_connecting());
  Task second = online->connect_nakama_socket();
  EXPECT_TRUE(second.done());  // returned at once
  // The socket is stored when its opening has ended, not when it begins; until then the connecting
  // flag is what turns the second call away.
  EXPECT_EQ(online->nakama_socket(), nullptr);
  pump([&] { return first.done(); });
  EXPECT_EQ(announced, 1);
  Task third = online->connect_nakama_socket();  // a socket is stored: nothing happens
  EXPECT_TRUE(third.done());
  // One more frame, so that an announcement wrongly raised by the third call would have the chance
  // to be counted.
  tree.step(SceneTree::PHYSICS_DT);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(server.open_socket_count(), 1);
}

TEST_F(OnlineSessionTest, ASocketThatFailedIsStoredAndReportsItself) {
  auto expired = NakamaSession::from_tokens(token_expiring_at(1000.0), "", false);
  // An expired session can still be stored and used for a connection attempt; it is the server
  // that turns the socket down, with the 401 looked for in the log.
  online->set_nakama_session(std::make_shared<const NakamaSession>(*expired));
  LogCapture log;
  Task connect = online->connect_nakama_socket();
  // The task finishes on failure as well as on success, so the outcome has to be read from the
  // socket and the log.
  pump([&] { return connect.done(); });
  ASSERT_NE(online->nakama_socket(), nullptr);
  EXPECT_FALSE(online->is_nakama_socket_connected());
  EXPECT_TRUE(log.contains("HTTP 401", LogLevel::ERROR));
}

TEST_F(OnlineSessionTest, ServerMessagesArriveWhileThePauseLasts) {
  sign_in("ann@example.com");
  tree.set_paused(true);
  // Asked for after the pause began: the reply can only come in if the paused tree's frames still
  // poll the connection.
  auto pong = online->nakama_socket()->ping();
  pump([&] { return pong.done(); });
  EXPECT_FALSE(pong.result().is_exception());
}

TEST_F(OnlineSessionTest, ALostSocketStaysStoredWhileANewOneIsSought) {
  sign_in("ann@example.com");
  int closed = 0;
  online->nakama_socket()->closed.connect([&] { ++closed; });
  server.stop();
  pump([&] { return closed == 1; });
  EXPECT_FALSE(online->is_nakama_socket_connected());
  // Code holding on to the stored socket does not find null during the search, so a null check
  // does not tell whether the connection is up; is_nakama_socket_connected does.
  EXPECT_NE(online->nakama_socket(), nullptr);
  EXPECT_EQ(online->connection_state(), ConnectionState::RECONNECTING);
}

TEST(OnlineTeardownTest, ASocketHeldElsewhereOutlivesTheSingletonSafely) {
  FakeNakamaServer server;
  // Declared outside the inner block so that the socket and the open request outlive the tree.
  std::shared_ptr<NakamaSocket> kept;
  Reply<NakamaAck> pending;
  {
    SceneTree tree;
    auto& online = tree.add_singleton(std::make_unique<Online>(
        NakamaServerSettings{server.server_key(), "127.0.0.1", server.port(), "http", ""}));
    auto reply =
        online.get_nakama_client().authenticate_email("a@example.com", "password1", "", true);
    auto step = [&] { tree.step(SceneTree::PHYSICS_DT); };
    ASSERT_TRUE(pump_until(server, step, [&] { return reply.done(); }));
    online.set_nakama_session(reply.result());
    Task connect = online.connect_nakama_socket();
    ASSERT_TRUE(pump_until(server, step, [&] { return connect.done(); }));
    kept = online.nakama_socket();
    // With the server silent, the ping below is still unanswered when the block ends and the
    // singleton is destroyed.
    server.set_answering(false);
    pending = kept->ping();
  }
  // The tree, and the singleton with it, is gone; the socket still works on its own context.
  kept->close();
  kept.reset();
  // These turns run the server alone; with the tree gone nothing drives the client's side, so the
  // reply stays open.
  for (int i = 0; i < 10; ++i) server.poll();
  EXPECT_FALSE(pending.done());  // nobody polls the client's context any more
}

// Sets environment variables for one test and puts the former values back afterwards.
class EnvGuard {
 public:
  // Sets the variable, or removes it when value is nullopt.
  void set(const std::string& name, const std::optional<std::string>& value) {
    // The value is saved at the first change alone. The settings fixture clears VORLIN_NAKAMA_HOST
    // and a test then sets it; saving again would record the cleared state and lose the one from
    // before the test.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      // Copied into a string, because the pointer getenv returns may stop being valid once the
      // environment is changed.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  // A nullopt entry means the variable was not set before and is to be removed again; a name
  // without an entry was not touched.
  std::map<std::string, std::optional<std::string>> saved_;
};

struct ServerSettingsTest : ::testing::Test {
  // Declared before dir, so it is destroyed last: the folder is removed first, then the
  // environment is put back.
  EnvGuard env;
  // One folder per test: ctest may run the tests side by side.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              (std::string("vorlin_online_settings_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ServerSettingsTest() {
    // A run that was cut short may have left its files here, and they would be read as settings.
    std::filesystem::remove_all(dir);
    env.set("VORLIN_DATA_DIR", dir.string());
    // Both folders and the five variables cleared below are redirected, so the settings of the
    // machine running the tests cannot change the results.
    env.set("VORLIN_SYSTEM_CONFIG_DIR", (dir / "etc").string());
    for (const char* name : {"VORLIN_NAKAMA_SERVER_KEY", "VORLIN_NAKAMA_HOST", "VORLIN_NAKAMA_PORT",
                             "VORLIN_NAKAMA_SCHEME", "VORLIN_NAKAMA_CA_FILE"})
      env.set(name, std::nullopt);
  }
  ~ServerSettingsTest() override { std::filesystem::remove_all(dir); }
};

TEST_F(ServerSettingsTest, DefaultsFileAndEnvironmentInThatOrder) {
  auto defaults = NakamaServerSettings::from_deployment();
  EXPECT_EQ(defaults.port, 7350);
  EXPECT_EQ(defaults.scheme, "https");
  EXPECT_EQ(defaults.server_key, "");

  ASSERT_TRUE(write_file_atomic(
      dir / "nakama_settings.json",
      R"({"server_key":"filekey000","host":"games.example.org","port":443,"scheme":"http"})"));
  auto from_file = NakamaServerSettings::from_deployment();
  EXPECT_EQ(from_file.server_key, "filekey000");
  EXPECT_EQ(from_file.host, "games.example.org");
  EXPECT_EQ(from_file.port, 443);
  EXPECT_EQ(from_file.scheme, "http");

  // Only the key and the port are set here, so the host must still be the file's: each value is
  // layered by itself, not the source as a whole.
  env.set("VORLIN_NAKAMA_SERVER_KEY", "envkey0000");
  env.set("VORLIN_NAKAMA_PORT", "7351");
  auto from_env = NakamaServerSettings::from_deployment();
  EXPECT_EQ(from_env.server_key, "envkey0000");
  EXPECT_EQ(from_env.port, 7351);
  EXPECT_EQ(from_env.host, "games.example.org");
}

TEST_F(ServerSettingsTest, TheSystemDefaultsComeFirstAndThePlayersFileOverridesThem) {
  // A commented system-wide file with no server in it names none.
  ASSERT_TRUE(write_file_atomic(dir / "etc" / "nakama_settings.json",
                                R"({"_comment":"Name your server here.","host":"","port":7350})"));
  LogCapture log;
  // An empty host counts as none: the file gives a port, yet the settings are not configured.
  EXPECT_FALSE(NakamaServerSettings::from_deployment().configured);
  EXPECT_EQ(log.count(LogLevel::ERROR), 0u) << "the comment is no fault";

  ASSERT_TRUE(write_file_atomic(
      dir / "etc" / "nakama_settings.json",
      R"({"_comment":"Site default.","host":"games.example.org","server_key":"sitekey000"})"));
  auto from_system = NakamaServerSettings::from_deployment();
  EXPECT_TRUE(from_system.configured);
  EXPECT_EQ(from_system.host, "games.example.org");
  EXPECT_EQ(from_system.server_key, "sitekey000");

  // What the sign-in screen saves overrides the site's file, key by key.
  NakamaServerSettings own = from_system;
  // A copy of the site's settings with two values changed, so the host and key expected further
  // down are the same in both files.
  own.port = 7443;
  own.scheme = "http";
  ASSERT_TRUE(own.save_to(*NakamaServerSettings::user_file()));
  auto layered = NakamaServerSettings::from_deployment();
  EXPECT_EQ(layered.host, "games.example.org");
  EXPECT_EQ(layered.port, 7443);
  EXPECT_EQ(layered.scheme, "http");
  env.set("VORLIN_NAKAMA_HOST", "127.0.0.1");
  EXPECT_EQ(NakamaServerSettings::from_deployment().host, "127.0.0.1");
}

TEST_F(ServerSettingsTest, BadValuesAreReportedAndLeaveTheDefaults) {
  ASSERT_TRUE(write_file_atomic(dir / "nakama_settings.json", R"({"port":"x","host":5})"));
  env.set("VORLIN_NAKAMA_SCHEME", std::nullopt);
  LogCapture log;
  auto settings = NakamaServerSettings::from_deployment();
  EXPECT_EQ(settings.port, 7350);
  EXPECT_EQ(settings.host, "localhost");
  // One error for each value of the wrong type: the port is text, the host a number.
  EXPECT_EQ(log.count(LogLevel::ERROR), 2u);

  ASSERT_TRUE(write_file_atomic(dir / "nakama_settings.json", "{ broken"));
  env.set("VORLIN_NAKAMA_PORT", "99999");
  // Starts the count afresh, so the two errors expected below belong to the second round: a file
  // that does not parse, and 99999, above the highest port number 65535.
  log.clear();
  settings = NakamaServerSettings::from_deployment();
  EXPECT_EQ(settings.port, 7350);
  EXPECT_EQ(log.count(LogLevel::ERROR), 2u);  // the corrupt file, the port
}

TEST_F(ServerSettingsTest, TheKeyIsNeverWrittenToTheLog) {
  env.set("VORLIN_NAKAMA_SERVER_KEY", "secretkey0");
  FakeNakamaServer server;  // refuses the key
  SceneTree tree;
  // Capturing starts before the settings are read, so lines written while loading the key are
  // searched along with those of the refused request.
  LogCapture log;
  NakamaServerSettings settings = NakamaServerSettings::from_deployment();
  settings.host = "127.0.0.1";
  settings.port = server.port();
  settings.scheme = "http";
  auto& online = tree.add_singleton(std::make_unique<Online>(settings));
  auto reply = online.get_nakama_client().authenticate_email("a@example.com", "password1");
  ASSERT_TRUE(pump_until(
      server, [&] { tree.step(SceneTree::PHYSICS_DT); }, [&] { return reply.done(); }));
  // Shows that the key really went to the server and was refused; without that the search of the
  // log would prove little.
  EXPECT_EQ(reply.result()->error_message(), "Server key invalid");
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secretkey0"), std::string::npos);
}

}  // namespace

namespace {

// A socket that was still opening when the player signed in anew carries the old token: it is
// closed, not kept for the new session, which gets a socket of its own.
TEST_F(OnlineSessionTest, ASocketOpenedForTheOldSessionIsNotKeptForTheNewOne) {
  auto old_reply =
      online->get_nakama_client().authenticate_email("ann@example.com", "password1", "", true);
  pump([&] { return old_reply.done(); });
  online->set_nakama_session(old_reply.result());
  Task opening = online->connect_nakama_socket();
  // Signed in anew in the same frame, before the first socket could open.
  const double in_an_hour = NakamaSession::now_unix_seconds() + 3600.0;
  // This token has an hour left, so the replacement is a current session and not an expired one.
  auto other = NakamaSession::from_tokens(token_expiring_at(in_an_hour), "", false);
  online->set_nakama_session(std::make_shared<const NakamaSession>(*other));
  // The first opening runs to its end, but the session it began with is no longer the stored one,
  // so its socket is dropped rather than stored.
  pump([&] { return opening.done(); });
  EXPECT_EQ(online->nakama_socket(), nullptr);
  pump([&] { return server.open_socket_count() == 0; });

  // The token before was made by this test, not issued by the server, so a real sign-in as another
  // player follows before a socket is opened again.
  auto new_reply =
      online->get_nakama_client().authenticate_email("bob@example.com", "password1", "", true);
  pump([&] { return new_reply.done(); });
  online->set_nakama_session(new_reply.result());

  Task again = online->connect_nakama_socket();
  pump([&] { return again.done(); });
  ASSERT_TRUE(online->is_nakama_socket_connected());
  // Closing: no longer open from the moment it is asked, though the handshake takes a while.
  online->nakama_socket()->close();
  // Checked without pumping in between: the state must change within the call to close.
  EXPECT_FALSE(online->is_nakama_socket_connected());
}

}  // namespace
