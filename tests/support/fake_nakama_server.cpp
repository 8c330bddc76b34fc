/*
 * Plays a Nakama server on a loopback port: HTTP for signing in and renewing sessions, JSON over a
 * WebSocket for matchmaking, matches and RPCs. accept_next gives each TCP connection to an
 * HttpConnection, which answers one request or moves its stream into a SocketOver. They share one
 * Core, which holds the accounts, tokens, tickets, matches and the switches a test sets. A match
 * is either relayed between its members or run by a loaded module. The owner must keep calling
 * poll(), which serves the network first and then runs the module loops that are due.
 */
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include "tests/support/fake_nakama_server.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <thread>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"
#include "game/arena/module_server.hpp"

namespace vorlin {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

namespace {

// Base64 with the URL alphabet and no padding, as the parts of a JWT are written. The bytes FB FF
// give "+/8=" in plain base64 and "-_8" here, so a token can stand in a query string, which
// query_value reads without decoding.
std::string base64url(std::string_view bytes) {
  std::string text = base64_encode(bytes);
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Wall-clock time and not steady_clock, because it is compared with the "exp" claims, which are
// Unix times.
double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// "name=value" from a query string; empty when absent. Test traffic needs no decoding.
std::string query_value(std::string_view target, std::string_view name) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  // Takes one pair at a time off the front. For "/ws?lang=en&token=abc" and the name "token",
  // "lang=en" is passed over and the second pair gives "abc".
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    // A bare name without '=' counts as absent. Without the npos test, eq + 1 would wrap to 0 and
    // the name would be returned as its own value.
    if (pair.substr(0, eq) == name && eq != std::string_view::npos)
      return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// The one shape for a player in join replies, presence events, match data and matchmaker results,
// so a client can compare them by session_id.
json presence_json(const std::string& user_id, const std::string& session_id,
                   const std::string& username) {
  return {{"user_id", user_id}, {"session_id", session_id}, {"username", username}};
}

// The matchmaker's query language as far as the game uses it: terms separated by blanks,
// "+properties.K:V" required, "-properties.K:V" excluded, anything else optional; "*" matches all.
bool query_accepts(std::string_view query, const json& properties) {
  std::size_t at = 0;
  while (at < query.size()) {
    // At the last term find() gives npos, which min() turns into the query's length; `at` then
    // lands one past the end and the loop stops.
    const auto end = std::min(query.find(' ', at), query.size());
    std::string_view term = query.substr(at, end - at);
    at = end + 1;
    if (term.empty() || term == "*") continue;
    const char mark = term[0];
    if (mark != '+' && mark != '-') continue;
    term.remove_prefix(1);
    constexpr std::string_view prefix = "properties.";
    const auto colon = term.find(':');
    if (!term.starts_with(prefix) || colon == std::string_view::npos) continue;
    const std::string key(term.substr(prefix.size(), colon - prefix.size()));
    const std::string value(term.substr(colon + 1));
    const bool holds = properties.contains(key) && properties[key].is_string() &&
                       properties[key].get<std::string>() == value;
    // A required term must hold and an excluded one must not. A missing or non-text property
    // therefore fails "+" and passes "-": "+properties.mode:duo -properties.lang:en" accepts
    // {"mode":"duo"}.
    if (holds != (mark == '+')) return false;
  }
  return true;
}

bool is_base64(const std::string& text) {
  return base64_decode(text).has_value();
}

// The messages a client may send. malformed() refuses any other field, so a new branch in
// SocketConnection::handle needs its name here as well.
constexpr std::array<std::string_view, 7> ENVELOPE_KINDS{
    "ping",       "matchmaker_add",  "matchmaker_remove", "match_join",
    "match_leave", "match_data_send", "rpc"};

// Bytes that could not be decoded become an empty text, the same as a message without data. The
// socket path has refused data that is not base64 in malformed() before it gets here.
std::string text_of_bytes(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// What the real server refuses by closing the socket; empty when the envelope is well formed.
std::string malformed(const json& envelope) {
  if (!envelope.is_object()) return "not an object";
  if (envelope.contains("cid") && !envelope["cid"].is_string()) return "a cid that is no text";
  // Counts the fields other than "cid". An envelope with only a cid counts 0 and one with both
  // "ping" and "rpc" counts 2; both are refused, so handle() can rely on there being one message.
  int messages = 0;
  for (const auto& [key, value] : envelope.items()) {
    if (key == "cid") continue;
    if (std::find(ENVELOPE_KINDS.begin(), ENVELOPE_KINDS.end(), key) == ENVELOPE_KINDS.end())
      return "an unknown field \"" + key + "\"";
    if (!value.is_object()) return "a message that is no object";
    ++messages;
  }
  if (messages != 1) return "no single message";
  if (auto it = envelope.find("match_data_send"); it != envelope.end()) {
    // The type is tested first, because turning a JSON value that is no string into the text
    // is_base64 takes would throw.
    if (it->contains("data") && (!(*it)["data"].is_string() || !is_base64((*it)["data"])))
      return "data that is not base64";
  }
  return {};
}

}  // namespace

// Declared ahead because Core keeps weak pointers to sockets, while the class itself uses Core's
// members and needs it complete.
class SocketConnection;

// Held by shared_ptr from the server, the connections and the pending accept handler, so a handler
// that finishes late still finds its state.
struct FakeNakamaServer::Core {
  struct Account {
    std::string password;
    std::string user_id;
    std::string username;
  };
  // One session's wait for a match. It goes when it is matched, when it is removed by request, or
  // when the session leaves.
  struct Ticket {
    std::string ticket;
    std::string session_id;
    json properties;
    std::string query;
    int min_count = 2;
    int max_count = 8;
  };
  // A match without logic of its own: what one member sends is passed on to the others. Being
  // matched does not make a player a member, joining does. The entry stays when the last member
  // has left, so the match can be joined again.
  struct RelayedMatch {
    std::string match_id;
    std::vector<std::string> members;  // session ids
  };
  // A match the module runs, with the messages its members sent since its last loop.
  struct ModuleRun {
    std::vector<ModuleMessage> inbox;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Counted only when module_seconds_per_poll is set, where time is this count times that step.
    // Otherwise the time since `started` is used.
    std::int64_t polls = 0;
    // Loops run so far, together with those skipped when a poll came too late.
    std::int64_t loops = 0;
  };

  Options options;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::map<std::string, Account> accounts;                         // by e-mail
  std::map<std::string, json> tokens;                              // issued session token -> claims
  std::map<std::string, json> refresh_tokens;                      // issued refresh token -> claims
  // Weak, so that the map does not keep a connection alive; its own pending handlers do that. An
  // entry is made after the WebSocket handshake and removed in on_closed.
  std::map<std::string, std::weak_ptr<SocketConnection>> sockets;  // by session id
  std::vector<Ticket> tickets;
  // The key is the token handed out by form_match. match_join also finds an entry by its match id.
  std::map<std::string, RelayedMatch> matches_by_token;
  std::unique_ptr<ModuleServer> module;
  std::map<std::string, ModuleRun> module_runs;  // by match id
  // Holds whatever parsed as JSON, including envelopes that were then refused as malformed.
  std::vector<json> socket_requests;
  std::string last_auth_target;
  json last_auth_body;
  // While this is not empty it is sent as the whole answer to an e-mail sign-in, ahead of the
  // server key check and of any look at the body.
  std::string raw_auth_reply;
  // When false, reply() sends nothing, but requests still take effect and events sent through
  // send_to still go out.
  bool answering = true;
  bool refusing_matchmaker = false;
  bool refusing_joins = false;
  bool reachable = true;
  int refreshes = 0;
  // One counter for ids, token serials, match tokens and generated usernames. Each use raises it
  // first, so no two of them share a number.
  int counter = 0;

  // Makes an id in the shape of a UUID that depends only on the counter and the tag, so a test
  // that repeats the same steps gets the same ids. The first call with "0403" gives
  // 00001eef-0403-11f2-b23b-7106fdcb5b46, as 1 * 7919 is 1eef in hexadecimal.
  std::string next_id(const char* tag) {
    char text[64];
    std::snprintf(text, sizeof text, "%08x-%s-11f2-b23b-7106fdcb5b46", ++counter * 7919, tag);
    return text;
  }

  // A token that lives `life` seconds, filed in `issued`. Each one differs (it carries a serial,
  // as the real server's carry their time of issue), so a renewed token is a new one.
  std::string issue_token(const std::string& user_id, const std::string& username, double life,
                          std::map<std::string, json>& issued) {
    // A socket opened with the token takes its user id and username from these claims. "exp" is
    // cut to whole seconds, so a token may end up to a second earlier than `life` says.
    json claims = {{"uid", user_id},
                   {"usn", username},
                   {"exp", static_cast<std::int64_t>(unix_now() + life)},
                   {"iat", ++counter}};
    // Only the shape of a JWT, for a client that reads the middle part. The last part is a fixed
    // word, since a token is recognised by finding it in `issued`.
    std::string token = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." +
                        base64url(claims.dump()) + "." + base64url("signature");
    issued[token] = claims;
    return token;
  }

  // Relayed matches only. The pointer holds as long as the entry does, since a std::map does not
  // move its nodes.
  RelayedMatch* match_of(const std::string& session_id) {
    for (auto& [token, match] : matches_by_token)
      if (std::count(match.members.begin(), match.members.end(), session_id)) return &match;
    return nullptr;
  }
  ModuleMatch* module_match(const std::string& match_id) {
    return module ? module->match(match_id) : nullptr;
  }
  // The module's match this session is a member of.
  ModuleMatch* module_match_of(const std::string& session_id) {
    if (!module) return nullptr;
    // Looks only through the matches that have a run. Once run_module_matches has dropped a
    // finished match, its members belong to no module match here.
    for (auto& [id, run] : module_runs) {
      ModuleMatch* match = module->match(id);
      if (!match) continue;
      for (const ModulePresence& member : match->members())
        if (member.session_id == session_id) return match;
    }
    return nullptr;
  }
  void run_module_matches();
  void deliver_module_output(ModuleMatch& match);
  void presence_event(ModuleMatch& match, const char* kind, const json& presence);

  void send_to(const std::string& session_id, const json& envelope);
  void run_matchmaker();
  void form_match(const std::vector<Ticket>& matched);
  void leave(const std::string& session_id);
  // Null for a session that is unknown, not yet through its handshake, or already closed, so
  // callers have to check.
  std::shared_ptr<SocketConnection> socket_of(const std::string& session_id) {
    auto it = sockets.find(session_id);
    return it == sockets.end() ? nullptr : it->second.lock();
  }
};

// One upgraded real-time socket, whatever it runs over.
class SocketConnection {
 public:
  // The session id is set at once, but the socket can be found under it only after
  // SocketOver::accept has finished the handshake.
  SocketConnection(std::shared_ptr<FakeNakamaServer::Core> core, json claims)
      : core_(std::move(core)), claims_(std::move(claims)) {
    session_id_ = core_->next_id("0403");
  }
  virtual ~SocketConnection() = default;

  // The front of the outbox is the message being written. Only a message that finds the outbox
  // empty starts a write; later ones wait for the completion handler, because a WebSocket stream
  // allows one async_write at a time.
  void send(std::string text) {
    if (closed_) return;
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) write_next();
  }
  // Breaks the connection with no closing word, as a lost network does; close_cleanly() goes
  // through the WebSocket closing handshake instead.
  virtual void drop() = 0;
  virtual void close_cleanly() = 0;

  bool open() const { return !closed_; }
  const std::string& session_id() const { return session_id_; }
  json presence() const {
    return presence_json(claims_.value("uid", ""), session_id_, claims_.value("usn", ""));
  }

 protected:
  virtual void write_next() = 0;
  // Like the real server, a malformed envelope ends the socket with an empty close frame.
  virtual void reject() = 0;

  // Called when the read loop ends, whether the client closed, the idle limit passed or a test
  // dropped the socket.
  void on_closed() {
    if (closed_) return;
    closed_ = true;
    // Taken out of the map before leave(), so that no event is sent to the closed socket. For a
    // relayed match this also means that the others learn only the session id of the one who left.
    core_->sockets.erase(session_id_);
    core_->leave(session_id_);
  }

  // The cid is sent back as it came, so that the client can tell which request is answered; a
  // request without one gets a null cid.
  void reply(const json& cid, json body) {
    if (!core_->answering) return;
    body["cid"] = cid;
    send(body.dump());
  }

  // Records the envelope, refuses a bad one, then passes it to the method for its one message.
  // Because malformed() has let just one message through, the order of the branches does not
  // matter.
  void handle(const std::string& text, bool binary) {
    auto envelope = parse_json(text);
    if (envelope) core_->socket_requests.push_back(*envelope);
    if (binary || !envelope || !malformed(*envelope).empty()) return reject();
    json cid = envelope->contains("cid") ? (*envelope)["cid"] : json();
    if (envelope->contains("ping")) return reply(cid, {{"pong", json::object()}});
    if (auto it = envelope->find("matchmaker_add"); it != envelope->end())
      return matchmaker_add(cid, *it);
    if (auto it = envelope->find("matchmaker_remove"); it != envelope->end())
      return matchmaker_remove(cid, *it);
    if (auto it = envelope->find("match_join"); it != envelope->end()) return match_join(cid, *it);
    if (envelope->contains("match_leave")) {
      core_->leave(session_id_);
      return reply(cid, json::object());
    }
    // No cid is passed on: data sent to a match gets no reply, even when it is ignored.
    if (auto it = envelope->find("match_data_send"); it != envelope->end())
      return match_data_send(*it);
    if (auto it = envelope->find("rpc"); it != envelope->end()) return rpc(cid, *it);
  }

  void rpc(const json& cid, const json& call) {
    const std::string id = call.value("id", "");
    std::optional<std::string> answer;
    // Without a module, `answer` stays empty and any RPC gets the same "not found" as an id the
    // module does not know.
    if (core_->module) answer = core_->module->rpc(id, call.value("payload", ""));
    if (!answer)
      return reply(cid, {{"error", {{"code", 5}, {"message", "RPC function not found"}}}});
    reply(cid, {{"rpc", {{"id", id}, {"payload", *answer}}}});
  }

  ModulePresence module_presence() const {
    return {claims_.value("uid", ""), session_id_, claims_.value("usn", "")};
  }

  void join_module_match(const json& cid, ModuleMatch& match) {
    json others = json::array();
    bool member = false;
    // Sorts the members into the others, who are listed in the reply, and this session itself,
    // whose presence means that this is a repeated join.
    for (const ModulePresence& other : match.members()) {
      if (other.session_id == session_id_)
        member = true;
      else
        others.push_back(presence_json(other.user_id, other.session_id, other.username));
    }
    // A second join of a member changes nothing, as on the real server.
    if (!member && !match.join(module_presence()))
      return reply(cid, {{"error", {{"code", 4}, {"message", "Match join rejected"}}}});
    json body = {{"match_id", match.id()}, {"authoritative", true}, {"self", presence()}};
    if (!others.empty()) body["presences"] = others;
    // The size includes the joiner: with two others present it is 3, and alone it is 1.
    body["size"] = others.size() + 1;
    reply(cid, {{"match", body}});
    // Sent after the reply, so the joiner knows the match before it hears of its own arrival. A
    // repeated join is answered but not announced.
    if (!member) core_->presence_event(match, "joins", presence());
    // Joining may have made the module send messages or kick someone; that goes out now and does
    // not wait for the next loop.
    core_->deliver_module_output(match);
  }

  void matchmaker_add(const json& cid, const json& add) {
    if (core_->refusing_matchmaker)
      return reply(cid, {{"error", {{"code", 3}, {"message", "Invalid matchmaker query"}}}});
    // A count left out reads as 0 and is refused below, as is a maximum under the minimum.
    const int min_count = add.value("min_count", 0);
    const int max_count = add.value("max_count", 0);
    if (min_count < 2 || max_count < min_count)
      return reply(cid, {{"error", {{"code", 3}, {"message", "Invalid matchmaker counts"}}}});
    std::string ticket = core_->next_id("7777");
    json properties = add.value("string_properties", json::object());
    core_->tickets.push_back(
        {ticket, session_id_, properties, add.value("query", "*"), min_count, max_count});
    // The ticket must reach the client before run_matchmaker, which may match it at once and send
    // a "matchmaker_matched" naming that ticket.
    reply(cid, {{"matchmaker_ticket", {{"ticket", ticket}}}});
    core_->run_matchmaker();
  }

  // A ticket that has just been matched is already gone from the list, so removing it then gives
  // "not found".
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

  // A module's match is tried first, by its id; after that a relayed one is looked up by token or
  // by id. refusing_joins closes both ways, and the client gets "Match not found".
  void match_join(const json& cid, const json& join) {
    if (ModuleMatch* module_match = core_->module_match(join.value("match_id", ""));
        module_match && !core_->refusing_joins)
      return join_module_match(cid, *module_match);
    auto it = core_->matches_by_token.find(join.value("token", ""));
    // A match_id in the request overrides the token, even if the token would have found a match.
    if (join.contains("match_id")) {
      it = std::find_if(
          core_->matches_by_token.begin(), core_->matches_by_token.end(),
          [&](const auto& entry) { return entry.second.match_id == join.value("match_id", ""); });
    }
    if (it == core_->matches_by_token.end() || core_->refusing_joins)
      return reply(cid, {{"error", {{"code", 4}, {"message", "Match not found"}}}});
    auto& match = it->second;
    // Members whose socket is gone are left out, since their presence can no longer be read.
    json others = json::array();
    for (const auto& member : match.members)
      if (member != session_id_)
        if (auto peer = core_->socket_of(member)) others.push_back(peer->presence());
    // A repeated join of a member is answered again, but the member is counted once.
    const bool member = std::count(match.members.begin(), match.members.end(), session_id_) > 0;
    if (!member) match.members.push_back(session_id_);
    json body = {{"match_id", match.match_id}, {"self", presence()}};
    // The first to join gets neither "presences" nor "size", unlike in a module's match, where the
    // size is always there.
    if (!others.empty()) {
      body["presences"] = others;
      body["size"] = others.size() + 1;
    }
    reply(cid, {{"match", body}});
    if (member) return;
    json event = {{"match_presence_event",
                   {{"match_id", match.match_id}, {"joins", json::array({presence()})}}}};
    // The joiner is already in the list, so it receives the event for its own join too, after its
    // reply.
    for (const auto& member : match.members) core_->send_to(member, event);
  }

  void match_data_send(const json& send) {
    // Membership in a module's match decides first. Its messages are not passed on to other
    // players; only what the module itself sends reaches them.
    if (ModuleMatch* module_match = core_->module_match_of(session_id_)) {
      if (send.value("match_id", "") != module_match->id()) return;
      // Clients may write op_code as a number or as decimal text. The number is tested for first,
      // because value() with a text default throws on a number.
      const std::int64_t op =
          send.contains("op_code") && send["op_code"].is_number()
              ? send["op_code"].get<std::int64_t>()
              : std::strtoll(send.value("op_code", "0").c_str(), nullptr, 10);
      // The message waits here until the match's next loop, which takes the whole inbox in order
      // of arrival.
      core_->module_runs[module_match->id()].inbox.push_back(
          {module_presence(), op, text_of_bytes(base64_decode(send.value("data", "")))});
      return;
    }
    auto* match = core_->match_of(session_id_);
    // Data from a session in no match, or for a match other than its own, is dropped without a
    // word.
    if (!match || send.value("match_id", "") != match->match_id) return;
    // op_code goes out as text whichever way it came in: 3 and "3" both arrive as "3".
    json data = {{"match_id", match->match_id},
                 {"presence", presence()},
                 {"op_code", send.contains("op_code") && send["op_code"].is_number()
                                 ? std::to_string(send["op_code"].get<std::int64_t>())
                                 : send.value("op_code", "0")}};
    if (!send.value("data", "").empty()) data["data"] = send["data"];
    // Named recipients only, when the sender names them (members of the match among them).
    std::set<std::string> named;
    // An empty list names nobody and counts as no list at all, so the message goes to the whole
    // match.
    if (auto to = send.find("presences"); to != send.end() && to->is_array())
      for (const json& presence : *to)
        if (presence.is_object()) named.insert(presence.value("session_id", ""));
    // Walks the members and not the names, so a named session outside the match gets nothing, and
    // neither does the sender if it names itself.
    for (const auto& member : match->members)
      if (member != session_id_ && (named.empty() || named.contains(member)))
        core_->send_to(member, {{"match_data", data}});
  }

  std::shared_ptr<FakeNakamaServer::Core> core_;
  json claims_;
  std::string session_id_;
  beast::flat_buffer inbox_;
  // The front text must stay where it is until its write has finished, because the write reads
  // straight from it. A deque keeps its elements in place when more are added at the back; a
  // vector would not.
  std::deque<std::string> outbox_;
  bool closed_ = false;
};

// The real-time socket over plain TCP or over TLS. Each pending operation holds a shared_ptr to
// it, so it lives until its last handler has run and needs no other owner.
template <class Stream>
class SocketOver : public SocketConnection,
                   public std::enable_shared_from_this<SocketOver<Stream>> {
 public:
  SocketOver(std::shared_ptr<FakeNakamaServer::Core> core, Stream stream, json claims)
      : SocketConnection(std::move(core), std::move(claims)), ws_(std::move(stream)) {}

  void accept(http::request<http::string_body> request) {
    // A longer message makes the read fail, which ends the connection through on_closed.
    ws_.read_message_max(4096);
    // The TCP stream's own timer has to be off, or it would cut the socket while the WebSocket
    // timeouts set below are still content.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = std::chrono::seconds(5);
    limits.idle_timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(core_->options.idle_timeout_seconds));
    // A quiet connection is pinged before the idle limit, so only a client that no longer answers
    // runs into it.
    limits.keep_alive_pings = true;
    ws_.set_option(limits);
    ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code e) {
      if (e) return;
      self->ws_.text(true);
      // Entered in the map only now, so that no event is written to a stream whose handshake is
      // still going on.
      self->core_->sockets[self->session_id_] = self;
      self->read();
    });
  }

  void close_cleanly() override {
    ws_.async_close(websocket::close_code::going_away, [self = this->shared_from_this()](auto) {});
  }

  // The pending read fails after this, and on_closed does the leaving when that handler runs, not
  // inside this call. Until then the session still counts as a member of its match.
  void drop() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    ws_.async_read(inbox_, [self = this->shared_from_this()](beast::error_code e, std::size_t) {
      if (e) return self->on_closed();
      auto text = beast::buffers_to_string(self->inbox_.data());
      // The buffer has to be emptied, because the next read appends to it and would deliver both
      // messages as one.
      self->inbox_.consume(self->inbox_.size());
      self->handle(text, self->ws_.got_binary());
      self->read();
    });
  }

  void write_next() override {
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                      // After a failed write the text stays in the outbox, so send() finds it
                      // non-empty and starts no further write. The read loop notices the broken
                      // connection.
                      if (e) return;
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  void reject() override {
    // Reading goes on meanwhile; once the close is through, the read ends with an error and
    // on_closed runs.
    ws_.async_close(websocket::close_code::none, [self = this->shared_from_this()](auto) {});
  }

  websocket::stream<Stream> ws_;
};

