/*
 * Prepares what the player typed or chose and hands it to the client, and the caller follows the
 * outcome through the returned reply. Input that cannot be sent never reaches the server: it
 * yields a reply already resolved with an error, so both cases are handled alike.
 */
#include "game/friends/profile_publish.hpp"

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/utf8.hpp"
#include "game/friends/player_face.hpp"
#include "game/friends/player_faces.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

namespace {

// The profile's picture file may be larger than what is sent: it is scaled and packed first.
constexpr std::size_t MOST_PICTURE_FILE_BYTES = 8 << 20;

Reply<NakamaAck> failed(std::string why) {
  Reply<NakamaAck> reply;
  reply.resolve(NakamaAck{NakamaError{NakamaError::TRANSPORT, std::move(why), 0}, {}});
  return reply;
}

}  // namespace

std::string tidy_display_name(const std::string& typed) {
  std::string kept;
  for (unsigned char c : typed)
    if (c >= 0x20 && c != 0x7f) kept += static_cast<char>(c);
  const std::size_t first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
  // Cut after trimming, so leading spaces do not use up the length. The limit counts characters,
  // so the byte offset can exceed 24.
  return kept.substr(0, ui::utf8_offset(kept, LONGEST_DISPLAY_NAME));
}

Reply<NakamaAck> publish_display_name(NakamaClient& client, const NakamaSession& session,
                                      const std::string& typed) {
  const std::string name = tidy_display_name(typed);
  if (name.empty()) return failed("No display name to set");
  return client.update_account(session, name, std::nullopt);
}

Reply<NakamaAck> publish_profile_face(NakamaClient& client, const NakamaSession& session) {
  const auto path = PlayerPrefs::avatar_path();
  const std::optional<std::string> bytes = read_file(path, MOST_PICTURE_FILE_BYTES);
  // A missing file and one over the limit both end here.
  if (!bytes) {
    log_error("Profile: the picture ", path.string(), " cannot be read; no face is sent");
    return failed("The profile's picture cannot be read");
  }
  return publish_face(client, session,
                      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace vorlin
