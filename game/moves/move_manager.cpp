/*
 * Takes records of moves, puts them in one order and applies them to the table's model, from which
 * the scene is then moved. A record made here enters through add_to_process and goes either into
 * move_queue, offline and on the host, or into pending_ and out to whoever orders the table.
 * Records from other peers come in through receive, which sorts them by deal before it queues
 * them, holds them or resolves a refusal. Nothing of the round's play is applied on arrival: step,
 * run once a frame, drains the queue and the ordered records, then the waiting undos. begin_table
 * must come before a deal's records, and open_play before step does anything.
 */
#include "game/moves/move_manager.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "game/moves/round_over_listener.hpp"
#include "game/online/online_match.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

// "seat X's move 4 (PILE_MOVE)": enough to find a record in the log.
std::string describe(const MoveStamp& record) {
  std::string text = "seat \"" + record.client + "\"'s ";
  text += record.is_reverse ? "undo " : "move ";
  text += std::to_string(record.sequence) + " (" + std::string(to_string(record.move_type)) + ")";
  return text;
}

// The seat a move record was made for: its "c" member. A record without one is refused when it
// is read.
std::optional<std::string> seat_of_record(const nlohmann::json& args) {
  // The order of the checks matters: indexing a JSON value that is no array throws, and reading
  // past the end of an empty one is undefined, so args[0] is touched last.
  if (!args.is_array() || args.empty() || !args[0].is_object()) return std::nullopt;
  const auto it = args[0].find("c");
  if (it == args[0].end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Seat and number are all that a refusal is sure to bring: refused_by_server builds its stamp from
// those and the deal alone, with no card or pile to compare.
bool same_record(const MoveStamp& a, const MoveStamp& b) {
  return a.client == b.client && a.sequence == b.sequence;
}

// The ordered copy of a record is the same move, not only the same seat and number: a peer that
// played a seat for an absent player and the player back at it may both number a move 6, and
// only one of them is ordered.
bool same_move(const MoveStamp& a, const MoveStamp& b) {
  return same_record(a, b) && a.card_path == b.card_path && a.from_pile_path == b.from_pile_path &&
         a.to_pile_path == b.to_pile_path && a.move_type == b.move_type &&
         a.is_reverse == b.is_reverse;
}

}  // namespace

MoveManager::MoveManager()
    : Node("MoveManager"), follower_(door_, [this] { return center_mat(); }) {
  add_to_group(std::string(MoveSink::GROUP));
  // With no table set up (a bare table laid out directly), play counts as open.
  model_.open_play();
  // The scene follows first, so that whoever hears of a change finds the table showing it.
  model_notes_ =
      model_.subscribe([this](const model::TableModel&, const model::TableChange& change) {
        follower_.follow(change);
        table_changed.emit(change);
      });
  // Who may call what is settled by these rules alone. The handlers look at the deal, this peer's
  // role and the numbers, but never ask who sent the record, so a new remote method needs a rule
  // of its own here.
  offer_remote_methods({
      {std::string(PROPOSE_METHOD), RemoteCallRule::own_seat(seat_of_record),
       [this](const nlohmann::json& args) {
         return with_one_record(PROPOSE_METHOD, args, &MoveManager::add_online_process);
       }},
      {std::string(COMMIT_METHOD), RemoteCallRule::host_only(),
       [this](const nlohmann::json& args) {
         return with_one_record(COMMIT_METHOD, args, &MoveManager::apply_online_process);
       }},
      {std::string(REFUSE_METHOD), RemoteCallRule::host_only(),
       [this](const nlohmann::json& args) {
         return with_one_record(REFUSE_METHOD, args, &MoveManager::reverse_process);
       }},
  });
  // Online the host's order goes on while this peer's pause menu is open; offline the step
  // stands still during a pause (see process()).
  set_process_mode(ProcessMode::ALWAYS);
}

void MoveManager::ready() {
  set_process(true);
}

void MoveManager::process(double /*dt*/) {
  if (role() == Role::OFFLINE && get_tree().is_paused()) return;
  step();
}

std::int64_t MoveManager::utc_seconds_of_day() {
  using namespace std::chrono;
  // Both floors are taken from the same reading of the clock, so the result stays within 0 to
  // 86399 even at midnight. 01:02:03 UTC gives 3723.
  const auto now = floor<seconds>(system_clock::now());
  return (now - floor<days>(now)).count();
}

CenterPlayMat* MoveManager::center_mat() const {
  if (!is_inside_tree()) return nullptr;
  return dynamic_cast<CenterPlayMat*>(get_tree().get_first_node_in_group(CenterPlayMat::GROUP));
}

OnlineMatch* MoveManager::online_match() const {
  return is_inside_tree() ? get_tree().find_singleton<OnlineMatch>() : nullptr;
}

// Worked out afresh at each call, since a match can end in the middle of a round. The server flag
// is tested before the network role, so that the peer running the network is a guest too when a
// server orders the table; with no match the flag changes nothing.
MoveManager::Role MoveManager::role() const {
  const OnlineMatch* match = is_inside_tree() ? online_table_match(get_tree()) : nullptr;
  if (!match) return Role::OFFLINE;
  if (ordered_by_server_) return Role::GUEST;
  return match->is_network_server() ? Role::HOST : Role::GUEST;
}

// The pointer leads into the seat's history and holds only while that record stays there, so
// undo_last_move copies the record before it hands anything on.
const MoveStamp* MoveManager::last_move_of(const std::string& client) const {
  auto it = processed_moves.find(client);
  return it == processed_moves.end() || it->second.empty() ? nullptr : it->second.back().get();
}

// ---------------------------------------------------------------- the table's life

void MoveManager::reset_records() {
  // Numbers and places start again from 1 with every table, so all that counts or waits by them
  // has to go together. from_peers_ holds bare addresses of records in move_queue and must never
  // outlive them. The deals seen and the records held for later deals are left alone.
  move_queue.clear();
  processed_moves.clear();
  made_.clear();
  expected_.clear();
  early_.clear();
  commits_.clear();
  pending_.clear();
  from_peers_.clear();
  waiting_undos_.clear();
  next_position_ = 1;
  round_over_ = false;
  diverged_ = false;
}

void MoveManager::begin_table(std::int64_t table_id) {
  reset_records();
  door_.forget();
  model_.reset();
  model_log_.clear();
  model_in_step_ = true;
  play_open_ = false;
  // Set before the held records are looked at, because receive compares each one with it. As
  // play_open_ is false by now, those records are only lined up here and change nothing until
  // open_play.
  table_id_ = table_id;
  tables_seen_.insert(table_id);
  // Records that reached this peer before it opened this deal take their turn now; records of
  // deals that are over are forgotten.
  std::vector<HeldRecord> held = std::move(held_);
  // The loop below may put records back into held_, so it walks a list of its own. The counts per
  // sender are built up again with the list, or a sender would go on paying for records that have
  // left it.
  held_.clear();
  held_per_sender_.clear();
  for (HeldRecord& waiting : held) {
    if (waiting.record->table_id == table_id)
      receive(waiting.method, std::move(waiting.record));
    else if (!tables_seen_.contains(waiting.record->table_id)) {
      ++held_per_sender_[sender_of(waiting)];
      held_.push_back(std::move(waiting));
    }
  }
}

bool MoveManager::lay_out(CardBody& card, Pile* pile) {
  const model::CardId id = door_.learn(card);
  std::optional<model::PileId> onto;
  if (pile) onto = door_.learn(*pile, center_mat());
  // Only the model is told; the card on the table moves through the subscription made in the
  // constructor. This is no record, so it enters neither model_log_ nor a seat's history and
  // cannot be undone.
  if (model::Refusal refusal = model_in_step_ ? model_.lay_out(id, onto) : "no table is set up") {
    log_error("MoveManager: ", card.get_path(), " cannot be laid out on ",
              pile ? pile->get_path() : std::string("no pile"), ": ", *refusal);
    return false;
  }
  return true;
}

void MoveManager::clear() {
  reset_records();
  door_.forget();
  model_.reset();
  model_log_.clear();
  // From here on apply_if_legal refuses whatever is still handed in, until begin_table sets this
  // again. play_open_ is not touched, so step keeps running and answers such records with a
  // refusal.
  model_in_step_ = false;
}

void MoveManager::open_play() {
  play_open_ = true;
  if (model_in_step_) model_.open_play();
}

// ---------------------------------------------------------------- records made here

void MoveManager::add_to_process(MoveStampRef move_stamp, bool local_only) {
  if (!move_stamp) return;
  move_stamp->timestamp = clock_ ? clock_() : utc_seconds_of_day();
  if (local_only) {
    // Opening records leave before the numbering below, so the seat's first played move is number
    // 1, which is what receive_proposal expects first.
    apply_opening(*move_stamp);
    return;
  }
  move_stamp->table_id = table_id_;
  move_stamp->sequence = ++made_[move_stamp->client];
  // An undo is a copy of an applied record and may bring that record's place with it, say 7. The
  // host turns away a proposal whose place is not 0, so the old one is wiped here.
  move_stamp->log_position = 0;
  if (role() != Role::GUEST) {
    move_queue.push_back(std::move(move_stamp));
    return;
  }
  // Put on the list before it is sent, so that an answer finds it waiting however soon it comes.
  // Until then is_pending holds the card and has_move_on_its_way holds back the seat's undo.
  pending_.push_back(move_stamp);
  if (ordered_by_server_) {
    record_for_server.emit(*move_stamp);
    return;
  }
  // The match is not null here: role() gives GUEST only when there is one.
  online_match()->custom_rpc_id(*this, OnlineMatch::HOST_PEER_ID, std::string(PROPOSE_METHOD),
                                nlohmann::json::array({move_stamp->to_dict()}));
}

bool MoveManager::end_round_by_force(const std::string& client) {
  // The server decides whether this peer may end the round; a host peer's guests may not.
  if (role() == Role::GUEST && !ordered_by_server_) {
    log_warning("MoveManager: only the host ends an online round early; nothing was sent");
    return false;
  }
  // On the host this record is not marked in from_peers_, which is what lets it past the check in
  // apply_queue that turns down a forced end from another peer.
  add_to_process(
      std::make_shared<MoveStamp>(MoveStamp{.client = client, .move_type = MoveType::ROUND_OVER}));
  return true;
}

bool MoveManager::has_move_on_its_way(const std::string& client) const {
  // The two lists cover every role: own records wait in move_queue offline and on the host, in
  // pending_ on a guest. Undos count as well, so two quick undos are made one after the other.
  auto of_seat = [&](const MoveStampRef& r) { return r->client == client; };
  return std::any_of(move_queue.begin(), move_queue.end(), of_seat) ||
         std::any_of(pending_.begin(), pending_.end(), of_seat);
}

void MoveManager::run_waiting_undos() {
  for (auto it = waiting_undos_.begin(); it != waiting_undos_.end();) {
    if (has_move_on_its_way(*it)) {
      ++it;
      continue;
    }
    // Copied first, because erase destroys the string the iterator stands on. undo_last_move may
    // add to this set, which leaves the iterators of a std::set valid.
    const std::string client = *it;
    it = waiting_undos_.erase(it);
    undo_last_move(client);
  }
}

void MoveManager::settle_after_host_left() {
  if (pending_.empty() && commits_.empty()) return;
  if (!commits_.empty())
    log_warning("MoveManager: the host has gone; ", commits_.size(),
                " of its records wait for ones that will never come, and are given up");
  commits_.clear();
  // They join behind whatever is queued already and keep their old numbers, which apply_queue does
  // not look at. step calls this before apply_queue, so they are applied in the same frame.
  for (MoveStampRef& mine : pending_) move_queue.push_back(std::move(mine));
  pending_.clear();
}

void MoveManager::undo_last_move(const std::string& client_id) {
  // While a record of the seat is on its way, its last applied move is not the last one it made
  // (and an undo already on its way has not taken it back yet): the undo waits for the answer.
  if (has_move_on_its_way(client_id)) {
    log_info("MoveManager: seat \"", client_id, "\" has a move on its way; the undo waits for it");
    waiting_undos_.insert(client_id);
    return;
  }
  const MoveStamp* last = last_move_of(client_id);
  if (!last) return;
  // A copy, since the history shares the original and setting is_reverse on that would change the
  // record still listed there. The copy brings the card, the piles and taken_amt along, which is
  // how the undo of a deal knows how many cards to put back; add_to_process then gives it a number
  // of its own.
  auto counterpart = std::make_shared<MoveStamp>(*last);
  counterpart->is_reverse = true;
  add_to_process(std::move(counterpart));
}

std::vector<MoveStampRef> MoveManager::get_processed_after(const MoveStampRef& move_stamp) const {
  std::vector<MoveStampRef> after;
  if (!move_stamp) return after;
  if (auto it = processed_moves.find(move_stamp->client); it != processed_moves.end()) {
    for (auto rec = it->second.rbegin(); rec != it->second.rend(); ++rec)
      if ((*rec)->sequence >= move_stamp->sequence) after.push_back(*rec);
  }
  after.push_back(move_stamp);
  return after;
}

bool MoveManager::names_pile_on_its_way(std::string_view pile_path) const {
  auto names_pile = [&](const MoveStampRef& r) {
    return r->from_pile_path == pile_path || r->to_pile_path == pile_path;
  };
  return std::any_of(pending_.begin(), pending_.end(), names_pile) ||
         std::any_of(move_queue.begin(), move_queue.end(), names_pile);
}

// A turn of the deal pile names no card, yet changes which card is the active pile's top: a
// card is held while any record on its way names its pile, or a record made from what this
// table shows now would be stale by the time it arrives.
bool MoveManager::is_pending(const CardBody& card) const {
  if (card.last_pile && names_pile_on_its_way(card.last_pile->get_path())) return true;
  const std::string path = card.get_path();
  auto names_card = [&](const MoveStampRef& r) { return r->card_path == path; };
  return std::any_of(pending_.begin(), pending_.end(), names_card) ||
         std::any_of(move_queue.begin(), move_queue.end(), names_card);
}

bool MoveManager::may_pick_up(const CardBody& card) const {
  // Asks the model by the rules alone. Whether a record of the card is still on its way is a
  // separate question, answered by is_pending.
  return model::is_pickable(model_.state(), RecordDoor::card_id(card));
}

// ---------------------------------------------------------------- records from other peers

bool MoveManager::with_one_record(std::string_view method, const nlohmann::json& args,
                                  void (MoveManager::*handler)(const nlohmann::json&)) {
  if (!args.is_array() || args.size() != 1) {
    log_error("MoveManager: ", method, " wants one argument, got ", args.size());
    return false;
  }
  (this->*handler)(args[0]);
  // True says only that the call had the right shape. A record that from_dict cannot read is
  // dropped by the handler without changing this answer.
  return true;
}

void MoveManager::add_online_process(const nlohmann::json& move_stamp) {
  if (MoveStampRef record = MoveStamp::from_dict(move_stamp))
    receive(PROPOSE_METHOD, std::move(record));
}

void MoveManager::apply_online_process(const nlohmann::json& move_stamp) {
  if (MoveStampRef record = MoveStamp::from_dict(move_stamp))
    receive(COMMIT_METHOD, std::move(record));
}

void MoveManager::reverse_process(const nlohmann::json& stamp) {
  if (MoveStampRef record = MoveStamp::from_dict(stamp)) receive(REFUSE_METHOD, std::move(record));
}

void MoveManager::receive(std::string_view method, MoveStampRef record) {
  // Comes before any look at the numbers: they start from 1 in each deal, so move 3 of another
  // deal would pass for move 3 of this one.
  if (!is_for_this_table(method, record)) return;
  if (method == PROPOSE_METHOD)
    receive_proposal(std::move(record));
  else if (method == COMMIT_METHOD)
    receive_commit(std::move(record));
  else
    receive_refusal(*record);
}

// The host sends every seat's records; a seat's peer proposes its own seat's.
std::string MoveManager::sender_of(const HeldRecord& held) {
  return held.method == PROPOSE_METHOD ? held.record->client : std::string();
}

bool MoveManager::is_for_this_table(std::string_view method, const MoveStampRef& record) {
  if (record->table_id == table_id_) return true;
  // A deal counts as gone once it has been opened here; an id that is neither the current one nor
  // in this set is taken for a deal still to come.
  if (tables_seen_.contains(record->table_id)) {
    log_info("MoveManager: ", describe(*record), " belongs to an earlier deal; dropped");
    return false;
  }
  // The method is kept beside the record so that begin_table can send it down the same road later.
  // It is a view of one of the class's constants, so it stays valid however long the record waits.
  const HeldRecord incoming{method, record};
  std::size_t& from_sender = held_per_sender_[sender_of(incoming)];
  // One sender may fill 2048 of the 4096 places. Its next record is dropped then, while the other
  // half stays open to the rest.
  if (held_.size() >= MOST_HELD_RECORDS || from_sender >= MOST_HELD_PER_SENDER) {
    log_warning("MoveManager: ", describe(*record), " belongs to a deal not yet opened here, and ",
                from_sender, " such records of its sender (", held_.size(),
                " in all) wait already; dropped");
    return false;
  }
  held_.push_back(incoming);
  ++from_sender;
  return false;
}

void MoveManager::receive_proposal(MoveStampRef record) {
  if (role() != Role::HOST) {
    log_warning("MoveManager: ", describe(*record), " was sent to a peer that is not the host");
    return;
  }
  if (record->sequence < 1 || record->log_position != 0) {
    log_warning("MoveManager: ", describe(*record), " carries no place in its seat's order");
    return;
  }
  // Starts at 1 to match the first number add_to_process gives. The reference stays good while the
  // map grows, so the increments below reach the stored count.
  std::int64_t& expected = expected_.try_emplace(record->client, 1).first->second;
  if (record->sequence < expected) {
    log_info("MoveManager: ", describe(*record), " came twice; the copy is dropped");
    return;
  }
  auto& early = early_[record->client];
  // With 3 expected, 5 and then 4 arrive and wait in early. When 3 comes it is queued, the loop at
  // the end queues 4 and 5 behind it, and 6 is expected next. A second copy of a waiting number
  // changes nothing, since emplace keeps the first.
  if (record->sequence > expected) {
    if (early.size() >= MOST_HELD_RECORDS) {
      log_warning("MoveManager: too many early records of seat \"", record->client, "\"; ",
                  describe(*record), " dropped");
      return;
    }
    early.emplace(record->sequence, std::move(record));
    return;
  }
  const std::string client = record->client;
  // Marks where the record came from by its address, taken before the pointer is moved away.
  // apply_queue removes the mark when it takes the record out.
  from_peers_.insert(record.get());
  move_queue.push_back(std::move(record));
  // The number is used up by arriving, not by being legal: if move 3 is refused later, 4 is still
  // the next one expected, just as the sender's own count goes on.
  ++expected;
  // Records of the seat that overtook this one follow it now, in the seat's order.
  for (auto next = early.find(expected); next != early.end(); next = early.find(expected)) {
    from_peers_.insert(next->second.get());
    move_queue.push_back(std::move(next->second));
    early.erase(next);
    ++expected;
  }
}

void MoveManager::receive_commit(MoveStampRef record) {
  if (role() != Role::GUEST) {
    log_warning("MoveManager: the host's ", describe(*record), " reached a peer that is no guest");
    return;
  }
  if (record->log_position < next_position_) {
    log_info("MoveManager: the host's record ", record->log_position, " came twice; dropped");
    return;
  }
  if (commits_.size() >= MOST_HELD_RECORDS) {
    log_error("MoveManager: ", MOST_HELD_RECORDS, " of the host's records wait already; record ",
              record->log_position, " dropped, and this table will differ from the host's");
    diverged_ = true;
    return;
  }
  // Even a record whose turn it is waits here for the next step. A second copy of a place already
  // waiting is ignored, as emplace keeps the first.
  commits_.emplace(record->log_position, std::move(record));
}

void MoveManager::refused_by_server(std::int64_t table_id, const std::string& client,
                                    std::int64_t sequence, const std::string& reason) {
  if (table_id != table_id_) {
    log_info("MoveManager: the server refused seat \"", client, "\"'s move ", sequence,
             " of another deal (", reason, "); ignored");
    return;
  }
  // This stamp serves only to find the waiting record. Listeners are given that record, with its
  // card and piles, not this one.
  receive_refusal(MoveStamp{.client = client, .sequence = sequence, .table_id = table_id},
                  "the server refused it: " + reason);
}

void MoveManager::receive_refusal(const MoveStamp& record, const std::string& reason) {
  const MoveStampRef mine = take_pending(record);
  if (!mine) {
    log_info("MoveManager: refused ", describe(record), ", which is not waiting here");
    return;
  }
  log_info("MoveManager: ", describe(*mine), " was refused: ", reason);
  resolve_refused(*mine, reason);
}

void MoveManager::resolve_refused(const MoveStamp& mine, const std::string& reason) {
  // If the undo stayed, run_waiting_undos would find nothing of the seat on its way and take back
  // the move before. With move 5 refused, that would undo move 4, which nobody asked for.
  if (waiting_undos_.erase(mine.client) > 0)
    log_info("MoveManager: the undo that waited for it is dropped");
  refused.emit(mine, reason);
  if (std::optional<model::SeatIndex> first = first_there(mine)) lost_race.emit(mine, *first);
}

std::optional<model::SeatIndex> MoveManager::first_there(const MoveStamp& mine) {
  const bool to_centre =
      mine.move_type == MoveType::PILE_MOVE || mine.move_type == MoveType::CENTER_ZERO;
  if (mine.is_reverse || !to_centre || !is_inside_tree()) return std::nullopt;
  // Judged by the table as it stands when the refusal is handled, not as it was when the move was
  // made. An empty pile, or one with the seat's own card on top, names nobody.
  const model::TableMove move = door_.resolve(mine, get_tree());
  if (!model::is_zero_pile(move.to)) return std::nullopt;
  const std::optional<model::CardId> top = model_.state().top(move.to);
  if (!top || model::owner_of(*top) == move.seat) return std::nullopt;
  return model::owner_of(*top);
}

MoveStampRef MoveManager::take_pending(const MoveStamp& record, bool same_move_only) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const MoveStampRef& mine) {
    return same_move_only ? same_move(*mine, record) : same_record(*mine, record);
  });
  // Finding nothing is ordinary: apply_commits asks for every ordered record, and those of other
  // seats were never on this peer's list.
  if (it == pending_.end()) return nullptr;
  MoveStampRef mine = std::move(*it);
  pending_.erase(it);
  return mine;
}

