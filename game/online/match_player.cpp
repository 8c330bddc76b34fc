/*
 * Looks players up by session id and gives them their peer numbers.
 */
#include "game/online/match_player.hpp"

#include <algorithm>

namespace vorlin {

const Player* find_player(const MatchPlayers& players, const std::string& session_id) {
  auto it = std::find_if(players.begin(), players.end(),
                         [&](const Player& p) { return p.session_id == session_id; });
  return it == players.end() ? nullptr : &*it;
}

int assign_peer_numbers(MatchPlayers& players, int first) {
  std::vector<Player*> by_session;
  for (Player& p : players) by_session.push_back(&p);
  // Pointers are sorted, not the players, so the list keeps its entry order: sessions "c", "a"
  // numbered from 2 get 3 and 2, and 4 is returned.
  std::sort(by_session.begin(), by_session.end(),
            [](const Player* a, const Player* b) { return a->session_id < b->session_id; });
  int next = first;
  for (Player* p : by_session) p->peer_id = next++;
  return next;
}

}  // namespace vorlin
