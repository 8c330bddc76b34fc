// The HTTP client's wire parsing: any bytes a server answers with, then closing, give a response
// or a failure with a reason, never a body past the client's limit.
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>

#include "engine/net/http_client.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;
namespace asio = boost::asio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  static NetContext net;
  static asio::ip::tcp::acceptor acceptor(net.io(), {asio::ip::make_address("127.0.0.1"), 0});
  asio::ip::tcp::socket server(net.io());
  bool accepted = false;
  acceptor.async_accept(server, [&](boost::system::error_code e) { accepted = !e; });

  HttpRequest request;
  request.method = "POST";
  request.host = "127.0.0.1";
  request.port = acceptor.local_endpoint().port();
  request.target = "/v2/account/authenticate/email?create=false";
  request.body = R"({"email":"a@b.c","password":"password1"})";
  request.timeout_seconds = 5.0;
  auto reply = http_request(net, request);
  while (!accepted && !reply.done()) net.poll();
  if (accepted) {
    // Inputs are small (libFuzzer's length limit): they fit the socket's buffer unread.
    boost::system::error_code ignored;
    asio::write(server, asio::buffer(data, size), ignored);
    server.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  }
  while (!reply.done()) net.poll();
  const HttpResponse& response = reply.result();
  fuzz::require(response.body.size() <= HTTP_MAX_RESPONSE_BYTES, "a body past the limit");
  fuzz::require(response.answered() || response.body.empty(), "a failure with a body");
  boost::system::error_code ignored;
  server.close(ignored);
  // What the exchange left queued runs now, not during the next input.
  for (int i = 0; i < 4; ++i) net.poll();
  return 0;
}
