// Draws the tree's 2D controls with Dear ImGui and answers which control lies under a point.
// The render helper calls draw_controls between ImGui::NewFrame() and ImGui::Render().
#pragma once

#include "engine/core/input_event.hpp"
#include "engine/core/math.hpp"

namespace vorlin {
class SceneTree;
}

namespace vorlin::ui {

class Control;

// One borderless ImGui window per visible control, in tree order (later controls on top), and
// the signals of what the user did, sent once the whole tree is drawn. Does nothing without a
// current ImGui context.
void draw_controls(SceneTree& tree);

// The topmost visible control at `point` (window pixels) that takes the pointer
// (MouseFilter::STOP), or nullptr: where a click goes, and whether the UI hides it from the table.
Control* control_at(const SceneTree& tree, Vec2 point);
// Whether a pointer event lands on such a control (false for events without a position).
bool ui_takes_pointer(const SceneTree& tree, const InputEvent& event);
// A click at `point` without a window: the control there gets click(). Answers the control when
// it acted on the click, nullptr otherwise.
Control* click_at(SceneTree& tree, Vec2 point);

}  // namespace vorlin::ui
