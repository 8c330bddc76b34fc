// The screen that every normal start and every return from the table passes through: it plays
// the splash and then opens the entry screen.
#pragma once

#include <string>

#include "engine/core/node.hpp"

namespace vorlin {

class SplashScreenPlayer;

class SplashStarter : public Node {
 public:
  explicit SplashStarter(std::string name = "splash_starter");

  SplashScreenPlayer& player() const { return *player_; }

  void ready() override;

 private:
  void _on_splash_player_screen_finished();

  SplashScreenPlayer* player_;
  bool leaving_ = false;
};

}  // namespace vorlin
