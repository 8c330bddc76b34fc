// Draws small scenes with the real renderer (SDL's offscreen driver or Xvfb) and checks the
// captured pictures at places found by projecting world points through the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen_overlay.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/game_style.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

constexpr double PI = 3.14159265358979323846;
const Vec3 CARD_SIZE{0.6, 0.011, 0.9};

// Pictures whose halves tell top from bottom and left from right.
Image halves(Color first, Color second, bool split_rows) {
  Image img(64, 96);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const bool is_first = split_rows ? y < img.height() / 2 : x < img.width() / 2;
      img.set_pixel(x, y, is_first ? first : second);
    }
  return img;
}

bool dominant(const Color& c, char channel) {
  const double r = c.r, g = c.g, b = c.b;
  switch (channel) {
    case 'r':
      return r > 0.25 && r > 2 * g && r > 2 * b;
    case 'g':
      return g > 0.25 && g > 2 * r && g > 2 * b;
    case 'b':
      return b > 0.25 && b > 2 * r && b > 2 * g;
    case 'y':
      return r > 0.25 && g > 0.25 && r > 2 * b && g > 2 * b;
    case 'm':
      return r > 0.25 && b > 0.25 && r > 2 * g && b > 2 * g;
  }
  return false;
}

::testing::AssertionResult looks(const Image& img, Vec2 at, char channel) {
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
    return ::testing::AssertionFailure() << "point " << x << "," << y << " is off the picture";
  const Color c = img.get_pixel(x, y);
  if (dominant(c, channel)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel " << x << "," << y << " is " << c.to_hex() << ", expected " << channel;
}

double distance(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{640, 480});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    build_table();
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  void build_table() {
    Node& scene = tree_.root().add<Node>("Scene");
    auto& env = scene.add<WorldEnvironment>();
    env.background_color = {0.1, 0.1, 0.15, 1};
    env.ambient_energy = 0.4;
    auto& sun = scene.add<DirectionalLight3D>("Sun");
    sun.set_rotation({-PI / 2.5, 0.3, 0});
    sun.energy = 0.7;
    camera_ = &scene.add<Camera3D>("Camera");
    camera_->set_position({0, 2.2, 2.4});
    camera_->look_at({0, 0, 0.2});
    camera_->set_cull_mask(1);
    camera_->make_current();

    scene.add<MeshInstance3D>("Table", Mesh::plane({6, 4}), Material::make({0.45, 0.3, 0.2, 1}));

    auto card_mesh = Mesh::card(CARD_SIZE);
    auto face = Material::make();
    face->albedo_texture = Texture::from_image(halves({1, 0, 0, 1}, {0, 0, 1, 1}, true));
    auto back = Material::make();
    back->albedo_texture = Texture::from_image(halves({0, 1, 0, 1}, {1, 1, 0, 1}, false));
    auto edge = Material::make({0.9, 0.9, 0.9, 1});
    auto card = [&](const char* name, Vec3 at, Vec3 rotation) -> MeshInstance3D& {
      auto& c = scene.add<MeshInstance3D>(name, card_mesh);
      c.set_surface_material(CARD_FACE, face);
      c.set_surface_material(CARD_BACK, back);
      c.set_surface_material(CARD_EDGE, edge);
      c.set_position(at);
      c.set_rotation(rotation);
      return c;
    };
    card("FaceUp", {-1.0, 0.006, 0.0}, {0, 0, 0});
    // Turned over about its long (Z) axis, as a card flips on the table.
    card("FaceDown", {1.0, 0.006, 0.0}, {0, 0, PI});
    // A packaged card face, when the pictures have been generated, for the eye.
    if (auto art = TextureCache::of(tree_).load("assets/images/card_faces/1_2.png")) {
      auto art_face = Material::make();
      art_face->albedo_texture = art;
      card("ArtCard", {0.0, 0.006, 0.6}, {0, 0.2, 0}).set_surface_material(CARD_FACE, art_face);
    }

    label_ = &scene.add<Label3D>("Title", "Vorlin");
    label_->set_font_size(64);
    label_->set_pixel_size(0.004);
    label_->billboard = true;
    label_->outline_size = 6;
    label_->set_position({0, 0.45, -0.3});

    // A second view: its own camera looks at objects on layer 2 far to the side, and a quad
    // on the table shows its picture.
    view_ = &scene.add<SubViewport>("View", Vec2{128, 128});
    auto& view_camera = view_->add<Camera3D>("ViewCamera");
    view_camera.set_position({10, 0, 3});
    view_camera.set_cull_mask(2);
    auto unshaded = [](Color c) {
      auto m = Material::make(c);
      m->unshaded = true;
      return m;
    };
    auto& cube =
        scene.add<MeshInstance3D>("ViewCube", Mesh::box({1, 1, 1}), unshaded({1, 0, 1, 1}));
    cube.set_position({10, 0, 0});
    cube.set_layers(2);
    auto& top =
        scene.add<MeshInstance3D>("ViewTop", Mesh::box({0.5, 0.5, 0.5}), unshaded({0, 1, 0, 1}));
    top.set_position({10, 1.0, 0});
    top.set_layers(2);
    // On layer 2 only: the main camera must not draw it.
    hidden_ =
        &scene.add<MeshInstance3D>("Hidden", Mesh::box({0.3, 0.3, 0.3}), unshaded({1, 0, 1, 1}));
    hidden_->set_position({-0.2, 0.3, -0.9});
    hidden_->set_layers(2);
    auto screen = unshaded({1, 1, 1, 1});
    screen->albedo_texture = view_->texture();
    auto& quad = scene.add<MeshInstance3D>("Screen", Mesh::quad({0.8, 0.8}), screen);
    quad.set_position({1.6, 0.5, -0.5});

    button_ = &scene.add<ui::Button>("Btn", "Press");
    button_->place(ui::AnchorPreset::TOP_LEFT, {140, 44}, {10, 10});
  }

  Image frame() {
    tree_.advance_frames(2);
    return window_->capture();
  }

  void save(const Image& img, const std::string& name) { img.save_png(output_dir() / name); }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  Camera3D* camera_ = nullptr;
  Label3D* label_ = nullptr;
  SubViewport* view_ = nullptr;
  MeshInstance3D* hidden_ = nullptr;
  ui::Button* button_ = nullptr;
};

