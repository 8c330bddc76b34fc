/*
 * Builds the bones under a rig and carries their poses over to the meshes of the wearable pieces.
 * The meshes are not children of the bones, so turning a bone moves no mesh by itself: process()
 * calls pose_pieces(), which has the visible pieces recompute their mesh transforms from the
 * bones. Bindings hold plain pointers, so bones and meshes must outlive any call to pose().
 */
#include "game/character/character_skeleton.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

CharacterBones build_bones(Node3D& rig) {
  CharacterBones b;
  b.root = &rig;
  b.hips = &rig.add<Node3D>("Hips");
  b.hips->set_position(CharacterBones::HIPS_REST);
  b.spine = &b.hips->add<Node3D>("Spine");
  b.spine->set_position({0.0, 0.02, 0.0});
  b.head = &b.spine->add<Node3D>("Head");
  b.head->set_position({0.0, 0.48, 0.0});
  b.arm_l = &b.spine->add<Node3D>("ArmL");
  b.arm_l->set_position({0.27, 0.4, 0.0});
  b.arm_r = &b.spine->add<Node3D>("ArmR");
  b.arm_r->set_position({-0.27, 0.4, 0.0});
  b.leg_l = &b.hips->add<Node3D>("LegL");
  b.leg_l->set_position({0.11, 0.0, 0.0});
  b.leg_r = &b.hips->add<Node3D>("LegR");
  b.leg_r->set_position({-0.11, 0.0, 0.0});
  return b;
}

// Multiplies each parent on from the left and stops before the rig, whose own transform is left
// out. At rest the head comes out 0.48 + 0.02 + 0.6 = 1.1 above the rig's origin.
Transform bone_in_rig(const Node3D& bone, const Node3D& rig) {
  Transform t = bone.transform();
  for (const Node3D* p = bone.parent_3d(); p && p != &rig; p = p->parent_3d())
    t = p->transform() * t;
  return t;
}

void CharacterPiece::bind(MeshInstance3D& mesh, const Node3D& bone, const Transform& rest) {
  bindings_.push_back({&mesh, &bone, rest});
  mesh.set_transform(rest);
}

void CharacterPiece::pose(const Node3D& rig) {
  // Consecutive meshes mostly share a bone: walk the chain once per run of them.
  const Node3D* last_bone = nullptr;
  Transform bone_pose;
  for (const Binding& b : bindings_) {
    if (b.bone != last_bone) {
      bone_pose = bone_in_rig(*b.bone, rig);
      last_bone = b.bone;
    }
    b.mesh->set_transform(bone_pose * b.rest);
  }
}

CharacterSkeleton::CharacterSkeleton(std::string name, const Node3D& rig)
    : Node3D(std::move(name)), rig_(rig) {
  set_process(true);
}

void CharacterSkeleton::pose_pieces() {
  for (const auto& child : children()) {
    auto* piece = dynamic_cast<CharacterPiece*>(child.get());
    // A hidden piece keeps its old pose, so show it before calling this.
    if (piece && piece->visible() && !piece->is_queued_for_deletion()) piece->pose(rig_);
  }
}

void CharacterSkeleton::process(double /*dt*/) {
  if (!get_tree().frame_hooks() || !is_visible_in_tree()) return;
  pose_pieces();
}

}  // namespace vorlin