void MoveManager::skip_in_order(const MoveStamp& record, MoveStampRef mine,
                                const std::string& reason) {
  log_warning("MoveManager: the server's record ", record.log_position, ", ", describe(record),
              ", is illegal on this table (", reason, "); skipped in its place, as on every table");
  if (mine) resolve_refused(*mine, reason);
}

// ---------------------------------------------------------------- the step

void MoveManager::step() {
  // Until play opens, records gather in the queue and in commits_ without being judged, so none is
  // tried on a half-dealt table.
  if (!play_open_) return;
  if (role() == Role::OFFLINE) settle_after_host_left();
  apply_queue();
  apply_commits();
  // Last, because the two calls above may just have settled the record an undo was waiting for. An
  // undo queued here is applied in the next step.
  if (!waiting_undos_.empty()) run_waiting_undos();
}

void MoveManager::apply_queue() {
  while (!move_queue.empty() && !round_over_) {
    MoveStampRef record = std::move(move_queue.front());
    move_queue.pop_front();
    // The mark has to go while the record is still alive. Left behind, its address could later
    // belong to a new record made here, which would then be taken for a peer's.
    const bool from_peer = from_peers_.erase(record.get()) > 0;
    if (from_peer && is_forced_end(*record)) {
      refuse(record, "only the host ends a round by force", from_peer);
      continue;
    }
    if (std::optional<std::string> reason = apply_if_legal(record)) {
      refuse(record, *reason, from_peer);
      continue;
    }
    record_applied(record);
    // A place is given only after the record was applied, so refusals leave no gaps and guests can
    // count 1, 2, 3 without waiting for a number that never comes. A record that ends the round is
    // still sent, as the loop tests round_over_ only afterwards.
    if (role() == Role::HOST) commit(record);
  }
}

