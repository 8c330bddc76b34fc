// The network's share of the frame loop: one Asio io_context, polled once per frame, and the
// queue of completions that run right after the poll, outside every network handler.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace vorlin {

class NetContext {
 public:
  NetContext();
  ~NetContext();
  NetContext(const NetContext&) = delete;
  NetContext& operator=(const NetContext&) = delete;

  // Runs every network handler that is ready, then the completions they queued (and those that
  // these queue in turn). Never blocks.
  void poll();

  // Queues `fn` to run at the end of the current or next poll. Callers of the network layer are
  // told of results only this way, so that they may freely start, close or destroy connections.
  void defer(std::function<void()> fn);

  // Runs `fn` from a poll once `seconds` of wall-clock time have passed, unless `life` expired.
  void run_after(double seconds, std::weak_ptr<const void> life, std::function<void()> fn);

  // Certificates are checked against the system's store; a deployment with its own authority
  // adds its certificate file here (before the first TLS connection).
  void add_certificate_authority(const std::filesystem::path& pem_file);

  boost::asio::io_context& io();
  // The client TLS context: peers are verified, made on first use.
  boost::asio::ssl::context& tls();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace vorlin