// A message for a session that has gone is dropped.
void FakeNakamaServer::Core::send_to(const std::string& session_id, const json& envelope) {
  if (auto socket = socket_of(session_id)) socket->send(envelope.dump());
}

// Two tickets may share a match when each one's query holds for the other's properties.
static bool accept_each_other(const FakeNakamaServer::Core::Ticket& a,
                              const FakeNakamaServer::Core::Ticket& b) {
  // The session check keeps two tickets of one player out of the same match.
  return a.session_id != b.session_id && query_accepts(a.query, b.properties) &&
         query_accepts(b.query, a.properties);
}

// Takes each ticket in turn as the anchor and fills a group around it in order of arrival. With a
// match size of 2 and tickets A, B and C that accept anyone, A and B form the first match; the
// next call finds C alone and leaves it waiting.
void FakeNakamaServer::Core::run_matchmaker() {
  const int size = options.match_size;
  for (const Ticket& anchor : tickets) {
    // Copies, because form_match erases the originals from the list and still needs what they
    // held.
    std::vector<Ticket> group;
    for (const Ticket& t : tickets) {
      if (static_cast<int>(group.size()) == size) break;
      // The configured size must lie within the ticket's own range: with a size of 3, a ticket for
      // 2 to 2 players is passed over.
      if (size < t.min_count || size > t.max_count) continue;
      if (std::all_of(group.begin(), group.end(),
                      [&](const Ticket& g) { return accept_each_other(g, t); }) &&
          (t.ticket == anchor.ticket || accept_each_other(anchor, t)))
        group.push_back(t);
    }
    // Tickets that stand before the anchor may fill the group first, or the anchor's own range may
    // not fit. A group without its anchor is not used.
    if (static_cast<int>(group.size()) < size ||
        std::none_of(group.begin(), group.end(),
                     [&](const Ticket& g) { return g.ticket == anchor.ticket; }))
      continue;
    // This erases from the list both loops walk, so neither may go on afterwards; the search
    // starts again on what is left.
    form_match(group);
    return run_matchmaker();  // the rest may make another match
  }
}

