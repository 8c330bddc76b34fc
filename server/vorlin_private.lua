-- Private tables: a player asks for a table of their own and is given a short code; the friends
-- they tell it join by that code. The table is the same authoritative match as a matched one
-- (vorlin_match.lua), made with the creator and no one else expected; the match itself decides
-- whom the code lets in. A code names its match in the server's storage until the match ends.
-- Both calls answer JSON: the table's "match_id" and "code", or an "error" to show as it stands.

local nk = require("nakama")
local wire = require("vorlin_wire")

local CODE_TRIES = 8

local function answer(body)
  return nk.json_encode(body)
end

local function refuse(reason)
  return answer({error = reason})
end

local function stored_match(code)
  local ok, objects = pcall(nk.storage_read, {{collection = wire.CODES, key = code}})
  if not ok or type(objects) ~= "table" or not objects[1] then return nil end
  local value = objects[1].value
  return type(value) == "table" and type(value.match_id) == "string" and value.match_id or nil
end

local function forget_code(code)
  pcall(nk.storage_delete, {{collection = wire.CODES, key = code}})
end

-- Whether the match is still running: a signal to an ended match fails.
local function signal(match_id, body)
  local ok, reply = pcall(nk.match_signal, match_id, nk.json_encode(body))
  if not ok then return nil end
  return reply or ""
end

-- A code no running table holds.
local function free_code()
  for _ = 1, CODE_TRIES do
    local code = wire.draw_code()
    local match_id = stored_match(code)
    if not match_id or not signal(match_id, {ask = "alive"}) then return code end
  end
  return nil
end

-- The table this player made that still waits for its start, if any: asking again gives the
-- same table, so one player holds at most one waiting table however often they ask.
local function waiting_table_of(user_id)
  local ok, objects = pcall(nk.storage_read, {{collection = wire.CODES, key = "by " .. user_id}})
  if not ok or type(objects) ~= "table" or not objects[1] then return nil end
  local code = type(objects[1].value) == "table" and objects[1].value.code
  if type(code) ~= "string" then return nil end
  local match_id = stored_match(code)
  if match_id and signal(match_id, {ask = "waiting"}) == "yes" then return code, match_id end
  return nil
end

local function create(context, payload)
  local user_id = context.user_id
  if type(user_id) ~= "string" or user_id == "" then
    return refuse("Sign in to make a private table.")
  end
  local held_code, held_match = waiting_table_of(user_id)
  if held_code then return answer({match_id = held_match, code = held_code}) end
  local code = free_code()
  if not code then return refuse("No table code is free just now; try again.") end
  local ok, match_id = pcall(nk.match_create, "vorlin_match",
                             {private = true, code = code, creator = user_id})
  if not ok or type(match_id) ~= "string" then
    nk.logger_error("vorlin: a private table could not be made: " .. tostring(match_id))
    return refuse("The server could not make a table just now; try again.")
  end
  local written = pcall(nk.storage_write, {{
    collection = wire.CODES, key = code, value = {match_id = match_id},
    permission_read = 0, permission_write = 0,
  }, {
    collection = wire.CODES, key = "by " .. user_id, value = {code = code},
    permission_read = 0, permission_write = 0,
  }})
  if not written then
    signal(match_id, {ask = "close"})
    return refuse("The server could not make a table just now; try again.")
  end
  nk.logger_info(string.format("vorlin: private table %s made by %s", code, user_id))
  return answer({match_id = match_id, code = code})
end

local function join(context, payload)
  local user_id = context.user_id
  if type(user_id) ~= "string" or user_id == "" then
    return refuse("Sign in to join a private table.")
  end
  local body = wire.decode_object(payload)
  local code = body and wire.read_code(body.code)
  if not code then
    return refuse("That is not a table code: a code is six letters, such as KXPRWM.")
  end
  local match_id = stored_match(code)
  if not match_id then return refuse("No table has the code " .. code .. ".") end
  local reply = signal(match_id, {ask = "admit", user_id = user_id})
  if not reply then
    forget_code(code)
    return refuse("The code " .. code .. " has expired: its table has ended.")
  end
  if reply ~= "" then return refuse(reply) end
  return answer({match_id = match_id, code = code})
end

nk.register_rpc(create, "vorlin_private_create")
nk.register_rpc(join, "vorlin_private_join")

return {}
