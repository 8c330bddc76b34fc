// The matchmaking screen and its lobby over the loopback game server, every player a scene tree
// of its own in this process: sign-in failures and trimming, matchmaking into the lobby, the
// host's seat list once everyone is ready, and leaving by the back button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/base64.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/nakama/saved_session.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/lobby/player_status_row.hpp"
#include "game/online/online.hpp"
#include "game/online/online_match.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"
#include "tests/support/test_certificate.hpp"

using namespace vorlin;

namespace {

// Nine characters, one more than the form's minimum of 8. The log checks search for this text, so
// it must not turn up in ordinary log lines.
constexpr const char* PASSWORD = "password1";

// Keeps this suite's avatar picture apart from the player's real data directory.
void use_test_data_dir() {
  const std::string dir = std::filesystem::temp_directory_path() / "vorlin_lobby_tests";
  ::setenv("VORLIN_DATA_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(dir);
  // Written once and then reused by later tests and runs. The row test expects a texture 8 wide,
  // which is this picture's width.
  if (!std::filesystem::exists(PlayerPrefs::avatar_path())) {
    ASSERT_TRUE(Image(8, 8, Color::hex("3366cc")).save_png(PlayerPrefs::avatar_path()));
  }
}

// One player's program: the singletons the screen talks to, the screen itself, and stand-ins for
// the main menu and the table.
struct Peer {
  // Owns the singletons and the scenes. The two pointers below are taken from what add_singleton
  // returns, so they are good only as long as the tree lives.
  SceneTree tree;
  Online* online = nullptr;
  OnlineMatch* match = nullptr;

  explicit Peer(const FakeNakamaServer& server, bool with_prefs = false)
      : Peer(loopback_settings(server), with_prefs) {}
  explicit Peer(const NakamaServerSettings& settings, bool with_prefs = false,
                std::optional<std::filesystem::path> session_file = std::nullopt) {
    // Only the test of the remembered address asks for preferences; the other tests run without
    // that singleton.
    if (with_prefs) tree.add_singleton(std::make_unique<PlayerPrefs>());
    tree.add_singleton(std::make_unique<Changer>());
    // Without a session file the value is empty; only the test of the kept match passes one.
    online = &tree.add_singleton(std::make_unique<Online>(settings, session_file));
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    tree.register_scene(std::string(scene_paths::MATCHMAKING),
                        [](SceneTree&) { return std::make_unique<MatchmakingScreen>(); });
    // Bare nodes under the real paths let a scene change go through without the menu or the table,
    // and on() can then tell by the path where a player has gone.
    for (std::string_view other : {scene_paths::MAIN_MENU, scene_paths::TABLE})
      tree.register_scene(std::string(other),
                          [](SceneTree&) { return std::make_unique<Node>("stand_in"); });
    tree.change_scene(std::string(scene_paths::MATCHMAKING));
    // One frame is run here so that a test finds the screen in place as soon as the peer is built.
    tree.advance_frames(1);
  }

  // Advances this player by one physics tick. No peer runs on its own: time passes for it only
  // when a test steps it.
  void step() { tree.step(SceneTree::PHYSICS_DT); }
  MatchmakingScreen* screen() const {
    return dynamic_cast<MatchmakingScreen*>(tree.current_scene());
  }
  LobbyPanel& lobby() const { return screen()->lobby_panel(); }
  const std::string& session() const { return match->get_my_session_id(); }
  bool on(std::string_view scene) const { return tree.current_scene_path() == scene; }
  void fill(const std::string& email, const std::string& username, const std::string& password) {
    screen()->txt_email().set_text(email);
    screen()->txt_username().set_text(username);
    screen()->txt_password().set_text(password);
  }
  // Counts by type, so children of the list that are not player rows add 0.
  int row_count() const {
    int rows = 0;
    for (const auto& child : lobby().list().children())
      rows += dynamic_cast<PlayerStatusRow*>(child.get()) != nullptr;
    return rows;
  }
};

struct LobbyScreenTest : ::testing::Test {
  // Declared before the peers: members are destroyed in reverse order, so the players go first and
  // the server outlives their connections.
  std::unique_ptr<FakeNakamaServer> server;
  std::vector<std::unique_ptr<Peer>> peers;

  void SetUp() override { use_test_data_dir(); }

  // Called by the tests and not by SetUp, because the number of players that makes a match differs
  // between them. It must run before add_peer(), which dereferences the server.
  void start_server(int match_size) {
    server =
        std::make_unique<FakeNakamaServer>(FakeNakamaServer::Options{.match_size = match_size});
  }
  // The reference stays good when more peers are added, since the vector moves only the owning
  // pointers and not the players. It ends with peers.clear().
  Peer& add_peer() {
    peers.push_back(std::make_unique<Peer>(*server));
    return *peers.back();
  }
  // Steps each peer in turn while the server is driven by pump_until, until `done` holds or the
  // time is up. A time-out fails the test but returns only from this helper, so the test's next
  // lines still run.
  void pump(const std::function<bool()>& done, double seconds = 8.0) {
    ASSERT_TRUE(pump_until(
        *server,
        [&] {
          for (auto& peer : peers) peer->step();
        },
        done, seconds));
  }
  // Lets time pass when there is no event to wait for. The condition counts how often it is asked:
  // with 20 frames it answers true on the 21st asking.
  void settle(int frames = 20) {
    int n = 0;
    pump([&] { return ++n > frames; });
  }
  // Fails with the button's name when the press is not accepted, so a greyed button is not
  // mistaken for one that did nothing.
  void press(ui::Button& button) { ASSERT_TRUE(button.press()) << button.name(); }

  // `count` players register through their screens and wait until every lobby shows.
  void match_players(int count) {
    // The match size equals the number of players, so the match forms only when the last of them
    // has joined the pool.
    start_server(count);
    for (int i = 0; i < count; ++i) {
      Peer& peer = add_peer();
      const std::string n = std::to_string(i + 1);
      peer.fill("player" + n + "@example.com", "player" + n, PASSWORD);
      press(peer.screen()->btn_register());
    }
    // Both conditions are needed: a lobby can show while its coordinator is still MATCHING, and a
    // Ready pressed then is not sent.
    pump([&] {
      return std::all_of(peers.begin(), peers.end(), [](auto& p) {
        return p->match->match_state() == MatchState::READY && p->lobby().visible();
      });
    });
  }
  // Asks the coordinators who the host is instead of assuming the first to register. If none is,
  // the failure is recorded and the first peer returned, only because a reference is needed; there
  // must be at least one peer.
  Peer& host() {
    for (auto& peer : peers)
      if (peer->match->is_network_server()) return *peer;
    ADD_FAILURE() << "no host";
    return *peers.front();
  }
  // Everyone but the host, in the order they were added. The pointers are borrowed from `peers`,
  // and callers that take front() need a match of two or more.
  std::vector<Peer*> guests() {
    std::vector<Peer*> out;
    for (auto& peer : peers)
      if (!peer->match->is_network_server()) out.push_back(peer.get());
    return out;
  }
  // The remote calls the server has received, in order.
  std::vector<std::string> sent_methods() const {
    std::vector<std::string> methods;
    for (const nlohmann::json& request : server->socket_requests()) {
      // The server also records matchmaker requests on the same socket; only match data can carry
      // a remote call.
      if (!request.contains("match_data_send")) continue;
      const auto bytes = base64_decode(request["match_data_send"]["data"].get<std::string>());
      if (!bytes) continue;
      // The last argument turns exceptions off, so a body that is not JSON becomes a discarded
      // value, which is_object() then filters out.
      const auto body = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
      if (body.is_object() && body.contains("method")) methods.push_back(body["method"]);
    }
    return methods;
  }
  bool all_on_table() {
    return std::all_of(peers.begin(), peers.end(),
                       [](auto& p) { return p->on(scene_paths::TABLE); });
  }
};

TEST_F(LobbyScreenTest, OpensOnTheLoginPanel) {
  start_server(2);
  Peer& peer = add_peer();
  MatchmakingScreen& screen = *peer.screen();
  EXPECT_TRUE(screen.login_panel().visible());
  EXPECT_FALSE(screen.lbl_message().visible());
  EXPECT_FALSE(screen.lobby_panel().visible());
  EXPECT_FALSE(screen.lobby_panel().btn_ready().visible());
  EXPECT_TRUE(screen.txt_password().secret());
  // Pins the panel's whole path in the tree: renaming the screen or the panel, or moving the panel
  // under another parent, fails here.
  EXPECT_EQ(screen.lobby_panel().get_path(), "/root/matchmaking/LobbyPanel");
}

TEST_F(LobbyScreenTest, AFailedSignInSaysWhyInPlainWordsAndKeepsThePasswordOutOfTheLog) {
  start_server(2);
  server->add_account("ann@example.com", PASSWORD, "ann");
  // Its tokens have run out five seconds before they are issued: the account is made, and the
  // refusal comes only when the socket is opened with the token.
  FakeNakamaServer expiring({.token_life_seconds = -5});
  // The certificate is made here for the loopback address, so no authority known to the client has
  // signed it.
  FakeNakamaServer secure({.tls = make_test_certificate("IP:127.0.0.1")});
  auto pointing_to = [](std::uint16_t port, const char* scheme) {
    NakamaServerSettings settings;
    settings.server_key = "testserver";
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.scheme = scheme;
    return settings;
  };
  // A port that nothing listens on: taken from a server that is gone.
  const std::uint16_t closed_port = [] {
    FakeNakamaServer gone;
    return gone.port();
  }();

  struct Case {
    const char* what;
    NakamaServerSettings settings;
    const char* email;
    const char* password;
    bool create;
    const char* words;    // the plain words, first
    const char* details;  // what the server or the network said, after them; "" for none
  };
  // The first three cases are stopped by the form, the others by a server or the network.
  // Registering always uses the name "ann", so it is taken on the main server, where that account
  // exists, and free on the expiring one, where the sign-up must succeed for the token to be
  // tried.
  const Case cases[] = {
      {"an empty e-mail", loopback_settings(*server), "", PASSWORD, false, "Enter your e-mail", ""},
      {"no e-mail shape", loopback_settings(*server), "ann.example.com", PASSWORD, false,
       "does not look like an e-mail address", ""},
      {"a short password", loopback_settings(*server), "carl@example.com", "short", true,
       "needs at least 8 characters", ""},
      {"a wrong password", loopback_settings(*server), "ann@example.com", "wrong-secret", false,
       "Wrong e-mail or password.", "(Invalid credentials.)"},
      {"no such account", loopback_settings(*server), "bob@example.com", "wrong-secret", false,
       "press Register", "(User account not found.)"},
      {"a taken user name", loopback_settings(*server), "eve@example.com", PASSWORD, true,
       "That user name is taken", "(Username is already in use.)"},
      {"an unreachable server", pointing_to(closed_port, "http"), "ann@example.com", PASSWORD,
       false, "nothing answers at its address", "Connection refused"},
      {"https to a plain server", pointing_to(server->port(), "https"), "ann@example.com", PASSWORD,
       false, "does not speak a secure connection", "wrong version number"},
      {"a certificate nobody vouches for", pointing_to(secure.port(), "https"), "ann@example.com",
       PASSWORD, false, "certificate was refused", "certificate verify failed"},
      {"a token expired at the upgrade", loopback_settings(expiring), "ann@example.com", PASSWORD,
       true, "sign-in has expired", "HTTP 401"},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the player of the case before, so that each case starts from a new form with no old
    // message or connection.
    peers.clear();
    peers.push_back(std::make_unique<Peer>(c.settings));
    Peer& peer = *peers.back();
    MatchmakingScreen& screen = *peer.screen();
    // The target of the last sign-in request the server saw; if it is the same afterwards, this
    // case sent no new kind of request.
    const std::string asked_before = server->last_auth_target();
    peer.fill(c.email, c.create ? "ann" : "", c.password);
    press(c.create ? screen.btn_register() : screen.btn_sign_in());
    // pump() would drive only the main server. The two extra servers have to be polled in the same
    // loop, or the cases that point at them would get no answer.
    ASSERT_TRUE(pump_until(
        *server,
        [&] {
          expiring.poll();
          secure.poll();
          peer.step();
        },
        [&] { return !screen.signing_in(); }, 8.0));
    const std::string shown = screen.lbl_error().text();
    // find() gives npos, the largest value, for text that is not there. Missing words therefore
    // fail the comparison, while a message without a bracket passes as soon as the words are in
    // it.
    EXPECT_EQ(shown.find(c.words) < shown.find('('), true) << shown;
    EXPECT_NE(shown.find(c.details), std::string::npos) << shown;
    if (!*c.details) {
      EXPECT_EQ(server->last_auth_target(), asked_before) << "nothing was sent";
    }
    EXPECT_TRUE(screen.login_panel().visible());
    EXPECT_FALSE(screen.lbl_message().visible());
    // A failure must leave the form ready for another try: buttons live again, no socket open and
    // the coordinator still in its starting state.
    EXPECT_FALSE(screen.btn_sign_in().disabled());
    EXPECT_FALSE(peer.online->is_nakama_socket_connected());
    EXPECT_EQ(peer.match->match_state(), MatchState::LOBBY);
  }
  // The capture was opened before the first case, so a password leaked by one of the ten attempts
  // would be found here.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.text.find("wrong-secret"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(PASSWORD), std::string::npos) << line.text;
  }

  // However long the server's text, the form shows one sentence of it.
  server->set_raw_auth_reply(
      "HTTP/1.1 500 Internal Server Error\r\nContent-Type: "
      "application/json\r\nConnection: close\r\n\r\n{\"code\":13,"
      "\"message\":\"" +
      std::string(900 * 1024, 'x') + "\"}");
  peers.clear();
  Peer& peer = add_peer();
  peer.fill("ann@example.com", "", PASSWORD);
  press(peer.screen()->btn_sign_in());
  pump([&] { return !peer.screen()->signing_in(); });
  // The server's message is 900 * 1024 = 921,600 characters long, and fewer than 400 may reach the
  // form. The next check keeps an empty label from passing as a short one.
  EXPECT_LT(peer.screen()->lbl_error().text().size(), 400u);
  EXPECT_FALSE(peer.screen()->lbl_error().text().empty());
}

// The form's server fields: greyed buttons with the reason until a server is named, then the
// named server is used and saved, its key kept out of sight and out of the log.
TEST_F(LobbyScreenTest, TheServerIsNamedOnTheFormAndSavedForTheNextStart) {
  start_server(2);
  const auto saved = *NakamaServerSettings::user_file();
  // A file left by an interrupted run would already name a server. Removing one that does not
  // exist is no error, and the test removes its own at the end.
  std::filesystem::remove(saved);
  NakamaServerSettings nowhere;
  // Marks the settings as naming no server yet, which is the state the greyed form is shown for.
  nowhere.configured = false;
  peers.push_back(std::make_unique<Peer>(nowhere));
  Peer& peer = *peers.back();
  MatchmakingScreen& screen = *peer.screen();
  // The buttons and the reason are looked at only after a few frames, here and after the later
  // edits, to give the screen time to take the fields in.
  settle(2);
  EXPECT_EQ(screen.txt_host().text(), "");
  EXPECT_TRUE(screen.btn_sign_in().disabled());
  EXPECT_TRUE(screen.btn_register().disabled());
  EXPECT_NE(screen.lbl_error().text().find("Enter the game server's address"), std::string::npos);
  EXPECT_FALSE(screen.key_row().visible()) << "the key waits under the fold";

  screen.txt_host().set_text("127.0.0.1");
  // Above 65535, the highest port number. The host is good by now, so the reason shown has to move
  // on from the address to the port.
  screen.txt_port().set_text("70000");
  settle(2);
  EXPECT_TRUE(screen.btn_sign_in().disabled());
  EXPECT_NE(screen.lbl_error().text().find("port"), std::string::npos);

  screen.txt_port().set_text(std::to_string(server->port()));
  // The test server speaks plain HTTP, so the box has to be off; the saved scheme is checked as
  // "http" further down.
  screen.chk_secure().set_pressed(false);
  // Unfolds the row with the key, which was hidden until now. The field is filled only after that,
  // as a player would do it.
  press(screen.btn_advanced());
  EXPECT_TRUE(screen.key_row().visible());
  EXPECT_TRUE(screen.txt_server_key().secret());
  screen.txt_server_key().set_text(server->server_key());
  settle(2);
  EXPECT_FALSE(screen.btn_sign_in().disabled());
  EXPECT_EQ(screen.lbl_error().text(), "") << "the reason goes once the server is named";

  // Opened before registering, so that it covers the connection and the saving, the two steps that
  // handle the key.
  LogCapture log;
  peer.fill("ann@example.com", "ann", PASSWORD);
  press(screen.btn_register());
  pump([&] { return !screen.signing_in(); });
  EXPECT_EQ(screen.lbl_error().text(), "");
  EXPECT_TRUE(peer.online->is_nakama_socket_connected());
  // Read back from disk and not from the screen, which proves that the next start will find the
  // server. The port is stored as a number, not as the text typed in.
  const auto file = read_json_file(saved);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["host"], "127.0.0.1");
  EXPECT_EQ((*file)["port"], server->port());
  EXPECT_EQ((*file)["scheme"], "http");
  EXPECT_EQ((*file)["server_key"], server->server_key());
  for (const auto& line : log.lines())
    EXPECT_EQ(line.text.find(server->server_key()), std::string::npos) << line.text;
  std::filesystem::remove(saved);
}

