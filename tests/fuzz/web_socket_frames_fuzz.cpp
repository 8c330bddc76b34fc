// What a WebSocket server sends the client, over a real loopback connection: the first byte picks
// between a proper upgrade followed by the input as frames, and the input as the upgrade answer
// itself. Whatever arrives, the connection ends within its time, with a reason, and delivers no
// message larger than the limit: larger ones are dropped, and the largest end the connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/io/base64.hpp"
#include "engine/net/web_socket.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

namespace {

constexpr std::size_t MAX_MESSAGE_BYTES = 4096;
constexpr std::size_t MAX_DELIVERED_BYTES = 1024;
constexpr auto TIME_PER_INPUT = std::chrono::seconds(5);

// A listening socket on 127.0.0.1 that the target serves by hand, one connection per input.
struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    fuzz::require(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                      ::listen(fd, 4) == 0 &&
                      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0,
                  "cannot listen on loopback");
    port = ntohs(address.sin_port);
  }
  int fd = -1;
  std::uint16_t port = 0;
};

// The upgrade answer's key for the client's Sec-WebSocket-Key.
std::string accept_key(const std::string& request) {
  const std::string field = "Sec-WebSocket-Key: ";
  const auto at = request.find(field);
  if (at == std::string::npos) return {};
  const auto end = request.find("\r\n", at);
  const std::string key = request.substr(at + field.size(), end - at - field.size()) +
                          "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha1(), nullptr);
  return base64_encode(std::span<const std::uint8_t>(digest, length));
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the client has gone; what it did with the rest is what counts
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::QuietLog quiet;
  static NetContext net;
  static Listener listener;
  const bool raw_upgrade = data[0] & 1;
  const std::string_view sent = fuzz::as_text(data + 1, size - 1);

  WebSocket socket(net);
  socket.set_max_message_bytes(MAX_MESSAGE_BYTES);
  socket.set_max_delivered_bytes(MAX_DELIVERED_BYTES);
  const Lifetime life;
  bool closed = false;
  socket.received.connect(life, [](const std::string& message) {
    fuzz::require(message.size() <= MAX_DELIVERED_BYTES, "a message past the limit was delivered");
  });
  socket.closed.connect(life, [&](const std::string& reason) {
    fuzz::require(!reason.empty(), "a connection ended without a reason");
    closed = true;
  });
  auto connected = socket.connect({false, "127.0.0.1", listener.port, "/ws"}, 2.0);

  const auto deadline = std::chrono::steady_clock::now() + TIME_PER_INPUT;
  int peer = -1;
  std::string request;
  bool answered = false;
  char buffer[4096];
  while (!(connected.done() && (!connected.result().empty() || closed))) {
    fuzz::require(std::chrono::steady_clock::now() < deadline,
                  "the connection did not end in time");
    net.poll();
    if (peer < 0) peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer >= 0) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n > 0 && !answered) request.append(buffer, static_cast<std::size_t>(n));
      if (!answered && request.find("\r\n\r\n") != std::string::npos) {
        answered = true;
        if (!raw_upgrade)
          write_all(peer,
                    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                        accept_key(request) + "\r\n\r\n");
        write_all(peer, sent);
        ::shutdown(peer, SHUT_WR);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  if (peer >= 0) ::close(peer);
  return 0;
}
