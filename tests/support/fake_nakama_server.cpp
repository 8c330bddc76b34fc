#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include "tests/support/fake_nakama_server.hpp"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <thread>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"

namespace vorlin {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

std::string base64url(std::string_view bytes) {
  std::string text = base64_encode(bytes);
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// "name=value" from a query string; empty when absent. Test traffic needs no decoding.
std::string query_value(std::string_view target, std::string_view name) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == name && eq != std::string_view::npos)
      return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

json presence_json(const std::string& user_id, const std::string& session_id,
                   const std::string& username) {
  return {{"user_id", user_id}, {"session_id", session_id}, {"username", username}};
}

}  // namespace

class SocketConnection;

struct FakeNakamaServer::Core {
  struct Account {
    std::string password;
    std::string user_id;
    std::string username;
  };
  struct Ticket {
    std::string ticket;
    std::string session_id;
    json properties;
  };
  struct RelayedMatch {
    std::string match_id;
    std::vector<std::string> members;  // session ids
  };

  Options options;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::map<std::string, Account> accounts;                         // by e-mail
  std::map<std::string, json> tokens;                              // issued session token -> claims
  std::map<std::string, std::weak_ptr<SocketConnection>> sockets;  // by session id
  std::vector<Ticket> tickets;
  std::map<std::string, RelayedMatch> matches_by_token;
  std::vector<json> socket_requests;
  std::string last_auth_target;
  json last_auth_body;
  std::string raw_auth_reply;
  bool answering = true;
  bool refusing_matchmaker = false;
  bool refusing_joins = false;
  int counter = 0;

  std::string next_id(const char* tag) {
    char text[64];
    std::snprintf(text, sizeof text, "%08x-%s-11f2-b23b-7106fdcb5b46", ++counter * 7919, tag);
    return text;
  }

  std::string issue_token(const Account& account, double life) {
    json claims = {{"uid", account.user_id},
                   {"usn", account.username},
                   {"exp", static_cast<std::int64_t>(unix_now() + life)}};
    std::string token = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." +
                        base64url(claims.dump()) + "." + base64url("signature");
    tokens[token] = claims;
    return token;
  }

  RelayedMatch* match_of(const std::string& session_id) {
    for (auto& [token, match] : matches_by_token)
      if (std::count(match.members.begin(), match.members.end(), session_id)) return &match;
    return nullptr;
  }

  void send_to(const std::string& session_id, const json& envelope);
  void run_matchmaker();
  void leave(const std::string& session_id);
  std::shared_ptr<SocketConnection> socket_of(const std::string& session_id) {
    auto it = sockets.find(session_id);
    return it == sockets.end() ? nullptr : it->second.lock();
  }
};

// One upgraded real-time socket.
class SocketConnection : public std::enable_shared_from_this<SocketConnection> {
 public:
  SocketConnection(std::shared_ptr<FakeNakamaServer::Core> core, tcp::socket socket, json claims)
      : core_(std::move(core)), ws_(std::move(socket)), claims_(std::move(claims)) {
    session_id_ = core_->next_id("0403");
  }

