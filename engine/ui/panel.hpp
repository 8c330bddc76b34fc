// A rounded background box that groups controls; its children are laid out inside it (below the
// title strip when the title is shown).
#pragma once

#include <optional>
#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/game_style.hpp"

namespace vorlin::ui {

class Panel : public Control {
 public:
  static constexpr double TITLE_HEIGHT = 40.0;

  explicit Panel(std::string name = "Panel");

  const Color& color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  double corner_radius() const { return corner_radius_; }
  void set_corner_radius(double radius) { corner_radius_ = radius; }
  // A thin outline; none draws no outline.
  const std::optional<Color>& border() const { return border_; }
  void set_border(std::optional<Color> color) { border_ = color; }
  const std::string& title() const { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }
  bool title_visible() const { return title_visible_; }
  void set_title_visible(bool visible) { title_visible_ = visible; }
  // A soft drop shadow under the box (on by default).
  bool shadow() const { return shadow_; }
  void set_shadow(bool shadow) { shadow_ = shadow; }

  Rect2 content_rect(const Rect2& own) const override;
  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  void draw_shadow(const Rect2& rect, Vec2 viewport) const;

  Color color_ = palette::PANEL;
  double corner_radius_ = 14.0;
  std::optional<Color> border_ = palette::PANEL_BORDER;
  std::string title_;
  bool title_visible_ = false;
  bool shadow_ = true;
};

}  // namespace vorlin::ui
