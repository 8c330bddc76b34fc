// Every change of the table passes through here. Offline, records are queued and applied in the
// order they were made, at the next frame. Online, the host alone decides the table's one order
// of moves: the other peers send it the records of their own seats, the host applies what is
// legal on its table, numbers it and sends it on to every peer, and every peer applies the
// host's records in the host's order, whatever order they arrive in. A peer's own records take
// effect on its table only when the host's copy arrives, so no peer ever has to take a move back.
// Applied records join their seat's history, from which a seat's last move can be undone.
//
// A game server may order the table instead of a host peer (set_ordered_by_server): then every
// peer is a guest for every seat, its records go to the server, and every peer applies the
// server's order. A record in that order that is illegal on the table is skipped in its place:
// every peer judges the same order by the same rules, so every peer skips it alike.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "game/model/table_model.hpp"
#include "game/moves/record_door.hpp"
#include "game/moves/table_follower.hpp"
#include "game/online/custom_rpc_receiver.hpp"
#include "game/table/move_sink.hpp"
#include "game/table/move_stamp.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class OnlineMatch;
class Pile;

class MoveManager : public Node, public MoveSink, public CustomRpcReceiver {
 public:
  // Seconds since midnight UTC, the stamp every handed-over record gets (shown, never compared).
  using Clock = std::function<std::int64_t()>;

  // A seat's record, from the peer that plays the seat to the host.
  static constexpr std::string_view PROPOSE_METHOD = "add_online_process";
  // A record the host applied, from the host to every peer, with its place in the order.
  static constexpr std::string_view COMMIT_METHOD = "apply_online_process";
  // The host refused a seat's record: to the peer that sent it.
  static constexpr std::string_view REFUSE_METHOD = "reverse_process";
  // Records held for a deal this peer has not opened yet; a peer far ahead never sends more.
  static constexpr std::size_t MOST_HELD_RECORDS = 4096;
  // Of those, what one sender may have held (a seat's peer for its proposals, the host for its
  // records), so that no sender crowds out the others.
  static constexpr std::size_t MOST_HELD_PER_SENDER = MOST_HELD_RECORDS / 2;

  MoveManager();

  // Records waiting to be applied here, oldest first: offline and on the host, the records this
  // peer made; on the host also the seats' records from the other peers.
  std::deque<MoveStampRef> move_queue;
  // Applied moves per client id, oldest first; an undo takes the last one out again.
  std::map<std::string, std::vector<MoveStampRef>, std::less<>> processed_moves;

  // The table's truth as plain data, changed with every record applied here (opening records
  // included) from the table's opening (begin_table) on. Read it, or subscribe to follow it.
  const model::TableModel& table_model() const { return model_; }
  // Whether a table is followed here: from the start and every begin_table until clear().
  bool model_in_step() const { return model_in_step_; }
  // Every record this table's model took, opening records included, in the order it took them:
  // the round's log, which replays on the model alone.
  const std::vector<model::TableMove>& model_log() const { return model_log_; }

  // --- Notifications ---
  // The table's model changed (see model::TableChange): for scene objects, which follow it for
  // as long as they live.
  Signal<const model::TableChange&> table_changed;
  Signal<const MoveStamp&> applied;                      // forward or reversal, on this table
  Signal<const MoveStamp&, const std::string&> refused;  // one of this peer's records, and why
  // Of those, a card for a centre pile that another seat built on first: the record, and the
  // seat whose card now lies on top there.
  Signal<const MoveStamp&, model::SeatIndex> lost_race;
  // With the server ordering the table: a record made here, for the server to order. It takes
  // effect here when it comes back in the server's order (apply_online_process).
  Signal<const MoveStamp&> record_for_server;