// A program that stopped in a match offers, on this screen, to go back to it.
TEST_F(LobbyScreenTest, AKeptMatchIsOfferedAndRejoiningHandsItOn) {
  start_server(2);
  const auto file = std::filesystem::temp_directory_path() / "vorlin_lobby_kept_session.json";
  std::string refresh_token;
  {
    // Signs in through the client and not through the form, only to get a real refresh token. This
    // player is not in `peers`, so pump() would not step it and the loop below does so itself.
    Peer first(loopback_settings(*server), false, file);
    auto reply =
        first.online->get_nakama_client().authenticate_email("ann@example.com", PASSWORD, "", true);
    ASSERT_TRUE(pump_until(
        *server, [&] { first.step(); }, [&] { return reply.done(); }));
    first.online->set_nakama_session(reply.result());
    refresh_token = reply.result()->refresh_token();
  }
  // Puts in place what a program stopped in a match leaves behind: the server's address, the
  // refresh token and the match id. The first player is gone by now, so it cannot write to the
  // file after this.
  ASSERT_TRUE(
      write_saved_session(file, {loopback_settings(*server).address(), refresh_token, "match-1."}));

  // The coordinator always listens for it: the screen hands the kept match on, and says so.
  peers.clear();
  // A new program on the same session file. It offers the match as soon as its screen is up,
  // before anything is signed in.
  peers.push_back(std::make_unique<Peer>(loopback_settings(*server), false, file));
  Peer& peer = *peers.back();
  MatchmakingScreen& screen = *peer.screen();
  EXPECT_TRUE(screen.btn_rejoin().visible());
  std::string asked_for;
  // A listener beside the coordinator's and not in its place, so the join is still attempted and
  // its failure can be awaited below.
  peer.online->rejoin_requested.connect(
      [&](const std::shared_ptr<NakamaSocket>&, const std::string& id) { asked_for = id; });
  press(screen.btn_rejoin());
  pump([&] { return !screen.signing_in(); });
  EXPECT_EQ(asked_for, "match-1.");
  EXPECT_FALSE(screen.login_panel().visible());
  EXPECT_TRUE(screen.lbl_message().visible());
  // That match has ended on the server meanwhile: the coordinator's join fails, and the
  // screen says so where it said it was going back.
  pump([&] {
    return screen.lbl_message().text().find("Unable to join match") != std::string::npos;
  });
  // The failed join must bring the coordinator back to its starting state and not leave it half
  // way into a match.
  EXPECT_EQ(peer.match->match_state(), MatchState::LOBBY);
  std::filesystem::remove(file);
}

