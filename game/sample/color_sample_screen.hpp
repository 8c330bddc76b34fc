// The colour sample screen: a slowly turning box, a snapshot of it that becomes the player's
// avatar picture, and the background replacement that the seat portraits use, shown live with a
// colour of the player's choice.
#pragma once

#include <functional>
#include <string>

#include "engine/core/color.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/rect2.hpp"

namespace vorlin {

class Camera3D;
class ConfirmDialog;
class SceneTree;
class MeshInstance3D;

namespace ui {
class Button;
class ColorPicker;
class Label;
class TextureRect;
class VBoxContainer;
}  // namespace ui

class ColorSampleScreen : public ui::Control {
 public:
  static constexpr double TURN_DEGREES_PER_SECOND = 5.0;
  // The captured square around the box, and the picture shown and saved.
  static constexpr int CAPTURE_SIDE = 350;
  static constexpr int PICTURE_SIDE = 256;
  // The key colours that mean "not chosen yet": a capture is opaque, so honeydew lets its very
  // first pixel be the key; a loaded picture may start with fully transparent black margins.
  static constexpr Color CAPTURE_SENTINEL{240.0 / 255.0, 1.0, 240.0 / 255.0, 1.0};
  static constexpr Color RECOLOR_SENTINEL{0.0, 0.0, 0.0, 0.0};

  // The rendered view without the 2D controls, top row first; an empty picture when there is
  // none to read (no window).
  using ViewCapture = std::function<Image(SceneTree&)>;

  // Without `capture`, the view comes from the tree's window, when it has one.
  explicit ColorSampleScreen(ViewCapture capture = {},
                             std::string name = "ColorBackgroundImageThing");

  // The colour the background is painted with.
  Color new_color{0.0, 1.0, 0.0, 1.0};

  MeshInstance3D& box() const { return *box_; }
  Camera3D& camera() const { return *camera_; }
  ui::Label& lbl_curr_color() const { return *lbl_curr_color_; }
  ui::TextureRect& rect_take_image() const { return *rect_take_image_; }
  ui::ColorPicker& color_picker() const { return *color_picker_; }
  ui::Button& btn_take_image() const { return *btn_take_image_; }
  ui::Button& btn_change_color() const { return *btn_change_color_; }
  ui::Button& btn_back() const { return *btn_back_; }
  // Asked before a picture of the box replaces the player's avatar picture.
  ConfirmDialog& replace_dialog() const { return *replace_dialog_; }

  // Captures the square around the box, paints its background, shows it and saves it as the
  // avatar picture. False (with a line on standard error) when nothing could be captured, which
  // leaves the shown picture and the file as they were, or when the file could not be written.
  bool take_image();
  // Shows the avatar picture with its background painted in `new_color`; nothing is saved.
  // False (with a line on standard error) when it cannot be loaded: the shown picture stays.
  bool recolor();

  void _on_color_picker_color_changed(Color color);
  void _on_btn_take_image_pressed();
  void _on_btn_change_color_pressed();
  void _on_btn_back_pressed();

  // Escape goes back to the main menu, as Back does.
  void input(InputEvent& event) override;
  void ready() override;
  void process(double dt) override;

  // How large the panel is drawn in a window of this size (1 at the design size).
  static double panel_scale(Vec2 viewport);

 private:
  void build_view();
  void build_panel();
  ui::Button& add_button(Control& list, const char* name, const char* text);
  void show_picture(Image picture);
  void show_color();
  void fit(Vec2 viewport);
  void frame_box(Vec2 viewport, const ui::Rect2& area);

  ViewCapture capture_;
  ui::Control* panel_ = nullptr;
  ui::VBoxContainer* list_ = nullptr;
  Vec2 fitted_view_{0.0};
  // The box's drawn size against its size at the design window; the captured square follows it.
  double box_pixel_scale_ = 1.0;
  MeshInstance3D* box_ = nullptr;
  Camera3D* camera_ = nullptr;
  ui::Label* lbl_curr_color_ = nullptr;
  ui::TextureRect* rect_take_image_ = nullptr;
  ui::ColorPicker* color_picker_ = nullptr;
  ui::Button* btn_take_image_ = nullptr;
  ui::Button* btn_change_color_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  ConfirmDialog* replace_dialog_ = nullptr;
};

}  // namespace vorlin