TEST_F(RenderTest, CardsShowTheirPicturesUprightOnTheCorrectSides) {
  const Image img = frame();
  save(img, "vorlin_render_table.png");
  ASSERT_EQ(img.width(), 640);
  ASSERT_EQ(img.height(), 480);
  const double top = CARD_SIZE.y + 0.001;
  // Face up: the picture's top half lies at the card's far (-Z) end.
  EXPECT_TRUE(looks(img, camera_->unproject_position({-1.0, top, -0.2}), 'r'));
  EXPECT_TRUE(looks(img, camera_->unproject_position({-1.0, top, 0.2}), 'b'));
  // Face down: the back reads upright, its left half on the -X side.
  EXPECT_TRUE(looks(img, camera_->unproject_position({0.85, top, 0.0}), 'g'));
  EXPECT_TRUE(looks(img, camera_->unproject_position({1.15, top, 0.0}), 'y'));
  // The table is lit brown, warmer than the background.
  const Color table = img.get_pixel(static_cast<int>(camera_->unproject_position({-2, 0, 1}).x),
                                    static_cast<int>(camera_->unproject_position({-2, 0, 1}).y));
  EXPECT_GT(table.r, table.g);
  EXPECT_GT(table.g, table.b);
  EXPECT_GT(table.r, 0.2);
}