void FakeNakamaServer::Core::form_match(const std::vector<Ticket>& matched) {
  // The tickets go before anything is sent, so none of them can be matched a second time.
  std::erase_if(tickets, [&](const Ticket& t) {
    return std::any_of(matched.begin(), matched.end(),
                       [&](const Ticket& m) { return m.ticket == t.ticket; });
  });
  // The module's hook may make the players an authoritative match, joined by its id.
  std::optional<std::string> module_match_id;
  if (module) {
    std::vector<MatchedUser> users;
    for (const Ticket& t : matched) {
      // A player whose socket has closed is left out, so the hook may see fewer users than were
      // matched.
      auto socket = socket_of(t.session_id);
      if (!socket) continue;
      const json presence = socket->presence();
      MatchedUser user{{presence.value("user_id", ""), t.session_id, presence.value("username", "")},
                       {}};
      for (const auto& [key, value] : t.properties.items())
        if (value.is_string()) user.string_properties[key] = value.get<std::string>();
      users.push_back(std::move(user));
    }
    module_match_id = module->matchmaker_matched(users);
    // The match's time starts here and not when the first player joins, so its loops may run while
    // it is still empty.
    if (module_match_id) module_runs[*module_match_id] = ModuleRun{};
  }
  // Made in either case, but the players are told its token only when the module made no match of
  // its own.
  RelayedMatch match{next_id("aaaa") + ".", {}};
  const std::string token = "match-token-" + std::to_string(++counter);
  matches_by_token[token] = match;
  // The real server lists users in no particular order, the same for everyone.
  json users = json::array();
  // Goes backwards, so tickets A, B and C are listed as C, B, A in each message.
  for (auto it = matched.rbegin(); it != matched.rend(); ++it)
    if (auto socket = socket_of(it->session_id))
      users.push_back({{"presence", socket->presence()}, {"string_properties", it->properties}});
  for (const auto& t : matched) {
    auto socket = socket_of(t.session_id);
    if (!socket) continue;
    // The list is the same for everyone; "self" and the ticket tell a client which entry is its
    // own.
    json self = {{"presence", socket->presence()}, {"string_properties", t.properties}};
    json body = {{"ticket", t.ticket}, {"users", users}, {"self", self}};
    // A client gets a match id or a token, not both, and match_join accepts either.
    if (module_match_id)
      body["match_id"] = *module_match_id;
    else
      body["token"] = token;
    send_to(t.session_id, {{"matchmaker_matched", body}});
  }
}

