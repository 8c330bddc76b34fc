// A stream layer that stops reading after a set number of bytes: below a WebSocket, it bounds
// what the server's answer to the upgrade may cost (Beast reads that answer with a parser of its
// own, whose buffer has no cap), and is lifted once the connection is open.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <limits>

namespace vorlin::net_detail {

template <class NextLayer>
class ReadCappedStream {
 public:
  using executor_type = typename NextLayer::executor_type;
  static constexpr std::size_t UNCAPPED = std::numeric_limits<std::size_t>::max();

  template <class... Args>
  explicit ReadCappedStream(Args&&... args) : next_(std::forward<Args>(args)...) {}

  // What an SSL stream above this one asks of the layer below it: the socket itself.
  using lowest_layer_type = typename NextLayer::socket_type;
  lowest_layer_type& lowest_layer() noexcept { return next_.socket(); }
  const lowest_layer_type& lowest_layer() const noexcept { return next_.socket(); }

  executor_type get_executor() noexcept { return next_.get_executor(); }
  NextLayer& next_layer() noexcept { return next_; }
  const NextLayer& next_layer() const noexcept { return next_; }

  // From now on at most `bytes` more are read; a read past them fails with message_size.
  void cap_reads(std::size_t bytes) { left_ = bytes; }
  void uncap_reads() { left_ = UNCAPPED; }
  bool cap_reached() const { return left_ == 0; }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    if (left_ == 0) {
      boost::asio::post(get_executor(),
                        [handler = std::forward<Handler>(handler)]() mutable {
                          handler(boost::beast::error_code(boost::asio::error::message_size),
                                  std::size_t{0});
                        });
      return;
    }
    // A read may fill less than it is offered: the first buffer, cut to what is left, will do.
    const boost::asio::mutable_buffer first =
        boost::asio::buffer(*boost::asio::buffer_sequence_begin(buffers), left_);
    next_.async_read_some(
        first,
        [this, handler = std::forward<Handler>(handler)](boost::beast::error_code error,
                                                         std::size_t n) mutable {
          if (left_ != UNCAPPED) left_ -= n;
          handler(error, n);
        });
  }

  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  NextLayer next_;
  std::size_t left_ = UNCAPPED;
};

// A WebSocket's closing handshake ends the connection on the layer below.
template <class NextLayer>
void teardown(boost::beast::role_type role, ReadCappedStream<NextLayer>& stream,
              boost::beast::error_code& error) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), error);
}

template <class NextLayer, class Handler>
void async_teardown(boost::beast::role_type role, ReadCappedStream<NextLayer>& stream,
                    Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace vorlin::net_detail
