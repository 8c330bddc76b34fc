#include "game/play/table_settings.hpp"

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/online/online_match.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/cpu_seats.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/changer.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {
constexpr double BUTTON_HEIGHT = 52.0;
}  // namespace

namespace {

ui::Button& add_menu_entry(ui::Panel& pause_menu, ui::VBoxContainer& buttons, const char* name,
                           const char* text) {
  auto& button = buttons.add<ui::Button>(name, text);
  button.set_size({0, BUTTON_HEIGHT});
  button.set_font_scale(1.1);
  const Vec2 size = pause_menu.size();
  pause_menu.place(ui::AnchorPreset::CENTER,
                   {size.x, size.y + BUTTON_HEIGHT + buttons.separation()});
  return button;
}

}  // namespace

void add_pause_menu_settings(Node& table, ui::Button& pause, ui::Panel& pause_menu,
                             ui::VBoxContainer& buttons, CpuSeats& cpus) {
  auto& settings = add_menu_entry(pause_menu, buttons, "BtnSettings", tr("Settings"));
  auto& help = add_menu_entry(pause_menu, buttons, "BtnHowToPlay", tr("How to play"));

  auto& panel = table.add<SettingsPanel>();
  settings.pressed.connect(pause_menu, [&pause_menu, &panel] {
    pause_menu.hide();
    panel.open();
  });
  panel.closed.connect(pause_menu, [&pause_menu] { pause_menu.show(); });
  // The Pause button brings the menu back over the table; the panel gives way to it.
  pause.pressed.connect(panel, [&panel] {
    if (panel.visible()) panel.hide();
  });
  // The opponents take the new pace from their next pause on.
  panel.cpu_speed_changed.connect(
      cpus, [&cpus](CpuSpeed speed) { cpus.set_pace(cpu_pause_range(speed)); });

  // Every card of the table, those in flight too, turns to the new faces at once.
  panel.card_palette_changed.connect(
      table, [&table](CardPalette palette) { show_card_palette(table, palette); });

  // The rules are made when first asked for: most tables (and every simulated one) never do.
  help.pressed.connect(pause_menu, [&table, &pause, &pause_menu] {
    auto* rules = dynamic_cast<HowToPlayPanel*>(table.get_node("PauseHelp"));
    if (!rules) {
      rules = &table.add<HowToPlayPanel>("PauseHelp");
      rules->closed.connect(pause_menu, [&pause_menu] { pause_menu.show(); });
      // Back returns to the menu; "Let's play" goes on with the game, as the menu's own
      // "Back to game" does.
      rules->offer_back(true);
      rules->play_chosen.connect(pause_menu, [&pause_menu] {
        if (auto* back = dynamic_cast<ui::Button*>(pause_menu.find_child("BtnBackToGame")))
          back->press();
      });
      HowToPlayPanel* shown = rules;
      pause.pressed.connect(*rules, [shown] {
        if (shown->visible()) shown->hide();
      });
    }
    pause_menu.hide();
    rules->open();
  });
}

void show_card_palette(Node& node, CardPalette palette) {
  if (auto* card = dynamic_cast<CardBody*>(&node)) card->show_palette(palette);
  for (const std::unique_ptr<Node>& child : node.children()) show_card_palette(*child, palette);
}

void show_help_at_first_table(Node& table) {
  SceneTree& tree = table.get_tree();
  PlayerPrefs* prefs = tree.find_singleton<PlayerPrefs>();
  // An online race cannot wait while the player reads: the screen waits for an offline table,
  // and the flag stays unset until then.
  if (!prefs || is_online_table(tree) || read_seen_how_to_play(prefs)) return;
  prefs->set_pref(pref_keys::SEEN_HOW_TO_PLAY, true);

  auto& help = table.add<HowToPlayPanel>();
  help.open();
  // The opening wipe resumes the game when it ends; the pause follows it.
  HowToPlayPanel* shown = &help;
  if (auto* changer = tree.find_singleton<Changer>()) {
    changer->scene_start.connect(help, [&tree, shown] {
      tree.call_deferred(*shown, [&tree, shown] {
        if (shown->visible()) tree.set_paused(true);
      });
    });
  } else {
    tree.set_paused(true);
  }
  help.closed.connect(help, [&tree] { tree.set_paused(false); });
}

}  // namespace vorlin
