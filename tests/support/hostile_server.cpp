/*
 * Plays a WebSocket game server on a loopback port. It either accepts the client's upgrade and
 * answers matchmaker and match requests with made-up players, or refuses with a 403 whose body,
 * chunk extension or trailer runs on for a gigabyte or far more. An accept loop makes one
 * Connection per socket; its reads gather bytes that are split into the HTTP request and then
 * frames, and its writes go out one chunk at a time. Core holds the settings and counters that the
 * connections share with the test's calls. Nothing is locked, so the handlers and those calls must
 * run on one thread.
 */
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include "tests/support/hostile_server.hpp"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <chrono>
#include <deque>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"

namespace vorlin {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

// The join reply and unknown_presences_event use the same id, so the event concerns the match the
// client has joined.
constexpr const char* MATCH_ID = "hostile-match.";
constexpr const char* TICKET = "hostile-ticket";
// Each write hands the kernel this much, so a flood or an endless body costs a few handlers a
// poll rather than one per message.
constexpr std::size_t WRITE_CHUNK_BYTES = 64 * 1024;
// 2^30 bytes, both announced in Content-Length and sent as filler, so header and body agree.
constexpr std::uint64_t HUGE_BODY_BYTES = 1ULL << 30;

// Token parts use the URL alphabet without padding: "+/8=" becomes "-_8".
std::string base64url(std::string_view bytes) {
  std::string text = base64_encode(bytes);
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// One unmasked frame from the server: text (opcode 1), continuation (0), pong (10) or close (8);
// without `last`, more of its message follows in continuation frames.
std::string server_frame(std::string_view payload, std::uint8_t opcode = 0x1, bool last = true) {
  // The top bit marks the last frame of a message: a whole text message starts with 0x81, the
  // first of several pieces with 0x01, the closing piece with 0x80.
  std::string frame(1, static_cast<char>((last ? 0x80 : 0x00) | opcode));
  const std::size_t n = payload.size();
  if (n < 126) {
    // Lengths up to 125 fit in this byte. Longer ones put a marker here and the length after it,
    // high byte first: 300 is sent as 126, 1, 44. The mask bit, 0x80, stays clear.
    frame += static_cast<char>(n);
  } else if (n < 65536) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xff);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xff);
  }
  frame += payload;
  return frame;
}

// The handshake's proof: SHA-1 over the client's key and the protocol's fixed GUID, with the 20
// raw digest bytes, not their hex text, in base64. A client that checks it refuses the upgrade on
// any other value.
std::string accept_key(std::string_view key) {
  const std::string joined = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// A request field's value, its name matched without regard to case.
std::string field_value(const std::string& request, std::string_view name) {
  std::string lower = request;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The leading line break ties the match to the start of a field line. Only the request is
  // lowered, so `name` must come in lower case; positions in `lower` hold for `request` too, which
  // keeps the value's own case.
  const std::string needle = "\r\n" + std::string(name) + ":";
  const auto at = lower.find(needle);
  if (at == std::string::npos) return {};
  const auto start = request.find_first_not_of(' ', at + needle.size());
  const auto end = request.find("\r\n", start);
  return request.substr(start, end - start);
}

json presence(const std::string& session_id, const std::string& username) {
  return {{"user_id", "user-" + session_id}, {"session_id", session_id}, {"username", username}};
}

// Index 7 gives "0-0007", which can't equal the client's own session id.
std::string fake_session_id(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "0-%04d", index);
  return text;
}

}  // namespace

// State shared by the accept loop and the connections. The pending accept and each Connection own
// it, so it outlives their handlers.
struct HostileServer::Core : std::enable_shared_from_this<HostileServer::Core> {
  struct Connection;

  Core(asio::io_context& io, Upgrade mode) : acceptor(io), upgrade(mode) {}

  tcp::acceptor acceptor;
  Upgrade upgrade;
  // Weak, because each Connection owns Core and strong pointers both ways would keep both alive
  // for good. Entries of finished connections stay in the list, so every walk over it must lock
  // and test them.
  std::vector<std::weak_ptr<Connection>> connections;
  // Size of the made-up match, the client included; at 0 a matchmaker request gets its ticket but
  // no match.
  int matched_users = 0;
  // How often the whole user list is repeated, to give the client duplicates.
  int matched_copies = 1;
  std::size_t bytes_sent = 0;
  int match_data_received = 0;
  std::vector<std::string> last_recipients;
  // Set when any connection ends, and not cleared by a later one.
  bool client_gone = false;

