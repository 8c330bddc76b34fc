-- What travels between the game and this server: the op codes, the limits, and the checks that
-- turn a client's message into something the match may keep. Pure functions of their arguments;
-- the match handler (vorlin_match.lua) holds the state.

local nk = require("nakama")

local M = {}

M.NAME = "vorlin"
M.VERSION = "1"
M.PROTOCOL = 1

M.OP = {
  -- client to server
  READY = 10,        -- {}: the player is ready to start (lobby)
  RECORD = 11,       -- a move record, as the game writes it
  FINGERPRINT = 12,  -- {"tb", "digest", "next": {"round", "totals"}}: a table at its round's end
  CATCH_UP = 13,     -- {"tb", "from"}: send this deal's records again from place "from"
  NEXT_ROUND = 14,   -- {"tb"}: the player asks for the next deal
  START = 15,        -- {}: the creator of a private table starts it (lobby)
  REMATCH = 16,      -- {"tb"}: the player plays again with the same players (the match's end)
  -- server to client
  SEATS = 100,       -- who sits where, who is here, who is ready, who plays the computer's seats
  DEAL = 101,        -- {"tb", "after", "round", "totals", "hands"}: open this table
  RECORDS = 102,     -- {"tb", "records": [...]}: accepted records, each numbered ("g")
  REFUSED = 104,     -- {"tb", "c", "n", "reason"}: to the sender only
  DIFFERS = 105,     -- {"tb", "digest"}: to a peer whose table differs from the others'
}

M.LIMITS = {
  tick_rate = 20,         -- match loops per second
  message_bytes = 2048,   -- a client message above this is dropped unread
  burst = 40,             -- messages a peer may send at once...
  per_second = 20,        -- ...and on average
  flood_strikes = 60,     -- messages dropped within one flood window: the sender is removed
  flood_window = 2,       -- seconds
  outbox_per_tick = 8,    -- messages sent to one peer per loop (the server closes a session
                          -- whose queue of 64 overflows)
  payload_bytes = 3000,   -- a RECORDS message is cut before it grows past this
  log_records = 20000,    -- records one deal may hold
  path_bytes = 256,       -- an object path or a seat id
  digest_bytes = 128,
  join_seconds = 20,      -- matched players have this long to come before the first deal
  empty_seconds = 15,     -- the match ends once no human has been in it for this long
  vote_seconds = 10,      -- fingerprints are compared this long after the first at the latest
  next_seconds = 30,      -- the next deal waits at most this long after the first asked for it
  most_points = 1000000,
  most_rounds = 1000000,
  seats = 4,              -- players at one table
  fewest_to_start = 2,    -- players a private table needs before its creator may start it
  admitted_seconds = 30,  -- a seat given by code is held this long for its player to come
  rematch_seconds = 60,   -- a rematch waits at most this long after the first asked for it
}

-- A private table's code: six letters, none that a reader takes for another (I, L and O look
-- like 1, 1 and 0). Codes are read without regard to case, spaces or dashes.
M.CODE_LENGTH = 6
M.CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ"
M.CODES = "vorlin_private_tables"  -- the storage collection: code -> match id (system user)

local SEED_ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
local SEED_LENGTH = 8
local CPU_PREFIX = "_CPU_"
local LARGEST_COUNT = 9007199254740991  -- 2^53 - 1: what a JSON number carries exactly
local MOVE_ROUND_OVER = 6

