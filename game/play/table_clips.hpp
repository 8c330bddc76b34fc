// The table's animation clips: "ready" and "go" greet the players while the decks are dealt,
// and "move_to_end" fades the round-end banner before the portraits line up.
#pragma once

#include <string_view>

namespace vorlin {

class ClipPlayer;
class Label3D;

namespace ui {
class Label;
}

namespace table_clips {
inline constexpr std::string_view READY = "ready";
inline constexpr std::string_view GO = "go";
inline constexpr std::string_view MOVE_TO_END = "move_to_end";
inline constexpr double READY_LENGTH = 2.2;
inline constexpr double GO_LENGTH = 1.2;
inline constexpr double MOVE_TO_END_LENGTH = 1.0;
}  // namespace table_clips

// Adds the three clips; `greeting` shows "Ready" and "Go!", `banner` is the round-end banner.
void add_table_clips(ClipPlayer& player, ui::Label& greeting, Label3D& banner);

}  // namespace vorlin