TEST_F(LobbyScreenTest, BlanksAreTrimmedAndSignInIgnoresTheUserName) {
  start_server(2);
  server->add_account("ann@example.com", PASSWORD, "ann");
  Peer& peer = add_peer();
  MatchmakingScreen& screen = *peer.screen();

  // All three fields carry blanks or a tab, the password too: it must arrive as "password1". The
  // user name is filled in to show that signing in leaves it out of the request.
  peer.fill("  ann@example.com\t", "  someone else ", std::string(" ") + PASSWORD + "  ");
  press(screen.btn_sign_in());
  pump([&] { return !screen.signing_in(); });
  EXPECT_EQ(server->last_auth_body()["email"], "ann@example.com");
  EXPECT_EQ(server->last_auth_body()["password"], PASSWORD);
  // The target holds the request's query: signing in must not create an account, and the name
  // typed above must not appear there at all.
  EXPECT_NE(server->last_auth_target().find("create=false"), std::string::npos);
  EXPECT_EQ(server->last_auth_target().find("username"), std::string::npos);
  EXPECT_EQ(screen.lbl_error().text(), "");
  EXPECT_FALSE(screen.login_panel().visible());
  EXPECT_TRUE(screen.lbl_message().visible());
  EXPECT_TRUE(peer.online->is_nakama_socket_connected());

  // Registering passes the trimmed user name and asks for the account to be made.
  Peer& other = add_peer();
  other.fill(" dan@example.com ", "  dan  ", PASSWORD);
  press(other.screen()->btn_register());
  pump([&] { return !other.screen()->signing_in(); });
  // The server keeps only the latest target, so these checks see the second player's request and
  // no longer the first one's.
  EXPECT_NE(server->last_auth_target().find("create=true"), std::string::npos);
  EXPECT_NE(server->last_auth_target().find("username=dan"), std::string::npos);
  // %20 is a blank in a URL; an untrimmed "  dan  " would begin with it.
  EXPECT_EQ(server->last_auth_target().find("username=%20"), std::string::npos);
}

