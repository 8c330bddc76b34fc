#include "game/game_info.hpp"

namespace vorlin {

const char* game_version() {
  return "0.1.0";
}

}  // namespace vorlin
