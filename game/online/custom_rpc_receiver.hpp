// An object that other peers may call through a remote call. Each receiver declares, in one
// table, the methods it offers, who may call each one, and the handler that runs it; the match
// coordinator checks the rule it finds there and runs the handler, and knows no method by name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlin {

// Who may make a remote call. Every peer runs the whole table, so without a rule a peer could
// lay cards, undo moves or end the round for a seat that is not its own. A rule has no default:
// a method cannot be offered without saying who may call it.
class RemoteCallRule {
 public:
  // The client id a call speaks for, read from its argument list; none when the list names none.
  using Subject = std::optional<std::string> (*)(const nlohmann::json& args);

  enum class Kind {
    ANY_PLAYER,  // any player of the match
    HOST_ONLY,   // only the host (peer 1)
    SELF_ONLY,   // a player speaking for itself: the subject is the sender's own session id
    // A call for a seat: from the seat's own player, or from the host for a CPU seat. A list
    // that names no seat is left to the handler, which refuses it.
    OWN_SEAT,
  };

  static RemoteCallRule any_player() { return {Kind::ANY_PLAYER, nullptr}; }
  static RemoteCallRule host_only() { return {Kind::HOST_ONLY, nullptr}; }
  static RemoteCallRule self_only(Subject subject) { return {Kind::SELF_ONLY, subject}; }
  static RemoteCallRule own_seat(Subject seat) { return {Kind::OWN_SEAT, seat}; }

  Kind kind() const { return kind_; }
  // The client id the call speaks for; none for rules that need none.
  std::optional<std::string> subject_of(const nlohmann::json& args) const;

 private:
  RemoteCallRule(Kind kind, Subject subject) : kind_(kind), subject_(subject) {}

  Kind kind_;
  Subject subject_;
};

// One method a receiver offers to other peers.
struct RemoteMethod {
  std::string name;
  RemoteCallRule rule;
  // Runs the method with the call's argument list. False, with nothing changed, when the list
  // has the wrong length; a handler refuses arguments of the wrong kind itself, with a line.
  std::function<bool(const nlohmann::json& args)> run;
};

class CustomRpcReceiver {
 public:
  virtual ~CustomRpcReceiver() = default;

  // The entry for `method` in this object's table, or none when it is not offered.
  const RemoteMethod* find_remote_method(std::string_view method) const;
  // Runs `method` with the argument list, as a call that passed its rule: false when the method
  // is not offered or its handler refused the list.
  bool call_custom_rpc(std::string_view method, const nlohmann::json& args) const;

 protected:
  // The receiver's table, declared once in its constructor.
  void offer_remote_methods(std::vector<RemoteMethod> methods) { methods_ = std::move(methods); }

 private:
  std::vector<RemoteMethod> methods_;
};

// The first argument when it is a text: the client id of calls that name one first.
std::optional<std::string> first_argument_text(const nlohmann::json& args);

}  // namespace vorlin
