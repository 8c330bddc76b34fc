-- The game server's side of Vorlin: loaded by Nakama at start (all *.lua files of the modules
-- folder). It registers the matchmaker hook that gives matched players an authoritative match
-- (vorlin_match.lua), and the remote call through which a game finds out which server it has.

local nk = require("nakama")
local wire = require("vorlin_wire")

-- Only players whose game asks for it ("authority" = "server") get the authoritative match;
-- games that speak the relayed protocol still meet in a relayed one.
local function wants_server_authority(matched_users)
  for _, user in ipairs(matched_users) do
    local properties = user.properties or {}
    if properties.authority ~= "server" then return false end
  end
  return true
end

local function matchmaker_matched(context, matched_users)
  if not wants_server_authority(matched_users) then return nil end
  local expected = {}
  for _, user in ipairs(matched_users) do expected[#expected + 1] = user.presence.user_id end
  return nk.match_create("vorlin_match", {expected = expected})
end

local function server_info(context, payload)
  return nk.json_encode({name = wire.NAME, version = wire.VERSION, protocol = wire.PROTOCOL})
end

nk.register_matchmaker_matched(matchmaker_matched)
nk.register_rpc(server_info, "vorlin_server_info")
