// The program's first screen: it chooses between the normal start and online play.
#pragma once

#include <string>

#include "engine/core/node.hpp"
#include "game/flow/launch_options.hpp"

namespace vorlin {

class Loading : public Node {
 public:
  explicit Loading(LaunchOptions options, std::string name = "loading");

  void ready() override;

 private:
  LaunchOptions options_;
};

}  // namespace vorlin