  // --- Who orders the table ---
  // On, a game server orders this online table: this peer is a guest for every seat, no peer is
  // host, and a record in the order that is illegal here is skipped in its place rather than
  // taken for a difference between the tables.
  void set_ordered_by_server(bool on) { ordered_by_server_ = on; }
  bool ordered_by_server() const { return ordered_by_server_; }
  // A guest's next place in the order to apply: a record past it waits for the ones before it
  // (with the server ordering, ask for the gap from here).
  std::int64_t next_place() const { return next_position_; }
  // This peer's records sent for ordering and not answered yet, oldest first (to send again).
  const std::vector<MoveStampRef>& unanswered() const { return pending_; }
  // The server refused this peer's record `sequence` of seat `client` on deal `table_id`: it is
  // resolved as refused (see `refused`). One that is not waiting here is logged and ignored.
  void refused_by_server(std::int64_t table_id, const std::string& client, std::int64_t sequence,
                         const std::string& reason);

  // --- The table's life ---
  // A new table starts from nothing: `table_id` names its deal (0 offline). Remote records
  // wait until play opens.
  void begin_table(std::int64_t table_id = 0);
  // Every seat has been dealt: moves may be applied, and records that waited are.
  void open_play();
  bool play_open() const { return play_open_; }
  std::int64_t table_id() const { return table_id_; }
  // A record of the host's could not be applied here: this table differs from the host's.
  bool diverged() const { return diverged_; }
  // Forgets every queued record and every history, the deal staying as it is, and follows no
  // table until the next begin_table.
  void clear();
  // Sets the card down at once, outside the round's moves, in the model and on the table alike:
  // on top of `pile` (a closed zero pile, which must be the next, opens) or, with no pile, off
  // every pile. For a table laid out directly rather than dealt. False, with a line, when the
  // model refuses it (a card or pile that is no part of this table).
  bool lay_out(CardBody& card, Pile* pile);

  // --- Records ---
  // A record made at this table. Opening records (`local_only`, which every peer makes itself)
  // are applied at once. Any other is numbered for its seat and queued, or online on a peer
  // that is not the host, sent to the host and held until the host's copy returns.
  void add_to_process(MoveStampRef move_stamp, bool local_only = false) override;
  // Ends the round for every peer with nobody named as its caller, in the table's one order
  // of moves, in the name of `client` (this peer's seat). Offline and on the host it is queued
  // like any record; a guest may not (online only the host ends a round early): false, with a
  // line.
  bool end_round_by_force(const std::string& client);
  // Takes back the seat's last applied move, through the same road as any record. While one of
  // the seat's records is still on its way, the undo waits for it and then acts (it is dropped
  // when the record it waited for is refused: the move it meant never happened).
  void undo_last_move(const std::string& client_id);
  // The seat's history records from this one's place in the seat's order on, latest first,
  // followed by the record itself.
  std::vector<MoveStampRef> get_processed_after(const MoveStampRef& move_stamp) const;
  // Nothing waits here: no queued record, none sent and unanswered, none of the host's early.
  bool idle() const { return move_queue.empty() && pending_.empty() && commits_.empty(); }
  // A record of this card is on its way and not yet applied or refused.
  bool is_pending(const CardBody& card) const override;
  bool names_pile_on_its_way(std::string_view pile_path) const override;
  bool may_pick_up(const CardBody& card) const override;

  // Applies a record forward or, with is_reverse, its reversal, if it is legal on this table;
  // true when it was applied. Joins no history and sends nothing.
  bool move_stamp_move(const MoveStampRef& move_stamp);

  // --- Remote calls ---
  void add_online_process(const nlohmann::json& move_stamp);
  void apply_online_process(const nlohmann::json& move_stamp);
  void reverse_process(const nlohmann::json& stamp);

  // The stamp source; the system clock unless a test sets another.
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  static std::int64_t utc_seconds_of_day();

  void ready() override;
  void process(double dt) override;

 private:
  enum class Role { OFFLINE, HOST, GUEST };
  // Runs a remote call's handler with the one record its argument list must hold.
  bool with_one_record(std::string_view method, const nlohmann::json& args,
                       void (MoveManager::*handler)(const nlohmann::json&));
  // A record that reached this peer before the deal it belongs to was opened here.
  struct HeldRecord {
    std::string_view method;
    MoveStampRef record;
  };

