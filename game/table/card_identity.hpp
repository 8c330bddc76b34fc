// What a card is: its place in the deck grid and its seat, the colour, animal and value that this
// decodes to, the pictures that show it, and the rule that decides which pile it may be laid on.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/model/deck_size.hpp"
#include "game/model/enums.hpp"
#include "game/model/laying_rule.hpp"
#include "game/profile/game_settings.hpp"

namespace vorlin {

// The value record of one card, computed once from its identity.
struct CardValue {
  int x = 0;
  int y = 0;
  int array_num = 0;
  std::string color;
  std::string animal;
  int front_num = 0;
  std::string back_animal;
  std::string actual_string;

  // The record as a dictionary with the keys "x", "y", "array_num", "color", "animal",
  // "front_num", "back_animal" and "actual_string".
  nlohmann::json to_dict() const;

  bool operator==(const CardValue&) const = default;
};

// A card's identity: its column and row in the deck grid and the seat whose back it carries. Set
// once when the card is made; everything else about the card's face follows from it.
struct CardIdentity {
  static constexpr int X_IDX_LEN = DECK_COLUMNS;
  static constexpr int Y_IDX_LEN = DECK_ROWS;
  static constexpr std::array<std::string_view, 4> FRONT_COLORS{"blue", "green", "red", "yellow"};
  static constexpr std::array<std::string_view, 2> FRONT_ANIMAL{"dog", "cat"};
  static constexpr std::array<std::string_view, SEAT_COUNT> BACK_ANIMAL{"deer", "lotus", "swan",
                                                                        "rhino"};

  int curr_idx_x = 0;  // column, 0 to 4
  int curr_idx_y = 0;  // row, 0 to 7
  int back_idx = 1;    // seat number, 1 to 4

  constexpr bool is_valid() const {
    return curr_idx_x >= 0 && curr_idx_x < X_IDX_LEN && curr_idx_y >= 0 && curr_idx_y < Y_IDX_LEN &&
           back_idx >= 1 && back_idx <= int(BACK_ANIMAL.size());
  }

  // 0 to 39: the grid read column by column.
  constexpr int array_num() const { return curr_idx_x * Y_IDX_LEN + curr_idx_y; }
  constexpr int color_index() const { return array_num() / VALUES_PER_COLOR; }
  // Blue and red are dogs, green and yellow cats.
  constexpr int animal_index() const { return color_index() % 2; }
  constexpr int front_num() const { return array_num() % VALUES_PER_COLOR; }
  constexpr bool is_zero() const { return front_num() == 0; }

  // Names as in the value record. An identity outside the grid is a programming error (asserted);
  // where assertions are off it gives empty names rather than reading past the tables.
  std::string_view color() const;
  std::string_view animal() const;
  std::string_view back_animal_name() const;

  // "[x,y] = array_num is a color animal #front_num with back_animal".
  std::string actual_string() const;
  CardValue card_value() const;
  // What the card shows, as the laying rule reads it.
  model::CardFace face() const;

  // Packaged resources: "<palette's face folder>/<x>_<y>.png" and
  // "assets/images/card_backs/back_<n>.png".
  std::string face_image_path(CardPalette palette = CardPalette::STANDARD) const;
  std::string back_image_path() const;

  bool operator==(const CardIdentity&) const = default;
};

// The laying rule: may `card` go onto a pile of kind `pile_type` whose top card is `top` (none for
// an empty pile)? A card in one of its own flights whose motion is still running
// (`in_own_flight`) is refused everywhere. A kind outside PILE_TYPE is a programming error
// ("PILE_TYPE not implemented"); where assertions are off the answer is false.
bool can_lay(const CardIdentity& card, PILE_TYPE pile_type, const std::optional<CardIdentity>& top,
             bool in_own_flight);

}  // namespace vorlin
