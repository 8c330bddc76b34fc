// The players of an online match and the states the match goes through. The enumerations'
// integer values are fixed: peers and screens compare them as numbers.
#pragma once

#include <string>
#include <vector>

#include "engine/nakama/nakama_types.hpp"

namespace vorlin {

enum class MatchState {
  LOBBY = 0,
  MATCHING = 1,
  CONNECTING = 2,
  WAITING_FOR_ENOUGH_PLAYERS = 3,
  READY = 4,
  PLAYING = 5,
};

enum class MatchMode { NONE = 0, CREATE = 1, JOIN = 2, MATCHMAKER = 3 };

// Who orders the table's moves: the first peer (a match the server only relays), or the game
// server itself (a match its module runs).
enum class MatchAuthority { HOST = 0, SERVER = 1 };

enum class PlayerStatus { CONNECTING = 0, CONNECTED = 1 };

enum class MatchOpCode { CUSTOM_RPC = 9001, JOIN_SUCCESS = 9002, JOIN_ERROR = 9003 };

struct Player {
  std::string session_id;
  int peer_id = 0;  // 1 is the host
  std::string username;
  // The server addresses a message to one peer by its user and session together: a real
  // Nakama sends nothing to a presence whose user id it cannot read.
  std::string user_id{};

  static Player from_presence(const UserPresence& presence, int peer_id) {
    return {presence.session_id, peer_id, presence.username, presence.user_id};
  }
  bool operator==(const Player&) const = default;
};

// Every player of a match, this peer's own included, in the order they were entered.
using MatchPlayers = std::vector<Player>;

const Player* find_player(const MatchPlayers& players, const std::string& session_id);

// Numbers the players by their session ids in ascending text order, from `first` upward, and
// returns one past the last number given. Every peer receives the same matched users, so every
// peer numbers them alike.
int assign_peer_numbers(MatchPlayers& players, int first);

}  // namespace vorlin
