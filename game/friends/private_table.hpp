// A private table before its first deal and at a match's end, as the game server's module runs
// it (docs/server-protocol.md): making one and getting its code, joining one by code, seeing who
// is there, starting it (the creator), and choosing to play again with the same players. It
// speaks through the player's client and socket; what happens at the table itself is the online
// table's business, which takes over at `dealt`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/nakama/nakama_socket.hpp"

namespace vorlin {

struct TablePlayer {
  std::string user_id;
  std::string username;
  bool present = false;
  bool plays_again = false;  // chose "Play again with the same players"
};

// What a screen shows of a table: made by PrivateTable::view, or by hand.
struct PrivateTableView {
  bool waiting = false;  // at the table, before its first deal
  bool asking = false;   // a table is being made or looked up
  std::string code;
  std::string error;     // the last failure, as the player should read it
  std::vector<TablePlayer> players;
  bool is_creator = false;
  bool can_start = false;
};

class PrivateTable {
 public:
  enum class Phase {
    IDLE,     // nothing asked yet
    ASKING,   // a table is being made or looked up, or joined
    WAITING,  // at the table, before the first deal: players come, the creator starts
    DEALT,    // the table is dealt and played
    FAILED,   // the last step failed: `error` says why
  };

  // The most players a table's list may hold; a longer one from the server is cut.
  static constexpr std::size_t MOST_PLAYERS = 4;

  PrivateTable(std::shared_ptr<NakamaClient> client, NakamaSessionPtr session,
               std::shared_ptr<NakamaSocket> socket);
  ~PrivateTable();
  PrivateTable(const PrivateTable&) = delete;
  PrivateTable& operator=(const PrivateTable&) = delete;

  // Makes a table with this player as its creator and goes to it.
  void create();
  // Goes to the table of the code typed; a code that cannot be one fails at once.
  void join(const std::string& typed_code);
  // The creator starts the table with the players there (two to four).
  void start();
  // At a match's end: this player plays again with the same players.
  void play_again();
  // Leaves the table.
  void leave();

  Phase phase() const { return phase_; }
  const std::string& error() const { return error_; }
  const std::string& code() const { return code_; }
  const std::string& match_id() const { return match_id_; }
  const std::vector<TablePlayer>& players() const { return players_; }
  std::size_t players_here() const;
  bool is_creator() const;
  bool can_start() const;
  bool chose_to_play_again() const { return chose_again_; }
  PrivateTableView view() const;
  // The deal in play (the server's DEAL body); null before the first.
  const nlohmann::json& deal() const { return deal_; }

  // Something shown changed: the phase, the players, the error.
  Signal<> changed;
  // A deal arrived (the first, or a new match's after playing again): the table takes over.
  Signal<const nlohmann::json&> dealt;

 private:
  void go_to(const NakamaResult<std::string>& answer);
  void fail(std::string why);
  void take_message(const MatchData& data);
  void take_seats(const nlohmann::json& body);
  void take_deal(const nlohmann::json& body);
  void take_refusal(const nlohmann::json& body);
  void send(std::int64_t op, const nlohmann::json& body);

  Lifetime life_;
  std::shared_ptr<NakamaClient> client_;
  NakamaSessionPtr session_;
  std::shared_ptr<NakamaSocket> socket_;
  Phase phase_ = Phase::IDLE;
  std::string error_;
  std::string code_;
  std::string match_id_;
  std::string creator_;
  std::vector<TablePlayer> players_;
  nlohmann::json deal_;
  bool chose_again_ = false;
};

}  // namespace vorlin
