/*
 * Builds the wide and the tall camera and moves them so that given points fill the part of the
 * window left free. change picks the camera in use; frame_table places both, frame_tally the wide
 * one alone, and unframe undoes either. Framing starts from the layout's constants, not from where
 * a camera stands, so repeated calls do not drift. framed_for_ keeps the last window size, by
 * which a caller can tell whether framing is due.
 */
#include "game/play/table_cameras.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "game/play/table_layout.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

using namespace table_layout;

namespace {

// A tall window is as wide as the table and no wider, so the table is framed by its width; seen
// from higher above, the cards stand less foreshortened and the table fills more of the height.
constexpr double TALL_ELEVATION = 75.0;  // degrees above the table

// Keeps the layout's distance and its direction across the table, and changes the elevation alone:
// at 75 degrees the eye stands about 0.26 of the distance out and 0.97 of it up.
Vec3 steep_portrait_eye() {
  const Vec3 away = PORTRAIT_CAMERA_AT - PORTRAIT_CAMERA_LOOK;
  const double distance = glm::length(away);
  const double across = std::hypot(away.x, away.z);
  // An eye straight above the look point has no direction across; the z axis then stands in, which
  // avoids dividing by zero.
  const Vec3 level = across > 0.0 ? Vec3(away.x, 0.0, away.z) / across : Vec3(0.0, 0.0, 1.0);
  const double up = glm::radians(TALL_ELEVATION);
  return PORTRAIT_CAMERA_LOOK + (level * std::cos(up) + Vec3(0.0, std::sin(up), 0.0)) * distance;
}

}  // namespace

TableCameras::TableCameras(Node3D& table) {
  landscape_ = &table.add<Camera3D>("LandscapeCamera");
  landscape_->set_position(LANDSCAPE_CAMERA_AT);
  landscape_->look_at(LANDSCAPE_CAMERA_LOOK);
  landscape_->set_fov(LANDSCAPE_FOV);
  portrait_ = &table.add<Camera3D>("PortraitCamera");
  portrait_->set_position(PORTRAIT_CAMERA_AT);
  portrait_->look_at(PORTRAIT_CAMERA_LOOK);
  portrait_->set_fov(PORTRAIT_FOV);
  // The markers hang below their cameras; their world places are those of the layout.
  landscape_spot_ = &landscape_->add<Node3D>("PortraitSpot");
  // Set once the camera has its place, since the marker keeps its place relative to the camera.
  // Later framing therefore carries the spot along with the camera.
  landscape_spot_->set_global_position(LANDSCAPE_PORTRAIT_SPOT);
  portrait_spot_ = &portrait_->add<Node3D>("PortraitSpot");
  portrait_spot_->set_global_position(PORTRAIT_PORTRAIT_SPOT);
}

Node3D& TableCameras::current_spot() const {
  return portrait_->is_current() ? *portrait_spot_ : *landscape_spot_;
}

void TableCameras::change(bool is_landscape) {
  (is_landscape ? landscape_ : portrait_)->make_current();
}

// The handler holds this object, which must last as long as owner's connection. It is connected
// before resize_watch, so a change signalled by that call is heard. Without a watcher a square
// window counts as wide.
void TableCameras::watch_window(Node& owner, SceneTree& tree) {
  if (auto* watcher = tree.find_singleton<WindowWatcher>()) {
    watcher->size_change.connect(owner, [this](bool is_landscape) { change(is_landscape); });
    watcher->resize_watch();
    return;
  }
  const Vec2 size = tree.viewport_size();
  change(size.x >= size.y);
}

void TableCameras::frame_table(Vec2 size, double band, const FramePoints& points) {
  // Noted even for an empty window, which is then left unframed.
  framed_for_ = size;
  if (size.x <= 0.0 || size.y <= 0.0) return;
  FrameBox box;
  // The box runs to 1 at the window's top edge: a band of 100 pixels in a height of 1000 puts the
  // top at 0.8.
  box.top = 1.0 - 2.0 * band / size.y;
  const double aspect = size.x / size.y;
  const struct {
    Camera3D* camera;
    CameraAim aim;
  } cameras[] = {
      {landscape_, {LANDSCAPE_CAMERA_AT, LANDSCAPE_CAMERA_LOOK, LANDSCAPE_FOV}},
      {portrait_, {steep_portrait_eye(), PORTRAIT_CAMERA_LOOK, PORTRAIT_FOV}},
  };
  for (const auto& c : cameras) {
    // The eye moves first, because look_at turns the camera from where it stands.
    c.camera->set_position(framed_eye(c.aim, aspect, points, box));
    c.camera->look_at(c.aim.look);
  }
}

// The spots hang below the cameras, so this also returns them to the layout's world places.
void TableCameras::unframe() {
  landscape_->set_position(LANDSCAPE_CAMERA_AT);
  landscape_->look_at(LANDSCAPE_CAMERA_LOOK);
  portrait_->set_position(PORTRAIT_CAMERA_AT);
  portrait_->look_at(PORTRAIT_CAMERA_LOOK);
}

// Unlike frame_table this shifts the look point as well as the eye, so going back takes unframe or
// a new frame_table. The size is noted even when the answer is false.
bool TableCameras::frame_tally(Vec2 size, double band, double right, const FramePoints& points) {
  framed_for_ = size;
  if (!landscape_->is_current() || size.x <= 0.0 || size.y <= 0.0) return false;
  FrameBox box;
  box.top = 1.0 - 2.0 * band / size.y;
  // Pixels become the range -1 to 1 across the window: 750 of 1000 gives 0.5.
  box.right = 2.0 * right / size.x - 1.0;
  const CameraAim aim = framed_off_centre(
      {LANDSCAPE_CAMERA_AT, LANDSCAPE_CAMERA_LOOK, LANDSCAPE_FOV}, size.x / size.y, points, box);
  landscape_->set_position(aim.eye);
  landscape_->look_at(aim.look);
  return true;
}

}  // namespace vorlin
