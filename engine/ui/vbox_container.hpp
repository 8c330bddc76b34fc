// A vertical list: lays its visible child controls out top to bottom across its full width, each
// at its own height (set by place() or set_size(), at least its minimum size), with a gap
// between them; children marked v_expand share the height left over.
#pragma once

#include <string>

#include "engine/ui/control.hpp"

namespace vorlin::ui {

enum class BoxAlignment { BEGIN, CENTER, END };

class VBoxContainer : public Control {
 public:
  explicit VBoxContainer(std::string name = "VBoxContainer");

  double separation() const { return separation_; }
  void set_separation(double pixels) { separation_ = pixels; }
  // Where the children sit when they do not fill the height and none expands.
  BoxAlignment alignment() const { return alignment_; }
  void set_alignment(BoxAlignment alignment) { alignment_ = alignment; }

  Rect2 child_rect(const Control& child, const Rect2& own) const override;

 private:
  double separation_ = 8.0;
  BoxAlignment alignment_ = BoxAlignment::BEGIN;
};

}  // namespace vorlin::ui