  void accept_next();
  json matched_users_json() const;
};

// One client socket. Its pending read and write handlers hold it alive, so it must be made as a
// shared_ptr, and it goes once neither is outstanding.
struct HostileServer::Core::Connection : std::enable_shared_from_this<Connection> {
  Connection(std::shared_ptr<Core> owner, tcp::socket s)
      : core(std::move(owner)), socket(std::move(s)) {}

  std::shared_ptr<Core> core;
  tcp::socket socket;
  std::array<char, 16 * 1024> buffer{};
  std::string received;
  bool answered_upgrade = false;
  bool gone = false;
  std::deque<std::string> outbox;
  std::string flood_frame;
  // A count beside a single stored frame, so a flood of a million messages needs no million copies
  // in memory.
  std::size_t flood_left = 0;
  std::uint64_t filler_left = 0;  // bytes of an endless or huge body still to send
  std::string filler_unit;
  // The bytes of the write in flight. Asio reads them until the handler runs, so they must not
  // change before then; being non-empty also tells write_next that a write is running.
  std::string writing;

  void read_next() {
    socket.async_read_some(asio::buffer(buffer),
                           [self = shared_from_this()](boost::system::error_code e, std::size_t n) {
                             if (e) return self->end();
                             self->received.append(self->buffer.data(), n);
                             self->on_received();
                             if (!self->gone) self->read_next();
                           });
  }

  // Closing the socket makes outstanding operations fail, and their handlers call this again;
  // `gone` turns those calls into nothing.
  void end() {
    if (gone) return;
    gone = true;
    core->client_gone = true;
    boost::system::error_code ignored;
    socket.close(ignored);
  }

  void send(std::string bytes) {
    outbox.push_back(std::move(bytes));
    write_next();
  }