TEST_F(LobbyScreenTest, RegisteringWithoutAUserNameAsksForOneAndSendsNothing) {
  start_server(2);
  Peer& peer = add_peer();
  MatchmakingScreen& screen = *peer.screen();
  const std::string asked_before = server->last_auth_target();
  // Three blanks trim down to an empty name, so this must count as no name at all.
  peer.fill("ann@example.com", "   ", PASSWORD);
  press(screen.btn_register());
  // A request wrongly sent needs a few frames to reach the server; checking at once would prove
  // nothing.
  settle(5);
  EXPECT_NE(screen.lbl_error().text().find("Enter a user name"), std::string::npos);
  EXPECT_EQ(server->last_auth_target(), asked_before) << "nothing was sent";
  EXPECT_TRUE(screen.login_panel().visible());
  EXPECT_FALSE(screen.signing_in());

  // Signing in needs no name: the account has one.
  server->add_account("ann@example.com", PASSWORD, "ann");
  // The form still holds the blank user name from above. Only the button differs, which shows that
  // the name is asked for when registering and not when signing in.
  press(screen.btn_sign_in());
  pump([&] { return !screen.signing_in(); });
  EXPECT_EQ(screen.lbl_error().text(), "");
  EXPECT_FALSE(screen.login_panel().visible());
}