void MoveManager::apply_commits() {
  while (!round_over_) {
    // With place 4 next and 5 and 6 waiting, nothing happens; once 4 is there, all three are
    // applied in one step.
    auto next = commits_.find(next_position_);
    if (next == commits_.end()) return;
    MoveStampRef record = std::move(next->second);
    commits_.erase(next);
    // Moved on before the record is judged, so that one which cannot be applied does not hold up
    // those behind it.
    ++next_position_;
    // This peer's record of the same seat and number but another move stays on its way until
    // it is refused in its turn.
    MoveStampRef mine = take_pending(*record, true);
    // A seat this peer takes over goes on after the numbers the order has used.
    if (ordered_by_server_) {
      std::int64_t& made = made_[record->client];
      // Having made 5 records for a seat whose order has reached 8, this peer numbers its next one
      // 9. Where its own count is ahead, with 8 made and only 6 ordered, max keeps the 8, so no
      // number is given twice.
      made = std::max(made, record->sequence);
    }
    if (std::optional<std::string> reason = apply_if_legal(record)) {
      if (ordered_by_server_) {
        skip_in_order(*record, std::move(mine), *reason);
        continue;
      }
      log_error("MoveManager: the host's record ", record->log_position, ", ", describe(*record),
                ", cannot be applied here (", *reason, "): this table differs from the host's");
      diverged_ = true;
      continue;
    }
    record_applied(record);
  }
}

