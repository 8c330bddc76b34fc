#include "engine/net/http_client.hpp"

#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "engine/net/net_detail.hpp"

namespace vorlin {

namespace {

using namespace net_detail;
namespace http = beast::http;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// A real reply's status line and headers are a few hundred bytes.
constexpr std::size_t MAX_HEADER_BYTES = 16 * 1024;
// What the read buffer may hold at once. The parser's body limit counts body bytes only; a chunk
// extension or the fields after the last chunk are held in the buffer until their line ends, so
// without this cap a server could make the game read an endless one whole.
constexpr std::size_t MAX_BUFFERED_BYTES = HTTP_MAX_RESPONSE_BYTES + MAX_HEADER_BYTES;

beast::tcp_stream& lowest(beast::tcp_stream& s) {
  return s;
}
beast::tcp_stream& lowest(TlsStream& s) {
  return beast::get_lowest_layer(s);
}

// One exchange: resolve, connect, (handshake,) write, read. It keeps itself alive through its
// handlers and reports exactly once, through the context's completion queue.
template <class Stream>
class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
 public:
  template <class... StreamArgs>
  Exchange(NetContext& net, HttpRequest request, Reply<HttpResponse> reply, StreamArgs&&... args)
      : net_(net),
        request_(std::move(request)),
        reply_(std::move(reply)),
        stream_(std::forward<StreamArgs>(args)...) {}

  void start() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      if (auto error = prepare_tls(stream_, request_.host)) return fail(error);
    }
    build_message();
    lowest(stream_).expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(request_.timeout_seconds)));
    // The stream's deadline does not cover name resolution; this covers the whole exchange.
    net_.run_after(request_.timeout_seconds, this->weak_from_this(), [reply = reply_] {
      HttpResponse late;
      late.error = "timed out";
      reply.resolve(std::move(late));
    });
    resolve(net_.io(), request_.host, request_.port,
            [self = this->shared_from_this()](beast::error_code e, auto results) {
              self->on_resolved(e, results);
            });
  }

 private:
  void build_message() {
    message_.method_string(request_.method);
    message_.target(request_.target);
    message_.version(11);
    message_.set(http::field::host, host_field(request_.host, request_.port, request_.tls));
    message_.set(http::field::connection, "close");
    for (const auto& [name, value] : request_.headers) message_.set(name, value);
    message_.body() = request_.body;
    message_.prepare_payload();
  }

  void on_resolved(beast::error_code error, tcp::resolver::results_type results) {
    if (error) return fail(error);
    lowest(stream_).async_connect(
        results, [self = this->shared_from_this()](beast::error_code e, const auto&) {
          self->on_connected(e);
        });
  }

  void on_connected(beast::error_code error) {
    if (error) return fail(error);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      stream_.async_handshake(asio::ssl::stream_base::client,
                              [self = this->shared_from_this()](beast::error_code e) {
                                if (e) return self->fail(e);
                                self->write();
                              });
    } else {
      write();
    }
  }

  void write() {
    http::async_write(stream_, message_,
                      [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                        if (e) return self->fail(e);
                        self->read();
                      });
  }

  // The header first, then the body. Boost 1.74's parser skips its body limit for a declared
  // Content-Length when the header and body are parsed in one go, as a whole-message read does,
  // and would read (and reserve room for) any length a server declares.
  void read() {
    parser_.emplace();
    parser_->body_limit(HTTP_MAX_RESPONSE_BYTES);
    parser_->header_limit(static_cast<std::uint32_t>(MAX_HEADER_BYTES));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                              if (e) return self->fail(e);
                              self->read_body();
                            });
  }

  void read_body() {
    const auto declared = parser_->content_length();
    if (declared && *declared > HTTP_MAX_RESPONSE_BYTES) return fail(http::error::body_limit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                       if (e) return self->fail(e);
                       HttpResponse response;
                       response.status = static_cast<int>(self->parser_->get().result_int());
                       response.body = std::move(self->parser_->get().body());
                       self->finish(std::move(response));
                     });
  }

  void fail(beast::error_code error) {
    HttpResponse response;
    response.error = describe(error);
    finish(std::move(response));
  }

  void finish(HttpResponse response) {
    beast::error_code ignored;
    lowest(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    net_.defer([reply = reply_, response = std::move(response)]() mutable {
      reply.resolve(std::move(response));
    });
  }

  NetContext& net_;
  HttpRequest request_;
  Reply<HttpResponse> reply_;
  Stream stream_;
  http::request<http::string_body> message_;
  beast::flat_buffer buffer_{MAX_BUFFERED_BYTES};
  std::optional<http::response_parser<http::string_body>> parser_;
};

}  // namespace

Reply<HttpResponse> http_request(NetContext& net, HttpRequest request) {
  Reply<HttpResponse> reply;
  if (request.tls) {
    std::make_shared<Exchange<TlsStream>>(net, std::move(request), reply, net.io(), net.tls())
        ->start();
  } else {
    std::make_shared<Exchange<beast::tcp_stream>>(net, std::move(request), reply, net.io())
        ->start();
  }
  return reply;
}

}  // namespace vorlin
