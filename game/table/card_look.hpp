// What every card of a tree draws with: one shared card mesh, and one material per face or back
// picture, so that 160 cards make 44 looks and the renderer can batch them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace vorlin {

class SceneTree;

// An application singleton under /root, made on first use (like the texture cache it uses).
class CardLook : public Node {
 public:
  // A card's size on the table; its thickness is the card's height step.
  static constexpr double WIDTH = 0.6;
  static constexpr double THICKNESS = 0.011;
  static constexpr double LENGTH = 0.9;

  CardLook() : Node("CardLook") {}

  static CardLook& of(SceneTree& tree);

  // The card box, face on +Y and back on -Y.
  const std::shared_ptr<Mesh>& mesh();
  // A material showing a packaged picture; a picture that cannot be loaded leaves the material
  // plain (the texture cache has said why on standard error).
  std::shared_ptr<Material> material(std::string_view picture);

 private:
  std::shared_ptr<Mesh> mesh_;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace vorlin
