#include "engine/nakama/nakama_client.hpp"

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/nakama/nakama_messages.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/url_encode.hpp"

namespace vorlin {

namespace {

NakamaSessionPtr failed(std::string message, int http_status = 0) {
  return std::make_shared<const NakamaSession>(
      NakamaSession::failure({NakamaError::TRANSPORT, std::move(message), http_status}));
}

}  // namespace

NakamaSessionPtr read_authentication_reply(const HttpResponse& response,
                                           const std::string& kept_refresh_token) {
  if (!response.answered()) {
    log_error("Game server: authentication failed: ", response.error);
    return failed("Cannot reach the game server: " + response.error);
  }
  auto body = parse_json(response.body);
  if (response.status != 200) {
    if (body && body->is_object()) {
      NakamaError error = nakama_messages::read_error(*body);
      error.http_status = response.status;
      return std::make_shared<const NakamaSession>(NakamaSession::failure(std::move(error)));
    }
    log_error("Game server: authentication answered HTTP ", response.status);
    return failed("The game server answered HTTP " + std::to_string(response.status),
                  response.status);
  }
  std::optional<NakamaSession> session;
  // Every field is read through a checked accessor: a reply of the wrong shape is refused, never
  // thrown out of the read. Optional fields of the wrong kind count as absent.
  if (auto token = body ? json_string(*body, "token") : std::nullopt) {
    session = NakamaSession::from_tokens(
        std::move(*token), json_string(*body, "refresh_token").value_or(kept_refresh_token),
        json_bool(*body, "created").value_or(false));
  }
  if (!session) {
    log_error("Game server: unreadable authentication reply ignored");
    return failed("The game server sent an unreadable reply", response.status);
  }
  return std::make_shared<const NakamaSession>(std::move(*session));
}

NakamaClient::NakamaClient(std::shared_ptr<NetContext> net, std::string server_key,
                           std::string host, int port, std::string scheme)
    : net_(std::move(net)),
      server_key_(std::move(server_key)),
      host_(std::move(host)),
      port_(port),
      scheme_(std::move(scheme)) {}

Reply<NakamaSessionPtr> NakamaClient::authenticate_email(const std::string& email,
                                                         const std::string& password,
                                                         const std::string& username, bool create) {
  std::string target =
      std::string("/v2/account/authenticate/email?create=") + (create ? "true" : "false");
  if (!username.empty()) target += "&username=" + url_encode_component(username);
  std::string body = nlohmann::json{{"email", email}, {"password", password}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  return post_for_session(std::move(target), std::move(body), "");
}

Reply<NakamaSessionPtr> NakamaClient::refresh_session(const std::string& refresh_token) {
  std::string body = nlohmann::json{{"token", refresh_token}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  return post_for_session("/v2/account/session/refresh", std::move(body), refresh_token);
}

Reply<NakamaSessionPtr> NakamaClient::post_for_session(std::string target, std::string body,
                                                       std::string kept_refresh_token) {
  Reply<NakamaSessionPtr> reply;
  if (scheme_ != "https" && scheme_ != "http") {
    log_error("Game server: unknown scheme \"", scheme_, "\" (use https or http)");
    reply.resolve(failed("The game server's address is not set up correctly"));
    return reply;
  }
  if (port_ <= 0 || port_ > 65535) {
    log_error("Game server: port ", port_, " is out of range");
    reply.resolve(failed("The game server's address is not set up correctly"));
    return reply;
  }
  HttpRequest request;
  request.method = "POST";
  request.tls = scheme_ == "https";
  request.host = host_;
  request.port = static_cast<std::uint16_t>(port_);
  request.target = std::move(target);
  request.headers = {{"Authorization", "Basic " + base64_encode(server_key_ + ":")},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  request.body = std::move(body);
  request.timeout_seconds = timeout_seconds;
  auto response = http_request(*net_, std::move(request));
  response.on_done([reply, kept = std::move(kept_refresh_token)](const HttpResponse& answer) {
    reply.resolve(read_authentication_reply(answer, kept));
  });
  return reply;
}

std::shared_ptr<NakamaSocket> NakamaClient::create_socket() {
  NakamaEndpoint endpoint{scheme_ == "https", host_,
                          static_cast<std::uint16_t>(port_ > 0 && port_ <= 65535 ? port_ : 0)};
  return std::make_shared<NakamaSocket>(net_, std::move(endpoint), timeout_seconds);
}

}  // namespace vorlin
