#include "game/game_info.hpp"

namespace vorlin {

const char* game_version() {
  // The project's version, set where the build declares the project.
  return VORLIN_VERSION;
}

}  // namespace vorlin
