// The size of a seat's deck and of the whole table's card stock. A deck is a grid of five
// columns and eight rows, read column by column into four colours of the values 0 to 9.
#pragma once

#include "game/seats.hpp"

namespace vorlin {

inline constexpr int DECK_COLUMNS = 5;
inline constexpr int DECK_ROWS = 8;
inline constexpr int CARDS_PER_DECK = DECK_COLUMNS * DECK_ROWS;
// The values 0 to 9 of one colour.
inline constexpr int VALUES_PER_COLOR = 10;
inline constexpr int ZEROS_PER_DECK = CARDS_PER_DECK / VALUES_PER_COLOR;
inline constexpr int TABLE_CARD_COUNT = SEAT_COUNT * CARDS_PER_DECK;
// The most cards one turn of the deal pile takes.
inline constexpr int CARDS_PER_DEAL = 3;

}  // namespace vorlin
