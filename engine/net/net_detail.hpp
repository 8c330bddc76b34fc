// Shared by the HTTP and WebSocket clients' translation units: name resolution that skips the
// resolver for numeric addresses, and TLS set-up of a client stream.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <functional>
#include <string>

namespace vorlin::net_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

using Resolved = std::function<void(beast::error_code, tcp::resolver::results_type)>;

// A numeric address needs no resolver (and so no resolver thread); a name goes through one.
inline void resolve(asio::io_context& io, const std::string& host, std::uint16_t port,
                    Resolved done) {
  beast::error_code error;
  auto address = asio::ip::make_address(host, error);
  if (!error) {
    auto results = tcp::resolver::results_type::create(tcp::endpoint(address, port), host,
                                                       std::to_string(port));
    asio::post(io, [done = std::move(done), results] { done({}, results); });
    return;
  }
  auto resolver = std::make_shared<tcp::resolver>(io);
  resolver->async_resolve(
      host, std::to_string(port),
      [resolver, done = std::move(done)](beast::error_code e, auto results) { done(e, results); });
}

// Server name indication and host-name checking for a TLS client stream.
template <class NextLayer>
beast::error_code prepare_tls(beast::ssl_stream<NextLayer>& stream, const std::string& host) {
  // Server names are sent for host names only; an address literal is not a name.
  beast::error_code not_an_address;
  asio::ip::make_address(host, not_an_address);
  if (not_an_address && !SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
    return beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
  stream.set_verify_callback(asio::ssl::host_name_verification(host));
  return {};
}

// The Host field of a request: the port is named unless it is the scheme's own, and an IPv6
// address is bracketed, so that a server behind a proxy or on another port is reached by name.
inline std::string host_field(const std::string& host, std::uint16_t port, bool tls) {
  std::string field = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != (tls ? 443 : 80)) field += ":" + std::to_string(port);
  return field;
}

// What a failure looks like in an error line or a sign-in screen.
inline std::string describe(const beast::error_code& error) {
  if (error == beast::error::timeout) return "timed out";
  return error.message();
}

}  // namespace vorlin::net_detail
