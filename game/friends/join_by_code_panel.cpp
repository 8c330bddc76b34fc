/*
 * Lets the player type or paste a table code and asks a PrivateTable to join with it. Requests go
 * out through join(), and answers come back through the table's `changed` signal, which redraws
 * the message and, once the table is in its waiting phase, hides the panel and raises `joined`.
 * open() must come first, since without a table join() does nothing. `asking_` mirrors the table's
 * state and, with the typed text, decides whether Join can be pressed.
 */
#include "game/friends/join_by_code_panel.hpp"

#include <algorithm>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/friends/clipboard.hpp"
#include "game/friends/table_code.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{560, 300};
constexpr double DESIGN_HEIGHT = 648.0;
constexpr double MARGIN = 12.0;
constexpr double SIDE = 28.0;
constexpr Vec2 BUTTON_SIZE{180, 46};
// Room for a code typed with spaces or dashes between its letters.
constexpr std::size_t LONGEST_TYPED = 12;

}  // namespace

JoinByCodePanel::JoinByCodePanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  set_title("Join by code");
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  set_process_input(true);
  set_process(true);
  build();
  hide();
}

void JoinByCodePanel::build() {
  lbl_hint_ = &add<ui::Label>("LblHint", "Type the six letters your friend's table shows:");
  lbl_hint_->set_color(ui::palette::TEXT_MUTED);
  lbl_hint_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  edit_code_ = &add<ui::LineEdit>("EditCode");
  edit_code_->set_placeholder("KXPRWM");
  edit_code_->set_max_length(LONGEST_TYPED);
  btn_paste_ = &add<ui::Button>("BtnPaste", "Paste");
  lbl_error_ = &add<ui::Label>("LblError", "");
  lbl_error_->set_autowrap(true);
  lbl_error_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  btn_back_ = &add<ui::Button>("BtnBack", "Back");
  btn_join_ = &add<ui::Button>("BtnJoin", "Join");
  // An edit makes the old message stale, so it is cleared and the button is judged again from the
  // new text.
  edit_code_->text_changed.connect(*this, [this](const std::string&) {
    lbl_error_->set_text("");
    update_join_button();
  });
  edit_code_->text_entered.connect(*this, [this](const std::string&) { join(); });
  btn_paste_->pressed.connect(*this, [this] {
    const std::string text = clipboard_text();
    if (text.empty()) return;
    // Text set from here is cut to the field's own limit, so a long clipboard leaves its first 12
    // bytes.
    edit_code_->set_text(text.substr(0, LONGEST_TYPED));
    lbl_error_->set_text("");
    update_join_button();
  });
  btn_join_->pressed.connect(*this, [this] { join(); });
  btn_back_->pressed.connect(*this, [this] { close(); });
}

void JoinByCodePanel::open(PrivateTable& table) {
  table_ = &table;
  // A fresh Lifetime ends the connection made by an earlier open(), so reopening does not leave
  // two handlers answering one change.
  watching_ = std::make_unique<Lifetime>();
  table.changed.connect(*watching_, [this] {
    if (!table_ || !visible()) return;  // joined already: the waiting room follows the table
    show_view(table_->view());
    if (table_->phase() == PrivateTable::Phase::WAITING) {
      // Hidden before `joined` is raised, so listeners find the panel gone and later changes of
      // the table stop at the visible() check above.
      hide();
      joined.emit();
    }
  });
  edit_code_->clear();
  lbl_error_->set_text("");
  asking_ = false;
  update_join_button();
  show();
  edit_code_->grab_focus();
  if (is_inside_tree()) fit(get_tree().viewport_size());
}

void JoinByCodePanel::join() {
  // Enter reaches this even while the button is disabled, so a request under way has to be checked
  // for here too.
  if (!table_ || asking_) return;
  if (!read_table_code(edit_code_->text())) {
    lbl_error_->set_text("That is not a table code: a code is six letters, such as KXPRWM.");
    lbl_error_->set_color(Color::hex("ff8a80"));
    return;
  }
  // The text goes on as typed; read_table_code() above serves just as a test, and its result is
  // not kept.
  table_->join(edit_code_->text());
}

void JoinByCodePanel::show_view(const PrivateTableView& view) {
  asking_ = view.asking;
  if (view.asking) {
    lbl_error_->set_text("Looking for the table...");
    lbl_error_->set_color(ui::palette::TEXT_MUTED);
  } else {
    lbl_error_->set_text(view.error);
    lbl_error_->set_color(Color::hex("ff8a80"));
  }
  update_join_button();
}

void JoinByCodePanel::update_join_button() {
  btn_join_->set_disabled(asking_ || !read_table_code(edit_code_->text()));
}

// Ends the connection before the table is forgotten, and raises `closed` last, when a listener may
// already open the panel again.
void JoinByCodePanel::close() {
  watching_.reset();
  table_ = nullptr;
  hide();
  closed.emit();
}

void JoinByCodePanel::fit(Vec2 viewport) {
  // process() calls this while the panel is visible, so an unchanged viewport must cost nothing.
  if (viewport == fitted_viewport_) return;
  fitted_viewport_ = viewport;
  const double room = std::min((viewport.x - 2 * MARGIN) / PANEL_SIZE.x,
                               (viewport.y - 2 * MARGIN) / PANEL_SIZE.y);
  // The scale follows the viewport's shorter side but never exceeds the room inside the margins,
  // unless the lower bound of 0.3 applies. At 1920x1080 the room allows 3.39 and the height gives
  // 1080 / 648 = 1.67, so the panel is about 933x500.
  const double s = std::clamp(std::min(room, std::min(viewport.x, viewport.y) / DESIGN_HEIGHT),
                              0.3, 2.0);
  place(ui::AnchorPreset::CENTER, PANEL_SIZE * s);
  set_font_scale(s);
  auto at = [s](ui::Control& c, double x, double y, double w, double h, double font = 1.0) {
    c.place(ui::AnchorPreset::TOP_LEFT, Vec2{w, h} * s, Vec2{x, y} * s);
    c.set_font_scale(s * font);
  };
  const double width = PANEL_SIZE.x - 2 * SIDE;
  at(*lbl_hint_, SIDE, 16, width, 30);
  // In unscaled units the field runs from 28 to 402 and Paste from 416 to 532, a gap of 14. Paste
  // is 10 lower in height and starts 5 further down, so both are centred at 82.
  at(*edit_code_, SIDE, 54, width - 130, 56, 1.6);
  at(*btn_paste_, PANEL_SIZE.x - SIDE - 116, 59, 116, 46);
  at(*lbl_error_, SIDE, 120, width, 60);
  btn_back_->place(ui::AnchorPreset::BOTTOM_LEFT, BUTTON_SIZE * s, Vec2{SIDE, 18} * s);
  btn_back_->set_font_scale(s);
  btn_join_->place(ui::AnchorPreset::BOTTOM_RIGHT, BUTTON_SIZE * s, Vec2{SIDE, 18} * s);
  btn_join_->set_font_scale(s);
}

void JoinByCodePanel::process(double /*dt*/) {
  if (visible()) fit(get_tree().viewport_size());
}

void JoinByCodePanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // Key repeats are ignored, so an Escape held down since before the panel opened does not close
  // it.
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  close();
}

}  // namespace vorlin
