/*
 * Builds the table's on-screen controls once, in the constructor, and later changes their text,
 * visibility and size. Button presses, Escape and sideways swipes reach the table through the
 * callbacks in actions_. Placement goes through layout_, either as a fixed place or as an on_scale
 * callback where the size has to be worked out. Nodes set to ProcessMode::ALWAYS keep working
 * while the game is paused, which the pause menu and the results panel depend on. The pause menu's
 * height follows from its visible buttons, so code that shows or hides one must size the menu
 * again.
 */
#include "game/play/table_hud.hpp"

#include <algorithm>
#include <chrono>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/time/waits.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seat_badges.hpp"
#include "game/play/table_settings.hpp"
#include "game/presentation/swipe_detector.hpp"
#include "game/shell/clock_text.hpp"

namespace vorlin {

namespace {

// Escape opens and closes the pause menu, also while the game is paused.
class PauseKey : public Node {
 public:
  explicit PauseKey(std::function<void()> on_escape)
      : Node("PauseKey"), on_escape_(std::move(on_escape)) {
    // In the default mode Escape could open the menu but not close it again once the game is
    // paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
  }
  void input(InputEvent& event) override {
    const auto* key = event.as<KeyEvent>();
    // A held key sends echoes, which would flip the menu open and shut, so just the first press
    // counts.
    if (!key || !key->pressed || key->echo || key->key_name != "Escape") return;
    event.set_handled();
    on_escape_();
  }

 private:
  std::function<void()> on_escape_;
};

// On a touch screen a sideways swipe at the tally moves between the results panel and the
// tally's own columns under it.
class TallySwipe : public Node {
 public:
  explicit TallySwipe(std::function<void()> on_sideways)
      : Node("TallySwipe"), on_sideways_(std::move(on_sideways)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
  }
  void input(InputEvent& event) override {
    const auto* swipe = event.as<InputEventSwipe>();
    // A swipe straight up or down is left for other nodes. One with a sideways part is taken here,
    // even when the callback then finds no tally to uncover.
    if (!swipe || swipe->direction.x == 0.0) return;
    event.set_handled();
    on_sideways_();
  }

 private:
  std::function<void()> on_sideways_;
};

// The time of day goes on while the game stands still (the pause menu, the tally): once a
// second, woken by a timer that runs while paused, so a still table can rest in between. The
// table's own frame moves both clocks while it plays; only a tree that draws shows them.
class TimeOfDayTicker : public Node {
 public:
  explicit TimeOfDayTicker(ui::Label& time_of_day)
      : Node("TimeOfDayTicker"), time_of_day_(time_of_day) {
    set_process_mode(ProcessMode::ALWAYS);
  }
  void ready() override { tick(); }

 private:
  Task tick() {
    for (;;) {
      using namespace std::chrono;
      const auto into_second =
          duration_cast<milliseconds>(system_clock::now().time_since_epoch()) % 1000;
      // At 250 ms into the second the wait is 0.75 s plus 0.01 s, so it ends just after the second
      // changes and not a moment before, when the old time would still be read. Working the wait
      // out afresh each round keeps small delays from adding up.
      TimerAwait next = wait_seconds(*this, (1000 - into_second.count()) / 1000.0 + 0.01, true);
      co_await next;
      SceneTree& tree = get_tree();
      // The test comes after the wait, so the loop still sleeps until the next second while the
      // game plays or nothing is drawn.
      if (!tree.is_paused() || !tree.frame_hooks()) continue;
      std::string text = time_of_day_text();
      if (text != time_of_day_.text()) time_of_day_.set_text(std::move(text));
    }
  }

