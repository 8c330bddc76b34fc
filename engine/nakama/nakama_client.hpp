// The game-server client: made from the server's key and address, it signs players in by
// e-mail and password and makes real-time sockets.
#pragma once

#include <memory>
#include <string>

#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/net/net_context.hpp"
#include "engine/net/reply.hpp"

namespace vorlin {

struct HttpResponse;

// The session an authentication reply gives: a failure, with the server's message when it sent
// one, for anything but a readable success. Whatever the reply holds, nothing is thrown.
// `kept_refresh_token` stands in for a refresh token the reply leaves out.
NakamaSessionPtr read_authentication_reply(const HttpResponse& response,
                                           const std::string& kept_refresh_token = "");

class NakamaClient {
 public:
  // `scheme` is "https" (TLS, certificate verified) or "http". The client and its sockets
  // share the network context, so it lasts as long as any of them.
  NakamaClient(std::shared_ptr<NetContext> net, std::string server_key, std::string host, int port,
               std::string scheme);

  // Signs in with an existing account, or (with `create`) makes it first. The reply is always
  // a session: a failure result carries the server's message as a screen should show it.
  // An empty username lets the server choose one.
  Reply<NakamaSessionPtr> authenticate_email(const std::string& email, const std::string& password,
                                             const std::string& username = "", bool create = false);

  // A fresh session for a refresh token (which the new session keeps when the server gives
  // none back). A failure with an HTTP status when the server refuses it: the refresh token has
  // expired or the account is gone, and only a new sign-in helps.
  Reply<NakamaSessionPtr> refresh_session(const std::string& refresh_token);

  std::shared_ptr<NakamaSocket> create_socket();

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& scheme() const { return scheme_; }

  double timeout_seconds = 10.0;

 private:
  // POSTs `body` to `target` with the server key and reads the session the answer gives.
  Reply<NakamaSessionPtr> post_for_session(std::string target, std::string body,
                                           std::string kept_refresh_token);

  std::shared_ptr<NetContext> net_;
  std::string server_key_;
  std::string host_;
  int port_;
  std::string scheme_;
};

}  // namespace vorlin
