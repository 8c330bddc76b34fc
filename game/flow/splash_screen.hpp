// A screen that plays once and says when it is over: what the splash player shows.
#pragma once

#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/signal.hpp"

namespace vorlin {

class SplashScreen : public Node3D {
 public:
  explicit SplashScreen(std::string name) : Node3D(std::move(name)) {}

  bool is_finished() const { return finished_; }
  // Raised once, when the screen has played through (or the player skipped it).
  Signal<> finished;

 protected:
  // Ends the screen; later calls do nothing.
  void finish() {
    if (finished_) return;
    finished_ = true;
    finished.emit();
  }

 private:
  bool finished_ = false;
};

}  // namespace vorlin
