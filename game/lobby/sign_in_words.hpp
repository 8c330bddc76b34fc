// The sign-in form's own checks before it asks the server, and what it says when signing in or
// opening the connection fails: plain words first, the technical details after them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/nakama/nakama_types.hpp"

namespace vorlin {

// The game server takes passwords of this length or longer.
inline constexpr std::size_t MIN_PASSWORD_LENGTH = 8;

// Why the fields cannot be sent as they are; nullopt when they can. The texts are trimmed
// already; the user name matters only when registering (check_new_user_name).
std::optional<std::string> check_sign_in_fields(std::string_view email, std::string_view password);

// Why a new account cannot be made with this user name (already trimmed); nullopt when it can.
// The name is what the other players see, so an empty one is refused rather than left to the
// server, which would make up a random one.
std::optional<std::string> check_new_user_name(std::string_view username);

// The longest server text the form shows, in characters.
inline constexpr std::size_t MAX_SHOWN_SERVER_TEXT = 120;

// A text from the server or the network as the form shows it: its first sentence only, at most
// MAX_SHOWN_SERVER_TEXT characters (cut with "…"), control characters as blanks. However long the
// text, only its head is read.
std::string shown_server_text(std::string_view text);

// What a failed authentication means for the player.
std::string sign_in_failure_text(const NakamaError& error);

// What a real-time socket that would not open means for the player; `detail` is the reason the
// connection gave.
std::string connection_failure_text(std::string_view detail);

}  // namespace vorlin