  ui::Label& time_of_day_;
};

ui::Label& add_badge(HudLayout& layout, ui::Control& parent, const char* name, Vec2 margin) {
  auto& label = parent.add<ui::Label>(name);
  // Badges are 34 high: the clock at 16 ends at 50 and the one at 56 ends at 90, within the 96
  // that messages_top keeps free for them.
  layout.place(label, ui::AnchorPreset::TOP_LEFT, {220, 34}, margin, 1.1);
  label.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  label.set_background(Color{0.0, 0.0, 0.0, 0.55});
  label.set_shadow(true);
  return label;
}

}  // namespace

TableHud::TableHud(Node3D& table, CpuSeats& cpus, Actions actions)
    : table_(table), actions_(std::move(actions)) {
  // Runs once actions_ is filled and the pointers are initialised. The callbacks it registers
  // capture `this`, so the object must stay at the address where it was built.
  build(table, cpus);
}

void TableHud::build(Node3D& table, CpuSeats& cpus) {
  auto& hud = table.add<ui::Control>("Hud");
  // Set first because build_pause_menu adds its panel through hud_. That call also hands on
  // btn_pause_, so it has to come after the Pause button is made.
  hud_ = &hud;
  hud.place(ui::AnchorPreset::FULL_RECT);
  current_time_label_ = &add_badge(layout_, hud, "CurrentTimeLabel", {16, 16});
  elapsed_time_label_ = &add_badge(layout_, hud, "ElapsedTimeLabel", {16, 56});
  // Writes to both clock labels, so it must follow their creation.
  show_clocks(0.0);
  table.add<TimeOfDayTicker>(*current_time_label_);

  lbl_server_ = &hud.add<ui::Label>("LblServer");
  // Under the top band, where it stands clear of the badges in a wide and a tall window.
  layout_.on_scale([this](double s) {
    lbl_server_->place(ui::AnchorPreset::TOP_LEFT, Vec2{220, 30} * s, {16 * s, messages_top(s)});
    lbl_server_->set_font_scale(s);
  });
  lbl_server_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  lbl_server_->set_bold(true);
  lbl_server_->set_shadow(true);
  lbl_server_->set_color(ui::palette::ACCENT);

  main_button_ = &hud.add<ui::Button>("MainButton", tr("Main menu"));
  layout_.place(*main_button_, ui::AnchorPreset::TOP_RIGHT, {150, 44}, {16, 16});
  main_button_->pressed.connect(*this, [this] { actions_.main_menu(); });
  // Leaving must work from the paused table too (the pause menu, the tally), or the button
  // would sit there dead.
  main_button_->set_process_mode(ProcessMode::ALWAYS);

  btn_pause_ = &hud.add<ui::Button>("BtnPause", tr("Pause"));
  // 178 is the Main menu button's margin of 16, its width of 150 and a gap of 12.
  layout_.place(*btn_pause_, ui::AnchorPreset::TOP_RIGHT, {110, 44}, {178, 16});
  btn_pause_->set_process_mode(ProcessMode::ALWAYS);
  btn_pause_->pressed.connect(*this, [this] { actions_.pause(); });

  differ_label_ = &hud.add<ui::Label>("TablesDifferLabel");
  // Below the match's banner, and clear of the results panel at the bottom of a tall window.
  layout_.on_scale([this](double s) {
    // At scale 1 a window 500 wide gives 468, which leaves 16 on either side; from 652 upwards the
    // full 620 is used.
    const double width = std::min(620.0 * s, layout_.viewport().x - 32.0 * s);
    // The server and banner lines take 34 + 92 = 126 below messages_top, so at scale 1 the warning
    // starts at 222 or lower.
    differ_label_->place(ui::AnchorPreset::CENTER_TOP, {width, 56.0 * s},
                         {0.0, messages_top(s) + (SERVER_LINE + BANNER_LINE) * s});
    differ_label_->set_font_scale(0.95 * s);
  });
  differ_label_->set_autowrap(true);
  differ_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  differ_label_->set_background(Color{0.45, 0.0, 0.0, 0.8});
  differ_label_->set_shadow(true);
  differ_label_->set_text(tr(std::string(DIFFER_TEXT)));
  differ_label_->set_visible(false);

  ready_label_ = &hud.add<ui::Label>("ReadyLabel");
  layout_.place(*ready_label_, ui::AnchorPreset::CENTER, {600, 120}, {0, 0}, 4.0);
  ready_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  ready_label_->set_bold(true);
  ready_label_->set_shadow(true);
  ready_label_->set_color(Color::hex("f5c54200"));

  seat_badges_ = &hud.add<SeatBadges>(layout_);

  notice_label_ = &hud.add<ui::Label>("NoticeLabel");
  layout_.place(*notice_label_, ui::AnchorPreset::CENTER_BOTTOM, {560, 56}, {0, 16}, 0.95);
  notice_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  notice_label_->set_autowrap(true);
  notice_label_->set_background(Color{0.35, 0.05, 0.05, 0.85});
  notice_label_->hide();

  result_panel_ = &hud.add<RoundResultPanel>(layout_);
  result_panel_->set_process_mode(ProcessMode::ALWAYS);
  result_panel_->next_round.connect(*this, [this] { actions_.next_round(); });
  result_panel_->new_match.connect(*this, [this] { actions_.new_match(); });

  build_pause_menu(table, cpus);
  table.add<SwipeDetector>().set_process_mode(ProcessMode::ALWAYS);
  table.add<TallySwipe>([this] {
    if (actions_.tally_shown()) result_panel_->set_visible(!result_panel_->visible());
  });
}

void TableHud::build_pause_menu(Node3D& table, CpuSeats& cpus) {
  pause_menu_ = &hud_->add<ui::Panel>("PauseMenu");
  pause_menu_->set_title(tr("Paused"));
  pause_menu_->set_title_visible(true);
  pause_menu_->set_process_mode(ProcessMode::ALWAYS);
  pause_menu_->hide();
  auto& list = pause_menu_->add<ui::VBoxContainer>("Buttons");
  list.place(ui::AnchorPreset::FULL_RECT);
  auto add_menu_button = [&list](const char* name, const char* text) -> ui::Button& {
    return list.add<ui::Button>(name, text);
  };
  btn_back_to_game_ = &add_menu_button("BtnBackToGame", tr("Back to game"));
  btn_back_to_start_ = &add_menu_button("BtnBackToStart", tr("Back to start"));
  btn_restart_game_ = &add_menu_button("BtnRestartGame", tr("Restart"));
  btn_force_vorlin_ = &add_menu_button("BtnForceVorlin", tr(FORCE_END_TEXT.data()));
  btn_back_to_game_->pressed.connect(*this, [this] { actions_.back_to_game(); });
  btn_back_to_start_->pressed.connect(*this, [this] { actions_.back_to_start(); });
  btn_restart_game_->pressed.connect(*this, [this] { actions_.restart(); });
  btn_force_vorlin_->pressed.connect(*this, [this] { actions_.force_end(); });

  table.add<PauseKey>([this] { actions_.pause(); });
  add_pause_menu_settings(table, *btn_pause_, *pause_menu_, list, cpus);
  // size_pause_menu goes through pause_buttons_, so the pointer is set before the scale callback
  // is registered.
  pause_buttons_ = &list;
  layout_.on_scale([this](double s) { size_pause_menu(s); });
}

void TableHud::size_pause_menu(double s) {
  constexpr double BUTTON = 52.0, GAP = 14.0, EDGE = 24.0, SIDE = 28.0, WIDTH = 380.0;
  constexpr double TITLE = 70.0;  // the "Paused" title bar above the buttons' area
  double buttons = 0.0;
  // Hidden buttons are sized too, so they are right when shown again, but only visible ones count
  // towards the height. Children that are not buttons add nothing to it.
  for (const auto& child : pause_buttons_->children()) {
    if (auto* button = dynamic_cast<ui::Button*>(child.get())) {
      button->set_size({0, BUTTON * s});
      button->set_font_scale(1.1 * s);
      if (button->visible()) ++buttons;
    }
  }
  pause_buttons_->set_offsets(SIDE * s, EDGE * s, -SIDE * s, -EDGE * s);
  pause_buttons_->set_separation(GAP * s);
  // Four visible buttons give 70 + 48 + 208 + 42 = 368 before scaling, and hiding one takes off 52
  // + 14 = 66. The max keeps an empty list from subtracting a gap.
  const double height = TITLE + 2 * EDGE + buttons * BUTTON + std::max(buttons - 1.0, 0.0) * GAP;
  pause_menu_->place(ui::AnchorPreset::CENTER, Vec2{WIDTH, height} * s);
}

void TableHud::fit_pause_menu_to_round() {
  // With no tally_shown callback set, the round counts as still going.
  const bool over = actions_.tally_shown && actions_.tally_shown();
  if (btn_force_vorlin_->visible() == !over) return;
  // The visibility has to change first, because size_pause_menu counts the buttons that are
  // visible at that moment.
  btn_force_vorlin_->set_visible(!over);
  size_pause_menu(layout_.scale());
}

double TableHud::messages_top(double scale) const {
  // The clocks reach this far down in a wide window, where the badges stand beside them.
  constexpr double CLOCKS_BOTTOM = 96.0;
  // At scale 1 a badge band of 80 gives 96, and one of 140 gives 140.
  return std::max(SeatBadges::band_height(layout_.viewport(), scale), CLOCKS_BOTTOM * scale);
}

void TableHud::offer_force_end(bool offered) {
  // This settles whether the button can be pressed and what it says. Whether it is shown at all is
  // left to fit_pause_menu_to_round, so the two calls do not undo each other.
  btn_force_vorlin_->set_disabled(!offered);
  btn_force_vorlin_->set_text(offered ? tr(std::string(FORCE_END_TEXT))
                                      : tr(std::string(HOST_ONLY_FORCE_END_TEXT)));
  btn_force_vorlin_->set_tooltip(
      offered ? std::string() : std::string(tr("Only the host can end an online round early")));
}

namespace {

// Long enough to read, then out of the way; the wait runs on while paused.
Task hide_later(Node& table, ui::Label& label, double seconds) {
  TimerAwait shown = wait_seconds(table, seconds, true);
  co_await shown;
  label.hide();
}

}  // namespace

void TableHud::show_notice(const std::string& text) {
  notice_label_->set_text(text);
  notice_label_->show();
  hide_later(table_, *notice_label_, NOTICE_SECONDS);
}

void TableHud::show_clocks(double elapsed) {
  // While the game is paused TimeOfDayTicker updates this label alone, so the elapsed time keeps
  // the value last given here.
  current_time_label_->set_text(time_of_day_text());
  elapsed_time_label_->set_text(running_elapsed_text(elapsed));
}

}  // namespace vorlin
