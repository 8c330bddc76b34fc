#include "game/shell/confirm_dialog.hpp"

#include "engine/core/input_event.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin {

namespace {
constexpr Vec2 PANEL_SIZE{440, 210};
constexpr Vec2 BUTTON_SIZE{170, 48};
}  // namespace

ConfirmDialog::ConfirmDialog(std::string name, std::string title, std::string text,
                             std::string yes_text, std::string no_text)
    : Control(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  auto& backdrop = add<ui::ColorRect>("Backdrop", Color{0.0, 0.0, 0.0, 0.45});
  backdrop.place(ui::AnchorPreset::FULL_RECT);
  backdrop.set_mouse_filter(ui::MouseFilter::STOP);

  auto& panel = add<ui::Panel>("Panel");
  panel.place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  panel.set_title(std::move(title));
  panel.set_title_visible(true);
  panel.set_mouse_filter(ui::MouseFilter::STOP);
  panel.set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  message_ = &panel.add<ui::Label>("Message", std::move(text));
  message_->place(ui::AnchorPreset::FULL_RECT);
  message_->set_offsets(24, 16, -24, -76);
  message_->set_autowrap(true);
  message_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  btn_yes_ = &panel.add<ui::Button>("BtnYes", std::move(yes_text));
  btn_yes_->place(ui::AnchorPreset::BOTTOM_LEFT, BUTTON_SIZE, {34, 18});
  btn_no_ = &panel.add<ui::Button>("BtnNo", std::move(no_text));
  btn_no_->place(ui::AnchorPreset::BOTTOM_RIGHT, BUTTON_SIZE, {34, 18});
  btn_yes_->pressed.connect(*this, [this] { answer(true); });
  btn_no_->pressed.connect(*this, [this] { answer(false); });
  hide();
}

void ConfirmDialog::ask() {
  show();
}

void ConfirmDialog::answer(bool yes) {
  if (!visible()) return;
  hide();
  (yes ? accepted : declined).emit();
}

void ConfirmDialog::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  answer(false);
}

}  // namespace vorlin
