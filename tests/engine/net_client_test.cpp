// The HTTP and WebSocket clients against loopback peers: answers, refusals and timeouts.
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "engine/io/base64.hpp"
#include "engine/io/log.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/net_detail.hpp"
#include "engine/net/web_socket.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/hostile_server.hpp"

using namespace vorlin;
namespace asio = boost::asio;

namespace {

struct NetClientTest : ::testing::Test {
  FakeNakamaServer server;
  NetContext net;
  void pump(const std::function<bool()>& done, double seconds = 5.0) {
    ASSERT_TRUE(pump_until(
        server, [&] { net.poll(); }, done, seconds));
  }
  HttpRequest auth_request(const std::string& key) {
    HttpRequest request;
    request.method = "POST";
    request.host = "127.0.0.1";
    request.port = server.port();
    request.target = "/v2/account/authenticate/email?create=false";
    request.headers = {{"Authorization", "Basic " + key}};
    request.body = R"({"email":"a@b.c","password":"password1"})";
    return request;
  }
};

TEST_F(NetClientTest, HttpAnswerCarriesStatusAndBody) {
  auto reply = http_request(net, auth_request("bad"));
  pump([&] { return reply.done(); });
  ASSERT_TRUE(reply.result().answered()) << reply.result().error;
  EXPECT_EQ(reply.result().status, 401);
  EXPECT_NE(reply.result().body.find("Server key invalid"), std::string::npos);
}

TEST_F(NetClientTest, HttpToAClosedPortFailsWithAReason) {
  std::uint16_t closed_port = 0;
  {
    asio::ip::tcp::acceptor probe(net.io(), {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = probe.local_endpoint().port();
  }
  auto request = auth_request("x");
  request.port = closed_port;
  auto reply = http_request(net, request);
  pump([&] { return reply.done(); });
  EXPECT_FALSE(reply.result().answered());
  EXPECT_NE(reply.result().error.find("refused"), std::string::npos) << reply.result().error;
}

TEST_F(NetClientTest, HttpToASilentServerTimesOut) {
  asio::ip::tcp::acceptor silent(net.io(), {asio::ip::make_address("127.0.0.1"), 0});
  asio::ip::tcp::socket held(net.io());
  silent.async_accept(held, [](auto) {});  // accepts, then never reads or answers
  auto request = auth_request("x");
  request.port = silent.local_endpoint().port();
  request.timeout_seconds = 0.2;
  const auto start = std::chrono::steady_clock::now();
  auto reply = http_request(net, request);
  pump([&] { return reply.done(); }, 3.0);
  EXPECT_EQ(reply.result().error, "timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(NetClientTest, WebSocketToASilentServerTimesOut) {
  asio::ip::tcp::acceptor silent(net.io(), {asio::ip::make_address("127.0.0.1"), 0});
  asio::ip::tcp::socket held(net.io());
  silent.async_accept(held, [](auto) {});  // accepts, then never answers the upgrade
  WebSocket socket(net);
  auto reply = socket.connect({false, "127.0.0.1", silent.local_endpoint().port(), "/ws"}, 0.2);
  pump([&] { return reply.done(); }, 3.0);
  EXPECT_EQ(reply.result(), "timed out");
  EXPECT_FALSE(socket.is_open());
}

TEST_F(NetClientTest, RefusedUpgradeNamesStatusAndServerText) {
  WebSocket socket(net);
  auto reply = socket.connect({false, "127.0.0.1", server.port(), "/ws?token=nonsense"});
  pump([&] { return reply.done(); });
  EXPECT_NE(reply.result().find("HTTP 401"), std::string::npos) << reply.result();
  EXPECT_NE(reply.result().find("Missing or invalid token"), std::string::npos);
  EXPECT_FALSE(socket.is_open());
}

TEST_F(NetClientTest, OversizedMessageEndsTheConnectionWithAReason) {
  server.add_account("a@b.c", "password1", "alice");
  auto auth = auth_request(base64_encode(server.server_key() + ":"));
  // Sign in through the raw HTTP client to get a token for the socket.
  auto signed_in = http_request(net, auth);
  pump([&] { return signed_in.done(); });
  ASSERT_EQ(signed_in.result().status, 200) << signed_in.result().body;
  const auto token = nlohmann::json::parse(signed_in.result().body)["token"].get<std::string>();

  WebSocket socket(net);
  socket.set_max_message_bytes(1024);
  std::string closed_reason;
  int messages = 0;
  socket.received.connect([&](const std::string&) { ++messages; });
  socket.closed.connect([&](const std::string& reason) { closed_reason = reason; });
  auto opened = socket.connect({false, "127.0.0.1", server.port(), "/ws?token=" + token});
  pump([&] { return opened.done(); });
  ASSERT_EQ(opened.result(), "");
  ASSERT_TRUE(socket.is_open());
  server.push_raw("{}");
  server.push_raw(std::string(2000, ' ') + "{}");
  pump([&] { return !closed_reason.empty(); });
  EXPECT_EQ(messages, 1);
  EXPECT_FALSE(socket.is_open());
}

TEST_F(NetClientTest, DestroyingAnOpenSocketRaisesNothingAndIsSafe) {
  WebSocket probe(net);  // keeps the context busy with an unrelated failed attempt
  auto refused = probe.connect({false, "127.0.0.1", server.port(), "/ws?token=x"});
  int closed = 0;
  {
    auto socket = std::make_unique<WebSocket>(net);
    socket->closed.connect([&](const std::string&) { ++closed; });
    socket->connect({false, "127.0.0.1", server.port(), "/ws?token=x"});
    socket.reset();  // mid-connection
  }
  pump([&] { return refused.done(); });
  for (int i = 0; i < 20; ++i) net.poll();
  EXPECT_EQ(closed, 0);
}

// The request line and fields a loopback listener receives, read up to the blank line.
struct RequestCatcher {
  explicit RequestCatcher(NetContext& net)
      : acceptor(net.io(), {asio::ip::make_address("127.0.0.1"), 0}), socket(net.io()) {
    acceptor.async_accept(socket, [this](auto error) {
      if (!error) read_more();
    });
  }
  void read_more() {
    socket.async_read_some(asio::buffer(buffer), [this](auto error, std::size_t n) {
      if (error) return;
      request.append(buffer.data(), n);
      if (request.find("\r\n\r\n") == std::string::npos) read_more();
    });
  }
  bool complete() const { return request.find("\r\n\r\n") != std::string::npos; }
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }
  asio::ip::tcp::acceptor acceptor;
  asio::ip::tcp::socket socket;
  std::array<char, 4096> buffer{};
  std::string request;
};

TEST_F(NetClientTest, HostFieldNamesThePortUnlessItIsTheSchemesOwn) {
  RequestCatcher http_server(net);
  auto request = auth_request("x");
  request.port = http_server.port();
  request.timeout_seconds = 0.5;
  auto reply = http_request(net, request);
  RequestCatcher ws_server(net);
  WebSocket socket(net);
  auto opened = socket.connect({false, "127.0.0.1", ws_server.port(), "/ws"}, 0.5);
  pump([&] { return http_server.complete() && ws_server.complete(); });
  const std::string http_host =
      "\r\nHost: 127.0.0.1:" + std::to_string(http_server.port()) + "\r\n";
  const std::string ws_host = "\r\nHost: 127.0.0.1:" + std::to_string(ws_server.port()) + "\r\n";
  EXPECT_NE(http_server.request.find(http_host), std::string::npos) << http_server.request;
  EXPECT_NE(ws_server.request.find(ws_host), std::string::npos) << ws_server.request;
  EXPECT_EQ(net_detail::host_field("example.org", 80, false), "example.org");
  EXPECT_EQ(net_detail::host_field("example.org", 443, true), "example.org");
  EXPECT_EQ(net_detail::host_field("example.org", 443, false), "example.org:443");
  EXPECT_EQ(net_detail::host_field("::1", 7350, true), "[::1]:7350");
  pump([&] { return reply.done() && opened.done(); });
}

// Upgrade answers that never end: the client reads a bounded share of them and gives up with a
// reason, long before its time limit, whatever the server still has to send.
TEST(NetClientHostile, UpgradeAnswersThatNeverEndCostABoundedRead) {
  using Upgrade = HostileServer::Upgrade;
  for (const Upgrade upgrade : {Upgrade::HUGE_BODY, Upgrade::ENDLESS_BODY,
                                Upgrade::ENDLESS_CHUNK_EXTENSION, Upgrade::ENDLESS_TRAILER}) {
    SCOPED_TRACE(static_cast<int>(upgrade));
    HostileServer server(upgrade);
    NetContext net;
    WebSocket socket(net);
    auto reply = socket.connect({false, "127.0.0.1", server.port(), "/ws"}, 4.0);
    ASSERT_TRUE(pump_hostile(
        server, [&] { net.poll(); }, [&] { return reply.done(); }, 6.0));
    EXPECT_NE(reply.result(), "");
    EXPECT_NE(reply.result(), "timed out");
    EXPECT_FALSE(socket.is_open());
    // What the kernel's buffers hold on both sides, and no more.
    EXPECT_LT(server.bytes_sent(), 16u << 20) << reply.result();
  }
}

// Messages too large to deliver, whole or in many frames, are dropped as they arrive and the
// connection goes on; one at the limit is delivered, and one past the most that is read at all
// ends the connection.
TEST(NetClientHostile, AMessageTooLargeToDeliverIsDroppedAndTheConnectionGoesOn) {
  constexpr std::size_t LIMIT = WebSocket::DEFAULT_MAX_DELIVERED_BYTES;
  HostileServer server;
  NetContext net;
  WebSocket socket(net);
  LogCapture log;
  std::vector<std::size_t> received;
  std::string closed;
  socket.received.connect([&](const std::string& text) { received.push_back(text.size()); });
  socket.closed.connect([&](const std::string& reason) { closed = reason; });
  auto opened = socket.connect({false, "127.0.0.1", server.port(), "/ws"});
  ASSERT_TRUE(pump_hostile(
      server, [&] { net.poll(); }, [&] { return opened.done(); }));
  ASSERT_EQ(opened.result(), "");

  server.send("first");
  server.send(std::string(LIMIT + 1, 'x'));
  server.send(std::string(5 * LIMIT, 'y'), 40);
  server.send(std::string(LIMIT, 'z'), 3);
  server.send("last");
  ASSERT_TRUE(pump_hostile(
      server, [&] { net.poll(); }, [&] { return received.size() >= 3; }));
  EXPECT_EQ(received, (std::vector<std::size_t>{5, LIMIT, 4}));
  EXPECT_TRUE(socket.is_open()) << closed;
  EXPECT_TRUE(
      log.contains("a message of " + std::to_string(LIMIT + 1) + " bytes was dropped as too large",
                   LogLevel::ERROR));
  EXPECT_TRUE(
      log.contains("a message of " + std::to_string(5 * LIMIT) + " bytes was dropped as too large",
                   LogLevel::ERROR));

  server.send(std::string(WebSocket::DEFAULT_MAX_MESSAGE_BYTES + 1, 'w'), 8);
  ASSERT_TRUE(pump_hostile(
      server, [&] { net.poll(); }, [&] { return !closed.empty(); }));
  EXPECT_EQ(received.size(), 3u);
  EXPECT_FALSE(socket.is_open());
}

// A server that sends faster than the game reads: each poll takes in a bounded share, and a
// flood that keeps every poll full ends the connection with a reason, after the same stretch of
// game time at any frame rate. The client's clock moves one frame a poll, so how busy the machine
// is changes neither what a poll takes nor when the flood is called one.
TEST(NetClientHostile, AFloodIsTakenInAShareAPollThenEndsTheConnection) {
  for (const int fps : {15, 60, 144}) {
    SCOPED_TRACE(fps);
    HostileServer server;
    NetContext net;
    auto game_time = std::chrono::steady_clock::now();
    net.set_clock([&] { return game_time; });
    WebSocket socket(net);
    int in_this_poll = 0, most_in_a_poll = 0, received = 0;
    std::string closed;
    socket.received.connect([&](const std::string&) {
      ++received;
      most_in_a_poll = std::max(most_in_a_poll, ++in_this_poll);
    });
    socket.closed.connect([&](const std::string& reason) { closed = reason; });
    const auto frame = [&] {
      server.poll();
      game_time += std::chrono::microseconds(1'000'000 / fps);
      in_this_poll = 0;
      net.poll();
    };
    auto opened = socket.connect({false, "127.0.0.1", server.port(), "/ws"});
    ASSERT_TRUE(pump_hostile(
        server, [&] { net.poll(); }, [&] { return opened.done(); }));
    ASSERT_EQ(opened.result(), "");
    server.flood(R"({"match_presence_event":{"match_id":"m.","joins":[]}})", 50'000'000);
    // A second of full polls is a flood; two seconds' worth leaves room for the first few.
    int polls = 0;
    while (closed.empty() && polls < 2 * fps + 10) {
      frame();
      ++polls;
    }
    ASSERT_FALSE(closed.empty()) << received << " messages in " << polls << " polls, still open";
    EXPECT_GE(polls, fps) << "called a flood before a second of it";
    EXPECT_NE(closed.find("flood"), std::string::npos) << closed;
    EXPECT_LE(most_in_a_poll, net.poll_budget().read_messages);
    EXPECT_FALSE(socket.is_open());
    // Afterwards nothing more arrives.
    const int before = received;
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(received, before);
  }
}

}  // namespace
