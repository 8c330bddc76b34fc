// The game's own splash: the four seats' card backs rise and fan out behind the title, which
// grows in, holds, and then everything falls away. About three seconds; a click or a key skips.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/flow/splash_screen.hpp"

namespace vorlin {

class Label3D;
class Camera3D;

class LogoSplash : public SplashScreen {
 public:
  static constexpr double DURATION = 3.2;

  LogoSplash();

  // The look at `t` seconds into the animation; the animation is a function of its time alone.
  void show_time(double t);
  double elapsed() const { return elapsed_; }

  void ready() override;
  void process(double dt) override;
  void input(InputEvent& event) override;

 private:
  std::array<Node3D*, 4> fan_{};
  Label3D* title_ = nullptr;
  Label3D* tagline_ = nullptr;
  Camera3D* camera_ = nullptr;
  double elapsed_ = 0.0;
};

// The splash screen scene: the logo splash.
std::unique_ptr<SplashScreen> make_splash_screen();

}  // namespace vorlin
