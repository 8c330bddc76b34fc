// The program's icon for the desktop's menus: a fan of three of the game's own cards, two
// backs behind a face, drawn anew at every size so that small icons stay sharp.
#pragma once

#include <filesystem>

#include "tools/art/canvas.hpp"
#include "tools/art/font.hpp"

namespace vorlin::art {

// The sizes of the hicolor theme the icon is written at.
inline constexpr int kIconSizes[] = {48, 128, 256};

// A square picture `size` pixels wide, transparent around the fan.
Canvas draw_icon(int size, const Font& font);

// Writes `theme`/SIZExSIZE/apps/vorlin.png for every size. False if any failed.
bool write_icons(const std::filesystem::path& theme, const Font& font);

}  // namespace vorlin::art