// `kind` is the JSON key, "joins" or "leaves". The event goes to the members at the time of the
// call, so it matters whether the list is changed before or after.
void FakeNakamaServer::Core::presence_event(ModuleMatch& match, const char* kind,
                                           const json& presence) {
  json event = {
      {"match_presence_event", {{"match_id", match.id()}, {kind, json::array({presence})}}}};
  for (const ModulePresence& member : match.members()) send_to(member.session_id, event);
}

// Has to follow whatever may make the module speak: a join, a leave or a loop. Kicks are announced
// before the messages are handed out.
void FakeNakamaServer::Core::deliver_module_output(ModuleMatch& match) {
  for (const ModulePresence& kicked : match.take_kicked()) {
    presence_event(match, "leaves",
                   presence_json(kicked.user_id, kicked.session_id, kicked.username));
    // Told separately, because presence_event reaches only those still in the member list.
    send_to(kicked.session_id,
            {{"match_presence_event",
              {{"match_id", match.id()},
               {"leaves", json::array({presence_json(kicked.user_id, kicked.session_id,
                                                     kicked.username)})}}}});
  }
  for (const ModuleSend& sent : match.take_sent()) {
    json data = {{"match_id", match.id()}, {"op_code", std::to_string(sent.op_code)}};
    // Data travels as base64 inside the JSON; a message without data carries no such field.
    if (!sent.data.empty()) data["data"] = base64_encode(sent.data);
    for (const std::string& session : sent.to) send_to(session, {{"match_data", data}});
  }
}

