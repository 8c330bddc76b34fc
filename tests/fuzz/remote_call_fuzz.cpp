// Remote calls as they arrive in match state: any payload is decoded or refused with a reason,
// a decoded call survives being sent again, and the authority answers for every sender.
#include "game/online/match_player.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/match_rpc_message.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  std::string problem;
  const auto call = RemoteCall::from_payload(fuzz::as_text(data, size), problem);
  if (!call) {
    fuzz::require(!problem.empty(), "a refused call gives no reason");
    return 0;
  }
  const std::string payload = call->to_payload();
  if (payload.size() <= RemoteCall::MAX_PAYLOAD_BYTES) {
    std::string again_problem;
    const auto again = RemoteCall::from_payload(payload, again_problem);
    fuzz::require(again.has_value(), "a decoded call is refused when sent again");
    fuzz::require(again->peer_id == call->peer_id && again->method == call->method &&
                      again->node_path == call->node_path,
                  "a call changes on the trip");
  }
  // Every kind of rule, and senders that may or may not speak for the client the call names.
  const RemoteCallRule rules[] = {RemoteCallRule::any_player(), RemoteCallRule::host_only(),
                                  RemoteCallRule::self_only(first_argument_text),
                                  RemoteCallRule::own_seat(first_argument_text)};
  const Player senders[] = {
      {"abc-session", 2, "ann"}, {"host-session", 1, "hal"}, {"other", 3, "oz"}};
  for (const RemoteCallRule& rule : rules)
    for (const Player& sender : senders) {
      const auto refusal = refuse_remote_call(rule, call->args, sender);
      if (refusal) fuzz::require(!refusal->empty(), "a refusal gives no reason");
    }
  return 0;
}
