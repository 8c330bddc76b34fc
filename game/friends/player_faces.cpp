/*
 * Collects the names and faces of other players. want() sends two requests for the same ids, one
 * for users and one for stored faces; their answers may arrive in either order, and each fills its
 * part of the same KnownPlayer through keep() and raises `changed`. `asked_` prevents repeated
 * requests, while `known_` and `kept_order_` hold the same ids and must be changed together.
 * Readers get a fallback name until the real one is there.
 */
#include "game/friends/player_faces.hpp"

#include <algorithm>

#include "engine/io/log.hpp"
#include "game/friends/player_face.hpp"
#include "game/friends/player_names.hpp"

namespace vorlin {

PlayerFaces::PlayerFaces(std::shared_ptr<NakamaClient> client, NakamaSessionPtr session)
    : client_(std::move(client)), session_(std::move(session)) {}

// Does nothing without a client or a valid session. Empty ids, repeats and ids already asked about
// are skipped.
void PlayerFaces::want(const std::vector<std::string>& user_ids) {
  if (!client_ || !session_ || session_->is_exception()) return;
  std::vector<std::string> fresh;
  for (const std::string& user_id : user_ids) {
    // Ids beyond the first 16 new ones are not marked as asked, so a later call can still pick
    // them up.
    if (fresh.size() == MOST_ASKED) break;
    if (user_id.empty() || asked_.contains(user_id) ||
        std::find(fresh.begin(), fresh.end(), user_id) != fresh.end())
      continue;
    fresh.push_back(user_id);
  }
  if (fresh.empty()) return;
  // Players asked about whom the server never told (ids of nobody) are not kept for ever.
  if (asked_.size() + fresh.size() > 4 * MOST_KEPT) {
    // With 250 ids asked and 8 new ones, 258 passes the limit of 256, and the set shrinks to the
    // players actually known, at most 64.
    asked_.clear();
    for (const auto& [user_id, player] : known_) asked_.insert(user_id);
  }
  std::vector<NakamaStorageObject> objects;
  for (const std::string& user_id : fresh) {
    asked_.insert(user_id);
    objects.push_back({FACE_COLLECTION, FACE_KEY, user_id, {}, {}});
  }
  // Answers that come after this keeper has gone are dropped.
  std::weak_ptr<const void> alive = life_.watch();
  // Both handlers carry their own copy of this request's ids, because `asked_` may have changed by
  // the time they run.
  std::set<std::string> asked(fresh.begin(), fresh.end());
  client_->get_users(*session_, fresh)
      .on_done([this, alive, asked](const NakamaResult<std::vector<NakamaUser>>& answer) {
        if (alive.expired()) return;
        // A failed call is asked again the next time these players are wanted.
        if (answer.error)
          for (const std::string& user_id : asked) asked_.erase(user_id);
        take_users(answer);
      });
  client_->read_storage(*session_, objects)
      .on_done([this, alive, asked](const NakamaResult<std::vector<NakamaStorageObject>>& answer) {
        if (!alive.expired()) take_faces(answer, asked);
      });
}

void PlayerFaces::take_users(const NakamaResult<std::vector<NakamaUser>>& answer) {
  if (answer.error) return;  // the names stay unknown; the reader has said why
  for (const NakamaUser& user : answer.value) {
    if (!asked_.contains(user.user_id)) continue;  // nobody asked about this one
    // The entry may already exist with a face; only the name fields are written, so the face
    // stays.
    KnownPlayer& player = keep(user.user_id);
    player.name = user.display_name.empty() ? user.username : user.display_name;
    player.display_name = user.display_name;
    player.username = user.username;
    // Raised after the fields are filled, so a listener that calls find() sees the new name.
    changed.emit(user.user_id);
  }
}

void PlayerFaces::take_faces(const NakamaResult<std::vector<NakamaStorageObject>>& answer,
                             const std::set<std::string>& asked) {
  if (answer.error) return;
  for (const NakamaStorageObject& object : answer.value) {
    // Only the object each player wrote of their own, in the place faces are kept.
    if (!asked.contains(object.user_id) || object.collection != FACE_COLLECTION ||
        object.key != FACE_KEY)
      continue;
    std::optional<Image> face = read_face(object.value, "player " + object.user_id);
    // A refused picture raises no signal and leaves a face kept earlier in place.
    if (!face) continue;
    keep(object.user_id).face = std::move(face);
    changed.emit(object.user_id);
  }
}

// Returns the player's entry, making an empty one if needed. When 64 are kept, the one added first
// makes way, however recently it was used; an update does not renew its place. References to other
// entries stay valid, since std::map does not move its nodes, but a pointer from find() dies when
// its player is dropped.
KnownPlayer& PlayerFaces::keep(const std::string& user_id) {
  if (auto found = known_.find(user_id); found != known_.end()) return found->second;
  if (known_.size() == MOST_KEPT) {
    known_.erase(kept_order_.front());
    // Forgotten in `asked_` as well, or want() would never ask about this player again. The id is
    // read from the queue's front, so the pop comes last.
    asked_.erase(kept_order_.front());
    kept_order_.pop_front();
  }
  kept_order_.push_back(user_id);
  KnownPlayer& player = known_[user_id];
  player.user_id = user_id;
  return player;
}

const KnownPlayer* PlayerFaces::find(std::string_view user_id) const {
  const auto found = known_.find(user_id);
  return found == known_.end() ? nullptr : &found->second;
}

std::string PlayerFaces::name_of(std::string_view user_id, std::string_view fallback) const {
  const KnownPlayer* player = find(user_id);
  // A player whose face came first is known but still has no name, so the empty name is tested
  // too.
  return player && !player->name.empty() ? player->name : std::string(fallback);
}

std::vector<std::string> PlayerFaces::shown_names(const std::vector<std::string>& user_ids,
                                                 const std::vector<std::string>& usernames) const {
  std::vector<PlayerNaming> players;
  for (std::size_t i = 0; i < user_ids.size(); ++i) {
    const KnownPlayer* known = find(user_ids[i]);
    // The list of user names may be shorter than the ids; a missing one becomes an empty string.
    const std::string fallback = i < usernames.size() ? usernames[i] : std::string();
    // The display name and user name are passed separately, not merged as in `name`, so
    // shown_player_names() can tell them apart.
    if (known && !known->name.empty())
      players.push_back({known->display_name, known->username});
    else
      players.push_back({{}, fallback});
  }
  return shown_player_names(players);
}

Reply<NakamaAck> publish_face(NakamaClient& client, const NakamaSession& session,
                              std::span<const std::uint8_t> png) {
  std::optional<std::string> value = face_storage_value(png);
  if (!value) {
    Reply<NakamaAck> refused;
    // Nothing was sent; the reply is resolved here with a made-up transport error, so the caller
    // handles it as it would a failed request.
    refused.resolve(NakamaAck{NakamaError{NakamaError::TRANSPORT,
                                          "The face picture cannot be sent", 0},
                              {}});
    return refused;
  }
  return client.write_storage(session, FACE_COLLECTION, FACE_KEY, *value,
                              StorageReaders::EVERYONE);
}

}  // namespace vorlin
