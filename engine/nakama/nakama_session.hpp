// A signed-in player's session as authentication returned it: the tokens with the user id,
// username and expiry they carry, or the failure that took its place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/nakama/nakama_types.hpp"

namespace vorlin {

class NakamaSession {
 public:
  // Reads the claims of `token`; nullopt when it is not a well-formed session token.
  static std::optional<NakamaSession> from_tokens(std::string token, std::string refresh_token,
                                                  bool created);
  static NakamaSession failure(NakamaError error);

  bool is_exception() const { return error_.has_value(); }
  // The failure, when this is one.
  const std::optional<NakamaError>& get_exception() const { return error_; }
  // The text a screen shows for a failure (the server's message as it gave it).
  std::string error_message() const { return error_ ? error_->message : std::string(); }

  // Past its expiry at `now_unix_seconds` (wall clock); a failure counts as expired.
  bool is_expired(double now_unix_seconds) const;
  bool is_expired() const;

  const std::string& token() const { return token_; }
  const std::string& refresh_token() const { return refresh_token_; }
  const std::string& user_id() const { return user_id_; }
  const std::string& username() const { return username_; }
  double expire_time() const { return expire_time_; }
  // When the refresh token runs out (unix seconds); 0 when it carries no readable expiry.
  double refresh_expire_time() const { return refresh_expire_time_; }
  bool created() const { return created_; }

  static double now_unix_seconds();

 private:
  NakamaSession() = default;

  std::optional<NakamaError> error_;
  std::string token_;
  std::string refresh_token_;
  std::string user_id_;
  std::string username_;
  double expire_time_ = 0.0;
  double refresh_expire_time_ = 0.0;
  bool created_ = false;
};

using NakamaSessionPtr = std::shared_ptr<const NakamaSession>;

}  // namespace vorlin
