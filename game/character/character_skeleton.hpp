// The character's skeleton: a rig of bone nodes that the clips turn, and the wearable pieces,
// each a direct child of the skeleton named as in the catalogues. A piece's meshes are bound to
// bones and follow them, so the pieces can be shown, hidden and removed one by one while the rig
// stays whole.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node3d.hpp"

namespace vorlin {

class MeshInstance3D;

// The rig's bones. The character stands on its origin and faces +Z.
struct CharacterBones {
  Node3D* root = nullptr;  // the rig itself
  Node3D* hips = nullptr;
  Node3D* spine = nullptr;
  Node3D* head = nullptr;
  Node3D* arm_l = nullptr;
  Node3D* arm_r = nullptr;
  Node3D* leg_l = nullptr;
  Node3D* leg_r = nullptr;

  // Where the hips rest; clips move the hips relative to it.
  static constexpr Vec3 HIPS_REST{0.0, 0.6, 0.0};
};

// Builds the bones under `rig`, all at rest.
CharacterBones build_bones(Node3D& rig);

// One wearable piece: meshes bound to bones, posed from the rig.
class CharacterPiece : public Node3D {
 public:
  explicit CharacterPiece(std::string name) : Node3D(std::move(name)) {}

  // `mesh` (a child of this piece) keeps `rest` relative to `bone`.
  void bind(MeshInstance3D& mesh, const Node3D& bone, const Transform& rest);
  // Places every bound mesh from its bone's pose; `rig` is the space the skeleton shares.
  void pose(const Node3D& rig);

 private:
  struct Binding {
    MeshInstance3D* mesh;
    const Node3D* bone;
    Transform rest;
  };
  std::vector<Binding> bindings_;
};

class CharacterSkeleton : public Node3D {
 public:
  // `rig` must outlive the skeleton (a sibling under the same parent).
  CharacterSkeleton(std::string name, const Node3D& rig);

  // Poses the visible pieces; hidden pieces are posed when they are shown.
  void pose_pieces();
  // Poses the pieces for the frame about to be drawn. A tree that draws nothing (headless: a
  // simulation, the online arena) never poses them, nor does a skeleton that is not shown;
  // whoever reads a piece's place there poses it first.
  void process(double dt) override;

 private:
  const Node3D& rig_;
};

// The bone's transform in the rig's space.
Transform bone_in_rig(const Node3D& bone, const Node3D& rig);

}  // namespace vorlin
