// The generator's three jobs: write every picture, check a folder of them, and lay them all
// out on one sheet for a person to look over.
#pragma once

#include <filesystem>

#include "tools/art/font.hpp"

namespace vorlin::art {

// Writes every picture under `resources` (creating assets/images/...). False if any failed.
bool write_all(const std::filesystem::path& resources, const Font& font);
// True when every picture exists under `resources`, decodes and has its size; portraits
// must also stand on one background colour that the seat recolouring can replace.
// Each problem is one line on standard error.
bool check_all(const std::filesystem::path& resources);
// All faces by colour and value, the backs, the portraits as drawn and as the seats would
// recolour them.
bool write_contact_sheet(const std::filesystem::path& file, const Font& font);

}  // namespace vorlin::art
