/*
 * Accepts connections on a loopback port, dials the target for each one it lets through and copies
 * bytes both ways until one side fails. It all runs as callbacks on one io_context, so bytes move
 * only while that context is polled. The callbacks keep the core and the pairs alive by
 * shared_ptr, while the core lists pairs weakly, so that a cut reaches those still open.
 */
#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include "tests/support/cut_proxy.hpp"

#include <array>
#include <boost/asio.hpp>
#include <vector>

namespace vorlin {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// One connection through the relay: the game's socket and the server's, each read into the other.
struct Pair : std::enable_shared_from_this<Pair> {
  explicit Pair(asio::io_context& io) : game(io), server(io) {}
  tcp::socket game;
  tcp::socket server;
  std::array<char, 16384> up{}, down{};

  void cut() {
    boost::system::error_code ignored;
    game.close(ignored);
    server.close(ignored);
  }
  // Each direction is its own loop of one read and one full write. The next read waits for the
  // write, so one buffer per direction is enough and a slow receiver holds the sender back.
  void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
    from.async_read_some(asio::buffer(buffer), [self = shared_from_this(), &from, &to,
                                                &buffer](boost::system::error_code e,
                                                         std::size_t n) {
      if (e) return self->cut();
      asio::async_write(to, asio::buffer(buffer.data(), n),
                        [self, &from, &to, &buffer](boost::system::error_code e, std::size_t) {
                          if (e) return self->cut();
                          self->pump(from, to, buffer);
                        });
    });
  }
};

}  // namespace

struct CutProxy::Core : std::enable_shared_from_this<CutProxy::Core> {
  asio::io_context io;
  // Port 0 lets the system pick a free port, which port() reads back.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  tcp::endpoint target;
  bool reachable = true;
  std::vector<std::weak_ptr<Pair>> pairs;

  void accept_next() {
    auto pair = std::make_shared<Pair>(io);
    acceptor.async_accept(pair->game, [self = shared_from_this(), pair](boost::system::error_code e) {
      if (e) return;
      if (!self->reachable) {
        pair->cut();
      } else {
        self->pairs.push_back(pair);
        pair->server.async_connect(self->target, [pair](boost::system::error_code e) {
          if (e) return pair->cut();
          pair->pump(pair->game, pair->server, pair->up);
          pair->pump(pair->server, pair->game, pair->down);
        });
      }
      self->accept_next();
    });
  }
};

CutProxy::CutProxy(const std::string& host, std::uint16_t port) : core_(std::make_shared<Core>()) {
  core_->target = tcp::endpoint(asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host), port);
  core_->accept_next();
}

// Closing the sockets makes the pending callbacks finish with an error; the last poll runs them,
// so they let go of the core they hold.
CutProxy::~CutProxy() {
  boost::system::error_code ignored;
  core_->acceptor.close(ignored);
  set_reachable(false);
  core_->io.poll();
}

std::uint16_t CutProxy::port() const {
  return core_->acceptor.local_endpoint().port();
}

void CutProxy::set_reachable(bool reachable) {
  core_->reachable = reachable;
  if (reachable) return;
  for (auto& weak : core_->pairs)
    if (auto pair = weak.lock()) pair->cut();
  core_->pairs.clear();
}

void CutProxy::poll() {
  core_->io.poll();
  // A context that ran out of work counts as stopped and would run nothing more until restarted.
  core_->io.restart();
}

}  // namespace vorlin
