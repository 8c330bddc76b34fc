#include <utility>  // before Asio: Boost 1.74 needs std::exchange declared first

#include "engine/net/net_context.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <optional>

#include "engine/io/log.hpp"

namespace vorlin {

namespace asio = boost::asio;

struct NetContext::Impl {
  asio::io_context io;
  // Keeps poll() from leaving the context stopped when it runs out of work.
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
  std::optional<asio::ssl::context> tls;
  std::vector<std::filesystem::path> authorities;
};

NetContext::NetContext() : impl_(std::make_unique<Impl>()) {}

NetContext::~NetContext() {
  // Handlers still queued hold connection state; they are destroyed with the context, unrun.
  deferred_.clear();
  next_poll_.clear();
}

void NetContext::poll() {
  ++poll_count_;
  read_bytes_ = 0;
  read_messages_ = 0;
  auto resumed = std::move(next_poll_);
  next_poll_.clear();
  for (auto& fn : resumed) fn();
  // io_context::poll() would run handlers for as long as data keeps arriving: one at a time,
  // then, within the budget.
  const auto deadline = now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(budget_.seconds));
  for (int run = 0; run < budget_.handlers; ++run) {
    if (impl_->io.poll_one() == 0) break;
    if (now() >= deadline) break;
  }
  if (impl_->io.stopped()) impl_->io.restart();
  // A completion may queue further completions (a reply that starts the next request).
  for (int round = 0; !deferred_.empty() && round < 64; ++round) {
    auto batch = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : batch) fn();
  }
}

void NetContext::defer(std::function<void()> fn) {
  deferred_.push_back(std::move(fn));
}

void NetContext::count_read(std::size_t bytes) {
  read_bytes_ += bytes;
  ++read_messages_;
}

bool NetContext::read_allowance_left() const {
  return read_bytes_ < budget_.read_bytes && read_messages_ < budget_.read_messages;
}

void NetContext::at_next_poll(std::function<void()> fn) {
  next_poll_.push_back(std::move(fn));
}

void NetContext::run_after(double seconds, std::weak_ptr<const void> life,
                           std::function<void()> fn) {
  auto timer = std::make_shared<asio::steady_timer>(impl_->io);
  timer->expires_after(std::chrono::duration_cast<asio::steady_timer::duration>(
      std::chrono::duration<double>(seconds)));
  timer->async_wait([this, timer, life = std::move(life), fn = std::move(fn)](auto error) {
    if (error || life.expired()) return;
    // The owner may go between this handler and the completion queue: look again there.
    defer([life, fn] {
      if (!life.expired()) fn();
    });
  });
}

void NetContext::add_certificate_authority(const std::filesystem::path& pem_file) {
  impl_->authorities.push_back(pem_file);
  if (impl_->tls) {
    boost::system::error_code error;
    impl_->tls->load_verify_file(pem_file.string(), error);
    if (error) log_error("Cannot load certificate authority ", pem_file, ": ", error.message());
  }
}

asio::io_context& NetContext::io() {
  return impl_->io;
}

asio::ssl::context& NetContext::tls() {
  if (!impl_->tls) {
    impl_->tls.emplace(asio::ssl::context::tls_client);
    impl_->tls->set_verify_mode(asio::ssl::verify_peer);
    boost::system::error_code error;
    impl_->tls->set_default_verify_paths(error);
    if (error) log_error("Cannot load the system's certificate store: ", error.message());
    for (const auto& file : impl_->authorities) {
      impl_->tls->load_verify_file(file.string(), error);
      if (error) log_error("Cannot load certificate authority ", file, ": ", error.message());
    }
  }
  return *impl_->tls;
}

}  // namespace vorlin
