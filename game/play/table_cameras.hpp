// The table's two cameras, one for a wide window and one for a tall one, each with the spot
// where the tally lines the portraits up. They come as near as the window's shape allows while
// every seat stays in view; the round's end puts them back where the layout has them.
#pragma once

#include "engine/core/math.hpp"
#include "game/play/table_framing.hpp"

namespace vorlin {

class Camera3D;
class Node;
class Node3D;
class SceneTree;

class TableCameras {
 public:
  // Builds "LandscapeCamera" and "PortraitCamera", each with its "PortraitSpot", under `table`.
  explicit TableCameras(Node3D& table);

  Camera3D& landscape() const { return *landscape_; }
  Camera3D& portrait() const { return *portrait_; }
  // The current camera's PortraitSpot.
  Node3D& current_spot() const;
  // The camera that suits the window's shape.
  void change(bool is_landscape);
  // Follows the window's shape from now on (`owner` ends the watch), or takes it once when
  // nothing watches the window.
  void watch_window(Node& owner, SceneTree& tree);

  // Whether the cameras were last framed for a window of `size`.
  bool framed_for(Vec2 size) const { return framed_for_ == size; }
  // Both cameras as near as they come with `points` in view below `band` pixels at the top.
  void frame_table(Vec2 size, double band, const FramePoints& points);
  // Back to the layout's places.
  void unframe();
  // The wide camera off centre, `points` whole between the window's left edge and `right`
  // pixels, below `band`; false when the wide camera is not the one in use.
  bool frame_tally(Vec2 size, double band, double right, const FramePoints& points);
  void mark_framed(Vec2 size) { framed_for_ = size; }

 private:
  Camera3D* landscape_ = nullptr;
  Camera3D* portrait_ = nullptr;
  Node3D* landscape_spot_ = nullptr;
  Node3D* portrait_spot_ = nullptr;
  Vec2 framed_for_{0.0};
};

}  // namespace vorlin
