// The game-server client against the loopback server: authentication, the session's claims,
// the real-time socket's requests and notifications, and what it does with bad traffic.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/io/log.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/net/http_client.hpp"
#include "tests/support/fake_nakama_server.hpp"

using namespace vorlin;

namespace {

// The server is declared first because the client's initializer reads its key and port. Members
// are destroyed in reverse order, so the client goes before the context and the server.
struct NakamaClientTest : ::testing::Test {
  FakeNakamaServer server;
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  NakamaClient client{net, server.server_key(), "127.0.0.1", server.port(), "http"};

  // Drives the server and the client by turns on the test's own thread. A reply makes no progress
  // unless something polls, so tests wait through this rather than by sleeping.
  template <class Pred>
  void pump(Pred done, double seconds = 5.0) {
    ASSERT_TRUE(pump_until(
        server, [&] { net->poll(); }, done, seconds));
  }
  NakamaSessionPtr authenticate(const std::string& email, const std::string& password,
                                const std::string& username = "", bool create = false) {
    auto reply = client.authenticate_email(email, password, username, create);
    pump([&] { return reply.done(); });
    // A failed ASSERT in pump() returns from pump() only, so a reply that never came is still
    // pending here. Null is returned in that case instead of reading a result that does not exist.
    return reply.done() ? reply.result() : nullptr;
  }
  // Creates the account on first use, with the password that the other tests share and no
  // username.
  std::shared_ptr<NakamaSocket> open_socket(const std::string& email) {
    auto session = authenticate(email, "password1", "", true);
    EXPECT_FALSE(session->is_exception()) << session->error_message();
    auto socket = client.create_socket();
    auto connected = socket->connect(*session);
    pump([&] { return connected.done(); });
    EXPECT_FALSE(connected.result().is_exception());
    return socket;
  }
};

TEST_F(NakamaClientTest, RegisterThenSignInGivesSessionsWithTheTokensClaims) {
  auto created = authenticate("ann@example.com", "password1", "ann", true);
  ASSERT_FALSE(created->is_exception()) << created->error_message();
  EXPECT_TRUE(created->created());
  EXPECT_EQ(created->username(), "ann");
  EXPECT_FALSE(created->user_id().empty());
  EXPECT_FALSE(created->is_expired());
  // The moment of expiry itself already counts as expired.
  EXPECT_TRUE(created->is_expired(created->expire_time()));

  auto again = authenticate("ann@example.com", "password1");
  ASSERT_FALSE(again->is_exception());
  EXPECT_FALSE(again->created());
  EXPECT_EQ(again->user_id(), created->user_id());
  // An empty username is left out of the query altogether, not sent as an empty parameter.
  EXPECT_EQ(server.last_auth_target(), "/v2/account/authenticate/email?create=false");
}

TEST_F(NakamaClientTest, RefusalsCarryTheServersMessage) {
  server.add_account("bob@example.com", "password1", "bob");
  struct Case {
    const char* email;
    const char* password;
    const char* username;
    bool create;
    const char* message;
    int http_status;
  };
  // The first and third rows depend on the account added above: one gives a wrong password for its
  // address, the other asks for its username under a new address. The last row can use that new
  // address again because the refusal before it created no account.
  const Case cases[] = {
      {"bob@example.com", "wrongpassword", "", false, "Invalid credentials.", 401},
      {"nobody@example.com", "password1", "", false, "User account not found.", 404},
      {"new@example.com", "password1", "bob", true, "Username is already in use.", 409},
      {"new@example.com", "short", "", true, "Password must be at least 8 characters long.", 400},
  };
  for (const auto& c : cases) {
    auto session = authenticate(c.email, c.password, c.username, c.create);
    // A refusal is a session object that carries an exception, not a null pointer, and it reports
    // itself as expired so that it cannot pass for a usable one.
    ASSERT_TRUE(session->is_exception()) << c.message;
    EXPECT_EQ(session->error_message(), c.message);
    EXPECT_EQ(session->get_exception()->http_status, c.http_status);
    EXPECT_TRUE(session->is_expired());
  }
}

TEST_F(NakamaClientTest, WrongServerKeyIsRefused) {
  // Shares the fixture's context and server and differs only in its key, so the key alone causes
  // the refusal.
  NakamaClient wrong{net, "otherkey00", "127.0.0.1", server.port(), "http"};
  auto reply = wrong.authenticate_email("a@example.com", "password1", "", true);
  pump([&] { return reply.done(); });
  EXPECT_EQ(reply.result()->error_message(), "Server key invalid");
}

TEST_F(NakamaClientTest, UsernameCannotAddQueryParameters) {
  auto session = authenticate("eve@example.com", "password1", "eve&create=false x", true);
  ASSERT_FALSE(session->is_exception()) << session->error_message();
  // The &, = and space of the username arrive as %26, %3D and %20. Unescaped, they would have
  // added a second create parameter that contradicts the first.
  EXPECT_EQ(server.last_auth_target(),
            "/v2/account/authenticate/email?create=true&username=eve%26create%3Dfalse%20x");
  // The address travels in the body and does not appear in the request target.
  EXPECT_EQ(server.last_auth_body()["email"], "eve@example.com");
}

// A signed-in reply's fields of the wrong kind: the token is required, the others default.
TEST_F(NakamaClientTest, SignInRepliesOfTheWrongShapeAreReadOrRefusedNeverThrown) {
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjQxMDI0NDQ4MDAsInVpZCI6InUxIn0.c2ln";
  // Each row pairs a body with whether a session can be read from it.
  const std::pair<std::string, bool> replies[] = {
      {R"({"token": ")" + token + R"(", "refresh_token": 12})", true},
      {R"({"token": ")" + token + R"(", "refresh_token": {"a": 1}, "created": "yes"})", true},
      {R"({"token": 5, "refresh_token": "r"})", false},
      {R"({"token": "no dots"})", false},
      {R"(["token"])", false},
      {R"({"token": "a.eyJleHAiOiJzb29uIn0.b"})", false},  // "exp" is text
  };
  for (const auto& [body, readable] : replies) {
    SCOPED_TRACE(body);
    // The length is computed from the body, so the HTTP layer accepts the reply and the test
    // reaches the reading of the JSON.
    server.set_raw_auth_reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nContent-Type: application/json\r\n\r\n" + body);
    // A new capture for each row, so an error line left by an earlier reply cannot satisfy the
    // check for this one.
    LogCapture log;
    auto session = authenticate("ann@example.com", "password1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->is_exception(), !readable) << session->error_message();
    if (readable) {
      // The user id comes out of the token. The fields of the wrong kind fall back to defaults: a
      // refresh token of 12 or an object reads as empty, and a created of "yes" as false.
      EXPECT_EQ(session->user_id(), "u1");
      EXPECT_EQ(session->refresh_token(), "");
      EXPECT_FALSE(session->created());
    } else {
      EXPECT_TRUE(log.contains("unreadable authentication reply", LogLevel::ERROR));
    }
  }
}

// Every way a reply can run past the limit is stopped at the limit: a declared length, a body
// that runs to the end of the connection, chunks, and the parts of a chunked body that are not
// body at all (an extension on a chunk's size line, fields after the last chunk).
TEST_F(NakamaClientTest, RepliesPastTheSizeLimitAreRefusedWhereverTheBytesAre) {
  // Four times the limit, so a reply is well past it even where the client reads ahead in large
  // blocks.
  const std::string big(4 * HTTP_MAX_RESPONSE_BYTES, 'x');
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  std::string many_chunks;
  // Chunk sizes are written in hexadecimal: 1000 is 4096 bytes, which matches both the substring
  // and the step.
  for (size_t sent = 0; sent < big.size(); sent += 4096)
    many_chunks += "1000\r\n" + big.substr(0, 4096) + "\r\n";
  // The one large chunk declares 400000 in hexadecimal, the 4,194,304 bytes that the substring
  // asks for. The last two rows have a body of a single byte, so a limit that counted only body
  // bytes would not stop them.
  const std::pair<const char*, std::string> replies[] = {
      {"declared length",
       head + "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big},
      {"to the end", head + "Connection: close\r\n\r\n" + big},
      {"one chunk", head + "Transfer-Encoding: chunked\r\n\r\n400000\r\n" +
                        big.substr(0, 0x400000) + "\r\n0\r\n\r\n"},
      {"many chunks", head + "Transfer-Encoding: chunked\r\n\r\n" + many_chunks + "0\r\n\r\n"},
      {"chunk extension",
       head + "Transfer-Encoding: chunked\r\n\r\n1;x=" + big + "\r\nx\r\n0\r\n\r\n"},
      {"trailer fields", head + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
                             [&] {
                               std::string fields;
                               // Each field is 1012 bytes with its name and line end. The excess
                               // is thus spread over many ordinary fields, and no single line is
                               // very long.
                               while (fields.size() < big.size())
                                 fields += "X-Filler: " + std::string(1000, 'y') + "\r\n";
                               return fields;
                             }() +
                             "\r\n"},
  };
  for (const auto& [name, reply] : replies) {
    SCOPED_TRACE(name);
    server.set_raw_auth_reply(reply);
    LogCapture log;
    auto session = authenticate("ann@example.com", "password1");
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->is_exception());
    EXPECT_TRUE(log.contains("authentication failed", LogLevel::ERROR)) << session->error_message();
  }
}

TEST_F(NakamaClientTest, UnreachableServerIsAFailureResultWithAnErrorLine) {
  // Takes a port from a real server and then gives it up, which leaves a number where nothing
  // listens. The port has to be read before the delete.
  FakeNakamaServer* gone = new FakeNakamaServer();
  const auto port = gone->port();
  delete gone;
  NakamaClient lost{net, "testserver", "127.0.0.1", port, "http"};
  LogCapture log;
  // The connection failure arrives as a finished reply with an exception, so callers handle it in
  // the same way as a refusal by the server.
  auto reply = lost.authenticate_email("a@example.com", "password1");
  pump([&] { return reply.done(); });
  EXPECT_TRUE(reply.result()->is_exception());
  EXPECT_NE(reply.result()->error_message().find("Cannot reach the game server"),
            std::string::npos);
  EXPECT_TRUE(log.contains("authentication failed", LogLevel::ERROR));
}

// Follows two players from tickets to a match, one message and a departure. The steps build on
// each other: the match notice supplies what join_matched() needs, and the joined match supplies
// the id for sending and leaving.
TEST_F(NakamaClientTest, MatchmakerMatchJoinDataAndLeave) {
  auto a = open_socket("a@example.com");
  auto b = open_socket("b@example.com");
  std::vector<MatchmakerMatched> matched_a, matched_b;
  a->received_matchmaker_matched.connect(
      [&](const MatchmakerMatched& m) { matched_a.push_back(m); });
  b->received_matchmaker_matched.connect(
      [&](const MatchmakerMatched& m) { matched_b.push_back(m); });

  MatchmakerRequest request;
  request.min_count = 2;
  request.max_count = 4;
  request.query = "+properties.client_version:dev";
  request.string_properties = {{"client_version", "dev"}};
  auto ticket_a = a->add_matchmaker(request);
  pump([&] { return ticket_a.done(); });
  ASSERT_FALSE(ticket_a.result().is_exception());
  EXPECT_FALSE(ticket_a.result().value.ticket.empty());
  // The newest request is a's ticket only as long as b has sent nothing, so these checks come
  // before b adds its own.
  const auto& sent = server.socket_requests().back();
  EXPECT_TRUE(sent["cid"].is_string());
  EXPECT_EQ(sent["matchmaker_add"]["min_count"], 2);
  EXPECT_EQ(sent["matchmaker_add"]["string_properties"]["client_version"], "dev");
  // The request set no numeric properties, and the field is omitted rather than sent empty.
  EXPECT_FALSE(sent["matchmaker_add"].contains("numeric_properties"));

  auto ticket_b = b->add_matchmaker(request);
  // The reply to b's ticket is not waited for: the second ticket completes the pair, and the two
  // match notices are what the test needs.
  pump([&] { return matched_a.size() == 1 && matched_b.size() == 1; });
  EXPECT_EQ(matched_a[0].ticket, ticket_a.result().value.ticket);
  ASSERT_EQ(matched_a[0].users.size(), 2u);
  EXPECT_EQ(matched_a[0].users[0].string_properties.at("client_version"), "dev");

  std::vector<MatchPresenceEvent> presence_a;
  // Connected before a joins, so that a receives two events, one for each join. Index 1 below is
  // therefore b's arrival.
  a->received_match_presence.connect([&](const MatchPresenceEvent& e) { presence_a.push_back(e); });
  auto joined_a = a->join_matched(matched_a[0]);
  pump([&] { return joined_a.done(); });
  ASSERT_FALSE(joined_a.result().is_exception());
  const Match match = joined_a.result().value;
  EXPECT_EQ(match.match_id.back(), '.');
  // The session id identifies a player throughout: the same one appears in the match notice, the
  // joined match, the sender of match data and the leave event.
  EXPECT_EQ(match.self.session_id, matched_a[0].self.presence.session_id);
  auto joined_b = b->join_matched(matched_b[0]);
  pump([&] { return joined_b.done() && presence_a.size() == 2; });
  EXPECT_EQ(joined_b.result().value.presences.size(), 1u);
  EXPECT_EQ(presence_a[1].joins.at(0).session_id, matched_b[0].self.presence.session_id);

  // Payloads travel base64-encoded and come back as the sender gave them.
  std::vector<MatchData> data_b;
  b->received_match_state.connect([&](const MatchData& d) { data_b.push_back(d); });
  // Nested escaped quotes and a character outside ASCII would show any change made to the bytes on
  // the way.
  const std::string payload = R"({"method":"add_online_process","args":"[\"é\"]"})";
  EXPECT_TRUE(a->send_match_state(match.match_id, 9001, payload));
  pump([&] { return data_b.size() == 1; });
  EXPECT_EQ(data_b[0].op_code, 9001);
  EXPECT_EQ(data_b[0].data, payload);
  EXPECT_EQ(data_b[0].presence.session_id, match.self.session_id);
  // The op code is a number in the client's interface but a string in the envelope.
  EXPECT_EQ(server.socket_requests().back()["match_data_send"]["op_code"], "9001");

  // Connected only now, so the earlier joins are not recorded and the first event seen is the
  // departure of a.
  std::vector<MatchPresenceEvent> presence_b;
  b->received_match_presence.connect([&](const MatchPresenceEvent& e) { presence_b.push_back(e); });
  auto left = a->leave_match(match.match_id);
  pump([&] { return left.done() && presence_b.size() == 1; });
  EXPECT_FALSE(left.result().is_exception());
  EXPECT_EQ(presence_b[0].leaves.at(0).session_id, match.self.session_id);
}

TEST_F(NakamaClientTest, ServerErrorRepliesAndOversizedSendsAreFailures) {
  auto socket = open_socket("a@example.com");
  auto removed = socket->remove_matchmaker("no-such-ticket");
  pump([&] { return removed.done(); });
  ASSERT_TRUE(removed.result().is_exception());
  EXPECT_EQ(removed.result().error->code, 3);
  EXPECT_EQ(removed.result().error->message, "Matchmaker ticket not found");

  server.set_refusing_matchmaker(true);
  // The server is set to refuse, so the contents of the request do not matter and a default one
  // will do.
  auto refused = socket->add_matchmaker({});
  pump([&] { return refused.done(); });
  EXPECT_TRUE(refused.result().is_exception());
  server.set_refusing_joins(true);
  auto not_joined = socket->join_matched({"t", "", "no-such-token", {}, {}});
  pump([&] { return not_joined.done(); });
  ASSERT_TRUE(not_joined.result().is_exception());
  EXPECT_EQ(not_joined.result().error->code, 4);

  LogCapture log;
  // Refused at once through the return value, with no pumping. Base64 would turn these 4000 bytes
  // into 5336 characters, before the envelope around them is counted.
  EXPECT_FALSE(socket->send_match_state("m.", 9001, std::string(4000, 'x')));
  EXPECT_TRUE(log.contains("too large", LogLevel::ERROR));
  auto pong = socket->ping();  // the socket is still usable
  pump([&] { return pong.done(); });
  EXPECT_FALSE(pong.result().is_exception());
}

TEST_F(NakamaClientTest, UnansweredRequestTimesOut) {
  client.timeout_seconds = 0.2;
  auto socket = open_socket("a@example.com");
  // Switched off only after the socket is open, since signing in and connecting need answers
  // themselves.
  server.set_answering(false);
  LogCapture log;
  auto pong = socket->ping();
  // The 3 seconds are far above the client's limit of 0.2, so it is the client's own timeout that
  // ends the wait.
  pump([&] { return pong.done(); }, 3.0);
  ASSERT_TRUE(pong.result().is_exception());
  EXPECT_EQ(pong.result().error->message, "The game server did not answer in time");
  EXPECT_TRUE(log.contains("no answer to ping", LogLevel::ERROR));
}

TEST_F(NakamaClientTest, MalformedAndOversizedMessagesAreIgnoredWithAnErrorLine) {
  auto socket = open_socket("a@example.com");
  int errors = 0, data = 0;
  socket->received_error.connect([&](const NakamaError&) { ++errors; });
  socket->received_match_state.connect([&](const MatchData&) { ++data; });
  LogCapture log;
  server.push_raw("{not json");
  server.push_raw("[1,2]");
  server.push_raw(R"({"match_data":{"match_id":"m.","op_code":"9001","data":"%%%"}})");
  server.push_raw(R"({"cid":7,"pong":{}})");
  // Well-formed JSON that is too long: the 8 characters around the filler take it past the limit
  // by exactly that many.
  server.push_raw("{\"x\":\"" + std::string(NakamaSocket::MAX_INCOMING_BYTES, 'y') + "\"}");
  // A valid message sent last serves as the marker. Messages arrive in order, so once this error
  // is reported the five before it have been dealt with.
  server.push_raw(R"({"error":{"code":0,"message":"boom"}})");
  pump([&] { return errors == 1; });
  EXPECT_EQ(data, 0);
  // One line for each of the five bad messages. The server's own error goes to the signal and adds
  // none.
  EXPECT_EQ(log.count(LogLevel::ERROR), 5u);
  EXPECT_TRUE(log.contains("malformed message", LogLevel::ERROR));
  EXPECT_TRUE(log.contains("too large", LogLevel::ERROR));
  EXPECT_TRUE(socket->is_connected_to_host());
}

TEST_F(NakamaClientTest, DroppedServerClosesTheSocketAndFailsPendingRequests) {
  auto socket = open_socket("a@example.com");
  int closed = 0;
  socket->closed.connect([&] { ++closed; });
  // With answers off, the ping is still pending when the connection drops, which is the case under
  // test.
  server.set_answering(false);
  auto pong = socket->ping();
  server.poll();
  LogCapture log;
  server.drop_all_connections();
  // Both effects are awaited: the closed signal, and the pending ping finishing with a failure
  // well before its time limit would have ended it.
  pump([&] { return closed == 1 && pong.done(); });
  EXPECT_FALSE(socket->is_connected_to_host());
  EXPECT_TRUE(log.contains("Game server socket: the connection was lost", LogLevel::ERROR));
  EXPECT_EQ(pong.result().error->message, "The connection to the game server was closed");
  auto after = socket->ping();  // a request on a closed socket fails at once
  ASSERT_TRUE(after.done());
  EXPECT_TRUE(after.result().is_exception());
}

TEST_F(NakamaClientTest, ClosingTheSocketHereIsNoLossToReport) {
  auto socket = open_socket("a@example.com");
  int closed = 0;
  socket->closed.connect([&] { ++closed; });
  LogCapture log;
  socket->close();
  // Closing from this side raises the closed signal as a lost connection does. Only the log tells
  // them apart: an INFO line here, an ERROR line there.
  pump([&] { return closed == 1; });
  EXPECT_EQ(log.count(LogLevel::ERROR), 0u);
  EXPECT_TRUE(log.contains("Game server socket closed: closed by this side", LogLevel::INFO));
}

TEST_F(NakamaClientTest, SocketWithAFailedSessionDoesNotConnect) {
  auto socket = client.create_socket();
  // A failed sign-in can be handed straight to connect(): the failure comes back in the reply, and
  // the socket stays unconnected.
  auto connected = socket->connect(NakamaSession::failure({16, "Invalid credentials.", 401}));
  pump([&] { return connected.done(); });
  EXPECT_TRUE(connected.result().is_exception());
  EXPECT_FALSE(socket->is_connected_to_host());
}

}  // namespace