void MoveManager::commit(const MoveStampRef& record) {
  record->log_position = next_position_++;
  record->table_id = table_id_;
  online_match()->custom_rpc(*this, std::string(COMMIT_METHOD),
                             nlohmann::json::array({record->to_dict()}));
}

void MoveManager::refuse(const MoveStampRef& record, const std::string& reason, bool from_peer) {
  if (!from_peer) {
    log_info("MoveManager: ", describe(*record), " was not applied: ", reason);
    resolve_refused(*record, reason);
    return;
  }
  log_warning("MoveManager: refused ", describe(*record), ": ", reason);
  const OnlineMatch* match = online_match();
  const Player* sender = match ? find_player(match->players(), record->client) : nullptr;
  // The seat's player is no longer in the match, so there is nobody to tell and the record simply
  // ends here.
  if (!sender) return;
  // The whole record goes back: its deal gets it past is_for_this_table on the other side, and its
  // seat and number find the waiting one there.
  online_match()->custom_rpc_id(*this, sender->peer_id, std::string(REFUSE_METHOD),
                                nlohmann::json::array({record->to_dict()}));
}

void MoveManager::record_applied(const MoveStampRef& record) {
  // Called only after the model took the record. An undo is not listed itself: after moves 1 and 2
  // and undo 3 the history holds just move 1, so a further undo, number 4, takes back move 1.
  std::vector<MoveStampRef>& history = processed_moves[record->client];
  if (record->is_reverse)
    history.pop_back();
  else
    history.push_back(record);
  applied.emit(*record);
}

