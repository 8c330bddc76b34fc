/*
 * Decides whether a sender may make a remote call. The rule's kind picks one check, and each check
 * returns nothing when the call is allowed or a sentence saying why it is not.
 */
#include "game/online/match_rpc_authority.hpp"

#include "game/online/online_match.hpp"
#include "game/seats.hpp"

namespace vorlin {

namespace {

std::string peer_text(const Player& sender) {
  return "peer " + std::to_string(sender.peer_id);
}

std::optional<std::string> refuse_unless_host(const Player& sender) {
  if (sender.peer_id == OnlineMatch::HOST_PEER_ID) return std::nullopt;
  return "only the host sends it, and " + peer_text(sender) + " is not the host";
}

std::optional<std::string> refuse_unless_self(const Player& sender,
                                              const std::optional<std::string>& subject) {
  // A list that names no subject is refused here, unlike a missing seat, which refuse_unless_seat
  // lets through.
  if (subject && *subject == sender.session_id) return std::nullopt;
  return peer_text(sender) + " may speak only for itself";
}

std::optional<std::string> refuse_unless_seat(const Player& sender,
                                              const std::optional<std::string>& seat) {
  // A list that names no seat is refused by the method's handler.
  if (!seat || may_act_for_seat(sender, *seat)) return std::nullopt;
  return peer_text(sender) + " may not act for the seat \"" + *seat + "\"";
}

}  // namespace

bool may_act_for_seat(const Player& sender, const std::string& seat) {
  // A seat's own player passes whether or not it is the host. Being host adds the CPU seats alone,
  // so the host may not act for another player's seat.
  if (seat == sender.session_id) return true;
  return sender.peer_id == OnlineMatch::HOST_PEER_ID && is_cpu_seat_id(seat);
}

std::optional<std::string> refuse_remote_call(const RemoteCallRule& rule,
                                              const nlohmann::json& args, const Player& sender) {
  switch (rule.kind()) {
    case RemoteCallRule::Kind::ANY_PLAYER:
      return std::nullopt;
    case RemoteCallRule::Kind::HOST_ONLY:
      return refuse_unless_host(sender);
    case RemoteCallRule::Kind::SELF_ONLY:
      return refuse_unless_self(sender, rule.subject_of(args));
    case RemoteCallRule::Kind::OWN_SEAT:
      return refuse_unless_seat(sender, rule.subject_of(args));
  }
  // Reached when the kind matches no case; returning a reason refuses the call instead of letting
  // it through.
  return "the call's rule is unknown";
}

}  // namespace vorlin
