#include "engine/nakama/nakama_session.hpp"

#include <chrono>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"

namespace vorlin {

namespace {

// A token is header.payload.signature; the payload is base64url JSON with "uid", "usn" and "exp".
std::optional<nlohmann::json> token_claims(std::string_view token) {
  const auto first = token.find('.');
  const auto second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  auto payload = base64url_decode_text(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto claims = parse_json(*payload);
  if (!claims || !claims->is_object()) return std::nullopt;
  return claims;
}

}  // namespace

std::optional<NakamaSession> NakamaSession::from_tokens(std::string token,
                                                        std::string refresh_token, bool created) {
  auto claims = token_claims(token);
  if (!claims) return std::nullopt;
  const auto exp = json_number(*claims, "exp");
  if (!exp) return std::nullopt;

  NakamaSession session;
  session.expire_time_ = *exp;
  session.user_id_ = json_string(*claims, "uid").value_or("");
  session.username_ = json_string(*claims, "usn").value_or("");
  session.token_ = std::move(token);
  if (auto refresh_claims = token_claims(refresh_token))
    session.refresh_expire_time_ = json_number(*refresh_claims, "exp").value_or(0.0);
  session.refresh_token_ = std::move(refresh_token);
  session.created_ = created;
  return session;
}

NakamaSession NakamaSession::failure(NakamaError error) {
  NakamaSession session;
  session.error_ = std::move(error);
  return session;
}

bool NakamaSession::is_expired(double now) const {
  return is_exception() || now >= expire_time_;
}

bool NakamaSession::is_expired() const {
  return is_expired(now_unix_seconds());
}

double NakamaSession::now_unix_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vorlin
