// Builds outlines from straight and curved pieces and flattens them into point lists, for
// polygons, polylines and font glyphs.
#pragma once

#include <vector>

#include "tools/art/shape.hpp"

namespace vorlin::art {

class Path {
 public:
  Path& move_to(Vec p);
  Path& line_to(Vec p);
  Path& quad_to(Vec control, Vec end);
  Path& cubic_to(Vec c1, Vec c2, Vec end);
  // Ends the current piece; the polygon closes it back to its start on its own.
  Path& close();

  // Finished pieces plus the open one.
  std::vector<Contour> contours() const;
  // All pieces as one closed region (non-zero winding).
  Shape fill() const;
  // The open piece(s) drawn as lines of the given width.
  Shape stroke(double width) const;

 private:
  std::vector<Contour> done_;
  Contour current_;
};

}  // namespace vorlin::art