TEST_F(LobbyScreenTest, TheAddressOfTheLatestSignInIsRememberedButNeverThePassword) {
  start_server(2);
  server->add_account("ann@example.com", PASSWORD, "ann");
  // Empties the stored preferences through an object of its own, outside the players' trees, so
  // that an address from an earlier run cannot fill the field.
  ASSERT_TRUE(PlayerPrefs().clear_prefs());
  {
    peers.push_back(std::make_unique<Peer>(*server, true));
    Peer& first = *peers.back();
    EXPECT_EQ(first.screen()->txt_email().text(), "");
    // A failed sign-in remembers nothing.
    first.fill("nobody@example.com", "", PASSWORD);
    press(first.screen()->btn_sign_in());
    pump([&] { return !first.screen()->signing_in(); });
    first.fill(" ann@example.com ", "", PASSWORD);
    press(first.screen()->btn_sign_in());
    pump([&] { return !first.screen()->signing_in(); });
    ASSERT_FALSE(first.screen()->login_panel().visible());
    // Ends the first program, so that the second can know the address only from what was stored on
    // disk.
    peers.clear();
  }
  peers.push_back(std::make_unique<Peer>(*server, true));
  // The address was typed with blanks around it, and the remembered one has none.
  EXPECT_EQ(peers.back()->screen()->txt_email().text(), "ann@example.com");
  EXPECT_EQ(peers.back()->screen()->txt_password().text(), "");
  // Reads the file as raw text and not by its keys, so the password would be found under whatever
  // name it was stored.
  std::ifstream file(peers.back()->tree.find_singleton<PlayerPrefs>()->prefs_path());
  const std::string stored((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(stored.find("ann@example.com"), std::string::npos);
  EXPECT_EQ(stored.find(PASSWORD), std::string::npos);
}

TEST_F(LobbyScreenTest, MatchedPlayersSeeOneNotReadyRowEachWithTheLocalPicture) {
  match_players(2);
  for (auto& peer : peers) {
    MatchmakingScreen& screen = *peer->screen();
    EXPECT_FALSE(screen.lbl_message().visible());
    EXPECT_FALSE(screen.login_panel().visible());
    EXPECT_TRUE(screen.lobby_panel().btn_ready().visible());
    EXPECT_EQ(peer->row_count(), 2);
    // Each program is checked for all the players and not just for its own, so the rows of remote
    // players are covered too.
    for (const Player& player : peer->match->players()) {
      PlayerStatusRow* row = peer->lobby().row(player.session_id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->username, player.username);
      EXPECT_EQ(row->status, "Not Ready");
      ASSERT_NE(row->rect_avatar().texture(), nullptr);
      // Eight is the width of the picture in the test data directory: the rows of other players
      // show this computer's picture as well. The size on screen, checked next, is set by the row
      // and not by the picture.
      EXPECT_EQ(row->rect_avatar().texture()->width(), 8);
      EXPECT_DOUBLE_EQ(row->rect_avatar().size().x, PlayerStatusRow::AVATAR_SIZE);
    }
  }
}

TEST_F(LobbyScreenTest, WhenBothAreReadyBothPeersOpenTheTableWithTheSameHands) {
  match_players(2);
  Peer& first = host();
  Peer& second = *guests().front();

  // The guest goes first, and the test waits until the host knows of it, so that the host's own
  // press is the one that completes the count.
  press(second.lobby().btn_ready());
  pump([&] { return first.lobby().is_ready(second.session()); });
  EXPECT_EQ(first.lobby().row(second.session())->status, "Ready");
  EXPECT_EQ(second.lobby().row(second.session())->status, "Ready");
  // One Ready out of two must not start the game.
  EXPECT_EQ(first.match->match_state(), MatchState::READY);

  press(first.lobby().btn_ready());
  // Nothing is pumped between the press and this check: the host starts the match within the press
  // itself, without waiting for its own message to come back.
  EXPECT_EQ(first.match->match_state(), MatchState::PLAYING);
  EXPECT_TRUE(first.tree.is_paused());  // the wipe to the table has begun
  pump([&] { return all_on_table(); });

  const nlohmann::json& hands = first.match->match_data["hands"];
  // The guest must hold the host's list, seeds included. A list drawn by the guest itself could
  // have the same ids but not the same random seeds.
  EXPECT_EQ(second.match->match_data["hands"], hands);
  ASSERT_EQ(hands.size(), 4u);
  EXPECT_EQ(hands[0]["id"], first.session());
  EXPECT_EQ(hands[1]["id"], second.session());
  EXPECT_EQ(hands[2]["id"], "_CPU_1");
  EXPECT_EQ(hands[3]["id"], "_CPU_2");
  std::vector<std::string> seeds;
  for (const auto& seat : hands) seeds.push_back(seat["seed"].get<std::string>());
  for (const auto& seed : seeds) EXPECT_EQ(seed.size(), 8u);
  // Sorting puts equal seeds side by side; std::unique then returns the end only if there were no
  // two alike.
  std::sort(seeds.begin(), seeds.end());
  EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end());

  // The host's press completed the count: its start went out before its own Ready.
  std::vector<std::string> sent;
  // The table may open before the server has recorded the last message, so the list is read again
  // in each round until three calls are there.
  pump([&] {
    sent = sent_methods();
    return sent.size() >= 3;
  });
  // The first entry is the guest's Ready; the other two come from the host's press.
  const std::vector<std::string> expected{"player_is_ready", "transition_to_game",
                                          "player_is_ready"};
  EXPECT_EQ(sent, expected);
}

TEST_F(LobbyScreenTest, OtherPlayersAreSeatedInTheOrderTheirReadyReachedTheHost) {
  match_players(3);
  Peer& first = host();
  std::vector<Peer*> others = guests();
  ASSERT_EQ(others.size(), 2u);
  // The higher peer number presses first, so arrival order differs from peer order.
  std::sort(others.begin(), others.end(),
            [](Peer* a, Peer* b) { return a->match->my_peer_id > b->match->my_peer_id; });
  // Waits for each Ready to reach the host before the next guest presses. Without the wait the two
  // messages could arrive in either order and the expected seats would not be fixed.
  for (Peer* guest : others) {
    press(guest->lobby().btn_ready());
    pump([&] { return first.lobby().is_ready(guest->session()); });
  }
  press(first.lobby().btn_ready());
  pump([&] { return all_on_table(); });

  const nlohmann::json& hands = first.match->match_data["hands"];
  // Compared on all three programs, so the arrival order seen by the host decides the seats for
  // everyone. Three players leave one seat, which goes to _CPU_1.
  for (auto& peer : peers) EXPECT_EQ(peer->match->match_data["hands"], hands);
  EXPECT_EQ(hands[0]["id"], first.session());
  EXPECT_EQ(hands[1]["id"], others[0]->session());
  EXPECT_EQ(hands[2]["id"], others[1]->session());
  EXPECT_EQ(hands[3]["id"], "_CPU_1");
}

TEST_F(LobbyScreenTest, AReadyPressBeforeTheMatchIsJoinedMarksOnlyTheLocalRow) {
  // match_players() is not used because it waits until the match is joined, which is past the
  // moment this test needs.
  start_server(2);
  for (int i = 1; i <= 2; ++i) {
    Peer& peer = add_peer();
    peer.fill("p" + std::to_string(i) + "@example.com", "p" + std::to_string(i), PASSWORD);
    press(peer.screen()->btn_register());
  }
  // Matched, but not yet joined: the coordinator is still MATCHING.
  pump([&] { return peers[0]->lobby().visible() && peers[1]->lobby().visible(); });
  // Which player is still joining depends on timing, so one is looked for. If neither is, the case
  // did not arise in this run and the test is skipped instead of failed.
  Peer* early = nullptr;
  for (auto& peer : peers)
    if (peer->match->match_state() == MatchState::MATCHING) early = peer.get();
  if (!early) GTEST_SKIP() << "both peers joined in the same frame as the match";
  LogCapture log;
  press(early->lobby().btn_ready());
  // The player sees the press on the own row although the message could not go out; the log is
  // where that is told.
  EXPECT_EQ(early->lobby().row(early->session())->status, "Ready");
  EXPECT_TRUE(log.contains("not sent", LogLevel::ERROR));
}

TEST_F(LobbyScreenTest, AReadyAfterTheStartOnlyChangesTheRows) {
  match_players(2);
  Peer& first = host();
  Peer& second = *guests().front();
  press(second.lobby().btn_ready());
  pump([&] { return first.lobby().is_ready(second.session()); });
  press(first.lobby().btn_ready());
  // A copy and not a reference: if the list were drawn again, a reference would show the new one
  // and compare equal to itself.
  const nlohmann::json hands = first.match->match_data["hands"];
  // A second press by the guest while the wipe runs reaches the host's lobby again.
  first.lobby().player_is_ready(second.session(), "Ready");
  // A second draw would bring new seeds even for the same players, so equality shows that the list
  // was left alone.
  EXPECT_EQ(first.match->match_data["hands"], hands);
  EXPECT_EQ(first.match->match_state(), MatchState::PLAYING);
}

TEST_F(LobbyScreenTest, APlayerWhoLeftIsNeitherCountedNorSeated) {
  match_players(3);
  Peer& first = host();
  std::vector<Peer*> others = guests();
  Peer& leaver = *others[0];
  Peer& stayer = *others[1];
  // Copied, because the id is still needed for the host's checks after this player has left the
  // match and the screen.
  const std::string leaver_id = leaver.session();

  // The leaver is ready before going, which is the hard case: two players remain, and an old Ready
  // still counted would make the host's press the second of two and start the game without the
  // other guest.
  press(leaver.lobby().btn_ready());
  pump([&] { return first.lobby().is_ready(leaver_id); });
  press(leaver.screen()->btn_back());
  // Waits for both sides, the host's shorter player list and the leaver's menu, because the news
  // of the leaving has to travel through the server.
  pump([&] { return first.match->players().size() == 2 && leaver.on(scene_paths::MAIN_MENU); });
  // The row stays in the host's lobby with a new status and is not taken away.
  EXPECT_EQ(first.lobby().row(leaver_id)->status, "Left");
  EXPECT_NE(first.lobby().lbl_notice().text().find(" left."), std::string::npos);

  // The host's press alone does not start the game: the remaining guest has not pressed.
  press(first.lobby().btn_ready());
  EXPECT_EQ(first.match->match_state(), MatchState::READY);
  press(stayer.lobby().btn_ready());
  // all_on_table() would never hold here, since the leaver is at the main menu.
  pump([&] { return first.on(scene_paths::TABLE) && stayer.on(scene_paths::TABLE); });
  const nlohmann::json& hands = first.match->match_data["hands"];
  // The remaining guest moves up to the second seat, and the place of the one who left goes to a
  // computer player.
  EXPECT_EQ(hands[0]["id"], first.session());
  EXPECT_EQ(hands[1]["id"], stayer.session());
  EXPECT_EQ(hands[2]["id"], "_CPU_1");
  EXPECT_EQ(hands[3]["id"], "_CPU_2");
}

TEST_F(LobbyScreenTest, BackReturnsToTheMenuAndLeavesTheMatchmaker) {
  start_server(2);
  Peer& peer = add_peer();
  peer.fill("ann@example.com", "ann", PASSWORD);
  press(peer.screen()->btn_register());
  // One player in a match of two stays in the pool. The ticket is awaited because only then is
  // there something to withdraw.
  pump([&] { return !peer.match->matchmaker_ticket().empty(); });
  press(peer.screen()->btn_back());
  // Going back uses the same pausing wipe as going to the table. The tree must be running again
  // once the menu is there, or the menu would stand still.
  EXPECT_TRUE(peer.tree.is_paused());
  pump([&] { return peer.on(scene_paths::MAIN_MENU); });
  EXPECT_FALSE(peer.tree.is_paused());
  const auto& requests = server->socket_requests();
  // It is not enough that the screen is gone: the server must have been told, or it could still
  // match a player who is no longer there.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const nlohmann::json& r) { return r.contains("matchmaker_remove"); }));
  EXPECT_EQ(peer.match->match_state(), MatchState::LOBBY);
}

TEST_F(LobbyScreenTest, BackWhileSigningInKeepsThePlayerOutOfTheMatchmaker) {
  start_server(2);
  Peer& peer = add_peer();
  peer.fill("ann@example.com", "ann", PASSWORD);
  press(peer.screen()->btn_register());
  // Pressed with no frame in between, so the answer to the sign-in is still to come when the
  // player leaves.
  press(peer.screen()->btn_back());
  pump([&] { return peer.on(scene_paths::MAIN_MENU); });
  // Gives a late answer 20 more frames to arrive after the menu has opened; that is when a player
  // might wrongly be put into the pool.
  settle();
  const auto& requests = server->socket_requests();
  EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
                           [](const nlohmann::json& r) { return r.contains("matchmaker_add"); }));
  EXPECT_EQ(peer.match->match_mode(), MatchMode::NONE);
}

