// What the move manager needs of the table in group "game_map": ending the round for a seat.
#pragma once

#include <string_view>

namespace vorlin {

class Node;

class RoundOverListener {
 public:
  // The group the table joins, so that the move manager finds it.
  static constexpr std::string_view GROUP = "game_map";

  virtual ~RoundOverListener() = default;
  // Pauses the game at once and plays the round's end and tally; `seat` is the seat that
  // called it, or none when its score pile could not be found.
  virtual void round_over(Node* seat) = 0;
};

}  // namespace vorlin
