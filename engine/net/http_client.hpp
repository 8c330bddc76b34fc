// One HTTP/1.1 request over TCP or TLS, run by the frame loop's network poll.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/net_context.hpp"
#include "engine/net/reply.hpp"

namespace vorlin {

struct HttpRequest {
  std::string method = "GET";
  bool tls = false;  // https: the server's certificate and host name are verified
  std::string host;
  std::uint16_t port = 80;
  std::string target = "/";  // path and query, already encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeout_seconds = 10.0;  // for the whole exchange, connection included
};

struct HttpResponse {
  // Empty when the server answered (whatever its status); else why no answer came.
  std::string error;
  int status = 0;
  std::string body;
  bool answered() const { return error.empty(); }
};

// Bodies larger than this are refused as an error rather than read into memory.
inline constexpr std::size_t HTTP_MAX_RESPONSE_BYTES = 1 << 20;

Reply<HttpResponse> http_request(NetContext& net, HttpRequest request);

}  // namespace vorlin