  void accept(http::request<http::string_body> request) {
    ws_.read_message_max(4096);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code e) {
      if (e) return;
      self->ws_.text(true);
      self->core_->sockets[self->session_id_] = self;
      self->read();
    });
  }

  void send(std::string text) {
    if (closed_) return;
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) write_next();
  }

  void drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  bool open() const { return !closed_; }
  const std::string& session_id() const { return session_id_; }
  json presence() const {
    return presence_json(claims_.value("uid", ""), session_id_, claims_.value("usn", ""));
  }

 private:
  void read() {
    ws_.async_read(inbox_, [self = shared_from_this()](beast::error_code e, std::size_t) {
      if (e) return self->on_closed();
      auto text = beast::buffers_to_string(self->inbox_.data());
      self->inbox_.consume(self->inbox_.size());
      self->handle(text);
      self->read();
    });
  }

  void on_closed() {
    if (closed_) return;
    closed_ = true;
    core_->sockets.erase(session_id_);
    core_->leave(session_id_);
  }

  void write_next() {
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code e, std::size_t) {
                      if (e) return;
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  // Like the real server, a malformed envelope ends the socket.
  void reject() {
    ws_.async_close(websocket::close_code::none, [self = shared_from_this()](auto) {});
  }

  void reply(const json& cid, json body) {
    if (!core_->answering) return;
    body["cid"] = cid;
    send(body.dump());
  }

  void handle(const std::string& text) {
    auto envelope = parse_json(text);
    if (!envelope || !envelope->is_object()) return reject();
    core_->socket_requests.push_back(*envelope);
    json cid = envelope->contains("cid") ? (*envelope)["cid"] : json();
    if (!cid.is_null() && !cid.is_string()) return reject();
    if (envelope->contains("ping")) return reply(cid, {{"pong", json::object()}});
    if (auto it = envelope->find("matchmaker_add"); it != envelope->end())
      return matchmaker_add(cid, *it);
    if (auto it = envelope->find("matchmaker_remove"); it != envelope->end())
      return matchmaker_remove(cid, *it);
    if (auto it = envelope->find("match_join"); it != envelope->end()) return match_join(cid, *it);
    if (auto it = envelope->find("match_leave"); it != envelope->end()) {
      core_->leave(session_id_);
      return reply(cid, json::object());
    }
    if (auto it = envelope->find("match_data_send"); it != envelope->end())
      return match_data_send(*it);
    reject();
  }

  void matchmaker_add(const json& cid, const json& add) {
    if (core_->refusing_matchmaker)
      return reply(cid, {{"error", {{"code", 3}, {"message", "Invalid matchmaker query"}}}});
    std::string ticket = core_->next_id("7777");
    json properties = add.value("string_properties", json::object());
    core_->tickets.push_back({ticket, session_id_, properties});
    reply(cid, {{"matchmaker_ticket", {{"ticket", ticket}}}});
    core_->run_matchmaker();
  }

  void matchmaker_remove(const json& cid, const json& remove) {
    const std::string ticket = remove.value("ticket", "");
    auto& tickets = core_->tickets;
    auto it = std::find_if(tickets.begin(), tickets.end(),
                           [&](const auto& t) { return t.ticket == ticket; });
    if (it == tickets.end())
      return reply(cid, {{"error", {{"code", 3}, {"message", "Matchmaker ticket not found"}}}});
    tickets.erase(it);
    reply(cid, json::object());
  }

  void match_join(const json& cid, const json& join) {
    auto it = core_->matches_by_token.find(join.value("token", ""));
    if (it == core_->matches_by_token.end() || core_->refusing_joins)
      return reply(cid, {{"error", {{"code", 4}, {"message", "Match not found"}}}});
    auto& match = it->second;
    json others = json::array();
    for (const auto& member : match.members)
      if (auto peer = core_->socket_of(member)) others.push_back(peer->presence());
    match.members.push_back(session_id_);
    json body = {{"match_id", match.match_id}, {"self", presence()}};
    if (!others.empty()) {
      body["presences"] = others;
      body["size"] = others.size() + 1;
    }
    reply(cid, {{"match", body}});
    json event = {{"match_presence_event",
                   {{"match_id", match.match_id}, {"joins", json::array({presence()})}}}};
    for (const auto& member : match.members) core_->send_to(member, event);
  }

  void match_data_send(const json& send) {
    auto* match = core_->match_of(session_id_);
    if (!match) return;
    json data = {{"match_id", match->match_id},
                 {"presence", presence()},
                 {"op_code", send.contains("op_code") && send["op_code"].is_number()
                                 ? std::to_string(send["op_code"].get<std::int64_t>())
                                 : send.value("op_code", "0")}};
    if (!send.value("data", "").empty()) data["data"] = send["data"];
    for (const auto& member : match->members)
      if (member != session_id_) core_->send_to(member, {{"match_data", data}});
  }

  std::shared_ptr<FakeNakamaServer::Core> core_;
  websocket::stream<beast::tcp_stream> ws_;
  json claims_;
  std::string session_id_;
  beast::flat_buffer inbox_;
  std::deque<std::string> outbox_;
  bool closed_ = false;
};

void FakeNakamaServer::Core::send_to(const std::string& session_id, const json& envelope) {
  if (auto socket = socket_of(session_id)) socket->send(envelope.dump());
}