TEST_F(LobbyScreenTest, WhenTheHostLeavesTheGuestsLobbyGivesWayToTheMessage) {
  match_players(2);
  Peer& guest = *guests().front();
  press(host().screen()->btn_back());
  // The guest learns of it through the server, so the test waits for the message. The guest then
  // stays on this screen, with the lobby hidden, and is not sent back to the menu.
  pump([&] { return guest.screen()->lbl_message().visible(); });
  EXPECT_NE(guest.screen()->lbl_message().text().find("Host has disconnected"), std::string::npos);
  EXPECT_FALSE(guest.lobby().visible());
  EXPECT_TRUE(guest.on(scene_paths::MATCHMAKING));
}

TEST_F(LobbyScreenTest, ACoordinatorFailureReplacesTheWaitingMessage) {
  start_server(2);
  // Set before the player registers: the sign-in itself works, and the refusal comes when the
  // coordinator asks for a match.
  server->set_refusing_matchmaker(true);
  Peer& peer = add_peer();
  peer.fill("ann@example.com", "ann", PASSWORD);
  press(peer.screen()->btn_register());
  // Waits for the wording and not for the label to show, because the waiting message already uses
  // the same label.
  pump([&] { return peer.screen()->lbl_message().text().find("Unable") != std::string::npos; });
  EXPECT_NE(peer.screen()->lbl_message().text().find("Unable to join match making pool"),
            std::string::npos);
  EXPECT_TRUE(peer.screen()->lbl_message().visible());
}