// Each match loops at its own rate by the clock, as the real server runs it; a poll that comes
// late runs the loops it missed, a few at most.
void FakeNakamaServer::Core::run_module_matches() {
  if (!module) return;
  const auto now = std::chrono::steady_clock::now();
  for (auto it = module_runs.begin(); it != module_runs.end();) {
    ModuleMatch* match = module->match(it->first);
    // A finished match loses its run here, and erase() gives the next entry, so the iterator moves
    // on only in the other branch.
    if (!match || !match->running()) {
      it = module_runs.erase(it);
      continue;
    }
    ModuleRun& run = it->second;
    // With a fixed step per poll, a test's time does not depend on how fast the machine is. At
    // 0.05 seconds per poll and 10 ticks a second, the third poll stands at 0.15 s, so one loop is
    // due in all.
    const double per_poll = options.module_seconds_per_poll;
    const double seconds = per_poll > 0.0
                               ? static_cast<double>(++run.polls) * per_poll
                               : std::chrono::duration<double>(now - run.started).count();
    const auto due = static_cast<std::int64_t>(seconds * match->tick_rate());
    for (int n = 0; run.loops < due && n < 4; ++n) {
      ++run.loops;
      // Empties the inbox before the loop runs. When several loops are caught up in one poll, the
      // first gets the waiting messages and the others get none.
      const std::vector<ModuleMessage> inbox = std::exchange(run.inbox, {});
      match->loop(inbox);
      deliver_module_output(*match);
    }
    // Gives up what lies too far back. With 5 loops run and 20 due, this poll runs 4 and reaches
    // 9; the count then jumps to 16, so 7 loops are skipped and at most 4 old ones are left for
    // the next poll.
    run.loops = std::max(run.loops, due - 4);
    ++it;
  }
}