TEST_F(RenderTest, LabelTextAndUiButtonAppear) {
  const Image img = frame();
  const Vec2 centre = camera_->unproject_position(label_->global_position());
  const Vec2 half = label_->world_size() * 0.5;
  ASSERT_GT(half.x, 0.0);
  const Vec2 right = camera_->unproject_position(label_->global_position() + Vec3(half.x, 0, 0));
  const Vec2 up = camera_->unproject_position(label_->global_position() + Vec3(0, half.y, 0));
  const int hw = static_cast<int>(std::abs(right.x - centre.x));
  const int hh = static_cast<int>(std::abs(up.y - centre.y));
  int white = 0, dark = 0, total = 0;
  for (int y = static_cast<int>(centre.y) - hh; y <= static_cast<int>(centre.y) + hh; ++y)
    for (int x = static_cast<int>(centre.x) - hw; x <= static_cast<int>(centre.x) + hw; ++x) {
      const Color c = img.get_pixel(x, y);
      white += (c.r > 0.85 && c.g > 0.85 && c.b > 0.85) ? 1 : 0;
      dark += (c.r < 0.1 && c.g < 0.1 && c.b < 0.1) ? 1 : 0;  // the outline
      ++total;
    }
  // Letters fill part of their box, not all of it; the outline rings them.
  EXPECT_GT(white, total / 20);
  EXPECT_LT(white, total * 3 / 4);
  EXPECT_GT(dark, total / 50);
  // The button's rectangle stands out from the background behind it.
  const Color background{0.1, 0.1, 0.15, 1};
  const Color inside = img.get_pixel(80, 32);
  EXPECT_GT(distance(inside, background), 0.15) << inside.to_hex();
  // Its fill, and its caption drawn over the fill in light letters: thin strokes, so they
  // cover well under the box they span (glyphs drawn as plain boxes would fill it).
  int fill = 0, letters = 0, area = 0;
  int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
  for (int y = 14; y < 50; ++y)
    for (int x = 14; x < 146; ++x) {
      const Color c = img.get_pixel(x, y);
      fill += distance(c, ui::palette::BUTTON) < 0.05 ? 1 : 0;
      ++area;
      if (c.r < 0.8 || c.g < 0.8 || c.b < 0.8) continue;
      ++letters;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  EXPECT_GT(fill, area / 2);
  ASSERT_GT(letters, area / 50);
  const int span = (x1 - x0 + 1) * (y1 - y0 + 1);
  EXPECT_LT(letters, span / 2) << letters << " light pixels in a box of " << span;
}

TEST_F(RenderTest, SubViewportPictureShowsItsLayerOnly) {
  tree_.advance_frames(1);
  EXPECT_NE(view_->texture()->gl_id(), 0u);
  const Image img = frame();
  // The quad shows the second camera's cube in its middle and the small box above it:
  // the view's picture is upright.
  EXPECT_TRUE(looks(img, camera_->unproject_position({1.6, 0.5, -0.5}), 'm'));
  const double top_at = 0.5 + (1.0 / (3.0 * std::tan(35.0 * PI / 180.0))) * 0.4;
  EXPECT_TRUE(looks(img, camera_->unproject_position({1.6, top_at, -0.5}), 'g'));
  // The main camera leaves out layer 2.
  EXPECT_FALSE(looks(img, camera_->unproject_position(hidden_->global_position()), 'm'));
  // The sub-viewport camera did not become the main camera.
  EXPECT_EQ(tree_.current_camera(), camera_);
}

TEST_F(RenderTest, OverlayWithWipeShaderCoversSceneAndUi) {
  auto& overlay = tree_.root().add<ScreenOverlay>("Wipe");
  overlay.set_color({0, 0, 0, 1});
  overlay.set_fragment_shader(R"(
uniform float position;
uniform int in_out;
vec4 fragment() {
  vec4 c = albedo();
  float covered = v_uv.x < position ? 1.0 : 0.0;
  if (in_out == 1) c.rgb = vec3(0.0, 0.0, 0.5);
  return vec4(c.rgb, c.a * covered);
})");
  overlay.set_shader_parameter("position", 0.5);
  overlay.set_shader_parameter("in_out", 0.0);
  Image img = frame();
  save(img, "vorlin_render_overlay.png");
  // Left half covered, button included; right half shows the table.
  EXPECT_EQ(img.get_pixel(80, 32).to_hex(), "000000");
  EXPECT_EQ(img.get_pixel(20, 400).to_hex(), "000000");
  EXPECT_NE(img.get_pixel(600, 400).to_hex(), "000000");
  // An integer uniform takes the number too; opacity 0 hides the overlay.
  overlay.set_shader_parameter("in_out", 1.0);
  img = frame();
  EXPECT_EQ(img.get_pixel(20, 400).to_hex(), "000080");
  overlay.set_opacity(0.0);
  img = frame();
  EXPECT_NE(img.get_pixel(20, 400).to_hex(), "000080");
}

TEST_F(RenderTest, ResizeReachesTreeSignalAndCapture) {
  Vec2 seen{0.0};
  int count = 0;
  window_->size_changed.connect([&](Vec2 s) {
    seen = s;
    ++count;
  });
  window_->set_size({480, 640});
  tree_.advance_frames(2);
  EXPECT_EQ(seen, Vec2(480, 640));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tree_.viewport_size(), Vec2(480, 640));
  EXPECT_EQ(window_->size(), Vec2(480, 640));
  const Vec2 outer = window_->size_with_decorations();
  EXPECT_GE(outer.x, 480);
  EXPECT_GE(outer.y, 640);
  const Image img = frame();
  EXPECT_EQ(img.width(), 480);
  EXPECT_EQ(img.height(), 640);
  // The projection follows the new shape: the face-up card's picture is still where the
  // camera says it is.
  EXPECT_TRUE(looks(img, camera_->unproject_position({-1.0, 0.012, 0.2}), 'b'));
}

