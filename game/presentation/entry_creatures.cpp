/*
 * Adds three decorations under the given node: a fox on the table, a flyer carried round by a
 * moving parent, and an upright window with its own small night scene. The fox, the circle and the
 * window are placed from the table's top centre and size. What the window shows hangs under its
 * origin node, which follows the window, so those coordinates are in the window's own frame.
 */
#include "game/presentation/entry_creatures.hpp"

#include <cmath>
#include <numbers>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/presentation/creatures.hpp"
#include "game/presentation/window_view.hpp"

namespace vorlin {

namespace {

// Circles round a point over the table, banking into the turn.
class Circling : public Node3D {
 public:
  // `seconds_round` must not be zero; 9 seconds gives about 0.70 radians a second. Placing at
  // angle 0 puts the node on its path before the first frame.
  Circling(Vec3 centre, double radius, double seconds_round)
      : Node3D("Circling"),
        centre_(centre),
        radius_(radius),
        speed_(2.0 * std::numbers::pi / seconds_round) {
    set_process(true);
    place(0.0);
  }
  void process(double dt) override { place(angle_ += speed_ * dt); }

 private:
  // The height swings twice a round, 0.4 either way. A yaw of -a turns +Z to (-sin a, cos a),
  // which is the direction of travel at angle a.
  void place(double a) {
    set_position(centre_ +
                 Vec3(std::cos(a) * radius_, 0.4 * std::sin(2.0 * a), std::sin(a) * radius_));
    // Facing along the path, leaning in.
    set_rotation({0.0, -a, -0.35});
  }
  Vec3 centre_;
  double radius_;
  double speed_;
  double angle_ = 0.0;
};

}  // namespace

void add_entry_creatures(Node3D& screen, Vec3 table_top, Vec2 table_size) {
  auto& fox = screen.add<Fox>();
  fox.set_position(table_top + Vec3(table_size.x * 0.4, 0.0, -table_size.y * 0.1));
  fox.set_rotation({0.0, -0.9, 0.0});
  fox.set_scale(Vec3(1.6));
  fox.set_fox_color("e07a2f");

  auto& path = screen.add<Circling>(table_top + Vec3(0.0, 6.5, 0.0), 5.5, 9.0);
  path.add<FlyingCreature>().set_scale(Vec3(1.3));

  // The window stands upright at the back of the table; what it shows hangs just behind it.
  auto& window = screen.add<WindowView>("Window", Vec2{4.2, 2.6});
  window.set_position(table_top + Vec3(table_size.x * 0.3, 2.0, -table_size.y * 0.5));
  // The quarter turn about X makes the window's local -Y point away behind it and its local +Z
  // point down, so a negative y below means depth.
  window.set_rotation({std::numbers::pi / 2.0, 0.0, 0.0});
  auto& sky = window.origin().add<MeshInstance3D>("Sky", Mesh::box({8.0, 0.2, 6.0}),
                                                  Material::make(Color::hex("1b2a5a")));
  sky.set_position({0.0, -3.0, 0.0});
  sky.material_override()->unshaded = true;
  for (int i = 0; i < 6; ++i) {
    auto& star =
        window.origin().add<MeshInstance3D>("Star" + std::to_string(i + 1), Mesh::box(Vec3(0.06)),
                                            Material::make(Color::hex("fff4c2")));
    star.material_override()->unshaded = true;
    // At depth -2.8 the stars stand just in front of the sky's slab at -3.0. They run from x =
    // -1.6 to 1.65, with z cycling through -0.7, 0 and 0.7.
    star.set_position({-1.6 + 0.65 * i, -2.8, (i % 3 - 1) * 0.7});
  }
  auto& hover = window.origin().add<FlyingCreature>("Hover");
  hover.set_position({0.3, -1.4, 0.0});
  // Undoes the window's quarter turn, so that this flyer is upright again.
  hover.set_rotation({-std::numbers::pi / 2.0, 0.0, 0.0});
}

}  // namespace vorlin
