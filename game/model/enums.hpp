// The kinds of pile and of move, with the fixed integer values they carry between peers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlin {

enum class PILE_TYPE : int { WOOD = 0, SCORE = 1, ZERO = 2, DEAL = 3, PLAY = 4 };

// Taking a move back is the flag `is_reverse` on a record of the move's own type, so no record is
// built with REVERSE; the value is kept because peers number the kinds with it in place.
enum class MoveType : int {
  PILE_MOVE = 0,
  CENTER_ZERO = 1,
  DEAL = 2,
  REV_DEAL = 3,
  POP_TOP = 4,
  REVERSE = 5,
  ROUND_OVER = 6,
  NONE = 7,
};

constexpr int to_int(PILE_TYPE type) {
  return static_cast<int>(type);
}
constexpr int to_int(MoveType type) {
  return static_cast<int>(type);
}

// Integers arrive from other peers and from scene descriptions; anything outside the kinds is
// refused rather than cast into an enumerator that does not exist.
constexpr std::optional<PILE_TYPE> pile_type_from_int(std::int64_t value) {
  if (value < to_int(PILE_TYPE::WOOD) || value > to_int(PILE_TYPE::PLAY)) return std::nullopt;
  return static_cast<PILE_TYPE>(value);
}

constexpr std::optional<MoveType> move_type_from_int(std::int64_t value) {
  if (value < to_int(MoveType::PILE_MOVE) || value > to_int(MoveType::NONE)) return std::nullopt;
  return static_cast<MoveType>(value);
}

// Enumerator names, for log lines; "?" for a value outside the kinds.
constexpr std::string_view to_string(PILE_TYPE type) {
  switch (type) {
    case PILE_TYPE::WOOD:
      return "WOOD";
    case PILE_TYPE::SCORE:
      return "SCORE";
    case PILE_TYPE::ZERO:
      return "ZERO";
    case PILE_TYPE::DEAL:
      return "DEAL";
    case PILE_TYPE::PLAY:
      return "PLAY";
  }
  return "?";
}

constexpr std::string_view to_string(MoveType type) {
  switch (type) {
    case MoveType::PILE_MOVE:
      return "PILE_MOVE";
    case MoveType::CENTER_ZERO:
      return "CENTER_ZERO";
    case MoveType::DEAL:
      return "DEAL";
    case MoveType::REV_DEAL:
      return "REV_DEAL";
    case MoveType::POP_TOP:
      return "POP_TOP";
    case MoveType::REVERSE:
      return "REVERSE";
    case MoveType::ROUND_OVER:
      return "ROUND_OVER";
    case MoveType::NONE:
      return "NONE";
  }
  return "?";
}

}  // namespace vorlin
