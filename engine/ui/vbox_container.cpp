/*
 * Answers for one child at a time: child_rect lists the visible child controls, measures them all,
 * then walks down to the one asked for. It stores no layout, so each call works from the children
 * as they are then.
 */
#include "engine/ui/vbox_container.hpp"

#include <algorithm>
#include <vector>

namespace vorlin::ui {

namespace {

// The height a child asks for: its offsets' height (anchors do not count, the box decides where
// it goes), never below its minimum.
double wanted_height(const Control& c) {
  return std::max(c.rect_in(Rect2{}).size.y, c.custom_minimum_size().y);
}

}  // namespace

VBoxContainer::VBoxContainer(std::string name) : Control(std::move(name)) {}

Rect2 VBoxContainer::child_rect(const Control& child, const Rect2& own) const {
  const Rect2 area = content_rect(own);
  std::vector<const Control*> rows;
  for (const auto& n : children()) {
    const auto* c = dynamic_cast<const Control*>(n.get());
    if (c && c->visible()) rows.push_back(c);
  }
  // A hidden child gets an empty rect; past this check there is at least one row, so size() - 1
  // cannot wrap around.
  if (std::find(rows.begin(), rows.end(), &child) == rows.end()) return {area.position, {}};

  double used = separation_ * static_cast<double>(rows.size() - 1);
  int expanders = 0;
  for (const Control* c : rows) {
    used += wanted_height(*c);
    expanders += c->v_expand() ? 1 : 0;
  }
  const double spare = std::max(0.0, area.size.y - used);
  // In a height of 200, rows wanting 40 and 52 with a gap of 8 leave 100 spare: 50 each if both
  // expand.
  const double extra = expanders > 0 ? spare / expanders : 0.0;
  double y = area.position.y;
  if (expanders == 0 && alignment_ == BoxAlignment::CENTER) y += spare * 0.5;
  if (expanders == 0 && alignment_ == BoxAlignment::END) y += spare;

  for (const Control* c : rows) {
    const double h = wanted_height(*c) + (c->v_expand() ? extra : 0.0);
    if (c == &child) {
      const double w = std::max(area.size.x, c->custom_minimum_size().x);
      return {{area.position.x, y}, {w, h}};
    }
    y += h + separation_;
  }
  return {area.position, {}};
}

}  // namespace vorlin::ui