  static std::string sender_of(const HeldRecord& held);
  void reset_records();
  void step();
  // A guest whose host has gone plays on offline: its records still on their way are applied
  // here now, in the order they were made, and the host's records that never came are given up.
  void settle_after_host_left();
  bool has_move_on_its_way(const std::string& client) const;
  void run_waiting_undos();
  void apply_queue();
  void apply_commits();
  // Changes the table if the record is legal on it; the reason it is not otherwise.
  std::optional<std::string> apply_if_legal(const MoveStampRef& record);
  void apply_opening(MoveStamp& record);
  // The seat's history and the notification, once a record changed the table.
  void record_applied(const MoveStampRef& record);
  // The host sends an applied record of its queue on to every peer, with its place.
  void commit(const MoveStampRef& record);
  void refuse(const MoveStampRef& record, const std::string& reason, bool from_peer);
  void receive(std::string_view method, MoveStampRef record);
  // The host puts a peer's record into the queue in the seat's own order.
  void receive_proposal(MoveStampRef record);
  void receive_commit(MoveStampRef record);
  void receive_refusal(const MoveStamp& record, const std::string& reason = "the host refused it");
  // This peer's own record with the seat and number of `record` (and, with `same_move_only`, the
  // same move), once its ordered copy came back or it was refused: no longer waiting. Gives the
  // one that waited, or none when the record was not this peer's.
  MoveStampRef take_pending(const MoveStamp& record, bool same_move_only = false);
  // With the server ordering: a record of the order illegal here, passed over in its place.
  void skip_in_order(const MoveStamp& record, MoveStampRef mine, const std::string& reason);
  // One of this peer's records will never be applied: the waiting undo goes, listeners are told.
  void resolve_refused(const MoveStamp& mine, const std::string& reason);
  // The other seat whose card lies on top of the centre pile the record was for, if any.
  std::optional<model::SeatIndex> first_there(const MoveStamp& mine);
  // A record that names another deal: held for a deal still to come, dropped for one that went.
  bool is_for_this_table(std::string_view method, const MoveStampRef& record);
  void end_round(Node* seat);

  CenterPlayMat* center_mat() const;
  OnlineMatch* online_match() const;
  Role role() const;
  const MoveStamp* last_move_of(const std::string& client) const;

  Clock clock_;
  RecordDoor door_;
  TableFollower follower_;
  model::TableModel model_;
  model::TableModel::Subscription model_notes_;
  bool model_in_step_ = true;
  std::vector<model::TableMove> model_log_;
  std::int64_t table_id_ = 0;
  std::set<std::int64_t> tables_seen_;
  // With no table set up (a bare test table) play counts as open.
  bool play_open_ = true;
  bool round_over_ = false;
  bool diverged_ = false;
  bool ordered_by_server_ = false;
  // The next number of each seat's records made here.
  std::map<std::string, std::int64_t, std::less<>> made_;
  // The host: the next number expected from each seat, and records that came early.
  std::map<std::string, std::int64_t, std::less<>> expected_;
  std::map<std::string, std::map<std::int64_t, MoveStampRef>, std::less<>> early_;
  // The host's next place to give, or a guest's next place to apply.
  std::int64_t next_position_ = 1;
  // A guest: the host's records by place, until their turn.
  std::map<std::int64_t, MoveStampRef> commits_;
  // A guest: its own records sent to the host and not yet answered.
  std::vector<MoveStampRef> pending_;
  // Seats whose undo waits for a record of theirs on its way.
  std::set<std::string, std::less<>> waiting_undos_;
  // Records for deals not yet opened here, and how many of them each sender has there.
  std::vector<HeldRecord> held_;
  std::map<std::string, std::size_t, std::less<>> held_per_sender_;
  // The queued records that came from other peers (the host only).
  std::set<const MoveStamp*> from_peers_;
};

}  // namespace vorlin
