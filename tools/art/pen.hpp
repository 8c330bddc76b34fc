// Draws shapes given in a drawing's own coordinates onto a canvas through a frame, so one
// drawing can be placed at any size, position, turn or mirror.
#pragma once

#include "tools/art/canvas.hpp"

namespace vorlin::art {

class Pen {
 public:
  Pen(Canvas& canvas, Frame frame) : canvas_(&canvas), frame_(frame) {}

  // A pen for a sub-drawing whose origin sits at `offset` in this pen's coordinates.
  Pen nested(Vec offset, double scale, double angle = 0.0) const {
    return Pen(*canvas_, frame_.then_inner(offset, scale, angle));
  }

  Pen mirrored() const { return Pen(*canvas_, frame_.mirrored()); }

  Shape place(const Shape& local) const { return transformed(local, frame_); }
  Paint place(const Paint& local) const {
    return [local, frame = frame_](Vec p) { return local(frame.inverse(p)); };
  }

  // Softness is in picture pixels, so edges stay crisp at any scale.
  void fill(const Shape& s, Rgba c, double softness = 1.0) const {
    canvas_->fill(place(s), c, softness);
  }
  void fill(const Shape& s, const Paint& p, double softness = 1.0) const {
    canvas_->fill(place(s), place(p), softness);
  }
  // Filled, then outlined with `ink` of `width` drawing units centred on the edge.
  void inked(const Shape& s, Rgba c, Rgba ink, double width) const {
    inked(s, solid(c), ink, width);
  }
  void inked(const Shape& s, const Paint& p, Rgba ink, double width) const {
    const Shape placed = place(s);
    canvas_->fill(placed, place(p));
    canvas_->fill(outline(placed, width * frame_.scale()), ink);
  }
  void line(Contour points, double width, Rgba c) const {
    fill(polyline(std::move(points), width), c);
  }

  Canvas& canvas() const { return *canvas_; }
  const Frame& frame() const { return frame_; }

 private:
  Canvas* canvas_;
  Frame frame_;
};

}  // namespace vorlin::art
