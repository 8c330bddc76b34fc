/*
 * Uncovers the screen, plays the splash through a child player and changes to the entry screen
 * when the player reports the end.
 */
#include "game/flow/splash_starter.hpp"

#include "engine/core/scene_tree.hpp"
#include "game/flow/logo_splash.hpp"
#include "game/flow/splash_player.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"

namespace vorlin {

SplashStarter::SplashStarter(std::string name)
    : Node(std::move(name)), player_(&add<SplashScreenPlayer>()) {}

void SplashStarter::ready() {
  // Whatever the previous screen left covered, the splash is seen from its first frame.
  if (auto* changer = get_tree().find_singleton<Changer>())
    changer->set_shader_position(Changer::UNCOVERED);
  // Connected before play(), which may report a screen that is already over from inside the call.
  player_->screen_finished.connect(*this, [this] { _on_splash_player_screen_finished(); });
  player_->play(make_splash_screen());
}

void SplashStarter::_on_splash_player_screen_finished() {
  // A second report must not ask for the scene change again.
  if (leaving_) return;
  leaving_ = true;
  get_tree().change_scene(std::string(scene_paths::ENTRY_SCREEN));
}

}  // namespace vorlin