  // The next chunk: queued replies first, then the flood, then filler.
  void write_next() {
    if (gone || !writing.empty()) return;
    // Whole entries are added until the chunk is full, so it may run over: 100-byte flood frames
    // go 656 to a write, 65600 bytes. The later loops find room only once the outbox is empty,
    // which keeps response headers ahead of the filler.
    while (!outbox.empty() && writing.size() < WRITE_CHUNK_BYTES) {
      writing += outbox.front();
      outbox.pop_front();
    }
    while (flood_left > 0 && writing.size() < WRITE_CHUNK_BYTES) {
      writing += flood_frame;
      --flood_left;
    }
    while (filler_left > 0 && writing.size() < WRITE_CHUNK_BYTES) {
      // The last unit is cut to what is left, so the filler's total is exact.
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(filler_unit.size(), filler_left));
      writing.append(filler_unit, 0, take);
      filler_left -= take;
    }
    if (writing.empty()) return;
    asio::async_write(socket, asio::buffer(writing),
                      [self = shared_from_this()](boost::system::error_code e, std::size_t n) {
                        self->core->bytes_sent += n;
                        // Must come before write_next, which returns at once while this holds
                        // anything.
                        self->writing.clear();
                        if (e) return self->end();
                        self->write_next();
                      });
  }

  void on_received() {
    if (!answered_upgrade) {
      const auto end_of_request = received.find("\r\n\r\n");
      // The request may arrive in pieces; it waits in `received` until its blank line is there.
      if (end_of_request == std::string::npos) return;
      // Keeps the line break after the last field, which field_value needs to find that value's
      // end.
      const std::string request = received.substr(0, end_of_request + 2);
      received.erase(0, end_of_request + 4);
      answered_upgrade = true;
      answer_upgrade(request);
    }
    if (core->upgrade == Upgrade::ACCEPT) read_frames();
  }

  void answer_upgrade(const std::string& request) {
    switch (core->upgrade) {
      case Upgrade::ACCEPT:
        send(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            accept_key(field_value(request, "sec-websocket-key")) + "\r\n\r\n");
        return;
      case Upgrade::HUGE_BODY:
        send("HTTP/1.1 403 Forbidden\r\nContent-Length: " + std::to_string(HUGE_BODY_BYTES) +
             "\r\n\r\n");
        start_filler(std::string(1024, 'x'), HUGE_BODY_BYTES);
        return;
      case Upgrade::ENDLESS_BODY:
        // With no Content-Length the body lasts until the connection closes, so the client can't
        // tell its size beforehand.
        send("HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n");
        start_filler(std::string(1024, 'x'), UINT64_MAX);
        return;
      case Upgrade::ENDLESS_CHUNK_EXTENSION:
        // The line giving the chunk's size never gets its line break, so the client never reaches
        // the five bytes it announces.
        send("HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=");
        start_filler(std::string(1024, 'x'), UINT64_MAX);
        return;
      case Upgrade::ENDLESS_TRAILER:
        // The zero chunk ends the body and trailer fields follow. Each filler unit is a complete
        // 112-byte field line, and the blank line that would end them isn't sent.
        send("HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
        start_filler("X-Filler: " + std::string(100, 'x') + "\r\n", UINT64_MAX);
        return;
    }
  }

  // Called after the headers were sent: their write is in flight, so write_next returns here and
  // the filler starts from that write's handler.
  void start_filler(std::string unit, std::uint64_t bytes) {
    filler_unit = std::move(unit);
    filler_left = bytes;
    write_next();
  }

  // The client's frames: masked, unfragmented, each parsed once it is whole.
  void read_frames() {
    // One read can bring several frames or part of one. An incomplete frame leaves `received`
    // untouched, and its header is parsed again when more has come.
    for (;;) {
      if (received.size() < 2) return;
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(received[i]); };
      const std::uint8_t opcode = byte(0) & 0x0f;
      std::uint64_t length = byte(1) & 0x7f;
      std::size_t at = 2;
      if (length == 126) {
        if (received.size() < 4) return;
        length = (std::uint64_t{byte(2)} << 8) | byte(3);
        at = 4;
      } else if (length == 127) {
        if (received.size() < 10) return;
        length = 0;
        for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
        at = 10;
      }
      const bool masked = byte(1) & 0x80;
      const std::size_t mask_at = at;
      if (masked) at += 4;
      if (received.size() < at + length) return;
      std::string payload = received.substr(at, static_cast<std::size_t>(length));
      if (masked)
        for (std::size_t i = 0; i < payload.size(); ++i)
          payload[i] = static_cast<char>(payload[i] ^ received[mask_at + i % 4]);
      received.erase(0, at + static_cast<std::size_t>(length));
      if (opcode == 0x8) return end();
      // A pong must carry the ping's payload back.
      if (opcode == 0x9) send(server_frame(payload, 0xA));
      if (opcode == 0x1) on_message(payload);
      if (gone) return;
    }
  }

  void on_message(const std::string& text) {
    const std::optional<json> envelope = parse_json(text);
    if (!envelope || !envelope->is_object()) return;
    // Replies repeat the request's cid so that the client can pair them; match data gets no reply.
    const json cid = envelope->value("cid", json());
    if (envelope->contains("match_data_send")) {
      ++core->match_data_received;
      core->last_recipients.clear();
      const json presences = (*envelope)["match_data_send"].value("presences", json::array());
      if (presences.is_array())
        for (const json& p : presences)
          if (p.is_object()) core->last_recipients.push_back(p.value("session_id", ""));
    } else if (envelope->contains("matchmaker_add")) {
      // The ticket goes out before the match that names it, so the client already knows it.
      send(server_frame(json{{"cid", cid}, {"matchmaker_ticket", {{"ticket", TICKET}}}}.dump()));
      if (core->matched_users > 0) {
        const json self = {{"presence", presence(client_session_id(), "client")}};
        const json matched = {{"matchmaker_matched",
                               {{"ticket", TICKET},
                                {"token", "hostile-match-token"},
                                {"users", core->matched_users_json()},
                                {"self", self}}}};
        send(server_frame(matched.dump()));
      }
    } else if (envelope->contains("match_join")) {
      json others = json::array();
      for (const json& user : core->matched_users_json())
        if (user["presence"]["session_id"] != client_session_id())
          others.push_back(user["presence"]);
      const json match = {{"match_id", MATCH_ID},
                          {"self", presence(client_session_id(), "client")},
                          {"presences", others}};
      send(server_frame(json{{"cid", cid}, {"match", match}}.dump()));
    } else if (!cid.is_null()) {
      send(server_frame(json{{"cid", cid}}.dump()));
    }
  }
};

// Each accept starts the next one. An error, such as the acceptor being closed, ends the loop and
// releases its hold on Core.
void HostileServer::Core::accept_next() {
  auto socket = std::make_shared<tcp::socket>(acceptor.get_executor());
  acceptor.async_accept(*socket, [self = shared_from_this(), socket](boost::system::error_code e) {
    if (e) return;
    auto connection = std::make_shared<Connection>(self, std::move(*socket));
    self->connections.push_back(connection);
    connection->read_next();
    self->accept_next();
  });
}

