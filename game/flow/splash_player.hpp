// Plays one splash screen at a time and reports when it has finished.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "game/flow/splash_screen.hpp"

namespace vorlin {

class SplashScreenPlayer : public Node {
 public:
  explicit SplashScreenPlayer(std::string name = "SplashScreenPlayer");

  // Shows `screen` in place of the one shown before; a screen that is already over is
  // reported at once.
  void play(std::unique_ptr<SplashScreen> screen);
  SplashScreen* screen() const { return screen_; }

  Signal<> screen_finished;

 private:
  void _on_screen_finished();

  SplashScreen* screen_ = nullptr;
};

}  // namespace vorlin