TEST_F(RenderTest, ScreenshotHookSavesFrameAndQuits) {
  const auto file = output_dir() / "vorlin_render_screenshot.png";
  std::filesystem::remove(file);
  window_->take_screenshot({file, 3});
  tree_.advance_frames(2);
  EXPECT_FALSE(tree_.quit_requested());
  tree_.advance_frames(1);
  EXPECT_TRUE(tree_.quit_requested());
  EXPECT_EQ(tree_.exit_code(), 0);
  const auto saved = Image::load_file(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 640);
}

// Cards of one picture size share array textures: a picture that changes, and a new picture
// taking the place of a freed one, must both show on the next frame.
TEST_F(RenderTest, ChangedAndReplacedPicturesShowOnTheNextFrame) {
  const Image red = halves({1, 0, 0, 1}, {1, 0, 0, 1}, true);
  auto picture = Texture::from_image(red);
  auto face = Material::make();
  face->albedo_texture = picture;
  auto& card = tree_.root().get_node("Scene")->add<MeshInstance3D>("Extra", Mesh::card(CARD_SIZE));
  card.set_surface_material(CARD_FACE, face);
  card.set_position({-1.0, 0.006, -1.0});
  const Vec2 at = camera_->unproject_position({-1.0, CARD_SIZE.y + 0.001, -1.0});
  EXPECT_TRUE(looks(frame(), at, 'r'));

  picture->update(halves({0, 0, 1, 1}, {0, 0, 1, 1}, true));
  EXPECT_TRUE(looks(frame(), at, 'b'));

  picture.reset();
  face->albedo_texture = Texture::from_image(halves({0, 1, 0, 1}, {0, 1, 0, 1}, true));
  EXPECT_TRUE(looks(frame(), at, 'g'));
  // The other cards keep their own pictures.
  EXPECT_TRUE(looks(frame(), camera_->unproject_position({-1.0, CARD_SIZE.y + 0.001, 0.2}), 'b'));
}

// A card far away samples the smaller levels of its picture: they must hold the picture too,
// and follow it when it changes.
TEST_F(RenderTest, FarCardsShowTheirPictureFromTheSmallerLevels) {
  auto picture = Texture::from_image(halves({1, 0, 0, 1}, {0, 0, 1, 1}, true));
  auto face = Material::make();
  face->albedo_texture = picture;
  auto& card = tree_.root().get_node("Scene")->add<MeshInstance3D>("Far", Mesh::card(CARD_SIZE));
  card.set_surface_material(CARD_FACE, face);
  // Upright, facing the camera, beyond the table's far edge: about ten pixels wide.
  const Vec3 at{0.0, -3.8, -17.6};
  card.set_position(at);
  card.set_rotation({PI / 2, 0, 0});
  const double front = CARD_SIZE.y / 2 + 0.001;
  const Vec3 upper = at + Vec3{0, 0.2, front}, lower = at + Vec3{0, -0.2, front};
  const Image img = frame();
  save(img, "vorlin_render_far_card.png");
  EXPECT_TRUE(looks(img, camera_->unproject_position(upper), 'r'));
  EXPECT_TRUE(looks(img, camera_->unproject_position(lower), 'b'));

  picture->update(halves({0, 1, 0, 1}, {1, 1, 0, 1}, true));
  const Image changed = frame();
  EXPECT_TRUE(looks(changed, camera_->unproject_position(upper), 'g'));
  EXPECT_TRUE(looks(changed, camera_->unproject_position(lower), 'y'));
}

