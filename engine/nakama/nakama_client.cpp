/*
 * Talks to a Nakama game server over its HTTP API: signing in, refreshing a session, remote calls,
 * accounts and storage. A call builds a target and a JSON body, post_for_session or send_as adds
 * the address and the authorisation, and a read_ function turns the HttpResponse into a result
 * once it arrives. Server and network failures come back inside that result, as a failed session
 * or as a NakamaResult with its error set. The calls made through send_as need a NakamaSession,
 * which signing in or refreshing provides.
 */
#include "engine/nakama/nakama_client.hpp"

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/nakama/nakama_messages.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/url_encode.hpp"

namespace vorlin {

namespace {

// A failure is a session object too, so callers get something to look into rather than a null
// pointer. Status 0 stands for no HTTP answer at all.
NakamaSessionPtr failed(std::string message, int http_status = 0) {
  return std::make_shared<const NakamaSession>(
      NakamaSession::failure({NakamaError::TRANSPORT, std::move(message), http_status}));
}

// Output is compact, and bytes that are not valid UTF-8 are replaced by U+FFFD; with the library's
// default handler dump would throw on them.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body of a successful answer as a JSON object, or the error the answer stands for.
template <class T>
std::optional<nlohmann::json> answer_object(const HttpResponse& response, const char* what,
                                            NakamaResult<T>& result) {
  // Three failures are tested in turn: no answer, a status other than 200, then a body that is not
  // an object. Each sets result.error before nullopt is returned, so a caller can return its
  // result at once.
  if (!response.answered()) {
    log_error("Game server: ", what, " failed: ", response.error);
    result.error = NakamaError{NakamaError::TRANSPORT,
                               "Cannot reach the game server: " + response.error, 0};
    return std::nullopt;
  }
  auto body = parse_json(response.body);
  if (response.status != 200) {
    // This wording serves only when the body holds no JSON object, such as a proxy's HTML page;
    // otherwise read_error's replaces it whole.
    NakamaError error{NakamaError::TRANSPORT,
                      "The game server answered HTTP " + std::to_string(response.status), 0};
    if (body && body->is_object()) error = nakama_messages::read_error(*body);
    // Set after read_error, whose assignment would overwrite it.
    error.http_status = response.status;
    log_error("Game server: ", what, " refused (HTTP ", response.status, "): ", error.message);
    result.error = std::move(error);
    return std::nullopt;
  }
  if (!body || !body->is_object()) {
    log_error("Game server: unreadable answer to ", what, " ignored");
    result.error = NakamaError{NakamaError::TRANSPORT, "The game server sent an unreadable reply",
                               response.status};
    return std::nullopt;
  }
  return body;
}

NakamaUser read_user(const nlohmann::json& user) {
  return {json_string(user, "id").value_or(""), json_string(user, "username").value_or(""),
          json_string(user, "display_name").value_or(""),
          json_string(user, "avatar_url").value_or("")};
}

// Applied twice: to the ids get_users puts into a request and to the users read_users_reply takes
// from an answer.
constexpr std::size_t MOST_USERS_A_CALL = 100;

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
    // A "token" string is required. Without a "refresh_token" in the reply the one passed in is
    // kept: the token just used when refreshing, an empty text when signing in by e-mail.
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

NakamaResult<std::string> read_rpc_reply(const HttpResponse& response) {
  NakamaResult<std::string> result;
  // A call that returns nothing still succeeds: no payload gives an empty string and no error.
  if (auto body = answer_object(response, "a remote call", result))
    result.value = json_string(*body, "payload").value_or("");
  return result;
}

NakamaResult<NakamaUser> read_account_reply(const HttpResponse& response) {
  NakamaResult<NakamaUser> result;
  auto body = answer_object(response, "reading the account", result);
  if (!body) return result;
  const auto user = body->find("user");
  if (user == body->end() || !user->is_object() || !json_string(*user, "id")) {
    log_error("Game server: an account without a user ignored");
    result.error = NakamaError{NakamaError::TRANSPORT, "The game server sent an unreadable reply",
                               response.status};
    return result;
  }
  result.value = read_user(*user);
  return result;
}

NakamaResult<std::vector<NakamaUser>> read_users_reply(const HttpResponse& response) {
  NakamaResult<std::vector<NakamaUser>> result;
  auto body = answer_object(response, "reading players' accounts", result);
  if (!body) return result;
  const auto users = body->find("users");
  if (users == body->end() || !users->is_array()) return result;  // nobody was found
  // Entries without an id are dropped and the order is the server's, so callers must match users
  // by id, not by position in the list they asked for.
  for (const nlohmann::json& user : *users) {
    if (result.value.size() == MOST_USERS_A_CALL) break;
    if (user.is_object() && json_string(user, "id")) result.value.push_back(read_user(user));
  }
  return result;
}

NakamaResult<std::vector<NakamaStorageObject>> read_storage_reply(const HttpResponse& response) {
  NakamaResult<std::vector<NakamaStorageObject>> result;
  auto body = answer_object(response, "reading storage", result);
  if (!body) return result;
  const auto objects = body->find("objects");
  if (objects == body->end() || !objects->is_array()) return result;  // none exist
  for (const nlohmann::json& object : *objects) {
    if (!object.is_object()) continue;
    // An object without a string value is skipped, while the other fields may be missing and come
    // out empty.
    auto value = json_string(object, "value");
    if (!value) continue;
    result.value.push_back({json_string(object, "collection").value_or(""),
                            json_string(object, "key").value_or(""),
                            json_string(object, "user_id").value_or(""), std::move(*value),
                            json_string(object, "version").value_or("")});
  }
  return result;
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
  // Encoded because a "&" or "=" in a name would otherwise change the query. An empty username
  // leaves the parameter out.
  if (!username.empty()) target += "&username=" + url_encode_component(username);
  std::string body = nlohmann::json{{"email", email}, {"password", password}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  return post_for_session(std::move(target), std::move(body), "");
}

Reply<NakamaSessionPtr> NakamaClient::refresh_session(const std::string& refresh_token) {
  std::string body = nlohmann::json{{"token", refresh_token}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The same token goes along as the one to keep, for an answer that brings a new session token
  // alone.
  return post_for_session("/v2/account/session/refresh", std::move(body), refresh_token);
}

std::optional<std::string> NakamaClient::address_fault() const {
  if (scheme_ != "https" && scheme_ != "http")
    return "unknown scheme \"" + scheme_ + "\" (use https or http)";
  // The port stays an int until this has run: cast straight to 16 bits, 70000 would become 4464
  // and reach some other port.
  if (port_ <= 0 || port_ > 65535) return "port " + std::to_string(port_) + " is out of range";
  return std::nullopt;
}

Reply<NakamaSessionPtr> NakamaClient::post_for_session(std::string target, std::string body,
                                                       std::string kept_refresh_token) {
  Reply<NakamaSessionPtr> reply;
  if (const auto fault = address_fault()) {
    log_error("Game server: ", *fault);
    reply.resolve(failed("The game server's address is not set up correctly"));
    return reply;
  }
  HttpRequest request;
  request.method = "POST";
  request.tls = scheme_ == "https";
  request.host = host_;
  request.port = static_cast<std::uint16_t>(port_);
  request.target = std::move(target);
  // Basic authorisation is "user:password" in Base64; the server key is the user and the password
  // is empty, hence the colon at the end.
  request.headers = {{"Authorization", "Basic " + base64_encode(server_key_ + ":")},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  request.body = std::move(body);
  request.timeout_seconds = timeout_seconds;
  auto response = http_request(*net_, std::move(request));
  // The handler holds its own copies of the reply and the token and nothing of the client. It
  // resolves its copy while the caller waits on the other, so copies of a Reply must share one
  // outcome.
  response.on_done([reply, kept = std::move(kept_refresh_token)](const HttpResponse& answer) {
    reply.resolve(read_authentication_reply(answer, kept));
  });
  return reply;
}

Reply<HttpResponse> NakamaClient::send_as(const NakamaSession& session, const char* method,
                                          std::string target, std::string body) {
  if (const auto fault = address_fault()) {
    log_error("Game server: ", *fault);
    Reply<HttpResponse> reply;
    // The fault takes the form of an HttpResponse with an error text and status 0, so it passes
    // through the same reader as a network answer and the calls below need no check of their own.
    reply.resolve(HttpResponse{"the game server's address is not set up correctly", 0, {}});
    return reply;
  }
  HttpRequest request;
  request.method = method;
  request.tls = scheme_ == "https";
  request.host = host_;
  request.port = static_cast<std::uint16_t>(port_);
  request.target = std::move(target);
  request.headers = {{"Authorization", "Bearer " + session.token()},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  request.body = std::move(body);
  request.timeout_seconds = timeout_seconds;
  return http_request(*net_, std::move(request));
}

namespace {

// Each call maps the HTTP answer through its reader into a reply of its own.
template <class T>
Reply<T> mapped(Reply<HttpResponse> response, T (*read)(const HttpResponse&)) {
  Reply<T> reply;
  response.on_done([reply, read](const HttpResponse& answer) { reply.resolve(read(answer)); });
  return reply;
}

}  // namespace

Reply<NakamaResult<std::string>> NakamaClient::rpc(const NakamaSession& session,
                                                   const std::string& id,
                                                   const std::string& payload) {
  // The HTTP API takes the payload as a JSON string.
  return mapped(send_as(session, "POST", "/v2/rpc/" + url_encode_component(id), dump(payload)),
                &read_rpc_reply);
}

Reply<NakamaResult<NakamaUser>> NakamaClient::get_account(const NakamaSession& session) {
  return mapped(send_as(session, "GET", "/v2/account", ""), &read_account_reply);
}

Reply<NakamaAck> NakamaClient::update_account(const NakamaSession& session,
                                              std::optional<std::string> display_name,
                                              std::optional<std::string> avatar_url) {
  // Starting from an object makes a call with neither field send {} and not null. A field left as
  // nullopt is not sent, while an empty string is.
  nlohmann::json body = nlohmann::json::object();
  if (display_name) body["display_name"] = std::move(*display_name);
  if (avatar_url) body["avatar_url"] = std::move(*avatar_url);
  // The unary plus turns the lambda into a function pointer, which mapped needs to deduce T; a
  // bare lambda would not match.
  return mapped(send_as(session, "PUT", "/v2/account", dump(body)),
                +[](const HttpResponse& answer) {
                  NakamaAck ack;
                  answer_object(answer, "changing the account", ack);
                  return ack;
                });
}

Reply<NakamaResult<std::vector<NakamaUser>>> NakamaClient::get_users(
    const NakamaSession& session, const std::vector<std::string>& ids) {
  std::string target = "/v2/user";
  char separator = '?';
  // Ids past the hundredth are not asked for, so a caller with more must split its list. Ids "a"
  // and "b" give /v2/user?ids=a&ids=b, and an empty list gives no query at all.
  for (std::size_t i = 0; i < ids.size() && i < MOST_USERS_A_CALL; ++i) {
    target += separator + std::string("ids=") + url_encode_component(ids[i]);
    separator = '&';
  }
  return mapped(send_as(session, "GET", std::move(target), ""), &read_users_reply);
}

Reply<NakamaAck> NakamaClient::write_storage(const NakamaSession& session,
                                             const std::string& collection,
                                             const std::string& key, const std::string& value,
                                             StorageReaders readers) {
  // The extra braces around the fields make "objects" an array with one object in it.
  const nlohmann::json body = {{"objects",
                                {{{"collection", collection},
                                  {"key", key},
                                  {"value", value},
                                  {"permission_read", static_cast<int>(readers)},
                                  {"permission_write", 1}}}}};
  return mapped(send_as(session, "PUT", "/v2/storage", dump(body)),
                +[](const HttpResponse& answer) {
                  NakamaAck ack;
                  answer_object(answer, "writing storage", ack);
                  return ack;
                });
}

Reply<NakamaResult<std::vector<NakamaStorageObject>>> NakamaClient::read_storage(
    const NakamaSession& session, const std::vector<NakamaStorageObject>& ids) {
  nlohmann::json list = nlohmann::json::array();
  // Only collection, key and user_id of each entry are used; value and version are ignored.
  // Objects may be absent from the answer, so match what returns by these fields, not by position.
  for (const NakamaStorageObject& id : ids)
    list.push_back({{"collection", id.collection}, {"key", id.key}, {"user_id", id.user_id}});
  return mapped(send_as(session, "POST", "/v2/storage", dump({{"object_ids", list}})),
                &read_storage_reply);
}

std::shared_ptr<NakamaSocket> NakamaClient::create_socket() {
  // No reply exists here to carry an address fault, so an out-of-range port becomes 0 rather than
  // a wrapped number.
  NakamaEndpoint endpoint{scheme_ == "https", host_,
                          static_cast<std::uint16_t>(port_ > 0 && port_ <= 65535 ? port_ : 0)};
  return std::make_shared<NakamaSocket>(net_, std::move(endpoint), timeout_seconds);
}

}  // namespace vorlin
