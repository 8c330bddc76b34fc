#include "engine/net/web_socket.hpp"

#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <utility>

#include "engine/io/log.hpp"
#include "engine/net/net_detail.hpp"
#include "engine/net/read_capped_stream.hpp"

namespace vorlin {

using namespace net_detail;
namespace websocket = beast::websocket;
using PlainStream = ReadCappedStream<beast::tcp_stream>;
using TlsStream = beast::ssl_stream<PlainStream>;

namespace {

// The server's answer to the upgrade: a status line, a few fields and at most a short refusal.
constexpr std::size_t MAX_UPGRADE_ANSWER_BYTES = 64 * 1024;
// Messages that take each poll's whole read allowance for this long on end come faster than the
// game can handle them: a flood, which ends the connection rather than queue up. So do messages
// that arrive in every poll for as long, when they are many: on a slow or busy machine a poll's
// time runs out before its allowance does.
constexpr double FLOOD_SECONDS = 1.0;
constexpr std::uint64_t FLOOD_MESSAGES = 5000;
constexpr std::uint64_t FLOOD_BYTES = 8u << 20;
// Frames waiting to be written; past this the server is not reading, and more are dropped.
constexpr std::size_t MAX_OUTBOX_FRAMES = 4096;
// A message is read in pieces of at most this, so one that is too large to deliver is dropped
// as it comes rather than held whole.
constexpr std::size_t READ_PIECE_BYTES = 16 * 1024;

}  // namespace

// The transport-independent face of a connection, so WebSocket needs no template.
class WebSocket::Session {
 public:
  virtual ~Session() = default;
  virtual void start(WebSocketTarget target, double timeout_seconds) = 0;
  virtual void send(std::string text) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;

  // The owner is gone: nothing is reported any more.
  void detach() { owner_ = nullptr; }

 protected:
  Session(WebSocket& owner, Reply<std::string> connected)
      : owner_(&owner), net_(owner.net_), connected_(std::move(connected)) {}

  // Reports go through the completion queue and check the owner there: it may have died.
  void report_connected(std::string error) {
    net_.defer([reply = connected_, error = std::move(error)] { reply.resolve(error); });
  }
  void report_message(std::string text) {
    net_.defer([this, keep = keep_alive(), text = std::move(text)] {
      if (owner_) owner_->received.emit(text);
    });
  }
  void report_closed(std::string reason) {
    net_.defer([this, keep = keep_alive(), reason = std::move(reason)] {
      if (owner_) owner_->closed.emit(reason);
    });
  }
  virtual std::shared_ptr<Session> keep_alive() = 0;

  WebSocket* owner_;
  NetContext& net_;
  Reply<std::string> connected_;
};

namespace {

template <class Next>
beast::tcp_stream& lowest(websocket::stream<Next>& ws) {
  return beast::get_lowest_layer(ws);
}
PlainStream& capped(websocket::stream<PlainStream>& ws) {
  return ws.next_layer();
}
PlainStream& capped(websocket::stream<TlsStream>& ws) {
  return ws.next_layer().next_layer();
}

template <class Next>
class SessionOver : public WebSocket::Session,
                    public std::enable_shared_from_this<SessionOver<Next>> {
 public:
  template <class... Args>
  SessionOver(WebSocket& owner, Reply<std::string> connected, std::size_t max_message,
              std::size_t max_delivered, Args&&... args)
      : Session(owner, std::move(connected)),
        ws_(std::forward<Args>(args)...),
        max_delivered_(max_delivered) {
    ws_.read_message_max(max_message);
  }

  void start(WebSocketTarget target, double timeout_seconds) override {
    target_ = std::move(target);
    timeout_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(timeout_seconds));
    if constexpr (std::is_same_v<Next, TlsStream>) {
      if (auto error = prepare_tls(ws_.next_layer(), target_.host)) return fail_connect(error);
    }
    lowest(ws_).expires_after(timeout_);
    // The stream's own timeouts do not cover name resolution; this covers the whole attempt.
    net_.run_after(timeout_seconds, this->weak_from_this(), [this] {
      if (open_ || finished_) return;
      fail_connect(beast::error::timeout);
      beast::error_code ignored;
      lowest(ws_).socket().close(ignored);
    });
    resolve(net_.io(), target_.host, target_.port,
            [self = this->shared_from_this()](beast::error_code e, auto results) {
              if (e || self->closing_ || self->finished_)
                return self->fail_connect(e ? e : asio::error::operation_aborted);
              self->connect_tcp(results);
            });
  }

