// Other players' names and faces, fetched from the game server by user id and kept for the
// screens that show players (the lobby's rows, the seat badges, the portrait at the seat, the
// tally). A name is the player's display name, or their user name when they have set none; a
// face that is missing or refused (see player_face.hpp) is shown as the default face.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/io/image.hpp"
#include "engine/nakama/nakama_client.hpp"

namespace vorlin {

struct KnownPlayer {
  std::string user_id;
  std::string name;           // the display name, or the user name; empty until told
  std::string display_name;
  std::string username;
  std::optional<Image> face;  // none: the default face
};

class PlayerFaces {
 public:
  // The most players kept at once; the longest known are forgotten first.
  static constexpr std::size_t MOST_KEPT = 64;
  // The most players asked about in one request.
  static constexpr std::size_t MOST_ASKED = 16;

  PlayerFaces(std::shared_ptr<NakamaClient> client, NakamaSessionPtr session);

  // Asks the server about the players of `user_ids` not known or asked about yet; `changed`
  // tells of each as the answers come.
  void want(const std::vector<std::string>& user_ids);

  const KnownPlayer* find(std::string_view user_id) const;
  // The player's name, or `fallback` while it is not known.
  std::string name_of(std::string_view user_id, std::string_view fallback) const;
  // The names a table of these players shows (player_names.hpp), each player's user name from
  // `usernames` while the server has not told more.
  std::vector<std::string> shown_names(const std::vector<std::string>& user_ids,
                                       const std::vector<std::string>& usernames) const;

  Signal<const std::string&> changed;  // the user id whose name or face arrived

 private:
  void take_users(const NakamaResult<std::vector<NakamaUser>>& answer);
  void take_faces(const NakamaResult<std::vector<NakamaStorageObject>>& answer,
                  const std::set<std::string>& asked);
  KnownPlayer& keep(const std::string& user_id);

  Lifetime life_;
  std::shared_ptr<NakamaClient> client_;
  NakamaSessionPtr session_;
  std::map<std::string, KnownPlayer, std::less<>> known_;
  std::deque<std::string> kept_order_;
  std::set<std::string, std::less<>> asked_;
};

// Makes the player's face travel: writes `png` (the profile's 256x256 picture) to the storage
// object every player may read. A picture that is not one (or too large) is not sent: the reply
// is then a failure at once, with a line on standard error.
Reply<NakamaAck> publish_face(NakamaClient& client, const NakamaSession& session,
                              std::span<const std::uint8_t> png);

}  // namespace vorlin
