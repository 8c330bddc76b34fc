// The real-time socket's JSON envelopes, read into records and written from them. Readers are
// lenient about what the server may vary (number or text for an op code, absent empty lists)
// and strict about the rest: nullopt for a message that does not have the expected shape.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/nakama/nakama_types.hpp"

namespace vorlin::nakama_messages {

UserPresence read_presence(const nlohmann::json& value);
std::optional<MatchmakerMatched> read_matchmaker_matched(const nlohmann::json& value);
std::optional<Match> read_match(const nlohmann::json& value);
std::optional<MatchData> read_match_data(const nlohmann::json& value);
std::optional<MatchPresenceEvent> read_presence_event(const nlohmann::json& value);
// {"code":N,"message":"..."}; an unreadable one still gives an error with the server's text.
NakamaError read_error(const nlohmann::json& value);

nlohmann::json write_matchmaker_add(const MatchmakerRequest& request);
// `to` names the members it goes to; empty, it goes to every other member.
nlohmann::json write_match_data_send(const std::string& match_id, std::int64_t op_code,
                                     std::string_view data, std::span<const UserPresence> to = {});

}  // namespace vorlin::nakama_messages
