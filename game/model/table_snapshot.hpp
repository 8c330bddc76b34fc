// The whole table as a JSON document and back. Reading checks everything: a damaged or hostile
// snapshot is refused with its reason, and nothing is made of it.
//
// {"version": 1, "phase": "dealing" | "open" | "over", "caller": seat or null,
//  "piles": [[card, ...] x 40], "faces": "ud...", one letter per card (u up, d down),
//  "open": [zero pile, ...] in opening order,
//  "histories": [[[kind, card, from, to, taken], ...] x 4]}
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/model/table_state.hpp"

namespace vorlin::model {

inline constexpr int SNAPSHOT_VERSION = 1;
// Far above any real table (a whole round's snapshot is a few kilobytes); a longer text is
// refused before it is parsed.
inline constexpr std::size_t SNAPSHOT_MAX_BYTES = 256 * 1024;

nlohmann::json snapshot_of(const TableState& state);
std::string snapshot_text(const TableState& state);

// The state, or why the document is no snapshot of a sound table.
struct SnapshotReading {
  std::optional<TableState> state;
  std::string refusal;
};
SnapshotReading read_snapshot(const nlohmann::json& document);
// The same from bytes: any bytes at all, of any length, are answered without an exception.
SnapshotReading read_snapshot_text(std::string_view bytes);

}  // namespace vorlin::model
