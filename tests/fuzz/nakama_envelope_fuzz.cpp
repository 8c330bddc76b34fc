// Messages from the game server's real-time socket: any text is handled as a reply, a
// notification or a refusal, and the readers of each notification answer for any JSON.
#include <memory>

#include "engine/io/json.hpp"
#include "engine/nakama/nakama_messages.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

namespace {
std::size_t message_size = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  message_size = size;
  static const auto net = std::make_shared<NetContext>();
  static NakamaSocket socket(net, NakamaEndpoint{false, "127.0.0.1", 1}, 1.0);
  static const Lifetime listeners;
  static const bool connected = [] {
    socket.received_match_state.connect(listeners, [](const MatchData& d) {
      fuzz::require(d.data.size() <= message_size, "match data larger than its message");
    });
    socket.received_matchmaker_matched.connect(listeners, [](const MatchmakerMatched& m) {
      fuzz::require(!m.self.presence.session_id.empty(), "a match without this player is taken");
    });
    return true;
  }();
  (void)connected;

  const std::string text(fuzz::as_text(data, size));
  socket.handle_message(text);

  // The readers behind the replies this socket waits for, on whatever the message holds.
  const auto envelope = parse_json(text);
  if (!envelope || !envelope->is_object()) return 0;
  for (const auto& [key, body] : envelope->items()) {
    using namespace nakama_messages;
    (void)read_match(body);
    (void)read_error(body);
    (void)read_presence(body);
    (void)read_match_data(body);
    (void)read_presence_event(body);
    (void)read_matchmaker_matched(body);
    (void)key;
  }
  return 0;
}