// Serves both a "match_leave" request and a closed socket. Waiting tickets go too, so that nobody
// is matched with a player who has left.
void FakeNakamaServer::Core::leave(const std::string& session_id) {
  std::erase_if(tickets, [&](const Ticket& t) { return t.session_id == session_id; });
  if (ModuleMatch* module_match = module_match_of(session_id)) {
    for (const ModulePresence& member : module_match->members()) {
      if (member.session_id != session_id) continue;
      // A copy, because leave() may change the list being walked; the break below ends the walk
      // for the same reason.
      const ModulePresence leaver = member;
      module_match->leave(leaver);
      // Comes after leave(), so that the event goes to those who remain.
      presence_event(*module_match, "leaves",
                     presence_json(leaver.user_id, leaver.session_id, leaver.username));
      deliver_module_output(*module_match);
      break;
    }
    return;
  }
  auto* match = match_of(session_id);
  if (!match) return;
  // Removed before the event is built, so the leaver is not told of its own leaving.
  std::erase(match->members, session_id);
  // The fallback for a lost connection, whose socket is already out of the map. After a
  // "match_leave" the socket is still there and the event names the player in full.
  json leaver = presence_json("", session_id, "");
  if (auto socket = socket_of(session_id)) leaver = socket->presence();
  json event = {
      {"match_presence_event", {{"match_id", match->match_id}, {"leaves", json::array({leaver})}}}};
  for (const auto& member : match->members) send_to(member, event);
}

namespace {

// One HTTP connection: an authentication request, or the upgrade to a real-time socket.
template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
 public:
  // The further arguments build the stream in place: the socket alone for plain TCP, the socket
  // and the TLS context for TLS.
  template <class... Args>
  HttpConnection(std::shared_ptr<FakeNakamaServer::Core> core, Args&&... stream_args)
      : core_(std::move(core)), stream_(std::forward<Args>(stream_args)...) {}

