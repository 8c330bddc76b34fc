// What the command line asks of the screens (the window and the simulator read the rest).
#pragma once

namespace vorlin {

struct LaunchOptions {
  // Start at the matchmaking screen instead of the splash.
  bool server = false;
};

}  // namespace vorlin
