// The dog and the cat that the card faces show: a detailed head for the centre and a plain
// silhouette for the corner indices. Drawn around (0, 0), about 100 units from centre to edge.
#pragma once

#include "tools/art/pen.hpp"

namespace vorlin::art {

void draw_dog_head(const Pen& pen);
void draw_cat_head(const Pen& pen);

// Small two-colour marks for the corner indices, about 50 units from centre to edge.
void draw_dog_icon(const Pen& pen, Rgba body, Rgba detail);
void draw_cat_icon(const Pen& pen, Rgba body, Rgba detail);

}  // namespace vorlin::art
