#include "game/table/portrait.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <system_error>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba TRANSPARENT_BLACK{0, 0, 0, 0};

std::uint8_t to_byte(double component) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

// The room sits a hair above the tile, the picture and the name above the room, so that they
// never fight over depth.
constexpr double TILE_TOP = 0.01;  // the tile is a box of thickness 0.02 centred on the origin
constexpr double ROOM_LIFT = 0.001;
constexpr double PICTURE_LIFT = 0.002;
constexpr double PICTURE_SIDE = 0.8;
constexpr double PICTURE_CENTRE_Z = -0.1;
constexpr double NAME_Z = 0.41;
constexpr double LIE_FLAT = -std::numbers::pi / 2;  // turns a +Z-facing picture or text face up

const Color tile_color = Color::hex("f4efe4");
const Color text_color = Color::hex("ffffff");
const Color text_outline = Color::hex("1a1a1a");

// The packaged resource first (the CPU pictures); a plain file otherwise (the avatar picture).
std::filesystem::path picture_file(std::string_view image_text) {
  if (const auto resource = resource_path(image_text)) {
    std::error_code ec;
    if (std::filesystem::exists(*resource, ec)) return *resource;
  }
  return std::filesystem::path(image_text);
}

}  // namespace

void recolor_background(Image& picture, Color paint) {
  const Rgba painted{to_byte(paint.r), to_byte(paint.g), to_byte(paint.b), 255};
  Rgba key = TRANSPARENT_BLACK;
  // The raw bytes run row by row from the top, each row from the left: the order of the walk.
  // Comparing bytes exactly keeps 8-bit pictures from painting near-key pixels of the figure.
  const auto pixels = picture.data();
  for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    const Rgba pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    if (key == TRANSPARENT_BLACK) key = pixel;
    if (pixel == key) std::copy(painted.begin(), painted.end(), pixels.begin() + i);
  }
}

Portrait::Portrait(std::string name)
    : MeshInstance3D(std::move(name), Mesh::box(Vec3(WIDTH, 2 * TILE_TOP, DEPTH)),
                     Material::make(tile_color)) {
  room_material_ = Material::make(Color::hex("808080"));
  room_material_->unshaded = true;  // the seat colour as it stands, whatever the lights
  room_ =
      &add<MeshInstance3D>("Room", Mesh::plane(Vec2(WIDTH - 0.08, DEPTH - 0.08)), room_material_);
  room_->set_position(Vec3(0.0, TILE_TOP + ROOM_LIFT, 0.0));

  picture_ = &add<Sprite3D>("Picture");
  picture_->pixel_size = PICTURE_SIDE / PICTURE_SIZE;
  picture_->set_position(Vec3(0.0, TILE_TOP + PICTURE_LIFT, PICTURE_CENTRE_Z));
  picture_->set_rotation(Vec3(LIE_FLAT, 0.0, 0.0));

  player_name_label_ =
      &add_label("PlayerNameLabel", Vec3(0.0, TILE_TOP + PICTURE_LIFT, NAME_Z), 40);

  // Places the tally moves them from; they start hidden and stay so until it shows them.
  center_mat_score_ = &add_label("CenterMatScore", Vec3(1.1, 0.11, 0.0), 44);
  score_pile_score_ = &add_label("ScorePileScore", Vec3(2.3, 0.2, 0.0), 44);
  total_score_ = &add_label("TotalScore", Vec3(4.1, 0.2, 0.0), 52);
  for (Label3D* label : {center_mat_score_, score_pile_score_, total_score_})
    label->set_visible(false);
}

Label3D& Portrait::add_label(std::string name, const Vec3& position, double font_size) {
  Label3D& label = add<Label3D>(std::move(name));
  label.set_position(position);
  label.set_rotation(Vec3(LIE_FLAT, 0.0, 0.0));
  label.set_font_size(font_size);
  label.set_pixel_size(0.004);
  label.modulate = text_color;
  label.outline_size = 6.0;
  label.outline_modulate = text_outline;
  return label;
}

void Portrait::set_player_name(std::string n) {
  player_name_label_->set_text(std::move(n));
}

bool Portrait::set_room_color(std::string_view hand_color, std::string_view dark_color) {
  const auto hand = Color::from_hex(hand_color);
  const auto dark = Color::from_hex(dark_color);
  if (!hand || !dark) {
    log_error("Portrait ", get_path(), ": \"", hand ? dark_color : hand_color,
              "\" is not a colour");
    return false;
  }
  room_material_->albedo_color = *dark;
  new_color_ = hand;
  return true;
}

bool Portrait::refuse(std::string problem, bool report) {
  if (report) log_error("Portrait ", get_path(), ": ", problem);
  picture_problem_ = std::move(problem);
  return false;
}

bool Portrait::set_image_text(std::string_view image_text) {
  // The header tells whether the picture can be shown. The file is read now, so the portrait
  // shows the picture as it was when it was given even if the file changes later.
  std::filesystem::path file = picture_file(image_text);
  const std::string what = file.filename().string();
  const std::optional<ImageSize> size = Image::probe_file(file);
  if (!size) return refuse(what + " cannot be read as a PNG picture", false);
  if (size->width > LARGEST_SIDE || size->height > LARGEST_SIDE)
    return refuse(what + " is " + std::to_string(size->width) + " x " +
                  std::to_string(size->height) + " pixels, larger than " +
                  std::to_string(LARGEST_SIDE) + " x " + std::to_string(LARGEST_SIDE));
  std::optional<std::string> bytes = read_file(file);
  if (!bytes) return refuse(what + " cannot be read");
  if (!new_color_)
    log_error("Portrait ", get_path(), ": the picture colour is not set; ", image_text,
              " is shown as it stands");
  auto paint = [bytes = std::move(*bytes), what = file.string(),
                color = new_color_]() -> std::optional<Image> {
    auto picture = Image::load_memory(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), what);
    if (!picture) return std::nullopt;
    if (color) recolor_background(*picture, *color);
    picture->resize(PICTURE_SIZE, PICTURE_SIZE);
    return picture;
  };
  // picture_file gives a packaged resource's full path; anything else is a file of the player's.
  const bool packaged = file != std::filesystem::path(image_text);
  if (!packaged) {
    std::optional<Image> painted = paint();
    if (!painted) return refuse(what + " is damaged and cannot be decoded");
    auto ready = [picture = std::move(*painted)]() -> std::optional<Image> { return picture; };
    picture_->set_texture(
        Texture::deferred({PICTURE_SIZE, PICTURE_SIZE}, std::string(image_text), std::move(ready)));
  } else {
    picture_->set_texture(
        Texture::deferred({PICTURE_SIZE, PICTURE_SIZE}, std::string(image_text), std::move(paint)));
  }
  picture_problem_.clear();
  return true;
}

}  // namespace vorlin