TEST_F(LobbyScreenTest, ASeatListOfTheWrongShapeDoesNotOpenTheTable) {
  start_server(2);
  Peer& peer = add_peer();
  LogCapture log;
  // Three ways to be wrong: a list with one seat where four are needed, a value that is no list,
  // and a list of the right length whose entries are numbers.
  const nlohmann::json bad[] = {
      nlohmann::json::array({{{"seed", "a"}, {"id", "b"}}}),
      nlohmann::json("hands"),
      nlohmann::json::array({1, 2, 3, 4}),
  };
  // The list is the single argument, hence the array around it. The call reports true because the
  // method was found and run; it is the method that turns the list down.
  for (const auto& hands : bad)
    EXPECT_TRUE(peer.lobby().call_custom_rpc("transition_to_game", nlohmann::json::array({hands})));
  // With no argument the call itself fails, before the method can look at a list.
  EXPECT_FALSE(peer.lobby().call_custom_rpc("transition_to_game", nlohmann::json::array()));
  EXPECT_TRUE(peer.match->match_data.empty());
  // A scene change takes a number of frames, so the test waits well past the usual 20 before it
  // takes the unchanged scene as proof.
  settle(150);
  EXPECT_TRUE(peer.on(scene_paths::MATCHMAKING));
  EXPECT_TRUE(log.contains("refused", LogLevel::ERROR));
}

}  // namespace
