// The soft shadow a rounded box casts on what lies behind it, drawn in one pass: a band of
// triangles whose darkness fades to nothing across the spread. Blended pixels are what a software
// rasteriser spends its time on, so every shadow pixel is shaded once, and under a box that hides
// it the shadow leaves out what cannot show.
#pragma once

#include "engine/core/color.hpp"
#include "engine/ui/rect2.hpp"

struct ImDrawList;

namespace vorlin::ui {

struct DropShadow {
  Rect2 box;                  // the box that casts the shadow
  double radius = 0.0;        // the box's corner radius
  double drop = 0.0;          // how far below the box the shadow falls
  double spread = 0.0;        // how far beyond its edge the shadow fades out
  Color color;                // the darkest shade, under the edge of the box
  bool box_hides_it = false;  // the box is opaque: nothing under its middle can show
};

// Appends the shadow's triangles to `draw_list` (its clip rect applies).
void add_drop_shadow(ImDrawList& draw_list, const DropShadow& shadow);

}  // namespace vorlin::ui
