// Every change of the table passes through here: records are stamped, sent to the other peers
// when the game is online, queued, and applied one per frame, the most recently queued first.
// Applied records join their seat's history, from which a seat's moves are undone and, when the
// host failed to apply one, reversed on the other peers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.hpp"
#include "game/moves/move_stamp.hpp"
#include "game/online/online_match.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class Pile;

class MoveManager : public Node, public CustomRpcReceiver {
 public:
  // Seconds since midnight UTC, the stamp every handed-over record gets.
  using Clock = std::function<std::int64_t()>;
  // Called when a handling is over: at once for most moves, later for a pop-top.
  using Done = std::function<void()>;

  static constexpr std::string_view group_center_mat = "center_mat";
  static constexpr std::string_view group_game_map = "game_map";

  MoveManager();

  // Last in, first out: the step takes the back.
  std::vector<MoveStampRef> move_queue;
  // Applied records per client id, oldest first.
  std::map<std::string, std::vector<MoveStampRef>, std::less<>> processed_moves;

  // Stamps the record, sends it to the other peers unless `local_only` (or offline), queues it.
  void add_to_process(MoveStampRef move_stamp, bool local_only = false);
  // A record from another peer, in dictionary form: queued as it is, neither stamped nor sent.
  void add_online_process(const nlohmann::json& move_stamp);
  // The host failed to apply a record: take back this seat's records from that moment on.
  void reverse_process(const nlohmann::json& stamp);

  // The seat's history records stamped at or after this one, latest applied first, followed by
  // the record itself.
  std::vector<MoveStampRef> get_processed_after(const MoveStampRef& move_stamp) const;
  // Takes back the seat's last move and its moves of the same second or later, through the queue.
  void undo_last_move(const std::string& client_id);

  // Applies a record forward; true when it was applied. Joins no history.
  bool move_stamp_move(const MoveStampRef& move_stamp);
  // Applies a record's reversal; always applied. Joins no history.
  bool inner_reverse_process(const MoveStampRef& move_stamp);

  std::vector<std::string> _get_custom_rpc_methods() const override;
  bool call_custom_rpc(std::string_view method, const nlohmann::json& args) override;

  // Forgets every queued record and every history: a new table starts from nothing.
  void clear();

  // The stamp source; the system clock unless a test sets another.
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  static std::int64_t utc_seconds_of_day();

  void ready() override;
  void process(double dt) override;

 private:
  struct Lookup {
    CardBody* card = nullptr;
    Pile* from = nullptr;
    Pile* to = nullptr;
  };

  // Applies the first queued record this frame, if any.
  void step();
  Lookup look_up(const MoveStamp& stamp) const;
  bool apply_forward(const MoveStampRef& stamp, Done done);
  bool apply_reverse(const MoveStampRef& stamp, Done done);
  void reject(const MoveStamp& stamp);
  // Asks the table in group "game_map" to end the round for the seat.
  void end_round(Node* seat);
  void add_to_history(const MoveStampRef& stamp);
  // Takes the records that get_processed_after names out of the seat's history.
  std::vector<MoveStampRef> take_processed_after(const MoveStampRef& move_stamp);
  CenterPlayMat* center_mat() const;
  OnlineMatch* online_match() const;
  bool is_online() const;

  Clock clock_;
};

}  // namespace vorlin