// ---------------------------------------------------------------- applying

bool MoveManager::move_stamp_move(const MoveStampRef& move_stamp) {
  // Does not ask whether play is open or the round is over, and a null record gives false. What it
  // applies still enters model_log_, and a call of the round still ends it.
  return move_stamp && !apply_if_legal(move_stamp);
}

// The model judges: the table's one set of rules. The scene's piles and cards follow what it
// took (follower_).
std::optional<std::string> MoveManager::apply_if_legal(const MoveStampRef& record) {
  if (!model_in_step_ || !is_inside_tree()) return "no table is set up here";
  model::TableMove move = door_.resolve(*record, get_tree());
  // One call both judges and changes: by the time it returns without a refusal, the subscription
  // has already brought the scene in line. A refused move goes no further and never reaches the
  // log.
  if (model::Refusal refusal = model_.apply(move)) return refusal;
  model_log_.push_back(move);
  // Undo takes back exactly what a turn moved, which may be fewer than three.
  if (record->move_type == MoveType::DEAL && !record->is_reverse) record->taken_amt = move.taken;
  if (record->move_type == MoveType::ROUND_OVER && !record->is_reverse) {
    // Stops both apply loops, so whatever is still queued or waiting stays there unapplied until
    // reset_records clears it.
    round_over_ = true;
    // A round ended by force names no seat.
    const Pile* from = door_.pile_node(move.from);
    end_round(from ? from->parent() : nullptr);
  }
  return std::nullopt;
}

