#include <cstdio>

#include "engine/core/scene_tree.hpp"

int main() {
  vorlin::SceneTree tree;
  tree.advance(1.0);
  std::printf("ran %llu frames\n", static_cast<unsigned long long>(tree.frame_count()));
  return 0;
}
