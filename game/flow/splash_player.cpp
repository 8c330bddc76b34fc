#include "game/flow/splash_player.hpp"

namespace vorlin {

SplashScreenPlayer::SplashScreenPlayer(std::string name) : Node(std::move(name)) {}

void SplashScreenPlayer::play(std::unique_ptr<SplashScreen> screen) {
  if (screen_) screen_->queue_free();
  screen_ = screen.get();
  if (!screen_) return;
  // Connected before the screen enters the tree, so a screen that ends in its own set-up is
  // still heard.
  SplashScreen* shown = screen_;
  screen_->finished.connect(*this, [this, shown] {
    // A screen replaced in the frame it ended is no longer the one being played.
    if (shown == screen_) _on_screen_finished();
  });
  const bool already_over = screen_->is_finished();
  add_child(std::move(screen));
  if (already_over) _on_screen_finished();
}

void SplashScreenPlayer::_on_screen_finished() {
  screen_finished.emit();
}

}  // namespace vorlin
