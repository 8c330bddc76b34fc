// The seat animals on the card backs, as silhouettes in one colour with a few lines of a
// second colour for the details. Drawn around (0, 0), about 100 units from centre to edge.
#pragma once

#include "tools/art/pen.hpp"

namespace vorlin::art {

struct SilhouetteColours {
  Rgba body;
  Rgba detail;  // lines cut into the body; usually the colour behind it
  Rgba accent;  // the swan's beak
};

void draw_deer(const Pen& pen, const SilhouetteColours& colours);
void draw_lotus(const Pen& pen, const SilhouetteColours& colours);
void draw_swan(const Pen& pen, const SilhouetteColours& colours);
void draw_rhino(const Pen& pen, const SilhouetteColours& colours);

}  // namespace vorlin::art