void FakeNakamaServer::Core::run_matchmaker() {
  if (static_cast<int>(tickets.size()) < options.match_size) return;
  std::vector<Ticket> matched(tickets.begin(), tickets.begin() + options.match_size);
  tickets.erase(tickets.begin(), tickets.begin() + options.match_size);
  RelayedMatch match{next_id("aaaa") + ".", {}};
  const std::string token = "match-token-" + std::to_string(++counter);
  matches_by_token[token] = match;
  // The real server lists users in no particular order, the same for everyone.
  json users = json::array();
  for (auto it = matched.rbegin(); it != matched.rend(); ++it)
    if (auto socket = socket_of(it->session_id))
      users.push_back({{"presence", socket->presence()}, {"string_properties", it->properties}});
  for (const auto& t : matched) {
    auto socket = socket_of(t.session_id);
    if (!socket) continue;
    json self = {{"presence", socket->presence()}, {"string_properties", t.properties}};
    send_to(t.session_id,
            {{"matchmaker_matched",
              {{"ticket", t.ticket}, {"token", token}, {"users", users}, {"self", self}}}});
  }
}

void FakeNakamaServer::Core::leave(const std::string& session_id) {
  std::erase_if(tickets, [&](const Ticket& t) { return t.session_id == session_id; });
  auto* match = match_of(session_id);
  if (!match) return;
  std::erase(match->members, session_id);
  json leaver = presence_json("", session_id, "");
  if (auto socket = socket_of(session_id)) leaver = socket->presence();
  json event = {
      {"match_presence_event", {{"match_id", match->match_id}, {"leaves", json::array({leaver})}}}};
  for (const auto& member : match->members) send_to(member, event);
}

namespace {

// One HTTP connection: an authentication request, or the upgrade to a real-time socket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<FakeNakamaServer::Core> core, tcp::socket socket)
      : core_(std::move(core)), stream_(std::move(socket)) {}

  void start() {
    http::async_read(stream_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code e, std::size_t) {
                       if (!e) self->route();
                     });
  }

 private:
  void route() {
    const std::string target(request_.target());
    if (websocket::is_upgrade(request_) && target.starts_with("/ws")) return upgrade(target);
    if (request_.method() == http::verb::post &&
        target.starts_with("/v2/account/authenticate/email"))
      return authenticate(target);
    respond(http::status::not_found, {{"code", 5}, {"message", "Not found"}});
  }

  void upgrade(const std::string& target) {
    auto token = core_->tokens.find(query_value(target, "token"));
    if (token == core_->tokens.end()) {
      auto response = std::make_shared<http::response<http::string_body>>(
          http::status::unauthorized, 11, "Missing or invalid token\n");
      response->prepare_payload();
      http::async_write(stream_, *response,
                        [self = shared_from_this(), response](beast::error_code, std::size_t) {});
      return;
    }
    auto socket =
        std::make_shared<SocketConnection>(core_, stream_.release_socket(), token->second);
    socket->accept(std::move(request_));
  }

  void authenticate(const std::string& target) {
    core_->last_auth_target = target;
    if (!core_->raw_auth_reply.empty()) return respond_raw(core_->raw_auth_reply);
    const std::string expected = "Basic " + base64_encode(core_->options.server_key + ":");
    auto auth = request_.find(http::field::authorization);
    if (auth == request_.end())
      return respond(http::status::unauthorized,
                     {{"code", 16}, {"message", "Server key required"}});
    if (auth->value() != expected)
      return respond(http::status::unauthorized, {{"code", 16}, {"message", "Server key invalid"}});
    auto body = parse_json(request_.body());
    core_->last_auth_body = body ? *body : json();
    if (!body || !body->is_object())
      return respond(http::status::bad_request, {{"code", 3}, {"message", "Unable to parse"}});
    const std::string email = body->value("email", "");
    const std::string password = body->value("password", "");
    const bool create = query_value(target, "create") == "true";
    std::string username = query_value(target, "username");
    if (email.find('@') == std::string::npos)
      return respond(http::status::bad_request,
                     {{"code", 3}, {"message", "Invalid email address format."}});
    if (password.size() < 8)
      return respond(http::status::bad_request,
                     {{"code", 3}, {"message", "Password must be at least 8 characters long."}});
    auto account = core_->accounts.find(email);
    bool created = false;
    if (account == core_->accounts.end()) {
      if (!create)
        return respond(http::status::not_found,
                       {{"code", 5}, {"message", "User account not found."}});
      for (const auto& [e, a] : core_->accounts)
        if (a.username == username)
          return respond(http::status::conflict,
                         {{"code", 6}, {"message", "Username is already in use."}});
      if (username.empty()) username = "gen" + std::to_string(++core_->counter) + "abcdefg";
      account =
          core_->accounts
              .emplace(email,
                       FakeNakamaServer::Core::Account{password, core_->next_id("5555"), username})
              .first;
      created = true;
    } else if (account->second.password != password) {
      return respond(http::status::unauthorized,
                     {{"code", 16}, {"message", "Invalid credentials."}});
    }
    json answer = {
        {"token", core_->issue_token(account->second, core_->options.token_life_seconds)},
        {"refresh_token", core_->issue_token(account->second, 3600)}};
    if (created) answer["created"] = true;
    respond(http::status::ok, answer);
  }

  void respond(http::status status, const json& body) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11, body.dump(2));
    response->set(http::field::content_type, "application/json");
    response->prepare_payload();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                      });
  }

  void respond_raw(std::string bytes) {
    auto raw = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(stream_, asio::buffer(*raw),
                      [self = shared_from_this(), raw](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                      });
  }

  std::shared_ptr<FakeNakamaServer::Core> core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

