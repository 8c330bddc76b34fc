// The move record: every change of the table passes through one, and between peers it travels as
// a dictionary. Records are shared, not copied: the object queued is the one kept in the history.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/table/enums.hpp"

namespace vorlin {

struct MoveStamp;
using MoveStampRef = std::shared_ptr<MoveStamp>;

// A plain record; build one with designated initialisers in field order and hand it over as
// std::make_shared<MoveStamp>(MoveStamp{.client = ..., .move_type = ...}). Every field has an
// explicit initialiser, so that such a list may leave any of them out without a warning.
struct MoveStamp {
  // Time of day in UTC, whole seconds since midnight, set by the move manager (a simulated
  // table stamps its own clock, which runs past a day).
  std::int64_t timestamp = 0;
  // Client id of the seat whose move this is: the key of its history.
  std::string client{};
  // Object paths; empty when the move names no such card or pile.
  std::string card_path{};
  std::string from_pile_path{};
  std::string to_pile_path{};
  // Never filled; travels as an empty object.
  nlohmann::json properties = nlohmann::json::object();
  MoveType move_type = MoveType::PILE_MOVE;
  // Part of the opening: never sent to peers, since every peer deals every seat itself.
  bool is_beginning = false;
  // Cards a turn of the deal pile took, 1 to 3; 0 on every other record.
  int taken_amt = 0;
  // The record stands for taking back the move it describes.
  bool is_reverse = false;
  // Never changed; travels as 0.
  double delay = 0.0;
  // The seat's own count of the records it made, from 1: each seat's records are applied in
  // this order on every peer. 0 on opening records, which every peer makes itself.
  std::int64_t sequence = 0;
  // Online, the place the host gave the record in the table's one order of moves, from 1; 0
  // while the host has not placed it.
  std::int64_t log_position = 0;
  // Online, which deal the record belongs to (table_id_of the seats' seeds); 0 offline.
  std::int64_t table_id = 0;

  // The keys "ts", "c", "cp", "fpp", "tpp", "p", "mt", "ib", "ta", "ir", "d", "n", "g", "tb".
  nlohmann::json to_dict() const;

  // A new, independent record from a dictionary of the to_dict form, or nullptr when a key is
  // missing or carries a value of the wrong kind or outside its range; the reason is written to
  // standard error. Whole numbers may arrive written as reals (3.0). "n", "g" and "tb" may be
  // missing (older records), and read as 0. Never throws.
  static MoveStampRef from_dict(const nlohmann::json& d);

  bool operator==(const MoveStamp&) const = default;
};

}  // namespace vorlin
