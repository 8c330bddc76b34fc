// The table's way to the settings and to the rules: a "Settings" entry in the pause menu that
// opens the settings panel over the paused table, and the "How to play" screen that a player's
// first table shows by itself.
#pragma once

#include "game/profile/game_settings.hpp"

namespace vorlin {

class CpuSeats;
class Node;

namespace ui {
class Button;
class Control;
class Panel;
class VBoxContainer;
}  // namespace ui

// Adds "Settings" and "How to play" at the end of the pause menu's button list (the menu grows
// to hold them) and the panels they open to `table`; add it after the table's own keys, so that
// Escape closes the panel before it reaches the pause menu. While a panel is open the pause menu
// steps aside; closing it brings the menu back, the game still paused. A new CPU speed chosen there
// applies to the table's opponents at once, a new card palette to its cards. `pause` is the table's
// Pause button, which the open panels give way to.
void add_pause_menu_settings(Node& table, ui::Button& pause, ui::Panel& pause_menu,
                             ui::VBoxContainer& buttons, CpuSeats& cpus);

// Turns every card under `node` to `palette`'s faces.
void show_card_palette(Node& node, CardPalette palette);

// At the first offline table a player ever opens, shows "How to play" over it; the game stands
// still while the player reads (from the end of the opening wipe until the panel is closed). An
// online table never opens it by itself, since its race cannot wait.
void show_help_at_first_table(Node& table);

}  // namespace vorlin
