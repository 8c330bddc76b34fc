/*
 * Builds a table from coloured box meshes hung under one root node, which is placed at the middle
 * of the baize's top surface. The parts are positioned relative to that root, so y = 0 is the
 * playing surface and moving the root moves the whole table. Sizes follow from the given shape and
 * the constants here.
 */
#include "game/table/card_table_scenery.hpp"

#include "engine/core/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

namespace {

constexpr double BAIZE_THICKNESS = 0.3;
constexpr double RIM_WIDTH = 0.8;
constexpr double RIM_HEIGHT = 0.25;  // how far the rim stands above the baize
constexpr double LEG_LENGTH = 9.0;

void add_box(Node3D& parent, const char* name, Vec3 size, Vec3 centre,
             const std::shared_ptr<Material>& material) {
  auto& box = parent.add<MeshInstance3D>(name, Mesh::box(size), material);
  box.set_position(centre);
}

}  // namespace

Node3D& add_card_table(Node3D& parent, const CardTableShape& shape) {
  auto& table = parent.add<Node3D>("Table");
  table.set_position(shape.top_centre);
  const auto baize = Material::make(Color::hex("1f6b3a"));
  const auto wood = Material::make(Color::hex("6b3f1f"));
  const auto dark_wood = Material::make(Color::hex("3d2412"));

  const double w = shape.size.x, d = shape.size.y;
  add_box(table, "Baize", {w, BAIZE_THICKNESS, d}, {0.0, -BAIZE_THICKNESS / 2.0, 0.0}, baize);

  const double rim_h = BAIZE_THICKNESS + RIM_HEIGHT;
  // The rim's underside is level with the baize's: 0.55 high and centred at -0.025, it spans y
  // from -0.3 to 0.25.
  const double rim_y = RIM_HEIGHT - rim_h / 2.0;
  const double outer_w = w + 2.0 * RIM_WIDTH;
  // The far and near boards run the full outer width and fill the corners; the side boards are
  // only as long as the baize, so the boards meet without overlapping.
  add_box(table, "RimFar", {outer_w, rim_h, RIM_WIDTH}, {0.0, rim_y, -(d + RIM_WIDTH) / 2.0}, wood);
  add_box(table, "RimNear", {outer_w, rim_h, RIM_WIDTH}, {0.0, rim_y, (d + RIM_WIDTH) / 2.0}, wood);
  add_box(table, "RimLeft", {RIM_WIDTH, rim_h, d}, {-(w + RIM_WIDTH) / 2.0, rim_y, 0.0}, wood);
  add_box(table, "RimRight", {RIM_WIDTH, rim_h, d}, {(w + RIM_WIDTH) / 2.0, rim_y, 0.0}, wood);

  const double leg_x = w / 2.0 - 0.6, leg_z = d / 2.0 - 0.6;
  const double leg_y = -BAIZE_THICKNESS - LEG_LENGTH / 2.0;
  const Vec3 leg{0.7, LEG_LENGTH, 0.7};
  add_box(table, "LegFarLeft", leg, {-leg_x, leg_y, -leg_z}, dark_wood);
  add_box(table, "LegFarRight", leg, {leg_x, leg_y, -leg_z}, dark_wood);
  add_box(table, "LegNearLeft", leg, {-leg_x, leg_y, leg_z}, dark_wood);
  add_box(table, "LegNearRight", leg, {leg_x, leg_y, leg_z}, dark_wood);
  return table;
}

}  // namespace vorlin