void accept_next(std::shared_ptr<FakeNakamaServer::Core> core) {
  core->acceptor->async_accept([core](beast::error_code e, tcp::socket socket) {
    if (e) return;
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpConnection>(core, std::move(socket))->start();
    accept_next(core);
  });
}

}  // namespace

FakeNakamaServer::FakeNakamaServer() : FakeNakamaServer(Options{}) {}

FakeNakamaServer::FakeNakamaServer(Options options) : core_(std::make_shared<Core>()) {
  core_->options = std::move(options);
  core_->acceptor = std::make_unique<tcp::acceptor>(
      net_.io(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  accept_next(core_);
}

FakeNakamaServer::~FakeNakamaServer() {
  beast::error_code ignored;
  core_->acceptor->close(ignored);
  drop_all_connections();
}

std::uint16_t FakeNakamaServer::port() const {
  return core_->acceptor->local_endpoint().port();
}
const std::string& FakeNakamaServer::server_key() const {
  return core_->options.server_key;
}

void FakeNakamaServer::add_account(const std::string& email, const std::string& password,
                                   const std::string& username) {
  core_->accounts[email] = {password, core_->next_id("5555"), username};
}

void FakeNakamaServer::set_answering(bool answering) {
  core_->answering = answering;
}
void FakeNakamaServer::set_refusing_matchmaker(bool refusing) {
  core_->refusing_matchmaker = refusing;
}
void FakeNakamaServer::set_refusing_joins(bool refusing) {
  core_->refusing_joins = refusing;
}

void FakeNakamaServer::set_raw_auth_reply(std::string bytes) {
  core_->raw_auth_reply = std::move(bytes);
}

void FakeNakamaServer::push_raw(const std::string& text) {
  for (auto& [id, weak] : core_->sockets)
    if (auto socket = weak.lock()) socket->send(text);
}

void FakeNakamaServer::drop_all_connections() {
  auto sockets = core_->sockets;
  for (auto& [id, weak] : sockets)
    if (auto socket = weak.lock()) socket->drop();
}

int FakeNakamaServer::open_socket_count() const {
  int count = 0;
  for (auto& [id, weak] : core_->sockets)
    if (auto socket = weak.lock(); socket && socket->open()) ++count;
  return count;
}

const std::vector<json>& FakeNakamaServer::socket_requests() const {
  return core_->socket_requests;
}
const std::string& FakeNakamaServer::last_auth_target() const {
  return core_->last_auth_target;
}
const json& FakeNakamaServer::last_auth_body() const {
  return core_->last_auth_body;
}

bool pump_until(FakeNakamaServer& server, const std::function<void()>& step,
                const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    server.poll();
    step();
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace vorlin
