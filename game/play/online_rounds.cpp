#include "game/play/online_rounds.hpp"

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/round_result.hpp"
#include "game/play/table_hud.hpp"

namespace vorlin {

namespace {

OnlineMatch* server_match(const Node& sender) {
  OnlineMatch* match = online_table_match(sender.get_tree());
  return match && match->authority() == MatchAuthority::SERVER ? match : nullptr;
}

}  // namespace

void OnlineRounds::set_table(Table table) {
  table_ = std::move(table);
  auto* match = table_.sender->get_tree().find_singleton<OnlineMatch>();
  if (!match || match->authority() != MatchAuthority::SERVER) return;
  match->dealt.connect(*table_.sender, [this](const ServerDeal& deal) {
    receive_server_deal(deal.body, deal.table_id, deal.after);
  });
  match->tables_differ.connect(*table_.sender, [this](const ServerDiffers&) {
    show_tables_differ("the server found this table's fingerprint unlike the others'");
  });
}

void OnlineRounds::send_digest() {
  round_digest_ = table_.fingerprint();
  if (OnlineMatch* match = server_match(*table_.sender)) {
    send_fingerprint(*match);
    return;
  }
  OnlineMatch* match = online_table_match(table_.sender->get_tree());
  if (!match) return;
  match->custom_rpc(*table_.sender, std::string(DIGEST_METHOD),
                    nlohmann::json::array({table_.table_id, round_digest_}));
  std::vector<std::pair<std::int64_t, std::string>> early = std::move(early_digests_);
  early_digests_.clear();
  for (const auto& [table, digest] : early) compare_digest(table, digest);
}

void OnlineRounds::compare_digest(std::int64_t table, const std::string& digest) {
  if (table != table_.table_id) return;
  if (round_digest_.empty()) {
    // Another peer reached the round's end first; compared once this table gets there.
    if (early_digests_.size() < SEAT_COUNT) early_digests_.emplace_back(table, digest);
    return;
  }
  if (digest == round_digest_ || tables_differ_) return;
  show_tables_differ("this table's fingerprint is " + round_digest_ + ", another peer's " +
                     digest.substr(0, 16));
}

void OnlineRounds::show_tables_differ(const std::string& why) {
  if (tables_differ_) return;
  tables_differ_ = true;
  log_error("PlayGame: the online tables differ: ", why);
  table_.hud->differ_label().set_visible(true);
}

// Sent once the tally is done, for the server takes the majority's standing for the next deal.
void OnlineRounds::send_fingerprint(OnlineMatch& match) {
  if (fingerprint_sent_ || round_digest_.empty()) return;
  const std::optional<MatchTally::Standing> standing =
      table_.tally ? table_.tally->next_standing() : std::nullopt;
  if (!standing) return;
  fingerprint_sent_ = true;
  match.send_to_server(ServerOp::FINGERPRINT,
                       {{"tb", table_.table_id},
                        {"digest", round_digest_},
                        {"next", {{"round", standing->round}, {"totals", standing->totals}}}});
}

// Only the host deals: it alone knows that its round has ended in its order of moves, and a
// player who never presses cannot hold the others at the tally. Its deal names the table it
// follows, and each peer opens it only once its own tally of that table is done, so every peer
// leaves the same ended round for the same next one.
void OnlineRounds::deal_next() {
  OnlineMatch* match = online_table_match(table_.sender->get_tree());
  RoundResultPanel& panel = table_.hud->result_panel();
  if (!match) {
    log_info("PlayGame: the online match has ended; there is no next round to deal");
    panel.show_waiting(std::string(MATCH_ENDED_TEXT));
    return;
  }
  if (match->authority() == MatchAuthority::SERVER) {
    send_fingerprint(*match);
    panel.show_waiting(std::string(WAITING_FOR_PLAYERS_TEXT));
    if (next_asked_) return;
    next_asked_ = true;
    log_info("PlayGame: the next round is asked for; the server deals it");
    match->send_to_server(ServerOp::NEXT_ROUND, {{"tb", table_.table_id}});
    return;
  }
  if (!match->is_network_server()) {
    log_info("PlayGame: the host deals the next round; this table waits for it");
    panel.show_waiting(std::string(WAITING_FOR_HOST_TEXT));
    return;
  }
  MatchTally* tally = table_.tally;
  const std::optional<MatchTally::Standing> standing =
      tally ? tally->next_standing() : std::nullopt;
  if (!standing || !table_.seats || next_deal_) {
    log_info("PlayGame: no next round before this one is tallied, nor twice");
    return;
  }
  // The deals of a match follow from its seed text, as offline.
  RandomNumberGenerator rng;
  rng.seed_from_text(tally->seed_text() + "/seats/" + std::to_string(tally->deal_number() + 1));
  auto still_playing = [match](const std::string& id) {
    return find_player(match->players(), id) != nullptr;
  };
  next_deal_ =
      NextDeal{table_.table_id, *standing, next_seat_list(*table_.seats, still_playing, rng)};
  match->custom_rpc(*table_.sender, std::string(NEXT_DEAL_METHOD),
                    nlohmann::json::array({next_deal_->to_json()}));
  open_next_deal();
}

void OnlineRounds::receive_next_deal(const nlohmann::json& deal) {
  std::optional<NextDeal> next = NextDeal::from_json(deal);
  if (!next) return;
  if (next->after != table_.table_id) {
    log_warning("PlayGame: the host dealt a table to follow another deal than this one; ignored");
    return;
  }
  if (next_deal_ || table_.leaving()) {
    log_info("PlayGame: the next table is already on its way; a second deal is ignored");
    return;
  }
  next_deal_ = std::move(next);
  // A table that cannot follow the host's order will never reach its round's end here.
  const auto* manager = table_.sender->get_tree().find_singleton<MoveManager>();
  if (table_.tally_done() || (manager && manager->diverged())) open_next_deal();
}

void OnlineRounds::receive_server_deal(const nlohmann::json& deal, std::int64_t table,
                                      std::int64_t after) {
  if (table == table_.table_id) return;
  if (after == table_.table_id) {
    receive_next_deal(deal);
    return;
  }
  // The others went on while this peer was away: this table is over for them.
  std::optional<NextDeal> next = NextDeal::from_json(deal);
  if (!next || next_deal_ || table_.leaving()) return;
  log_warning("PlayGame: the server has dealt a later table than the next one; it opens now");
  next_deal_ = std::move(next);
  open_next_deal();
}

void OnlineRounds::open_next_deal() {
  auto* match = table_.sender->get_tree().find_singleton<OnlineMatch>();
  if (match && match->authority() == MatchAuthority::SERVER) send_fingerprint(*match);
  if (!next_deal_ || table_.leaving() || !match) return;
  if (MatchTally* tally = table_.tally) {
    // Every peer counts the same rounds; should one differ, the host's count stands for all.
    if (tally->next_standing() != next_deal_->standing)
      log_warning(
          "PlayGame: this table's count of the match differs from the host's; the "
          "host's stands");
    tally->continue_at(next_deal_->standing);
  }
  // The next table reads its seats where the lobby leaves them: in the match data, in the form
  // they travel in.
  match->match_data["hands"] = seat_list_json(next_deal_->seats);
  table_.open_table();
}

}  // namespace vorlin
