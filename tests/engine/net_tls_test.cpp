// HTTPS against a loopback TLS server with a certificate made for the test: the server is
// trusted only through the authority the deployment names, and only for the name it carries.
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/io/files.hpp"
#include "engine/net/http_client.hpp"
#include "tests/support/test_certificate.hpp"

using namespace vorlin;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Credentials = TestCredentials;

Credentials make_certificate(const char* alt_names) {
  return make_test_certificate(alt_names);
}

// Answers every request with 200 "secure"; one connection at a time is enough here.
class TlsServer {
 public:
  // Port 0 lets the system choose a free port, so servers in tests run side by side do not
  // collide; port() reads back the one chosen. accept() comes last because each accepted
  // connection builds its stream from tls_, which must hold the certificate and key by then.
  explicit TlsServer(const Credentials& credentials)
      : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain(asio::buffer(credentials.certificate_pem));
    tls_.use_private_key(asio::buffer(credentials.key_pem), asio::ssl::context::pem);
    accept();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // Runs the handlers that are ready and returns without blocking, so one thread can serve both
  // ends. A context that runs out of work stops, and a later poll would return at once; restart()
  // clears that state.
  void poll() {
    io_.poll();
    io_.restart();
  }

 private:
  // Everything one connection needs. The handlers share it through a shared_ptr, because the
  // asynchronous calls keep references to the stream, buffer and messages until they finish; the
  // last handler to go closes the connection.
  struct Exchange {
    beast::ssl_stream<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response{http::status::ok, 11, "secure"};
  };

  // Each connection goes through handshake, read and write, each step started by the handler of
  // the one before. A step that fails simply returns, which drops the Exchange; that is the normal
  // end when a client refuses the certificate.
  void accept() {
    acceptor_.async_accept([this](beast::error_code e, tcp::socket socket) {
      if (e) return;
      auto x = std::make_shared<Exchange>(
          Exchange{beast::ssl_stream<beast::tcp_stream>(std::move(socket), tls_), {}, {}});
      x->stream.async_handshake(asio::ssl::stream_base::server, [x](beast::error_code he) {
        if (he) return;
        http::async_read(x->stream, x->buffer, x->request, [x](beast::error_code re, size_t) {
          if (re) return;
          // Sets Content-Length from the body, so the client can tell where "secure" ends.
          x->response.prepare_payload();
          http::async_write(x->stream, x->response, [x](beast::error_code, size_t) {});
        });
      });
      // Waits for the next client at once, without waiting for this one's handshake.
      accept();
    });
  }

  // Must stay declared before acceptor_, which is constructed from it.
  asio::io_context io_;
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_;
};

// Polls server and client in turn on this thread until the reply is in. The request's 3 second
// timeout is shorter than the loop's 5, so a stall should come back as the client's own error
// first. EXPECT_TRUE does not stop the function, hence the fallback instead of reading the result
// of an unfinished reply.
HttpResponse fetch(TlsServer& server, NetContext& net, const std::string& host) {
  HttpRequest request;
  request.tls = true;
  request.host = host;
  request.port = server.port();
  request.timeout_seconds = 3.0;
  auto reply = http_request(net, request);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!reply.done() && std::chrono::steady_clock::now() < deadline) {
    server.poll();
    net.poll();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(reply.done());
  return reply.done() ? reply.result() : HttpResponse{"no answer", 0, ""};
}

struct NetTlsTest : ::testing::Test {
  // One file per test: ctest may run the tests side by side.
  std::filesystem::path authority =
      std::filesystem::temp_directory_path() /
      (std::string("vorlin_tls_ca_") +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem");
  ~NetTlsTest() override { std::filesystem::remove(authority); }
};

TEST_F(NetTlsTest, TrustedCertificateForTheAddressIsAccepted) {
  auto credentials = make_certificate("IP:127.0.0.1");
  ASSERT_TRUE(write_file_atomic(authority, credentials.certificate_pem));
  TlsServer server(credentials);
  NetContext net;
  net.add_certificate_authority(authority);
  auto response = fetch(server, net, "127.0.0.1");
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "secure");
}

// Two refusals with separate causes: first the address matches but no known authority vouches for
// the certificate, then the authority is known but the certificate names another host. Looking for
// the verification message keeps a refused connection or a timeout from passing as a refusal.
TEST_F(NetTlsTest, UntrustedOrMisnamedCertificatesAreRefused) {
  auto credentials = make_certificate("IP:127.0.0.1");
  {
    TlsServer server(credentials);
    NetContext net;  // the system store only
    auto response = fetch(server, net, "127.0.0.1");
    EXPECT_FALSE(response.answered());
    EXPECT_NE(response.error.find("certificate verify failed"), std::string::npos)
        << response.error;
  }
  auto elsewhere = make_certificate("DNS:elsewhere.example");
  ASSERT_TRUE(write_file_atomic(authority, elsewhere.certificate_pem));
  TlsServer server(elsewhere);
  NetContext net;
  net.add_certificate_authority(authority);
  auto response = fetch(server, net, "127.0.0.1");
  EXPECT_FALSE(response.answered());
  EXPECT_NE(response.error.find("certificate verify failed"), std::string::npos) << response.error;
}

}  // namespace
