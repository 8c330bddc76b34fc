// A seat's portrait: a tile lying on the table with the seat's display name, a room in the seat's
// dark colour and a square picture whose background is painted in the seat's colour; it also
// carries the three score labels that the round's tally fills in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/color.hpp"
#include "engine/io/image.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

class Label3D;
class Sprite3D;

// Paints a picture's background: the key colour is the first pixel (rows from the top, each from
// the left) that is not fully transparent black; that pixel, every fully transparent black pixel
// before it and every later pixel of exactly the key colour, wherever it stands, become `paint`,
// fully opaque. Pixels are compared as loaded, never with painted values.
void recolor_background(Image& picture, Color paint);

class Portrait : public MeshInstance3D {
 public:
  // Side of the square picture shown, in pixels.
  static constexpr int PICTURE_SIZE = 256;
  // The tile's size on the table (x across, z from top to bottom of the picture).
  static constexpr double WIDTH = 1.04;
  static constexpr double DEPTH = 1.14;
  // Larger pictures are refused: decoding and scaling one would stall the screen for seconds.
  static constexpr int LARGEST_SIDE = 4096;

  explicit Portrait(std::string name = "Portrait");

  // The seat calls these once each at its set-up, in this order.
  void set_player_name(std::string n);
  // Six-digit hexadecimal colours: the room shows `dark_color`, the picture's background will be
  // painted with `hand_color`. A text that is not a colour leaves both as they were (with a line
  // on standard error) and gives false.
  bool set_room_color(std::string_view hand_color, std::string_view dark_color);
  // Loads the picture (a packaged resource, otherwise a PNG file at that path), paints its
  // background with `new_color`, scales it to 256 x 256 and shows it. A picture that cannot be
  // loaded, or is larger than LARGEST_SIDE on a side, leaves the shown one as it was and gives
  // false, with the reason in picture_problem(). A packaged picture is decoded when first
  // drawn; a file (the player's avatar) is decoded at once, so that a damaged one is found now.
  bool set_image_text(std::string_view image_text);
  // Why the latest picture given is not shown, in words for the player; empty when it is.
  const std::string& picture_problem() const { return picture_problem_; }

  // The picture colour; none until set_room_color has run.
  const std::optional<Color>& new_color() const { return new_color_; }

  Label3D& player_name_label() const { return *player_name_label_; }
  MeshInstance3D& room() const { return *room_; }
  Sprite3D& picture() const { return *picture_; }
  // Hidden until the tally shows them; the portrait never touches them after set-up.
  Label3D& center_mat_score() const { return *center_mat_score_; }
  Label3D& score_pile_score() const { return *score_pile_score_; }
  Label3D& total_score() const { return *total_score_; }

 private:
  Label3D& add_label(std::string name, const Vec3& position, double font_size);

  // Keeps the reason; `report` writes it as an error line too (the picture reader reports
  // files it cannot read itself).
  bool refuse(std::string problem, bool report = true);

  std::optional<Color> new_color_;
  std::string picture_problem_;
  std::shared_ptr<Material> room_material_;
  Label3D* player_name_label_ = nullptr;
  MeshInstance3D* room_ = nullptr;
  Sprite3D* picture_ = nullptr;
  Label3D* center_mat_score_ = nullptr;
  Label3D* score_pile_score_ = nullptr;
  Label3D* total_score_ = nullptr;
};

}  // namespace vorlin
