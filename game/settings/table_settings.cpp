/*
 * Hooks settings and help into a table in play. One function adds a Settings button to the pause
 * menu, lets menu and panel take turns on the screen, and passes a new CPU speed on to the table's
 * opponents. The other opens the how-to-play panel once and holds an offline game paused until it
 * is closed.
 */
#include "game/settings/table_settings.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/play/play_game.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/hand_cpu_new.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/changer.hpp"

namespace vorlin {

namespace {
constexpr double BUTTON_HEIGHT = 52.0;
}  // namespace

void add_pause_menu_settings(PlayGame& table, ui::Panel& pause_menu, ui::VBoxContainer& buttons) {
  auto& button = buttons.add<ui::Button>("BtnSettings", "Settings");
  button.set_size({0, BUTTON_HEIGHT});
  button.set_font_scale(1.1);
  const Vec2 size = pause_menu.size();
  pause_menu.place(ui::AnchorPreset::CENTER,
                   {size.x, size.y + BUTTON_HEIGHT + buttons.separation()});

  auto& panel = table.add<SettingsPanel>();
  button.pressed.connect(pause_menu, [&pause_menu, &panel] {
    pause_menu.hide();
    panel.open();
  });
  panel.closed.connect(pause_menu, [&pause_menu] { pause_menu.show(); });
  // The Pause button brings the menu back over the table; the panel gives way to it.
  table.btn_pause().pressed.connect(panel, [&panel] {
    // hide() and not close(), whose signal would have the pause menu shown from here as well.
    if (panel.visible()) panel.hide();
  });
  // The opponents take the new pace from their next pause on.
  panel.cpu_speed_changed.connect(table, [&table](CpuSpeed speed) {
    const CpuPause pause = cpu_pause_range(speed);
    for (HandCPUNew* cpu : table.hand_cpus) {
      cpu->process_min = pause.min;
      cpu->process_max = pause.max;
    }
  });
}

void show_help_at_first_table(PlayGame& table) {
  SceneTree& tree = table.get_tree();
  PlayerPrefs* prefs = tree.find_singleton<PlayerPrefs>();
  if (!prefs || read_seen_how_to_play(prefs)) return;
  // Marked before the panel opens, so it counts as seen however the player leaves it.
  prefs->set_pref(pref_keys::SEEN_HOW_TO_PLAY, true);

  auto& help = table.add<HowToPlayPanel>();
  help.open();
  if (PlayGame::is_online(tree)) return;
  // The opening wipe resumes the game when it ends; the pause follows it.
  HowToPlayPanel* shown = &help;
  if (auto* changer = tree.find_singleton<Changer>()) {
    changer->scene_start.connect(help, [&tree, shown] {
      // Changer::In() unpauses right after emitting scene_start, so a pause set directly in this
      // handler would be undone; deferring puts it afterwards. The visible() check keeps a panel
      // closed during the wipe from pausing the game.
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
