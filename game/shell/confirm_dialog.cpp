/*
 * Builds a modal question once, in the constructor, and from then on only shows, rewords, rescales
 * and hides it. ask() opens it and turns on per-frame processing, which follows the viewport. Both
 * buttons and Escape end in answer(), which closes the dialog and emits one of the two signals.
 */
#include "game/shell/confirm_dialog.hpp"

#include <algorithm>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin {

namespace {
constexpr Vec2 PANEL_SIZE{440, 210};
constexpr Vec2 BUTTON_SIZE{170, 48};
constexpr Vec2 BUTTON_MARGIN{34, 18};
// The height the screens are drawn for; the question grows and shrinks with the window as they
// do, and always fits across it.
constexpr double DESIGN_HEIGHT = 648.0;
// Kept free on the left and on the right of the panel, so process() takes it off the width twice.
constexpr double EDGE = 12.0;
}  // namespace

ConfirmDialog::ConfirmDialog(std::string name, std::string title, std::string text,
                             std::string yes_text, std::string no_text)
    : Control(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  // A question can come up in a paused game and must still take input there.
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  auto& backdrop = add<ui::ColorRect>("Backdrop", Color{0.0, 0.0, 0.0, 0.45});
  backdrop.place(ui::AnchorPreset::FULL_RECT);
  backdrop.set_mouse_filter(ui::MouseFilter::STOP);

  auto& panel = add<ui::Panel>("Panel");
  panel_ = &panel;
  panel.place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  panel.set_title(std::move(title));
  panel.set_title_visible(true);
  panel.set_mouse_filter(ui::MouseFilter::STOP);
  // Alpha is forced to 1, so the darkened scene does not show through the panel.
  panel.set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  message_ = &panel.add<ui::Label>("Message", std::move(text));
  message_->place(ui::AnchorPreset::FULL_RECT);
  message_->set_offsets(24, 16, -24, -76);
  message_->set_autowrap(true);
  message_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  btn_yes_ = &panel.add<ui::Button>("BtnYes", std::move(yes_text));
  btn_no_ = &panel.add<ui::Button>("BtnNo", std::move(no_text));
  // Needs the panel, the label and both buttons to exist already.
  fit(1.0);
  btn_yes_->pressed.connect(*this, [this] { answer(true); });
  btn_no_->pressed.connect(*this, [this] { answer(false); });
  hide();
}

// Works from the design sizes times `s`, not from the present layout, so repeated calls do not add
// up.
void ConfirmDialog::fit(double s) {
  scale_ = s;
  panel_->place(ui::AnchorPreset::CENTER, PANEL_SIZE * s);
  panel_->set_font_scale(s);
  message_->set_offsets(24 * s, 16 * s, -24 * s, -76 * s);
  message_->set_font_scale(s);
  btn_yes_->place(ui::AnchorPreset::BOTTOM_LEFT, BUTTON_SIZE * s, BUTTON_MARGIN * s);
  btn_no_->place(ui::AnchorPreset::BOTTOM_RIGHT, BUTTON_SIZE * s, BUTTON_MARGIN * s);
  btn_yes_->set_font_scale(s);
  btn_no_->set_font_scale(s);
}

void ConfirmDialog::process(double /*dt*/) {
  if (!visible()) return;
  const Vec2 viewport = get_tree().viewport_size();
  if (viewport.x <= 0.0 || viewport.y <= 0.0) return;
  const double across = (viewport.x - 2 * EDGE) / PANEL_SIZE.x;
  // The tighter direction decides. At 1280x720 the height gives 720 / 648 = 1.11 and the width
  // 1256 / 440 = 2.85, so the scale is 1.11.
  const double s = std::clamp(std::min(viewport.y / DESIGN_HEIGHT, across), 0.5, 2.5);
  if (s != scale_) fit(s);
}

void ConfirmDialog::ask() {
  show();
  // Only an open question follows the window.
  set_process(true);
  // Fits the panel now, so that it is not drawn at an old scale until the next frame.
  if (is_inside_tree()) process(0.0);
}

void ConfirmDialog::reword(std::string title, std::string text, std::string yes_text) {
  panel_->set_title(std::move(title));
  message_->set_text(std::move(text));
  btn_yes_->set_text(std::move(yes_text));
}

void ConfirmDialog::answer(bool yes) {
  // A second answer to a closed question does nothing.
  if (!visible()) return;
  // Closed before the signal goes out, so a handler may call ask() again and the new question
  // stays open.
  hide();
  set_process(false);
  (yes ? accepted : declined).emit();
}

void ConfirmDialog::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  answer(false);
}

}  // namespace vorlin