  void send(std::string text) override {
    if (!open_ || closing_) {
      log_error("WebSocket: message not sent, the connection is not open");
      return;
    }
    if (outbox_.size() >= MAX_OUTBOX_FRAMES) {
      log_error("WebSocket: message not sent, ", outbox_.size(),
                " are still waiting for the server to take them");
      return;
    }
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) write_next();
  }

  void close() override {
    if (closing_ || finished_) return;
    closing_ = true;
    if (!open_) {
      // Still connecting: abandon the attempt; its handlers see the cancellation.
      beast::error_code ignored;
      lowest(ws_).socket().close(ignored);
      return;
    }
    ws_.async_close(websocket::close_code::normal,
                    [self = this->shared_from_this()](beast::error_code) {
                      // The pending read sees the end of the stream and reports it.
                    });
  }

  // A connection that is closing takes no more frames, so it is no longer open.
  bool is_open() const override { return open_ && !closing_ && !finished_; }

 private:
  std::shared_ptr<Session> keep_alive() override { return this->shared_from_this(); }

  void connect_tcp(tcp::resolver::results_type results) {
    lowest(ws_).async_connect(results,
                              [self = this->shared_from_this()](beast::error_code e, const auto&) {
                                if (e) return self->fail_connect(e);
                                // Moves go out as bursts of small frames: without this the
                                // later ones of a burst wait a round trip for the earlier ACK.
                                beast::error_code ignored;
                                lowest(self->ws_).socket().set_option(tcp::no_delay(true), ignored);
                                if constexpr (std::is_same_v<Next, TlsStream>) {
                                  self->ws_.next_layer().async_handshake(
                                      asio::ssl::stream_base::client, [self](beast::error_code he) {
                                        if (he) return self->fail_connect(he);
                                        self->upgrade();
                                      });
                                } else {
                                  self->upgrade();
                                }
                              });
  }