// Far away a picture is drawn from a copy without its largest level (its finest texels are
// never seen there); brought up close, where single texels cover many pixels, it must show
// them, whatever it showed before.
TEST_F(RenderTest, CardsBroughtCloseShowTheirFinestTexels) {
  Image checks(64, 96);
  for (int y = 0; y < checks.height(); ++y)
    for (int x = 0; x < checks.width(); ++x)
      checks.set_pixel(x, y, (x + y) % 2 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1});
  auto face = Material::make();
  face->albedo_texture = Texture::from_image(checks);
  face->unshaded = true;
  auto& card = tree_.root().get_node("Scene")->add<MeshInstance3D>("Near", Mesh::card(CARD_SIZE));
  card.set_surface_material(CARD_FACE, face);
  const Vec3 eye = camera_->global_position();
  // Towards the spot beyond the table's far edge where a card is about ten pixels wide.
  const Vec3 towards = glm::normalize(Vec3{0.0, -3.8, -17.6} - eye);
  // Stands the card `distance` in front of the camera, its face towards it, and gives the
  // darkest and lightest green in a square of 2 * `half` + 1 pixels around its centre.
  auto darkest_and_lightest = [&](double distance, int half) {
    card.set_position(eye + towards * distance);
    card.look_at(eye);
    card.rotate_object_local({1, 0, 0}, -PI / 2);
    const Image img = frame();
    const Vec2 c = camera_->unproject_position(card.global_position() - towards * 0.006);
    double lo = 1, hi = 0;
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx) {
        const Color p = img.get_pixel(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy);
        lo = std::min(lo, p.g);
        hi = std::max(hi, p.g);
      }
    return std::pair{lo, hi};
  };
  const auto far = darkest_and_lightest(21.0, 2);
  EXPECT_GT(window_->renderer().stats().reduced_pictures, 0);
  EXPECT_GT(far.first, 0.25);  // a grey blend of the checks
  EXPECT_LT(far.second, 0.75);

  const auto near = darkest_and_lightest(0.35, 6);
  save(window_->capture(), "vorlin_render_near_card.png");
  EXPECT_LT(near.first, 0.1);  // single black and white texels
  EXPECT_GT(near.second, 0.9);
}

// The window's first frame is drawn as soon as it can be: a picture on a card that no view
// shows then is decoded in the second frame, one in view at once; text that has no alpha yet
// is laid out in the second frame too.
TEST_F(RenderTest, TheFirstFrameLeavesWhatNoViewShowsForTheNext) {
  int seen_made = 0, hidden_made = 0;
  auto counted = [](int& made) {
    return Texture::deferred({64, 96}, "counted", [&made] {
      ++made;
      return std::optional<Image>(halves({1, 0, 0, 1}, {0, 0, 1, 1}, true));
    });
  };
  auto card = [&](const char* name, std::shared_ptr<Texture> picture, Vec3 at) {
    auto face = Material::make();
    face->albedo_texture = std::move(picture);
    auto& c = tree_.root().get_node("Scene")->add<MeshInstance3D>(name, Mesh::card(CARD_SIZE));
    c.set_surface_material(CARD_FACE, face);
    c.set_position(at);
  };
  card("Seen", counted(seen_made), {-1.0, 0.006, -1.0});
  card("Behind", counted(hidden_made), camera_->global_position() + Vec3{0, 0, 3});
  auto& faded = tree_.root().get_node("Scene")->add<Label3D>("Faded", "Not yet");
  faded.modulate.a = 0.0;
  faded.outline_modulate.a = 0.0;
  tree_.advance_frames(1);
  EXPECT_EQ(seen_made, 1);
  EXPECT_EQ(hidden_made, 0);
  EXPECT_EQ(faded.world_size(), Vec2(0.0));
  EXPECT_GT(label_->world_size().x, 0.0);
  tree_.advance_frames(1);
  EXPECT_EQ(hidden_made, 1);
  EXPECT_GT(faded.world_size().x, 0.0);
  const Vec2 at = camera_->unproject_position({-1.0, CARD_SIZE.y + 0.001, -1.2});
  EXPECT_TRUE(looks(window_->capture(), at, 'r'));
}

TEST_F(RenderTest, TexturesOutliveTheWindowSafely) {
  auto texture = Texture::from_image(Image(4, 4, {1, 0, 0, 1}));
  EXPECT_NE(texture->gl_id(), 0u);
  window_->detach();
  window_.reset();
  // The context is gone: the texture reports no GL name and frees nothing.
  EXPECT_EQ(texture->gl_id(), 0u);
  texture.reset();
}

}  // namespace
}  // namespace vorlin
