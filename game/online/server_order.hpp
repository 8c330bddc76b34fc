// One peer's view of a table the game server orders: who the server seated and who runs the
// computer's seats, the deal in play, and the deal's records in the server's order. Records
// arrive numbered by their place; those that came after a gap wait for it while the server is
// asked to send the missing ones again. This peer's own records stay on hand until their ordered
// copy returns or the server refuses them, and are sent again (under the same number, which the
// server takes once) when neither happened in time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/online/server_protocol.hpp"

namespace vorlin {

class ServerOrder {
 public:
  // A record neither ordered nor refused this long after it went is sent again.
  static constexpr double RESEND_SECONDS = 1.0;
  // While places are missing, the server is asked for them again after this long.
  static constexpr double CATCH_UP_SECONDS = 1.0;
  // This peer's records on their way; a peer far ahead of the server sends no more.
  static constexpr std::size_t MOST_IN_FLIGHT = 1024;
  // Records past a gap kept for when it is filled; more are dropped and asked for again.
  static constexpr std::size_t MOST_AHEAD = 4096;
  // What this peer sends the server at most: the server drops what is over its own allowance
  // (20 a second, 40 at once) and removes a sender that keeps sending more, so words wait here
  // for their turn instead; past the longest wait the server is not keeping up, and a word is
  // refused with a line.
  static constexpr double SENDS_PER_SECOND = 15.0;
  static constexpr double SEND_BURST = 30.0;
  static constexpr std::size_t MOST_WAITING = 4096;

  using Send = std::function<bool(ServerOp, const nlohmann::json&)>;
  explicit ServerOrder(Send send) : send_(std::move(send)) {}

  // --- What the server said (read and checked by the coordinator) ---
  void take_seats(ServerSeats seats) { seats_ = std::move(seats); }
  // A new deal starts an empty log; the same deal again (after coming back) keeps it.
  void take_deal(ServerDeal deal);
  void take_records(const ServerRecords& records);
  // The refused record of this peer's, if it was one; the reason is the server's.
  void take_refusal(const ServerRefusal& refusal);

  // --- This peer's records ---
  // Sends a record of this peer's to be ordered; false, with a line, when it cannot go.
  bool send_record(const nlohmann::json& record);
  // After the connection came back: every record still on its way goes again, and the log is
  // asked for from the first missing place.
  void send_again();
  // Any word to the server, sent in its turn.
  bool post(ServerOp op, nlohmann::json body);
  // Time passes: waiting words go out, records that were not answered go again, missing places
  // are asked for.
  void step(double dt);

  // --- Reading ---
  const std::optional<ServerSeats>& seats() const { return seats_; }
  const std::optional<ServerDeal>& deal() const { return deal_; }
  std::int64_t table_id() const { return deal_ ? deal_->table_id : 0; }
  // The deal's records in their order, from place 1, without a gap.
  const std::vector<nlohmann::json>& ordered() const { return ordered_; }
  std::size_t in_flight() const { return in_flight_.size(); }
  std::size_t waiting() const { return outbox_.size(); }
  bool has_gap() const { return !ahead_.empty(); }
  // This peer's records the server refused, each with its reason, oldest first; taken once.
  std::vector<std::pair<nlohmann::json, std::string>> take_refusals();

 private:
  struct Flying {
    nlohmann::json record;
    double sent_at = 0.0;
    int sends = 1;
  };
  using Key = std::pair<std::string, std::int64_t>;  // seat, number

  static std::optional<Key> key_of(const nlohmann::json& record);
  void append(nlohmann::json record);
  void ask_catch_up();
  void resend_unanswered();
  void send_waiting();

  Send send_;
  std::optional<ServerSeats> seats_;
  std::optional<ServerDeal> deal_;
  std::vector<nlohmann::json> ordered_;
  std::map<std::int64_t, nlohmann::json> ahead_;
  std::map<Key, Flying> in_flight_;
  std::vector<std::pair<nlohmann::json, std::string>> refusals_;
  std::deque<std::pair<ServerOp, nlohmann::json>> outbox_;
  double allowance_ = SEND_BURST;
  double now_ = 0.0;
  std::optional<double> asked_at_;  // the last CATCH_UP
};

}  // namespace vorlin
