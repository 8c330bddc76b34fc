// What other players learn of this one: after signing in (and whenever the player changes
// them), the display name goes to the account and the profile's picture to the face others
// read (player_face.hpp).
#pragma once

#include <string>

#include "engine/nakama/nakama_client.hpp"

namespace vorlin {

// The longest display name kept; a longer one is cut (at a character's boundary).
inline constexpr std::size_t LONGEST_DISPLAY_NAME = 24;

// The display name as the account keeps it: trimmed, control characters left out, cut to
// LONGEST_DISPLAY_NAME characters.
std::string tidy_display_name(const std::string& typed);

// Sets the account's display name; an empty name leaves it as it is. The reply fails at once
// when there is nothing to set.
Reply<NakamaAck> publish_display_name(NakamaClient& client, const NakamaSession& session,
                                      const std::string& typed);
// Sends the profile's picture file (PlayerPrefs::avatar_path) as the player's face; a file that
// is missing, too large or no picture is not sent (a line on standard error, a failed reply).
Reply<NakamaAck> publish_profile_face(NakamaClient& client, const NakamaSession& session);

}  // namespace vorlin