// With 3 users and 2 copies the list has six entries: the client, 0-0001, 0-0002, then the same
// three again.
json HostileServer::Core::matched_users_json() const {
  json users = json::array();
  for (int copy = 0; copy < matched_copies; ++copy) {
    users.push_back({{"presence", presence(client_session_id(), "client")}});
    // Short names, so that a thousand users fit in one message the client reads.
    for (int i = 1; i < matched_users; ++i)
      users.push_back({{"presence", {{"session_id", fake_session_id(i)}, {"username", "f"}}}});
  }
  return users;
}

HostileServer::HostileServer(Upgrade upgrade) : core_(std::make_shared<Core>(net_.io(), upgrade)) {
  // The server must outrun the client it tests, so its own polls are not held to a frame's share.
  net_.set_poll_budget(
      {.handlers = 1 << 20, .seconds = 0.02, .read_bytes = SIZE_MAX, .read_messages = INT32_MAX});
  // Port 0 lets the system pick a free one, which port() reads back.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  core_->acceptor.open(endpoint.protocol());
  core_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  core_->acceptor.bind(endpoint);
  core_->acceptor.listen();
  // Can't move into Core's constructor: shared_from_this works only once a shared_ptr owns the
  // object.
  core_->accept_next();
}

// Closing cancels the outstanding operations, whose handlers hold Core and the connections.
HostileServer::~HostileServer() {
  boost::system::error_code ignored;
  core_->acceptor.close(ignored);
  for (auto& weak : core_->connections)
    if (auto connection = weak.lock()) connection->end();
}

std::uint16_t HostileServer::port() const {
  return core_->acceptor.local_endpoint().port();
}

std::string HostileServer::client_session_id() {
  return "7f000001-client";
}

// Header, claims and a third part that is a plain word: no signature is computed, so the token
// suits only a client that reads the claims without verifying them.
std::string HostileServer::session_token() {
  const std::string claims = R"({"uid":"user-client","usn":"client","exp":4102444800})";
  return base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(claims) + ".signature";
}

// Reaches only connections open now. A second call replaces the frame and count of a flood still
// running.
void HostileServer::flood(const std::string& message, std::size_t count) {
  for (auto& weak : core_->connections) {
    auto connection = weak.lock();
    if (!connection || connection->gone) continue;
    connection->flood_frame = server_frame(message);
    connection->flood_left = count;
    connection->write_next();
  }
}

void HostileServer::send(const std::string& message, int frames) {
  // Keeps the division below from dividing by zero.
  frames = std::max(frames, 1);
  std::string bytes;
  // The last frame takes the remainder: 10 bytes in 3 frames go as 3, 3 and 4. With more frames
  // than bytes, all but the last are empty.
  const std::size_t piece = message.size() / static_cast<std::size_t>(frames);
  for (int n = 0; n < frames; ++n) {
    const bool last = n + 1 == frames;
    const std::size_t at = piece * static_cast<std::size_t>(n);
    bytes += server_frame(std::string_view(message).substr(at, last ? std::string::npos : piece),
                          n == 0 ? 0x1 : 0x0, last);
  }
  for (auto& weak : core_->connections) {
    auto connection = weak.lock();
    if (connection && !connection->gone) connection->send(bytes);
  }
}

void HostileServer::set_matched_users(int count) {
  core_->matched_users = count;
}

void HostileServer::set_matched_copies(int copies) {
  core_->matched_copies = copies;
}

int HostileServer::match_data_received() const {
  return core_->match_data_received;
}

std::vector<std::string> HostileServer::last_match_data_recipients() const {
  return core_->last_recipients;
}

std::size_t HostileServer::bytes_sent() const {
  return core_->bytes_sent;
}

bool HostileServer::client_gone() const {
  return core_->client_gone;
}

// Joins 3 from first 10 name sessions 0000-unknown-000010 to 000012, none of them in the matched
// list. Calls whose ranges don't overlap bring new players each time.
std::string unknown_presences_event(int joins, int first) {
  json list = json::array();
  for (int i = first; i < first + joins; ++i) {
    char session[32];
    std::snprintf(session, sizeof session, "0000-unknown-%06d", i);
    list.push_back(presence(session, "intruder " + std::to_string(i)));
  }
  return json{{"match_presence_event", {{"match_id", MATCH_ID}, {"joins", list}}}}.dump();
}

bool pump_hostile(HostileServer& server, const std::function<void()>& step,
                  const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  // `done` is tested before the deadline, so a condition that already holds succeeds even with no
  // time allowed.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    server.poll();
    step();
  }
  return true;
}

}  // namespace vorlin
