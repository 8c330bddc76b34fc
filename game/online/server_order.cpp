#include "game/online/server_order.hpp"

#include <algorithm>
#include <limits>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// Whether two records name the same move (what the server adds to its copy aside).
bool same_move(const nlohmann::json& a, const nlohmann::json& b) {
  for (const char* key : {"cp", "fpp", "tpp", "mt", "ir"}) {
    const auto in_a = a.find(key);
    const auto in_b = b.find(key);
    const bool has_a = in_a != a.end();
    if (has_a != (in_b != b.end()) || (has_a && *in_a != *in_b)) return false;
  }
  return true;
}

}  // namespace

std::optional<ServerOrder::Key> ServerOrder::key_of(const nlohmann::json& record) {
  const std::optional<std::string> seat = json_string(record, "c");
  const std::optional<std::int64_t> number =
      json_integer(record, "n", 1, std::numeric_limits<std::int64_t>::max());
  if (!seat || !number) return std::nullopt;
  return Key{*seat, *number};
}

void ServerOrder::take_deal(ServerDeal deal) {
  const bool same = deal_ && deal_->table_id == deal.table_id;
  deal_ = std::move(deal);
  if (same) return;
  ordered_.clear();
  ahead_.clear();
  asked_at_.reset();
  // Records of the deal that ended can be ordered no more; the table forgets them with its deal.
  if (!in_flight_.empty())
    log_info("Server order: ", in_flight_.size(),
             " record(s) of the last deal were still on their way; they are dropped with it");
  in_flight_.clear();
}

void ServerOrder::take_records(const ServerRecords& records) {
  if (records.table_id != table_id()) {
    log_info("Server order: records of deal ", records.table_id, " while deal ", table_id(),
             " is in play; dropped");
    return;
  }
  for (const auto& [place, record] : records.records) {
    const auto next = static_cast<std::int64_t>(ordered_.size()) + 1;
    if (place < next) continue;  // a copy: the replay of a catch-up, or the log after a return
    if (place == next) {
      append(record);
      continue;
    }
    if (ahead_.size() >= MOST_AHEAD && !ahead_.contains(place)) continue;  // asked for again
    ahead_.emplace(place, record);
  }
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    const auto next = static_cast<std::int64_t>(ordered_.size()) + 1;
    if (it->first < next) {
      it = ahead_.erase(it);
    } else if (it->first == next) {
      append(std::move(it->second));
      it = ahead_.erase(it);
    } else {
      break;
    }
  }
  if (has_gap() && !asked_at_) ask_catch_up();
  if (!has_gap()) asked_at_.reset();
}

void ServerOrder::append(nlohmann::json record) {
  if (const std::optional<Key> key = key_of(record)) {
    if (auto mine = in_flight_.find(*key); mine != in_flight_.end()) {
      // Another peer that played the seat meanwhile may have used the same number for another
      // move: this peer's record is then not the one ordered, and is given up as refused.
      if (!same_move(mine->second.record, record))
        refusals_.emplace_back(std::move(mine->second.record),
                               "another record of the seat took its place in the order");
      in_flight_.erase(mine);
    }
    // The server orders a seat's records by rising number and takes a number once: a record of
    // this peer's for the seat under a lower number that has not come back never will (another
    // peer played the seat meanwhile). It is given up as refused, so the table lets it go.
    for (auto it = in_flight_.lower_bound(Key{key->first, 0});
         it != in_flight_.end() && it->first.first == key->first && it->first.second < key->second;) {
      refusals_.emplace_back(std::move(it->second.record),
                             "another record of the seat took its place in the order");
      it = in_flight_.erase(it);
    }
  }
  ordered_.push_back(std::move(record));
}

void ServerOrder::take_refusal(const ServerRefusal& refusal) {
  auto it = in_flight_.find(Key{refusal.seat, refusal.number});
  if (it == in_flight_.end()) {
    log_info("Server order: the server refused seat \"", refusal.seat, "\"'s record ",
             refusal.number, ", which is not on its way from here (", refusal.reason, ")");
    return;
  }
  refusals_.emplace_back(std::move(it->second.record), refusal.reason);
  in_flight_.erase(it);
}

std::vector<std::pair<nlohmann::json, std::string>> ServerOrder::take_refusals() {
  return std::exchange(refusals_, {});
}

bool ServerOrder::send_record(const nlohmann::json& record) {
  const std::optional<Key> key = key_of(record);
  if (!key) {
    log_error("Server order: a record without a seat and number was not sent");
    return false;
  }
  if (in_flight_.size() >= MOST_IN_FLIGHT && !in_flight_.contains(*key)) {
    log_error("Server order: ", in_flight_.size(),
              " records are still waiting for the server; seat \"", key->first, "\"'s record ",
              key->second, " was not sent");
    return false;
  }
  in_flight_[*key] = Flying{record, now_, 1};
  return post(ServerOp::RECORD, record);
}

bool ServerOrder::post(ServerOp op, nlohmann::json body) {
  if (outbox_.size() >= MOST_WAITING) {
    log_error("Server order: ", outbox_.size(),
              " messages wait for the server already; one more was not sent");
    return false;
  }
  outbox_.emplace_back(op, std::move(body));
  send_waiting();
  return true;
}

void ServerOrder::send_waiting() {
  while (!outbox_.empty() && allowance_ >= 1.0) {
    auto [op, body] = std::move(outbox_.front());
    outbox_.pop_front();
    allowance_ -= 1.0;
    send_(op, body);
  }
}

void ServerOrder::ask_catch_up() {
  if (!deal_) return;
  asked_at_ = now_;
  const auto from = static_cast<std::int64_t>(ordered_.size()) + 1;
  post(ServerOp::CATCH_UP, {{"tb", deal_->table_id}, {"from", from}});
}

void ServerOrder::send_again() {
  for (auto& [key, flying] : in_flight_) {
    post(ServerOp::RECORD, flying.record);
    flying.sent_at = now_;
  }
  ask_catch_up();
}

void ServerOrder::step(double dt) {
  now_ += dt;
  allowance_ = std::min(SEND_BURST, allowance_ + dt * SENDS_PER_SECOND);
  send_waiting();
  if (has_gap() && asked_at_ && now_ - *asked_at_ >= CATCH_UP_SECONDS) ask_catch_up();
  // Only once what waited has gone: a record still in the queue was not lost.
  if (outbox_.empty()) resend_unanswered();
}

void ServerOrder::resend_unanswered() {
  bool lost_answer = false;
  for (auto& [key, flying] : in_flight_) {
    if (now_ - flying.sent_at < RESEND_SECONDS) continue;
    // Sent more than once already: the server may have ordered it and only its copy to this
    // peer was lost (the server takes a number once and says nothing of a copy), so the log is
    // asked for too.
    if (flying.sends > 1) lost_answer = true;
    flying.sent_at = now_;
    ++flying.sends;
    post(ServerOp::RECORD, flying.record);
    if (allowance_ < 1.0) break;
  }
  if (lost_answer && (!asked_at_ || now_ - *asked_at_ >= CATCH_UP_SECONDS)) ask_catch_up();
}

}  // namespace vorlin