void MoveManager::apply_opening(MoveStamp& record) {
  if (!model_in_step_ || !is_inside_tree()) {
    log_error("MoveManager: the opening record ", describe(record), " finds no table set up here");
    return;
  }
  model::TableMove move = door_.resolve(record, get_tree());
  // Unlike a played move this skips record_applied, so the deal enters no seat's history, sends no
  // applied signal and lies out of undo_last_move's reach.
  if (model::Refusal refusal = model_.apply_opening(move)) {
    log_error("MoveManager: the opening record ", describe(record), " (", record.card_path, " to ",
              record.to_pile_path, ") was refused: ", *refusal);
    return;
  }
  // Logged all the same, because a replay of the round on a bare model has to begin with the deal.
  model_log_.push_back(move);
}

void MoveManager::end_round(Node* seat) {
  Node* map =
      is_inside_tree() ? get_tree().get_first_node_in_group(RoundOverListener::GROUP) : nullptr;
  // With no listener found only the notice is lost: the model has taken the end of the round and
  // round_over_ is already set.
  if (auto* table = dynamic_cast<RoundOverListener*>(map))
    table->round_over(seat);
  else
    log_error("MoveManager: no table in group \"", RoundOverListener::GROUP, "\" to end the round");
}

}  // namespace vorlin
