// What the peers of a table tell each other about its rounds: each peer's fingerprint of its
// table at the round's end (a differing one is shown as a warning), and the host's deal of the
// next table, which every peer opens once its own tally of this one is done. When the game
// server orders the match, the fingerprint and the wish for the next round go to the server,
// which compares the fingerprints (and says so only to a table that differs) and deals.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/play/next_deal.hpp"

#include "engine/core/signal.hpp"

namespace vorlin {

class MatchTally;
class OnlineMatch;
class Node;
class TableHud;

class OnlineRounds {
 public:
  // Every peer sends the others its table's fingerprint when the round ends.
  static constexpr std::string_view DIGEST_METHOD = "table_digest";
  // The host's deal of the next table, to every peer once a round has ended.
  static constexpr std::string_view NEXT_DEAL_METHOD = "deal_next_round";
  // What a guest's "Next round" says: the host deals.
  static constexpr std::string_view WAITING_FOR_HOST_TEXT = "Waiting for the host";
  // What "Next round" says when the server deals: it waits for every player still here.
  static constexpr std::string_view WAITING_FOR_PLAYERS_TEXT = "Waiting for the other players";
  static constexpr std::string_view MATCH_ENDED_TEXT = "The match has ended";

  struct Table {
    Node* sender = nullptr;  // the node whose remote calls these are
    TableHud* hud = nullptr;
    MatchTally* tally = nullptr;
    std::int64_t table_id = 0;      // 0: an offline table
    std::optional<SeatList> seats;  // the seat list the table was opened from
    // This table's fingerprint, taken when the round ends.
    std::function<std::string()> fingerprint;
    // Whether this table's tally is done, and whether the table is on its way out already.
    std::function<bool()> tally_done;
    std::function<bool()> leaving;
    // Goes to the next table (the table scene again).
    std::function<void()> open_table;
  };

  // A new table: in a match the server orders, its deals are followed from now on.
  void set_table(Table table);

  // At the round's end: takes this table's fingerprint and sends it to the other peers; any that
  // came before are compared now.
  void send_digest();
  // The server's match: the fingerprint, with the standing this table's tally gives, goes to the
  // server once the tally is done.
  void send_fingerprint(OnlineMatch& match);
  void compare_digest(std::int64_t table, const std::string& digest);
  const std::string& round_digest() const { return round_digest_; }
  bool tables_differ() const { return tables_differ_; }

  // Online: the host deals the next table for every peer; a guest says it waits for the host.
  void deal_next();
  void receive_next_deal(const nlohmann::json& deal);
  // Goes on to the table the host dealt, once this table's tally is done.
  void open_next_deal();
  // The server's deal: the next table, this one again (nothing to do), or a later one for a
  // peer that was away when this round ended.
  void receive_server_deal(const nlohmann::json& deal, std::int64_t table, std::int64_t after);
  void show_tables_differ(const std::string& why);

 private:
  Table table_;
  std::string round_digest_;
  // Fingerprints other peers sent before this table's round had ended.
  std::vector<std::pair<std::int64_t, std::string>> early_digests_;
  bool tables_differ_ = false;
  // The server's match: the fingerprint went to the server, and the next round was asked for.
  bool fingerprint_sent_ = false;
  bool next_asked_ = false;
  // The host's deal of the next table, held until this table's tally is done.
  std::optional<NextDeal> next_deal_;
};

}  // namespace vorlin
