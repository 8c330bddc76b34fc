// HTTPS against a loopback TLS server with a certificate made for the test: the server is
// trusted only through the authority the deployment names, and only for the name it carries.
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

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

using namespace vorlin;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct Credentials {
  std::string certificate_pem;
  std::string key_pem;
};

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  return text;
}

// A self-signed certificate valid for the given subject-alternative names.
Credentials make_certificate(const char* alt_names) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("vorlin test"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, alt_names},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  BIO* cert_bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cert_bio, cert);
  BIO* key_bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {bio_text(cert_bio), bio_text(key_bio)};
}

// Answers every request with 200 "secure"; one connection at a time is enough here.
class TlsServer {
 public:
  explicit TlsServer(const Credentials& credentials)
      : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain(asio::buffer(credentials.certificate_pem));
    tls_.use_private_key(asio::buffer(credentials.key_pem), asio::ssl::context::pem);
    accept();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  void poll() {
    io_.poll();
    io_.restart();
  }

 private:
  struct Exchange {
    beast::ssl_stream<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response{http::status::ok, 11, "secure"};
  };

  void accept() {
    acceptor_.async_accept([this](beast::error_code e, tcp::socket socket) {
      if (e) return;
      auto x = std::make_shared<Exchange>(
          Exchange{beast::ssl_stream<beast::tcp_stream>(std::move(socket), tls_), {}, {}});
      x->stream.async_handshake(asio::ssl::stream_base::server, [x](beast::error_code he) {
        if (he) return;
        http::async_read(x->stream, x->buffer, x->request, [x](beast::error_code re, size_t) {
          if (re) return;
          x->response.prepare_payload();
          http::async_write(x->stream, x->response, [x](beast::error_code, size_t) {});
        });
      });
      accept();
    });
  }

  asio::io_context io_;
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_;
};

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