function M.is_cpu_seat(id)
  return string.sub(id, 1, #CPU_PREFIX) == CPU_PREFIX
end

function M.cpu_seat(number)
  return CPU_PREFIX .. tostring(number)
end

-- JSON text to a Lua value; nil and the reason for anything that is not a JSON object.
function M.decode_object(text)
  if type(text) ~= "string" or text == "" then return nil, "no body" end
  local ok, value = pcall(nk.json_decode, text)
  if not ok then return nil, "not JSON" end
  if type(value) ~= "table" then return nil, "not a JSON object" end
  return value
end

function M.encode(value)
  return nk.json_encode(value)
end

local function whole(value, lowest, highest)
  return type(value) == "number" and value == math.floor(value) and value >= lowest and
           value <= highest
end

local function finite(value)
  return type(value) == "number" and value == value and value ~= math.huge and
           value ~= -math.huge
end

local function short_text(value, longest)
  return type(value) == "string" and #value <= longest
end

local function is_empty_table(value)
  return type(value) == "table" and next(value) == nil
end

-- A client's move record, rebuilt from the keys the game writes and nothing else; nil and the
-- reason when a key is missing or holds a value of the wrong kind. "g" is the server's to give.
function M.read_record(body)
  local L = M.LIMITS
  -- A stamp is only shown, never compared; a simulated table's clock runs past a day.
  if not whole(body.ts, 0, LARGEST_COUNT) then return nil, "\"ts\" is no stamp" end
  if not short_text(body.c, L.path_bytes) or body.c == "" then return nil, "\"c\" names no seat" end
  for _, key in ipairs({"cp", "fpp", "tpp"}) do
    if not short_text(body[key], L.path_bytes) then return nil, "\"" .. key .. "\" is no path" end
  end
  if body.p ~= nil and not is_empty_table(body.p) then return nil, "\"p\" is not empty" end
  if not whole(body.mt, 0, 7) then return nil, "\"mt\" is no move type" end
  if body.ib ~= false then return nil, "opening records are never sent" end
  if not whole(body.ta, 0, 3) then return nil, "\"ta\" is not 0 to 3" end
  if type(body.ir) ~= "boolean" then return nil, "\"ir\" is not true or false" end
  if not finite(body.d) then return nil, "\"d\" is not a number" end
  if not whole(body.n, 1, LARGEST_COUNT) then return nil, "\"n\" is not a count from 1" end
  if not whole(body.tb, 0, LARGEST_COUNT) then return nil, "\"tb\" names no deal" end
  return {
    ts = body.ts, c = body.c, cp = body.cp, fpp = body.fpp, tpp = body.tpp, p = {},
    mt = body.mt, ib = false, ta = body.ta, ir = body.ir, d = body.d, n = body.n, g = 0,
    tb = body.tb,
  }
end

-- A round ended by force names no score pile: the seat played by nobody in particular.
function M.is_forced_end(record)
  return record.mt == MOVE_ROUND_OVER and record.fpp == ""
end

-- {"tb", "digest", "next": {"round", "totals"}}; nil and the reason otherwise.
function M.read_fingerprint(body)
  local L = M.LIMITS
  if not whole(body.tb, 1, LARGEST_COUNT) then return nil, "\"tb\" names no deal" end
  if not short_text(body.digest, L.digest_bytes) or body.digest == "" then
    return nil, "\"digest\" is no fingerprint"
  end
  local standing = body.next
  if type(standing) ~= "table" or not whole(standing.round, 1, L.most_rounds) then
    return nil, "\"next\" holds no round"
  end
  local totals = standing.totals
  if type(totals) ~= "table" or #totals ~= 4 then return nil, "\"totals\" are not four" end
  local copy = {}
  for i = 1, 4 do
    if not whole(totals[i], -L.most_points, L.most_points) then
      return nil, "\"totals\" are not whole numbers"
    end
    copy[i] = totals[i]
  end
  return {tb = body.tb, digest = body.digest, next = {round = standing.round, totals = copy}}
end

-- ---------------------------------------------------------------- the deal's number
-- Every peer names a deal by the 64-bit FNV-1a hash of its seat list, cut to 53 bits; the server
-- computes the same number so that records can be told apart by deal. Lua 5.1 numbers are
-- doubles, so the hash runs on four 16-bit limbs.

local function xor_byte(limb, byte)
  local result, bit = 0, 1
  local a, b = limb % 256, byte
  for _ = 1, 8 do
    local x, y = a % 2, b % 2
    if x ~= y then result = result + bit end
    a, b, bit = (a - x) / 2, (b - y) / 2, bit * 2
  end
  return limb - limb % 256 + result
end

local function times_prime(h)
  -- The FNV prime is 2^40 + 0x1b3: h * 0x1b3 plus h shifted left by 40 bits, modulo 2^64.
  local low, carry = {}, 0
  for i = 1, 4 do
    local v = h[i] * 0x1b3 + carry
    low[i] = v % 65536
    carry = math.floor(v / 65536)
  end
  local shifted, c = {0, 0}, 0
  for i = 1, 2 do
    local v = h[i] * 256 + c
    shifted[i + 2] = v % 65536
    c = math.floor(v / 65536)
  end
  local out, sum_carry = {}, 0
  for i = 1, 4 do
    local v = low[i] + shifted[i] + sum_carry
    out[i] = v % 65536
    sum_carry = math.floor(v / 65536)
  end
  return out
end

function M.text_hash53(text)
  local h = {0x2325, 0x8422, 0x9ce4, 0xcbf2}
  for i = 1, #text do
    h[1] = xor_byte(h[1], string.byte(text, i))
    h = times_prime(h)
  end
  return h[1] + h[2] * 65536 + h[3] * 4294967296 + (h[4] % 32) * 281474976710656
end

function M.table_id(hands)
  local parts = {}
  for _, seat in ipairs(hands) do
    parts[#parts + 1] = seat.id .. "\n" .. seat.seed .. "\n"
  end
  local id = M.text_hash53(table.concat(parts))
  if id == 0 then return 1 end
  return id
end

-- ---------------------------------------------------------------- private tables

-- The code a player typed, as the server keeps it; nil and the reason when it cannot be one.
function M.read_code(text)
  if type(text) ~= "string" or #text > 64 then return nil, "not a code" end
  local code = string.upper(string.gsub(text, "[%s%-]", ""))
  if #code ~= M.CODE_LENGTH then return nil, "not six letters" end
  for i = 1, #code do
    if not string.find(M.CODE_ALPHABET, string.sub(code, i, i), 1, true) then
      return nil, "not a code's letters"
    end
  end
  return code
end

-- Six letters of the code alphabet drawn from the server's random UUIDs.
function M.draw_code()
  local hex = string.gsub(nk.uuid_v4(), "-", "")
  local digits = string.sub(hex, 1, 12) .. string.sub(hex, 18, 32)
  local code = {}
  for i = 1, M.CODE_LENGTH do
    local value = tonumber(string.sub(digits, i * 3 - 2, i * 3), 16) or 0
    local at = value % #M.CODE_ALPHABET + 1
    code[i] = string.sub(M.CODE_ALPHABET, at, at)
  end
  return table.concat(code)
end

-- ---------------------------------------------------------------- seeds

-- Eight letters and digits drawn from the server's random UUIDs.
function M.draw_seed()
  local hex = string.gsub(nk.uuid_v4(), "-", "")
  -- The version and variant digits (13 and 17) are not random.
  local digits = string.sub(hex, 1, 12) .. string.sub(hex, 18, 32)
  local seed = {}
  for i = 1, SEED_LENGTH do
    local value = tonumber(string.sub(digits, i * 3 - 2, i * 3), 16) or 0
    local at = value % #SEED_ALPHABET + 1
    seed[i] = string.sub(SEED_ALPHABET, at, at)
  end
  return table.concat(seed)
end

return M