  void upgrade() {
    // From here on the WebSocket's own timeouts apply: the handshake's, then keep-alive pings
    // that notice a server gone silent.
    lowest(ws_).expires_never();
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = timeout_;
    limits.idle_timeout = std::chrono::seconds(60);
    limits.keep_alive_pings = true;
    ws_.set_option(limits);
    ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "vorlin");
    }));
    const std::string host =
        host_field(target_.host, target_.port, std::is_same_v<Next, TlsStream>);
    capped(ws_).cap_reads(MAX_UPGRADE_ANSWER_BYTES);
    ws_.async_handshake(upgrade_response_, host, target_.target,
                        [self = this->shared_from_this()](beast::error_code e) {
                          if (e) return self->fail_upgrade(e);
                          self->on_open();
                        });
  }

  void on_open() {
    if (finished_) return;  // the attempt timed out meanwhile
    if (closing_) {
      finished_ = true;
      report_connected("closed before it was open");
      return;
    }
    open_ = true;
    capped(ws_).uncap_reads();
    ws_.text(true);
    report_connected("");
    read_next();
  }

  void read_next() {
    ws_.async_read_some(inbox_, READ_PIECE_BYTES,
                        [self = this->shared_from_this()](beast::error_code e, std::size_t n) {
                          if (e) return self->on_read_failed(e);
                          self->on_piece(n);
                        });
  }

  // A piece of the message under way. Past the most that is delivered, what has come is let go
  // and the rest follows it as it arrives; the message is counted like any other once whole.
  void on_piece(std::size_t bytes) {
    message_bytes_ += bytes;
    if (message_bytes_ > max_delivered_) inbox_.clear();
    if (!ws_.is_message_done()) return read_next();
    const std::size_t size = std::exchange(message_bytes_, 0);
    net_.count_read(size);
    if (count_busy(size)) return end_flood();
    if (size > max_delivered_) {
      log_error("WebSocket: a message of ", size, " bytes was dropped as too large (the most is ",
                max_delivered_, ")");
    } else {
      report_message(beast::buffers_to_string(inbox_.data()));
    }
    inbox_.clear();
    read_on();
  }

  // Counts a message into the stretch of polls that each brought one; true when the stretch has
  // gone on for FLOOD_SECONDS and brought more than a game ever gets.
  bool count_busy(std::size_t bytes) {
    const std::uint64_t poll = net_.poll_count();
    const auto now = net_.now();
    if (!busy_since_ || busy_in_poll_ + 1 < poll) {
      busy_since_ = now;
      busy_messages_ = 0;
      busy_bytes_ = 0;
    }
    busy_in_poll_ = poll;
    ++busy_messages_;
    busy_bytes_ += bytes;
    return now - *busy_since_ >= std::chrono::duration<double>(FLOOD_SECONDS) &&
           (busy_messages_ >= FLOOD_MESSAGES || busy_bytes_ >= FLOOD_BYTES);
  }

  // The next message now, or from the next poll when this one's allowance is spent. Held back in
  // every poll for FLOOD_SECONDS, the connection is a flood and ends.
  void read_on() {
    if (finished_) return;
    if (net_.read_allowance_left()) return read_next();
    const auto now = net_.now();
    if (!held_since_ || held_in_poll_ + 1 < net_.poll_count()) held_since_ = now;
    held_in_poll_ = net_.poll_count();
    if (now - *held_since_ >= std::chrono::duration<double>(FLOOD_SECONDS)) return end_flood();
    net_.at_next_poll([self = this->shared_from_this()] {
      if (!self->finished_) self->read_next();
    });
  }

  void end_flood() {
    finished_ = true;
    report_closed("the server kept sending faster than the game can read for " +
                  std::to_string(static_cast<int>(FLOOD_SECONDS)) +
                  " s on end (a flood), so the connection was closed");
    beast::error_code ignored;
    lowest(ws_).socket().close(ignored);
  }

  void on_read_failed(beast::error_code error) {
    if (finished_) return;
    finished_ = true;
    std::string reason;
    if (closing_) {
      reason = "closed by this side";
    } else if (error == websocket::error::closed) {
      const auto& close = ws_.reason();
      reason = "closed (code " + std::to_string(close.code) + ")";
      if (!close.reason.empty())
        reason += ": " + std::string(close.reason.data(), close.reason.size());
    } else {
      reason = describe(error);
    }
    report_closed(reason);
  }

  void write_next() {
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                      if (e) {
                        // The read side reports the broken connection.
                        self->outbox_.clear();
                        return;
                      }
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  void fail_connect(beast::error_code error) {
    if (finished_) return;
    finished_ = true;
    report_connected(closing_ ? "closed before it was open" : describe(error));
  }

  void fail_upgrade(beast::error_code error) {
    if (finished_) return;
    finished_ = true;
    if (error == asio::error::message_size || capped(ws_).cap_reached()) {
      report_connected("the server's answer to the connection request is larger than " +
                       std::to_string(MAX_UPGRADE_ANSWER_BYTES / 1024) + " KB");
    } else if (error == websocket::error::upgrade_declined) {
      std::string text = "the server refused the connection (HTTP " +
                         std::to_string(upgrade_response_.result_int()) + ")";
      const auto& body = upgrade_response_.body();
      if (!body.empty()) text += ": " + body.substr(0, 200);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      report_connected(text);
    } else {
      report_connected(describe(error));
    }
  }

  websocket::stream<Next> ws_;
  WebSocketTarget target_;
  std::chrono::steady_clock::duration timeout_{};
  websocket::response_type upgrade_response_;
  beast::flat_buffer inbox_;
  std::size_t max_delivered_;
  std::size_t message_bytes_ = 0;  // of the message under way
  std::deque<std::string> outbox_;
  std::optional<std::chrono::steady_clock::time_point> held_since_;
  std::uint64_t held_in_poll_ = 0;
  std::optional<std::chrono::steady_clock::time_point> busy_since_;
  std::uint64_t busy_in_poll_ = 0, busy_messages_ = 0, busy_bytes_ = 0;
  bool open_ = false;
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace

WebSocket::WebSocket(NetContext& net) : net_(net) {}

WebSocket::~WebSocket() {
  if (session_) {
    session_->detach();
    session_->close();
  }
}

Reply<std::string> WebSocket::connect(WebSocketTarget target, double timeout_seconds) {
  Reply<std::string> reply;
  if (session_) {
    reply.resolve("already connected");
    return reply;
  }
  if (target.tls) {
    session_ = std::make_shared<SessionOver<TlsStream>>(
        *this, reply, max_message_bytes_, max_delivered_bytes_, net_.io(), net_.tls());
  } else {
    session_ = std::make_shared<SessionOver<PlainStream>>(*this, reply, max_message_bytes_,
                                                          max_delivered_bytes_, net_.io());
  }
  session_->start(std::move(target), timeout_seconds);
  return reply;
}

bool WebSocket::is_open() const {
  return session_ && session_->is_open();
}

void WebSocket::send(std::string text) {
  if (!session_) {
    log_error("WebSocket: message not sent, the connection is not open");
    return;
  }
  session_->send(std::move(text));
}

void WebSocket::close() {
  if (session_) session_->close();
}

}  // namespace vorlin
