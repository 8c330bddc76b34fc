-- The authoritative match of one online table. The server orders the table: it seats the matched
-- players, deals, takes each seat's move records only from the peer that plays the seat, numbers
-- every accepted record in one order and sends it to every peer, keeps the deal's log for a
-- player who comes back, compares the round's fingerprints and deals the next round. There is no
-- host: players come and go, the computer plays a seat whose player is away (run by one of the
-- peers still here), and the match ends when no human is left.
--
-- A private table (made by vorlin_private.lua) is the same match with other doors: its code
-- admits up to four players, its creator starts it, and at a match's end the players may play
-- again together, the computer taking the seats of those who have gone.

local nk = require("nakama")
local wire = require("vorlin_wire")

local OP, L = wire.OP, wire.LIMITS

-- ---------------------------------------------------------------- peers

local function new_user(presence)
  return {
    user_id = presence.user_id,
    username = presence.username,
    presence = presence,
    seat = nil,         -- the seat's client id once dealt; kept across returns
    ready = false,
    tokens = L.burst,
    strikes = 0,
    window_start = 0,
    outbox = {},        -- messages waiting to be sent: outbox[head .. tail]
    outbox_head = 1,
    outbox_tail = 0,
  }
end

local function present_users(state)
  local list = {}
  for _, user_id in ipairs(state.order) do
    local user = state.users[user_id]
    if user.presence then list[#list + 1] = user end
  end
  return list
end

local function push(user, op, data)
  user.outbox_tail = user.outbox_tail + 1
  user.outbox[user.outbox_tail] = {op = op, data = data}
end

local function waiting(user)
  return user.outbox_tail - user.outbox_head + 1
end

local function queue(user, op, body)
  if not user.presence then return end
  push(user, op, wire.encode(body))
end

local function queue_all(state, op, body)
  local data = wire.encode(body)
  for _, user in ipairs(present_users(state)) do push(user, op, data) end
end

-- Sends at most a few messages to each peer per loop, so that no burst of the server's own
-- overflows a peer's queue on the server.
local function flush(state, dispatcher)
  for _, user in ipairs(present_users(state)) do
    local sent = 0
    while sent < L.outbox_per_tick and waiting(user) > 0 do
      local message = user.outbox[user.outbox_head]
      user.outbox[user.outbox_head] = nil
      user.outbox_head = user.outbox_head + 1
      dispatcher.broadcast_message(message.op, message.data, {user.presence})
      sent = sent + 1
    end
  end
end

local function clear_outbox(user)
  user.outbox, user.outbox_head, user.outbox_tail = {}, 1, 0
end

-- ---------------------------------------------------------------- seats

-- The peer that plays the computer's seats and the seats of players who are away: the first
-- player in seat order who is here.
local function cpu_runner(state)
  return present_users(state)[1]
end

local function user_of_seat(state, seat)
  local user_id = state.seat_users[seat]
  return user_id and state.users[user_id] or nil
end

local function seats_body(state)
  local players = {}
  for _, user_id in ipairs(state.order) do
    local user = state.users[user_id]
    players[#players + 1] = {
      user_id = user.user_id,
      username = user.username,
      session_id = user.presence and user.presence.session_id or "",
      seat = user.seat or "",
      present = user.presence ~= nil,
      ready = user.ready,
      rematch = state.rematch_asks[user.user_id] == true,
    }
  end
  local runner = cpu_runner(state)
  return {
    server = wire.NAME, version = wire.VERSION, tb = state.tb, players = players,
    cpu_runner = runner and (runner.seat or runner.presence.session_id) or "",
    private = state.private, code = state.code or "", creator = state.creator or "",
  }
end

local function announce_seats(state)
  queue_all(state, OP.SEATS, seats_body(state))
end

-- ---------------------------------------------------------------- deals

local function deal_body(state)
  return {
    tb = state.tb, after = state.after, round = state.round, totals = state.totals,
    hands = state.hands,
  }
end

local function open_deal(state, hands)
  state.after = state.tb
  state.hands = hands
  state.tb = wire.table_id(hands)
  state.log = {}
  state.last_n = {}
  state.fresh = {}
  state.fingerprints = {}
  state.first_fingerprint_tick = nil
  state.voted = false
  state.next_asks = {}
  state.first_ask_tick = nil
  state.rematch_asks = {}
  state.first_rematch_tick = nil
  state.phase = "playing"
  nk.logger_info(string.format("vorlin: deal %d, round %d", state.tb, state.round))
  announce_seats(state)
  queue_all(state, OP.DEAL, deal_body(state))
end

local function first_deal(state)
  local seated = present_users(state)
  table.sort(seated, function(a, b) return a.presence.session_id < b.presence.session_id end)
  local hands, order = {}, {}
  for i = 1, 4 do
    local user = seated[i]
    local id
    if user then
      id = user.presence.session_id
      user.seat = id
      state.seat_users[id] = user.user_id
      order[#order + 1] = user.user_id
    else
      id = wire.cpu_seat(i - #seated)
    end
    hands[i] = {seed = wire.draw_seed(), id = id}
  end
  -- Players who came but were not seated (more than four) watch no table: they are let go.
  for _, user_id in ipairs(state.order) do
    if not state.users[user_id].seat then state.users[user_id] = nil end
  end
  state.order = order
  state.round, state.totals, state.tb = 1, {0, 0, 0, 0}, 0
  open_deal(state, hands)
end

local function next_deal(state, standing)
  local hands = {}
  for i, seat in ipairs(state.hands) do hands[i] = {seed = wire.draw_seed(), id = seat.id} end
  state.round, state.totals = standing.round, standing.totals
  open_deal(state, hands)
end

-- The first deal of a new match with the players still here: the seats of those who have gone
-- (or who did not choose in time, who are let go) pass to the computer.
local function rematch_deal(state, dispatcher)
  local seated, gone = {}, {}
  for _, user_id in ipairs(state.order) do
    local user = state.users[user_id]
    if user.presence and state.rematch_asks[user_id] then
      seated[#seated + 1] = user
    else
      gone[#gone + 1] = user
    end
  end
  for _, user in ipairs(gone) do
    if user.presence then dispatcher.match_kick({user.presence}) end
    state.users[user.user_id] = nil
    state.seat_users[user.seat] = nil
  end
  table.sort(seated, function(a, b) return a.seat < b.seat end)
  local hands, order = {}, {}
  for i = 1, L.seats do
    local user = seated[i]
    local id = user and user.seat or wire.cpu_seat(i - #seated)
    if user then order[#order + 1] = user.user_id end
    hands[i] = {seed = wire.draw_seed(), id = id}
  end
  state.order = order
  state.round, state.totals = 1, {0, 0, 0, 0}
  nk.logger_info(string.format("vorlin: a new match with %d of the same players", #seated))
  open_deal(state, hands)
end

-- The deal's records from place `from` on, as RECORDS bodies of a bounded size. The body is put
-- together from the records' own texts, so a record is written once however often it is sent.
local function log_chunks(state, from)
  local chunks, texts, size = {}, {}, 0
  local head = '{"tb":' .. string.format("%.0f", state.tb) .. ',"records":['
  local function cut()
    if #texts == 0 then return end
    chunks[#chunks + 1] = head .. table.concat(texts, ",") .. "]}"
    texts, size = {}, 0
  end
  for g = math.max(1, from), #state.log do
    local text = state.log[g]
    if size + #text > L.payload_bytes then cut() end
    texts[#texts + 1] = text
    size = size + #text
  end
  cut()
  return chunks
end

-- Sends the deal's records so far to a peer that (re)joined or lost some.
local function send_log(state, user, from)
  for _, data in ipairs(log_chunks(state, from)) do push(user, OP.RECORDS, data) end
end

-- ---------------------------------------------------------------- records

local function refuse(state, user, record_body, reason)
  nk.logger_warn(string.format("vorlin: refused a record from %s: %s", user.username, reason))
  queue(user, OP.REFUSED, {
    tb = state.tb, reason = reason,
    c = type(record_body.c) == "string" and record_body.c or "",
    n = type(record_body.n) == "number" and record_body.n or 0,
  })
end

-- Whether `user` may send records for `seat`: a player plays their own seat; the CPU runner
-- plays the computer's seats and those of players who are away.
local function may_play(state, user, seat)
  if user.seat == seat then return true end
  local owner = user_of_seat(state, seat)
  local computer_plays = wire.is_cpu_seat(seat) or (owner ~= nil and owner.presence == nil)
  return computer_plays and cpu_runner(state) == user
end

local function is_seat_of_deal(state, seat)
  for _, hand in ipairs(state.hands) do
    if hand.id == seat then return true end
  end
  return false
end

local function take_record(state, user, body)
  if state.phase ~= "playing" then return refuse(state, user, body, "no table is dealt") end
  local record, why = wire.read_record(body)
  if not record then return refuse(state, user, body, why) end
  if record.tb ~= state.tb then
    -- A record of a deal that has gone, or of none: nobody can apply it any more.
    return refuse(state, user, body, "it belongs to another deal")
  end
  if not is_seat_of_deal(state, record.c) then return refuse(state, user, body, "no such seat") end
  if wire.is_forced_end(record) then
    if cpu_runner(state) ~= user then
      return refuse(state, user, body, "only the peer that runs the computer's seats ends a round")
    end
  elseif not may_play(state, user, record.c) then
    return refuse(state, user, body, "this peer does not play that seat")
  end
  local last = state.last_n[record.c] or 0
  -- A copy sent again (the first one came through) is not news; nothing is said about it.
  if record.n <= last then return end
  if #state.log >= L.log_records then return refuse(state, user, body, "the deal's log is full") end
  state.last_n[record.c] = record.n
  record.g = #state.log + 1
  state.log[record.g] = wire.encode(record)
  state.fresh[#state.fresh + 1] = record.g
end

-- The records accepted in this loop go to every peer, in their order.
local function send_fresh(state)
  if #state.fresh == 0 then return end
  local chunks = log_chunks(state, state.fresh[1])
  state.fresh = {}
  for _, user in ipairs(present_users(state)) do
    for _, data in ipairs(chunks) do push(user, OP.RECORDS, data) end
  end
end

-- ---------------------------------------------------------------- fingerprints and next deal

local function vote(state)
  state.voted = true
  local counts, best, best_count, voters = {}, nil, 0, 0
  for _, user in ipairs(present_users(state)) do
    local print = state.fingerprints[user.user_id]
    if print then
      voters = voters + 1
      counts[print.digest] = (counts[print.digest] or 0) + 1
      if counts[print.digest] > best_count then best, best_count = print.digest, counts[print.digest] end
    end
  end
  -- A peer is told only when most others hold another fingerprint. Without a clear majority
  -- no table can be called the odd one, and every peer is told that the tables differ.
  local majority = best_count * 2 > voters and best or nil
  for _, user in ipairs(present_users(state)) do
    local print = state.fingerprints[user.user_id]
    if print and print.digest ~= majority then
      queue(user, OP.DIFFERS, {tb = state.tb, digest = majority or ""})
    end
  end
  for _, user in ipairs(present_users(state)) do
    local print = state.fingerprints[user.user_id]
    if print and print.digest == best then
      state.standing = print.next
      return
    end
  end
end

local function take_fingerprint(state, user, body, tick)
  local print = wire.read_fingerprint(body)
  if not print or print.tb ~= state.tb or state.phase ~= "playing" then return end
  -- The first word of each peer counts: sending another changes nothing.
  if state.fingerprints[user.user_id] or state.voted then return end
  state.fingerprints[user.user_id] = print
  state.first_fingerprint_tick = state.first_fingerprint_tick or tick
end

local function take_next_round(state, user, body, tick)
  if state.phase ~= "playing" or body.tb ~= state.tb then return end
  if not state.next_asks[user.user_id] then
    state.next_asks[user.user_id] = true
    state.first_ask_tick = state.first_ask_tick or tick
  end
end

local function everyone_here(state, set)
  for _, user in ipairs(present_users(state)) do
    if not set[user.user_id] then return false end
  end
  return true
end

local function take_rematch(state, user, body, tick)
  if state.phase ~= "playing" or not state.voted or body.tb ~= state.tb then return end
  if state.rematch_asks[user.user_id] then return end
  state.rematch_asks[user.user_id] = true
  state.first_rematch_tick = state.first_rematch_tick or tick
  announce_seats(state)
end

local function advance_round(state, tick, dispatcher)
  if state.phase ~= "playing" then return end
  if state.first_rematch_tick then
    if everyone_here(state, state.rematch_asks) or
       tick - state.first_rematch_tick >= L.rematch_seconds * L.tick_rate then
      rematch_deal(state, dispatcher)
    end
    return
  end
  if not state.voted and state.first_fingerprint_tick and
     (everyone_here(state, state.fingerprints) or
      tick - state.first_fingerprint_tick >= L.vote_seconds * L.tick_rate) then
    vote(state)
  end
  if state.voted and state.standing and state.first_ask_tick and
     (everyone_here(state, state.next_asks) or
      tick - state.first_ask_tick >= L.next_seconds * L.tick_rate) then
    next_deal(state, state.standing)
  end
end

-- ---------------------------------------------------------------- the lobby

local function take_ready(state, user)
  if state.phase ~= "lobby" or user.ready then return end
  user.ready = true
  announce_seats(state)
end

local function take_start(state, user)
  if state.phase ~= "lobby" or not state.private then return end
  local reason
  if user.user_id ~= state.creator then
    reason = "only the table's creator starts it"
  elseif #present_users(state) < L.fewest_to_start then
    reason = "a table needs at least two players"
  end
  if reason then
    queue(user, OP.REFUSED, {tb = 0, c = "", n = 0, reason = reason})
    return
  end
  first_deal(state)
end

-- Seats given by code: the players here and those admitted a short while ago who are on their way.
local function seats_taken(state, tick)
  local taken = #present_users(state)
  for user_id, admitted in pairs(state.admitted) do
    local user = state.users[user_id]
    if not (user and user.presence) and tick - admitted < L.admitted_seconds * L.tick_rate then
      taken = taken + 1
    end
  end
  return taken
end

-- Seats held for players who never came are given up, so the list stays as short as the table.
local function forget_late_admissions(state, tick)
  for admitted_id, admitted in pairs(state.admitted) do
    local user = state.users[admitted_id]
    if not (user and user.presence) and tick - admitted >= L.admitted_seconds * L.tick_rate then
      state.admitted[admitted_id] = nil
      state.expected[admitted_id] = nil
    end
  end
end

local function admit(state, tick, user_id)
  if state.phase ~= "lobby" then return "That table has already started." end
  forget_late_admissions(state, tick)
  if state.barred[user_id] then return "You were removed from that table." end
  local user = state.users[user_id]
  if user and user.presence then return "" end
  if state.admitted[user_id] and tick - state.admitted[user_id] < L.admitted_seconds * L.tick_rate then
    return ""
  end
  if seats_taken(state, tick) >= L.seats then return "That table is full." end
  state.admitted[user_id] = tick
  state.expected[user_id] = true
  return ""
end

local function maybe_first_deal(state, tick)
  if state.phase ~= "lobby" or state.private then return end
  local here = present_users(state)
  if #here == 0 then return end
  for _, user in ipairs(here) do
    if not user.ready then return end
  end
  local all_came = true
  for user_id in pairs(state.expected) do
    if not state.users[user_id] then all_came = false end
  end
  if all_came or tick >= L.join_seconds * L.tick_rate then first_deal(state) end
end

-- ---------------------------------------------------------------- message limits

-- Takes one message from the sender's allowance; false when it is over and must be dropped.
local function allowed(user, message)
  if message.data ~= nil and #message.data > L.message_bytes then
    user.strikes = user.strikes + 1
    return false
  end
  if user.tokens < 1 then
    user.strikes = user.strikes + 1
    return false
  end
  user.tokens = user.tokens - 1
  return true
end

local function refill(state, tick)
  for _, user in ipairs(present_users(state)) do
    user.tokens = math.min(L.burst, user.tokens + L.per_second / L.tick_rate)
    if tick - user.window_start >= L.flood_window * L.tick_rate then
      user.window_start, user.strikes = tick, 0
    end
  end
end

local function remove_flooders(state, dispatcher)
  for _, user in ipairs(present_users(state)) do
    if user.strikes > L.flood_strikes then
      nk.logger_warn(string.format("vorlin: %s sent too many messages and was removed", user.username))
      state.barred[user.user_id] = true
      local presence = user.presence
      user.presence = nil
      clear_outbox(user)
      dispatcher.match_kick({presence})
      announce_seats(state)
    end
  end
end

local HANDLERS = {
  [OP.READY] = function(state, user) take_ready(state, user) end,
  [OP.RECORD] = function(state, user, body) take_record(state, user, body) end,
  [OP.FINGERPRINT] = function(state, user, body, tick) take_fingerprint(state, user, body, tick) end,
  [OP.NEXT_ROUND] = function(state, user, body, tick) take_next_round(state, user, body, tick) end,
  [OP.START] = function(state, user) take_start(state, user) end,
  [OP.REMATCH] = function(state, user, body, tick) take_rematch(state, user, body, tick) end,
  [OP.CATCH_UP] = function(state, user, body)
    -- One replay at a time: a peer asking again while its last replay is still on its way gets
    -- nothing more, so asking costs the server no more than the log once.
    if state.phase ~= "playing" or body.tb ~= state.tb or waiting(user) > 0 then
      return
    end
    if type(body.from) ~= "number" then return end
    send_log(state, user, math.floor(body.from))
  end,
}

local function handle(state, message, tick)
  local sender = message.sender
  local user = sender and state.users[sender.user_id]
  -- A message from a session that has since been replaced by the same player's new one.
  if not user or not user.presence or user.presence.session_id ~= sender.session_id then return end
  if not allowed(user, message) then return end
  local handler = HANDLERS[message.op_code]
  if not handler then return end
  local body = wire.decode_object(message.data or "{}")
  if not body then return end
  handler(state, user, body, tick)
end

-- ---------------------------------------------------------------- the handler

local M = {}

function M.match_init(context, params)
  local state = {
    expected = {}, users = {}, order = {}, seat_users = {}, barred = {},
    phase = "lobby", tb = 0, after = 0, round = 1, totals = {0, 0, 0, 0}, hands = {},
    log = {}, last_n = {}, fresh = {}, fingerprints = {}, next_asks = {}, rematch_asks = {},
    empty_ticks = 0, private = false, admitted = {},
  }
  if type(params) == "table" and type(params.expected) == "table" then
    for _, user_id in ipairs(params.expected) do
      if type(user_id) == "string" then state.expected[user_id] = true end
    end
  end
  if type(params) == "table" and params.private == true and type(params.creator) == "string" and
     type(params.code) == "string" then
    state.private, state.code, state.creator = true, params.code, params.creator
    state.expected[params.creator] = true
    state.admitted[params.creator] = 0
  end
  return state, L.tick_rate, wire.NAME
end

function M.match_join_attempt(context, dispatcher, tick, state, presence, metadata)
  if state.barred[presence.user_id] then return state, false, "removed from this match" end
  if state.users[presence.user_id] then return state, true end
  if state.private and state.phase == "lobby" then forget_late_admissions(state, tick) end
  if state.phase == "lobby" and state.expected[presence.user_id] then
    if #present_users(state) >= L.seats then return state, false, "the table is full" end
    return state, true
  end
  return state, false, "not a player of this match"
end

function M.match_join(context, dispatcher, tick, state, presences)
  local joined = {}
  for _, presence in ipairs(presences) do
    local user = state.users[presence.user_id]
    if not user then
      user = new_user(presence)
      state.users[presence.user_id] = user
      state.order[#state.order + 1] = presence.user_id
    else
      -- The same player again: a new session takes the place of any old one.
      if user.presence and user.presence.session_id ~= presence.session_id then
        dispatcher.match_kick({user.presence})
      end
      user.presence = presence
      user.tokens, user.strikes = L.burst, 0
      clear_outbox(user)
    end
    joined[#joined + 1] = user
  end
  announce_seats(state)
  -- A player who comes into a table in play is sent the deal and every record so far.
  if state.phase == "playing" then
    for _, user in ipairs(joined) do
      queue(user, OP.DEAL, deal_body(state))
      send_log(state, user, 1)
    end
  end
  return state
end

function M.match_leave(context, dispatcher, tick, state, presences)
  for _, presence in ipairs(presences) do
    local user = state.users[presence.user_id]
    if user and user.presence and user.presence.session_id == presence.session_id then
      user.presence = nil
      clear_outbox(user)
      -- In the lobby a player who goes leaves no seat behind (at a private table, the code
      -- must let them in again).
      if state.phase == "lobby" then
        state.users[presence.user_id] = nil
        for i, user_id in ipairs(state.order) do
          if user_id == presence.user_id then table.remove(state.order, i) break end
        end
        if state.private then
          state.admitted[presence.user_id] = nil
          state.expected[presence.user_id] = nil
        end
      end
    end
  end
  -- A private table whose creator went is started by the first player still here.
  if state.private and state.phase == "lobby" and not state.users[state.creator] then
    local next_creator = present_users(state)[1]
    if next_creator then state.creator = next_creator.user_id end
  end
  announce_seats(state)
  return state
end

-- The code of a private table names no match once it has ended.
local function forget_code(state)
  if not state.private then return end
  pcall(nk.storage_delete, {{collection = wire.CODES, key = state.code}})
end

function M.match_loop(context, dispatcher, tick, state, messages)
  refill(state, tick)
  for _, message in ipairs(messages) do handle(state, message, tick) end
  remove_flooders(state, dispatcher)
  send_fresh(state)
  maybe_first_deal(state, tick)
  advance_round(state, tick, dispatcher)
  flush(state, dispatcher)
  if state.closed then
    forget_code(state)
    return nil
  end
  if #present_users(state) == 0 then
    state.empty_ticks = state.empty_ticks + 1
    if state.empty_ticks >= L.empty_seconds * L.tick_rate then
      nk.logger_info("vorlin: no player is left; the match ends")
      forget_code(state)
      return nil
    end
  else
    state.empty_ticks = 0
  end
  return state
end

function M.match_terminate(context, dispatcher, tick, state, grace_seconds)
  forget_code(state)
  return state
end

-- Signals come from the server's own remote calls (vorlin_private.lua): whether the match still
-- runs, whether it still waits for its start ("yes"), to let a player in by code (the answer
-- is empty, or the reason to show), or to close a table whose code could not be kept.
function M.match_signal(context, dispatcher, tick, state, data)
  local body = wire.decode_object(data)
  if not body then return state, "" end
  if body.ask == "admit" and type(body.user_id) == "string" then
    if not state.private then return state, "That is not a private table." end
    return state, admit(state, tick, body.user_id)
  end
  if body.ask == "waiting" then
    return state, (state.private and state.phase == "lobby" and not state.closed) and "yes" or ""
  end
  if body.ask == "close" then state.closed = true end
  return state, ""
end

return M