  void start() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // The limit covers the handshake and goes on through the request read, until
      // SocketOver::accept turns it off for a real-time socket.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code e) {
                                if (!e) self->read_request();
                              });
    } else {
      read_request();
    }
  }

 private:
  void read_request() {
    // One request per connection: no handler reads again after the answer.
    http::async_read(stream_, buffer_, request_,
                     [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                       if (!e) return self->route();
                       // What any web server says to bytes that are no HTTP request (such as
                       // a TLS hello sent to a plain port).
                       if (e != http::error::end_of_stream) self->refuse_garbage();
                     });
  }

  void refuse_garbage() {
    // Static, because the write goes on after this method has returned and still reads from the
    // text.
    static const std::string answer =
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    asio::async_write(stream_, asio::buffer(answer),
                      [self = this->shared_from_this()](beast::error_code, std::size_t) {});
  }

  void route() {
    const std::string target(request_.target());
    // Only the sign-in and socket paths are matched by their beginning, because they carry a
    // query; the refresh path has to be exact.
    if (websocket::is_upgrade(request_) && target.starts_with("/ws")) return upgrade(target);
    if (request_.method() == http::verb::post &&
        target.starts_with("/v2/account/authenticate/email"))
      return authenticate(target);
    if (request_.method() == http::verb::post && target == "/v2/account/session/refresh")
      return refresh();
    respond(http::status::not_found, {{"code", 5}, {"message", "Not found"}});
  }

  void upgrade(const std::string& target) {
    // The token is checked here only, as the real server does: an open socket outlives it.
    auto token = core_->tokens.find(query_value(target, "token"));
    const bool expired =
        token != core_->tokens.end() && token->second.value("exp", std::int64_t{0}) < unix_now();
    if (token == core_->tokens.end() || expired) {
      // Shared with the handler, because async_write refers to the response until it is finished.
      auto response = std::make_shared<http::response<http::string_body>>(
          http::status::unauthorized, 11, "Missing or invalid token\n");
      response->prepare_payload();
      http::async_write(
          stream_, *response,
          [self = this->shared_from_this(), response](beast::error_code, std::size_t) {});
      return;
    }
    // The stream moves out, so this object must not use it again. The token's claims are copied
    // into the socket, which therefore does not depend on the token entry later.
    auto socket = std::make_shared<SocketOver<Stream>>(core_, std::move(stream_), token->second);
    socket->accept(std::move(request_));
  }

  // Answers a request without the right server key, as the real server does; false when the
  // key is right.
  bool refused_server_key() {
    // HTTP Basic with the key as the user name and an empty password: a key of "abc" is expected
    // as "Basic YWJjOg==".
    const std::string expected = "Basic " + base64_encode(core_->options.server_key + ":");
    auto auth = request_.find(http::field::authorization);
    if (auth == request_.end()) {
      respond(http::status::unauthorized, {{"code", 16}, {"message", "Server key required"}});
      return true;
    }
    if (auth->value() != expected) {
      respond(http::status::unauthorized, {{"code", 16}, {"message", "Server key invalid"}});
      return true;
    }
    return false;
  }

  // A new session token for a live refresh token; the refresh token itself stays, as on the
  // real server.
  void refresh() {
    // The refusal has already been answered when this returns true, so nothing more may be sent.
    if (refused_server_key()) return;
    auto body = parse_json(request_.body());
    const std::string token = body && body->is_object() ? body->value("token", "") : "";
    if (token.empty())
      return respond(http::status::bad_request,
                     {{"code", 3}, {"message", "Refresh token is required."}});
    auto it = core_->refresh_tokens.find(token);
    if (it == core_->refresh_tokens.end() || it->second.value("exp", std::int64_t{0}) < unix_now())
      return respond(http::status::unauthorized,
                     {{"code", 16}, {"message", "Refresh token invalid or expired."}});
    // Counts only renewals that succeed; refused ones have returned above.
    ++core_->refreshes;
    const json claims = it->second;
    // The refresh token goes back unchanged with its old end, so renewing works only until that
    // end and then the player has to sign in again.
    respond(http::status::ok,
            {{"token", core_->issue_token(claims.value("uid", ""), claims.value("usn", ""),
                                          core_->options.token_life_seconds, core_->tokens)},
             {"refresh_token", token}});
  }

  void authenticate(const std::string& target) {
    // Noted before any check, so a test can look at the request even when it is refused.
    core_->last_auth_target = target;
    if (!core_->raw_auth_reply.empty()) return respond_raw(core_->raw_auth_reply);
    if (refused_server_key()) return;
    auto body = parse_json(request_.body());
    // A body that does not parse is kept as a JSON null, so the one from an earlier request does
    // not linger.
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
      // Usernames must be unique among accounts made here. The check runs before a name is
      // generated for a player who gave none.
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
      // For an account that exists, only the password counts; "create" and "username" in the query
      // change nothing.
      return respond(http::status::unauthorized,
                     {{"code", 16}, {"message", "Invalid credentials."}});
    }
    const FakeNakamaServer::Core::Account& player = account->second;
    json answer = {{"token", core_->issue_token(player.user_id, player.username,
                                                core_->options.token_life_seconds, core_->tokens)},
                   {"refresh_token", core_->issue_token(player.user_id, player.username,
                                                        core_->options.refresh_life_seconds,
                                                        core_->refresh_tokens)}};
    // Present only when this request made the account, so a client must read its absence as false.
    if (created) answer["created"] = true;
    respond(http::status::ok, answer);
  }

  void respond(http::status status, const json& body) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11, body.dump(2));
    response->set(http::field::content_type, "application/json");
    // Sets Content-Length, by which the client knows where the body ends.
    response->prepare_payload();
    http::async_write(stream_, *response,
                      [self = this->shared_from_this(), response](beast::error_code, std::size_t) {
                        // Closes only the sending side: the client reads the answer to its end and
                        // then sees that no more will come.
                        beast::error_code ignored;
                        beast::get_lowest_layer(self->stream_)
                            .socket()
                            .shutdown(tcp::socket::shutdown_send, ignored);
                      });
  }

  // Sends the bytes as they are, with no status line or headers added, so a test can answer with
  // something that is not proper HTTP.
  void respond_raw(std::string bytes) {
    auto raw = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(stream_, asio::buffer(*raw),
                      [self = this->shared_from_this(), raw](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        beast::get_lowest_layer(self->stream_)
                            .socket()
                            .shutdown(tcp::socket::shutdown_send, ignored);
                      });
  }

  std::shared_ptr<FakeNakamaServer::Core> core_;
  Stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

