// What the loopback server refuses as the real one does, and what the client must do to stay
// connected to it: answer pings, send only well-formed envelopes, find its match only among
// tickets whose query and counts fit, and speak TLS when the server does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/io/files.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/net/url_encode.hpp"
#include "engine/net/web_socket.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/test_certificate.hpp"

using namespace vorlin;

namespace {

// Starts without a server or client: a test calls start() with the options it needs before it uses
// any other helper, since those dereference both pointers.
struct StrictServerTest : ::testing::Test {
  std::unique_ptr<FakeNakamaServer> server;
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  std::unique_ptr<NakamaClient> client;
  // The running test's name is part of the path, so tests with different names do not overwrite
  // each other's certificate.
  std::filesystem::path authority =
      std::filesystem::temp_directory_path() /
      (std::string("vorlin_strict_ca_") +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem");

  // Removing a file that does not exist is no error, so tests without TLS, which never write one,
  // pass through here too.
  ~StrictServerTest() override { std::filesystem::remove(authority); }

  // The certificate has to be on disk and registered with the context before the client is made,
  // and read from the options before they are moved into the server. The server comes before the
  // client, which needs its key and port.
  void start(FakeNakamaServer::Options options) {
    const bool tls = options.tls.has_value();
    if (tls) {
      ASSERT_TRUE(write_file_atomic(authority, options.tls->certificate_pem));
      net->add_certificate_authority(authority);
    }
    server = std::make_unique<FakeNakamaServer>(std::move(options));
    client = std::make_unique<NakamaClient>(net, server->server_key(), "127.0.0.1", server->port(),
                                            tls ? "https" : "http");
  }
  void pump(const std::function<bool()>& done, double seconds = 5.0) {
    ASSERT_TRUE(pump_until(
        *server, [&] { net->poll(); }, done, seconds));
  }
  // Runs both sides for a fixed time, for tests that expect nothing to happen. The extra second
  // keeps pump_until()'s own limit from ending the wait before the predicate does, so its result
  // is not checked.
  void pump_for(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pump_until(
        *server, [&] { net->poll(); }, [&] { return std::chrono::steady_clock::now() > end; },
        seconds + 1.0);
  }
  NakamaSessionPtr session_for(const std::string& email) {
    auto reply = client->authenticate_email(email, "password1", "", true);
    pump([&] { return reply.done(); });
    EXPECT_FALSE(reply.result()->is_exception()) << reply.result()->error_message();
    return reply.result();
  }
  std::shared_ptr<NakamaSocket> open_socket(const std::string& email) {
    auto socket = client->create_socket();
    auto connected = socket->connect(*session_for(email));
    pump([&] { return connected.done(); });
    EXPECT_FALSE(connected.result().is_exception())
        << (connected.result().error ? connected.result().error->message : "");
    return socket;
  }
  // The version goes in twice: the query says which tickets this one accepts, and the string
  // property is what other tickets' queries are compared with.
  static MatchmakerRequest request(const std::string& version, int min = 2, int max = 4) {
    MatchmakerRequest r;
    r.min_count = min;
    r.max_count = max;
    r.query = "+properties.client_version:" + version;
    r.string_properties = {{"client_version", version}};
    return r;
  }
};

TEST_F(StrictServerTest, APolledSocketAnswersPingsAndASilentOneIsDropped) {
  start({.idle_timeout_seconds = 0.6});
  auto socket = open_socket("a@example.com");
  int closed = 0;
  socket->closed.connect([&] { ++closed; });
  pump_for(2.0);  // three idle timeouts, every ping answered
  EXPECT_TRUE(socket->is_connected_to_host());
  EXPECT_EQ(closed, 0);

  // A client that stops reading (a frozen program) answers no ping and is dropped.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // Only the server is polled here, so the client gets no chance to answer. The 1.5 seconds span
  // two and a half idle timeouts of 0.6 seconds.
  while (std::chrono::steady_clock::now() < end) {
    server->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Polling the client again lets it find out that the server has dropped it.
  pump([&] { return closed == 1; });
  EXPECT_FALSE(socket->is_connected_to_host());
}

TEST_F(StrictServerTest, MalformedEnvelopesEndTheSocket) {
  start({});
  const auto session = session_for("a@example.com");
  const char* envelopes[] = {
      R"({"cid":"1","pong_me":{}})",                                            // an unknown field
      R"({"cid":1,"ping":{}})",                                                 // a numeric cid
      R"({"match_data_send":{"match_id":"m.","op_code":"9001","data":"%%"}})",  // not base64
      R"({"cid":"2"})",                                                         // no message
      R"({"ping":{},"match_leave":{"match_id":"m."}})",                         // two messages
      R"({"ping":"now"})",  // a message no object
  };
  for (const char* envelope : envelopes) {
    SCOPED_TRACE(envelope);
    // A plain WebSocket sends the text as it stands, where NakamaSocket would build the envelope
    // itself. Each case needs a new connection because the one before it was ended, but the
    // session's token serves for them all.
    WebSocket raw(*net);
    auto opened =
        raw.connect({false, "127.0.0.1", server->port(),
                     "/ws?lang=en&status=false&token=" + url_encode_component(session->token())},
                    3.0);
    pump([&] { return opened.done(); });
    ASSERT_EQ(opened.result(), "");
    std::string reason;
    // Connected before the send, so that the close it provokes cannot be missed.
    raw.closed.connect([&](const std::string& why) { reason = why; });
    raw.send(envelope);
    pump([&] { return !reason.empty(); });
    EXPECT_FALSE(raw.is_open());
  }
  // A well-formed one keeps it open and is answered.
  auto socket = open_socket("b@example.com");
  auto pong = socket->ping();
  pump([&] { return pong.done(); });
  EXPECT_FALSE(pong.result().is_exception());
}

TEST_F(StrictServerTest, OnlyTicketsWhoseQueryAndCountsFitAreMatched) {
  start({.match_size = 2});
  auto dev = open_socket("dev@example.com");
  auto other = open_socket("other@example.com");
  auto pair_only = open_socket("pair@example.com");
  auto late = open_socket("late@example.com");
  // An entry appears only when a socket is notified, since the handler's ++ creates it. An empty
  // map therefore means that no socket was matched, and its size is the number of sockets that
  // were.
  std::map<NakamaSocket*, int> matched;
  for (auto* s : {dev.get(), other.get(), pair_only.get(), late.get()})
    s->received_matchmaker_matched.connect(
        [&matched, s](const MatchmakerMatched&) { ++matched[s]; });

  auto bad = dev->add_matchmaker(request("dev", 1, 4));
  pump([&] { return bad.done(); });
  EXPECT_TRUE(bad.result().is_exception()) << "the server takes no count below two";

  auto a = dev->add_matchmaker(request("dev"));
  auto b = other->add_matchmaker(request("other"));
  pump([&] { return a.done() && b.done(); });
  // There is no event to wait for when a match must not happen, so the matchmaker is given time in
  // which it could wrongly make one.
  pump_for(0.2);
  EXPECT_TRUE(matched.empty()) << "different versions are never matched";

  // start() also replaces the client, whose port belonged to the old server. The accounts went
  // with that server, and open_socket() creates them again.
  server = nullptr;  // a fresh server whose matchmaker wants three
  start({.match_size = 3});
  dev = open_socket("dev@example.com");
  pair_only = open_socket("pair@example.com");
  late = open_socket("late@example.com");
  matched.clear();
  for (auto* s : {dev.get(), pair_only.get(), late.get()})
    s->received_matchmaker_matched.connect(
        [&matched, s](const MatchmakerMatched&) { ++matched[s]; });
  auto c = dev->add_matchmaker(request("dev"));
  // Three tickets are waiting, but this one allows at most 2 users and the server makes matches of
  // 3, which leaves only two that fit.
  auto d = pair_only->add_matchmaker(request("dev", 2, 2));
  auto e = late->add_matchmaker(request("dev"));
  pump([&] { return c.done() && d.done() && e.done(); });
  pump_for(0.2);
  EXPECT_TRUE(matched.empty()) << "a ticket for at most two is not put in a match of three";

  // A second ticket from the same socket, with the default range of 2 to 4, is the third that
  // fits, and now all three sockets are notified.
  auto f = pair_only->add_matchmaker(request("dev"));
  pump([&] { return matched.size() == 3; });
  EXPECT_EQ(matched[pair_only.get()], 1);
}

TEST_F(StrictServerTest, SignInAndTheSocketWorkOverTls) {
  // The certificate has to name the address that the client connects to, which start() sets to
  // 127.0.0.1.
  start({.tls = make_test_certificate("IP:127.0.0.1")});
  auto a = open_socket("a@example.com");
  auto b = open_socket("b@example.com");
  ASSERT_TRUE(a->is_connected_to_host());
  std::vector<MatchmakerMatched> matched;
  for (auto* s : {a.get(), b.get()})
    s->received_matchmaker_matched.connect(
        [&matched](const MatchmakerMatched& m) { matched.push_back(m); });
  a->add_matchmaker(request("dev"));
  b->add_matchmaker(request("dev"));
  pump([&] { return matched.size() == 2; });
  auto joined_a = a->join_matched(matched[0]);  // every matched user has the same token
  auto joined_b = b->join_matched(matched[1]);
  pump([&] { return joined_a.done() && joined_b.done(); });
  ASSERT_FALSE(joined_a.result().is_exception());
  std::vector<MatchData> received;
  // The handler is in place before a sends, and both joins are complete by then, so the message
  // has a member to reach.
  b->received_match_state.connect([&](const MatchData& d) { received.push_back(d); });
  a->send_match_state(joined_a.result().value.match_id, 9001, R"({"over":"tls"})");
  pump([&] { return received.size() == 1; });
  EXPECT_EQ(received[0].data, R"({"over":"tls"})");
}

}  // namespace
