// A horizontal slider over a range of reals. set_value() moves it quietly (code restoring a saved
// setting); drag() is the user's move: value_changed reports every new value while the slider
// is held, value_committed the value it was let go at.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class HSlider : public Control {
 public:
  explicit HSlider(std::string name = "HSlider", double min = 0.0, double max = 1.0);

  double min() const { return min_; }
  double max() const { return max_; }
  double value() const { return value_; }
  // Clamped into the range.
  void set_value(double value);
  // The text shown on the slider, with a printf conversion for the value ("%.0f %%").
  void set_format(std::string format) { format_ = std::move(format); }
  // What the shown text's number is: the value times this (100 shows a fraction as percent).
  void set_display_scale(double scale) { display_scale_ = scale; }

  // The user moves the slider and lets go: the value (clamped) is set, then value_changed and
  // value_committed report it. False when the slider takes no user input.
  bool drag(double value);

  Signal<double> value_changed;
  Signal<double> value_committed;

  // From the keyboard: left and right move the value by a twentieth of the range.
  bool focusable() const override { return true; }
  bool nudge(int direction) override {
    return drag(value_ + direction * (max_ - min_) / 20.0) || !accepts_user_input();
  }

  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  double min_;
  double max_;
  double value_;
  std::string format_ = "%.2f";
  double display_scale_ = 1.0;
};

}  // namespace vorlin::ui