// Each accepted connection arms the next accept, and the chain ends when the acceptor is closed.
// Nothing here keeps a connection; its own pending handlers do.
void accept_next(std::shared_ptr<FakeNakamaServer::Core> core) {
  core->acceptor->async_accept([core](beast::error_code e, tcp::socket socket) {
    if (e) return;
    beast::error_code ignored;
    // While unreachable the port still listens, so a client's connection is taken and closed at
    // once, before a byte is read.
    if (!core->reachable) {
      socket.close(ignored);
      return accept_next(core);
    }
    // Small messages go out at once and do not wait to be joined with later ones.
    socket.set_option(tcp::no_delay(true), ignored);
    if (core->tls)
      std::make_shared<HttpConnection<TlsStream>>(core, std::move(socket), *core->tls)->start();
    else
      std::make_shared<HttpConnection<beast::tcp_stream>>(core, std::move(socket))->start();
    accept_next(core);
  });
}

}  // namespace

FakeNakamaServer::FakeNakamaServer() : FakeNakamaServer(Options{}) {}

// TLS and the module are set up before the first accept, since accept_next chooses the stream type
// by core_->tls.
FakeNakamaServer::FakeNakamaServer(Options options) : core_(std::make_shared<Core>()) {
  core_->options = std::move(options);
  if (core_->options.tls) {
    core_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    core_->tls->use_certificate_chain(asio::buffer(core_->options.tls->certificate_pem));
    core_->tls->use_private_key(asio::buffer(core_->options.tls->key_pem), asio::ssl::context::pem);
  }
  if (core_->options.module_folder)
    core_->module = std::make_unique<ModuleServer>(*core_->options.module_folder, 11);
  core_->acceptor = std::make_unique<tcp::acceptor>(
      net_.io(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  accept_next(core_);
}

FakeNakamaServer::~FakeNakamaServer() {
  beast::error_code ignored;
  // The acceptor goes first, so that no new connection comes in while the open ones are dropped.
  core_->acceptor->close(ignored);
  drop_all_connections();
}

// The network comes first, so messages that have just arrived are in the inbox for a loop due in
// the same poll.
void FakeNakamaServer::poll() {
  net_.poll();
  core_->run_module_matches();
}

// A finished match is listed until the next poll drops its run.
std::vector<std::string> FakeNakamaServer::module_matches() const {
  std::vector<std::string> ids;
  for (const auto& [id, run] : core_->module_runs) ids.push_back(id);
  return ids;
}

std::uint16_t FakeNakamaServer::port() const {
  // A closed acceptor has no local endpoint and this would throw, so the port must be read before
  // stop().
  return core_->acceptor->local_endpoint().port();
}
const std::string& FakeNakamaServer::server_key() const {
  return core_->options.server_key;
}

void FakeNakamaServer::add_account(const std::string& email, const std::string& password,
                                   const std::string& username) {
  // Replaces an account with the same e-mail, giving it a new user id. The username is not
  // compared with those of other accounts.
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

// Goes to each open socket as it stands, without a check that it is JSON, so a test can send what
// a client should not expect.
void FakeNakamaServer::push_raw(const std::string& text) {
  for (auto& [id, weak] : core_->sockets)
    if (auto socket = weak.lock()) socket->send(text);
}

void FakeNakamaServer::drop_all_connections() {
  // A copy, so that the walk does not depend on the map staying unchanged while sockets are
  // dropped.
  auto sockets = core_->sockets;
  for (auto& [id, weak] : sockets)
    if (auto socket = weak.lock()) socket->drop();
}

void FakeNakamaServer::drop_session(const std::string& session_id) {
  if (auto socket = core_->socket_of(session_id)) socket->drop();
}

void FakeNakamaServer::close_session(const std::string& session_id) {
  if (auto socket = core_->socket_of(session_id)) socket->close_cleanly();
}

// Going down cuts the open sockets at once. Coming back only lets new connections in; clients have
// to connect again themselves.
void FakeNakamaServer::set_reachable(bool reachable) {
  core_->reachable = reachable;
  if (!reachable) drop_all_connections();
}

// Unlike set_reachable(false) this is final: the port is closed and nothing here opens it again.
void FakeNakamaServer::stop() {
  beast::error_code ignored;
  core_->acceptor->close(ignored);
  drop_all_connections();
}

// A socket that was just dropped still counts until a poll has run the handler of its failed read.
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
int FakeNakamaServer::refresh_count() const {
  return core_->refreshes;
}
// Answers for both kinds of match, relayed ones first. An unknown id gives an empty list, the same
// as a match that nobody has joined.
std::vector<std::string> FakeNakamaServer::match_members(const std::string& match_id) const {
  for (const auto& [token, match] : core_->matches_by_token)
    if (match.match_id == match_id) return match.members;
  std::vector<std::string> members;
  if (ModuleMatch* match = core_->module_match(match_id))
    for (const ModulePresence& member : match->members()) members.push_back(member.session_id);
  return members;
}

// Polls the server and steps the client by turns until `done` holds, and returns false once the
// time is up. If `done` holds from the start, neither is run.
bool pump_until(FakeNakamaServer& server, const std::function<void()>& step,
                const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    server.poll();
    step();
    // Asks again before sleeping, so a condition met in this round ends the wait at once. `done`
    // may therefore be called twice a round and should only look.
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace vorlin
