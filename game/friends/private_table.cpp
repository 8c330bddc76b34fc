/*
 * Takes a player from a request for a table to its first deal and on to rematches, with phase_ as
 * the state the other steps are checked against. Creating and joining differ only in the call they
 * make; both answers run through go_to, which joins the named match on the socket. From then on
 * the server drives the object: take_message sorts its messages into seats, deals and refusals,
 * and each handler updates the fields before it emits `changed`. match_id_ ties the two directions
 * together, since nothing is sent or accepted while it is empty.
 */
#include "game/friends/private_table.hpp"

#include <algorithm>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/friends/table_code.hpp"

namespace vorlin {

namespace {

// The module's op codes (docs/server-protocol.md).
enum : std::int64_t {
  OP_START = 15,
  OP_REMATCH = 16,
  OP_SEATS = 100,
  OP_DEAL = 101,
  OP_REFUSED = 104,
};

constexpr const char* CREATE_CALL = "vorlin_private_create";
constexpr const char* JOIN_CALL = "vorlin_private_join";
constexpr const char* NOT_A_CODE = "That is not a table code: a code is six letters, such as KXPRWM.";
// The server's texts are shown as they stand, cut to a line.
constexpr std::size_t LONGEST_SHOWN = 120;

// The dots count towards the limit: a text of 200 bytes keeps its first 117 and comes out at 120.
std::string shown(std::string text) {
  if (text.size() > LONGEST_SHOWN) text = text.substr(0, LONGEST_SHOWN - 3) + "...";
  return text;
}

}  // namespace

PrivateTable::PrivateTable(std::shared_ptr<NakamaClient> client, NakamaSessionPtr session,
                           std::shared_ptr<NakamaSocket> socket)
    : client_(std::move(client)), session_(std::move(session)), socket_(std::move(socket)) {
  if (socket_)
    socket_->received_match_state.connect(life_, [this](const MatchData& data) { take_message(data); });
}

PrivateTable::~PrivateTable() = default;

void PrivateTable::create() {
  // ASKING lasts from the call until the match is joined or a step fails, so a second press in
  // between starts no second request.
  if (phase_ == Phase::ASKING) return;
  if (!client_ || !session_ || session_->is_exception() || !socket_)
    return fail("Sign in to make a private table.");
  phase_ = Phase::ASKING;
  error_.clear();
  changed.emit();
  // The answer may arrive after this object is gone. The callback holds a plain `this`, so it must
  // look at the watch before it touches a member.
  std::weak_ptr<const void> alive = life_.watch();
  client_->rpc(*session_, CREATE_CALL, "{}").on_done([this, alive](const auto& answer) {
    if (!alive.expired()) go_to(answer);
  });
}

void PrivateTable::join(const std::string& typed_code) {
  if (phase_ == Phase::ASKING) return;
  // The code is read before the session is looked at, so a mistyped code is reported as such even
  // to a player who is not signed in.
  const std::optional<std::string> code = read_table_code(typed_code);
  if (!code) return fail(NOT_A_CODE);
  if (!client_ || !session_ || session_->is_exception() || !socket_)
    return fail("Sign in to join a private table.");
  phase_ = Phase::ASKING;
  error_.clear();
  changed.emit();
  std::weak_ptr<const void> alive = life_.watch();
  const std::string payload = nlohmann::json{{"code", *code}}.dump();
  client_->rpc(*session_, JOIN_CALL, payload).on_done([this, alive](const auto& answer) {
    if (!alive.expired()) go_to(answer);
  });
}

// The answer of either call names the table's match; the socket joins it.
void PrivateTable::go_to(const NakamaResult<std::string>& answer) {
  if (answer.error) return fail(shown(answer.error->message));
  const std::optional<nlohmann::json> body = parse_json(answer.value);
  if (!body || !body->is_object()) return fail("The game server sent an unreadable reply.");
  // A call that succeeded can still carry a refusal in its body, which is shown in preference to
  // the unreadable-reply text.
  if (auto error = json_string(*body, "error")) return fail(shown(*error));
  auto match_id = json_string(*body, "match_id");
  auto code = json_string(*body, "code");
  if (!match_id || match_id->empty() || !code || !read_table_code(*code))
    return fail("The game server sent an unreadable reply.");
  // Set before the join is asked for, because take_message drops everything that does not match
  // match_id_, including messages that come ahead of the join's reply.
  match_id_ = *match_id;
  code_ = *code;
  std::weak_ptr<const void> alive = life_.watch();
  socket_->join_match(match_id_).on_done([this, alive](const NakamaResult<Match>& joined) {
    if (alive.expired()) return;
    if (joined.error) return fail("Cannot go to the table: " + shown(joined.error->message));
    phase_ = Phase::WAITING;
    changed.emit();
  });
}

void PrivateTable::fail(std::string why) {
  log_error("Private table: ", why);
  phase_ = Phase::FAILED;
  error_ = std::move(why);
  changed.emit();
}

void PrivateTable::start() {
  if (phase_ != Phase::WAITING || !can_start()) return;
  send(OP_START, nlohmann::json::object());
}

void PrivateTable::play_again() {
  if (phase_ != Phase::DEALT || chose_again_) return;
  // The rematch names the deal in play by its "tb", read within the same bounds that take_deal
  // required when it stored the deal.
  const std::optional<std::int64_t> tb = json_integer(deal_, "tb", 0, (std::int64_t{1} << 53));
  if (!tb) return;
  chose_again_ = true;
  send(OP_REMATCH, {{"tb", *tb}});
  changed.emit();
}

void PrivateTable::leave() {
  // The match is left while its id is still known; once the id is cleared, late messages from it
  // are dropped.
  if (!match_id_.empty() && socket_) socket_->leave_match(match_id_);
  match_id_.clear();
  code_.clear();
  players_.clear();
  deal_ = nullptr;
  chose_again_ = false;
  phase_ = Phase::IDLE;
  error_.clear();
  changed.emit();
}

void PrivateTable::send(std::int64_t op, const nlohmann::json& body) {
  if (!socket_ || match_id_.empty()) return;
  // A send that is turned down moves the table to FAILED, whichever step was being sent.
  if (!socket_->send_match_state(match_id_, op, body.dump()))
    fail("The connection to the game server was lost.");
}

std::size_t PrivateTable::players_here() const {
  return static_cast<std::size_t>(
      std::count_if(players_.begin(), players_.end(), [](const TablePlayer& p) { return p.present; }));
}

bool PrivateTable::is_creator() const {
  // Until a seats message has named the creator, creator_ is empty and nobody counts as the
  // creator.
  return session_ && !creator_.empty() && creator_ == session_->user_id();
}

bool PrivateTable::can_start() const {
  // Players who are listed but away do not count: three listed with one present is not enough to
  // start.
  return phase_ == Phase::WAITING && is_creator() && players_here() >= 2 &&
         players_here() <= MOST_PLAYERS;
}

PrivateTableView PrivateTable::view() const {
  return {phase_ == Phase::WAITING, phase_ == Phase::ASKING, code_, error_, players_,
          is_creator(), can_start()};
}

void PrivateTable::take_message(const MatchData& data) {
  if (match_id_.empty() || data.match_id != match_id_) return;
  // Other op codes are dropped before parsing, so they neither cost a parse nor fill the log.
  if (data.op_code != OP_SEATS && data.op_code != OP_DEAL && data.op_code != OP_REFUSED) return;
  const std::optional<nlohmann::json> body = parse_json(data.data);
  if (!body || !body->is_object()) {
    log_error("Private table: an unreadable message from the server ignored (op ", data.op_code, ")");
    return;
  }
  if (data.op_code == OP_SEATS) take_seats(*body);
  if (data.op_code == OP_DEAL) take_deal(*body);
  if (data.op_code == OP_REFUSED) take_refusal(*body);
}

void PrivateTable::take_seats(const nlohmann::json& body) {
  const auto list = body.find("players");
  if (list == body.end() || !list->is_array()) return;
  // The list is built aside and then swapped in whole. Entries without a user id are skipped and
  // do not use up a place: of five entries with one such, the other four are kept.
  std::vector<TablePlayer> players;
  for (const nlohmann::json& entry : *list) {
    if (players.size() == MOST_PLAYERS) break;
    if (!entry.is_object()) continue;
    auto user_id = json_string(entry, "user_id");
    if (!user_id || user_id->empty()) continue;
    players.push_back({*user_id, shown(json_string(entry, "username").value_or("")),
                       json_bool(entry, "present").value_or(false),
                       json_bool(entry, "rematch").value_or(false)});
  }
  players_ = std::move(players);
  creator_ = json_string(body, "creator").value_or("");
  changed.emit();
}

void PrivateTable::take_deal(const nlohmann::json& body) {
  if (!json_integer(body, "tb", 0, (std::int64_t{1} << 53))) return;
  // The first deal counts as new, and so does one that follows play_again(). Any other deal
  // received while DEALT only replaces deal_, with no signal, so the table in play is not taken
  // over twice.
  const bool new_match = phase_ != Phase::DEALT || chose_again_;
  deal_ = body;
  phase_ = Phase::DEALT;
  if (new_match) {
    chose_again_ = false;
    changed.emit();
    dealt.emit(deal_);
  }
}

void PrivateTable::take_refusal(const nlohmann::json& body) {
  // Refusals of records are the table's; a refusal that names no seat answers START.
  if (json_string(body, "c").value_or("x") != "") return;
  const std::string reason = json_string(body, "reason").value_or("the server refused");
  // Unlike fail(), this leaves the phase alone, so a waiting table stays open and its creator can
  // start again.
  error_ = "The table cannot start: " + shown(reason) + ".";
  log_error("Private table: ", error_);
  changed.emit();
}

}  // namespace vorlin
