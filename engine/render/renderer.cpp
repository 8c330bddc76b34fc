#include "engine/render/renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/changed_region.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/font.hpp"
#include "engine/render/frame_digest.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/render_shaders.hpp"
#include "engine/render/screen_overlay.hpp"
#include "engine/render/shader_program.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture_arrays.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/color_rect.hpp"

namespace vorlin {

namespace {

// Past this many separate changed regions a frame's redrawing joins them: each region is one
// more pass over the surfaces that meet it.
constexpr size_t MOST_REGIONS = 4;

// One surface to draw, as found in the tree.
struct Item {
  const Mesh* mesh = nullptr;
  std::uint32_t surface = 0;
  const Material* material = nullptr;
  // World matrix; for billboards only the local size, placed per view.
  glm::mat4 model{1.0f};
  bool billboard = false;
  glm::vec3 origin{0.0f};
  glm::vec3 scale{1.0f};
  unsigned layers = 1u;
  // Where the built-in look finds the picture when it shares an array texture.
  std::optional<TextureArrays::Slot> slot;
  // Outside every view in the renderer's first frame, and left for the next one.
  bool left_for_later = false;
  // The mesh is remade in place when its content changes (a label's text), so a frame's
  // fingerprint reads its vertices rather than its address.
  bool remade_in_place = false;
  // The pixels it may cover in the main view; empty where that view does not show it.
  PixelRect rect;
  // What decides batching by picture: the shared array, else the texture itself.
  const void* picture() const {
    return slot ? slot->array : static_cast<const void*>(material->albedo_texture.get());
  }
};

struct Light {
  glm::vec3 direction;
  glm::vec3 color;
};

// A mesh instance that dims what lies beyond its plane.
struct PlaneDim {
  glm::vec3 normal;
  glm::vec3 point;
  glm::vec4 color;
  int priority;
};

struct Gathered {
  std::vector<Item> items;
  std::vector<Light> lights;
  const WorldEnvironment* environment = nullptr;
  std::vector<SubViewport*> viewports;
  std::optional<glm::vec4> tint;
  std::optional<PlaneDim> beyond;
  void clear() {
    items.clear();
    lights.clear();
    environment = nullptr;
    viewports.clear();
    tint.reset();
    beyond.reset();
  }
};

// What one instance carries to the vertex stage: model and normal matrices, base colour and
// the layer of its picture in an array texture.
struct Instance {
  glm::vec4 model[4];
  glm::vec3 normal[3];
  glm::vec4 color;
  float layer;
};

struct Draw {
  const Item* item;
  const ShaderProgram* program;
  glm::mat4 model;
  float depth;
};

// Small surfaces (cards, planes, text) are merged into one vertex stream in world space:
// instanced draws cost a software rasteriser a pass through its whole vertex pipeline per
// instance, while a merged stream goes through it once.
struct BatchVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color;
  float layer;
};
constexpr size_t BATCH_MAX_VERTICES = 256;
constexpr std::uint32_t UNUSED_VERTEX = 0xffffffffu;

// Surfaces drawn with one call: consecutive draws, merged (`batched`) or instanced.
struct Group {
  const Draw* first;
  int count;
  bool batched;
  int first_instance;
  int first_index;
  int index_count;
};

glm::mat4 to_mat4f(const Transform& t) {
  return glm::mat4(t.to_mat4());
}

glm::vec4 to_vec4(const Color& c) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
          static_cast<float>(c.a)};
}

glm::vec3 column_lengths(const Mat3& m) {
  return {glm::length(m[0]), glm::length(m[1]), glm::length(m[2])};
}

// The item's world matrix in a view whose camera has the (normalised) basis `camera_basis`:
// billboards turn to face it.
glm::mat4 placed_model(const Item& item, const glm::mat3& camera_basis) {
  if (!item.billboard) return item.model;
  glm::mat4 place(camera_basis);
  place[0] *= item.scale.x;
  place[1] *= item.scale.y;
  place[2] *= item.scale.z;
  place[3] = glm::vec4(item.origin, 1.0f);
  return place * item.model;
}

// Pixels of the view that a rasterised pixel may reach beyond the projected bounds: the
// rounding of the corners, and the pixels a triangle's edge touches.
constexpr int RECT_MARGIN = 2;

// The pixels the item's mesh bounds cover in a view of `size` (GL's way up), cut to the view; the
// whole view when the bounds reach behind the eye.
PixelRect screen_rect(const Item& item, const glm::mat4& model, const glm::mat4& view_proj,
                      glm::ivec2 size) {
  const glm::mat4 to_clip = view_proj * model;
  const glm::vec3 lo(item.mesh->aabb_min()), hi(item.mesh->aabb_max());
  glm::vec2 least(std::numeric_limits<float>::infinity());
  glm::vec2 most(-std::numeric_limits<float>::infinity());
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec4 clip =
        to_clip * glm::vec4((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                            (corner & 4) ? hi.z : lo.z, 1.0f);
    if (!(clip.w > 1e-6f)) return {0, 0, size.x, size.y};
    const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(size);
    least = glm::min(least, pixel);
    most = glm::max(most, pixel);
  }
  // Far beyond the view's sides (or not a number): cut to a range an int holds first.
  least = glm::clamp(least, glm::vec2(-1.0f), glm::vec2(size) + 1.0f);
  most = glm::clamp(most, glm::vec2(-1.0f), glm::vec2(size) + 1.0f);
  if (!(least.x <= most.x && least.y <= most.y)) return {0, 0, size.x, size.y};
  const int x0 = static_cast<int>(std::floor(least.x)) - RECT_MARGIN;
  const int y0 = static_cast<int>(std::floor(least.y)) - RECT_MARGIN;
  const int x1 = static_cast<int>(std::ceil(most.x)) + RECT_MARGIN;
  const int y1 = static_cast<int>(std::ceil(most.y)) + RECT_MARGIN;
  return clipped({x0, y0, x1 - x0, y1 - y0}, size.x, size.y);
}

// The camera's basis without its scale, as views place billboards with it.
glm::mat3 unit_basis(const Camera3D& camera) {
  Mat3 basis = camera.global_transform().basis;
  for (int c = 0; c < 3; ++c) basis[c] = glm::normalize(basis[c]);
  return glm::mat3(basis);
}

glm::mat4 view_projection(const Camera3D& camera, glm::ivec2 size) {
  const double aspect = static_cast<double>(size.x) / std::max(size.y, 1);
  return glm::mat4(camera.projection_matrix(aspect)) * glm::mat4(camera.view_matrix());
}

// A blended surface of the built-in look whose colour has no alpha leaves every pixel as it
// was (the picture's alpha multiplies zero, and blended surfaces write no depth), yet costs a
// software rasteriser a blend of every pixel it covers, as a full-screen fade that waits at
// zero would. It is left out.
bool draws_nothing(const Material& m) {
  return m.transparent && m.albedo_color.a == 0.0 && m.fragment_shader().empty();
}

// A view as far as the choice of a picture's detail goes: where the view's pixels lie and how
// large they are.
struct DetailView {
  glm::mat4 view;      // world to view space
  float focal;         // pixels per unit of view-space length at depth 1, on the view's axis
  float off_axis;      // the most a length is enlarged towards the corners of the view
  float tan_x, tan_y;  // the view's half-widths at depth 1
  float near, far;
  unsigned mask;
};

DetailView detail_view(const Camera3D& camera, glm::ivec2 size) {
  const double tan_y = std::tan(glm::radians(camera.fov()) / 2.0);
  const double tan_x = tan_y * size.x / std::max(size.y, 1);
  return {glm::mat4(camera.view_matrix()),
          static_cast<float>(size.y / (2.0 * tan_y)),
          static_cast<float>(std::sqrt(1.0 + tan_x * tan_x + tan_y * tan_y)),
          static_cast<float>(tan_x),
          static_cast<float>(tan_y),
          static_cast<float>(camera.near_plane()),
          static_cast<float>(camera.far_plane()),
          camera.cull_mask()};
}

// The corners of the item's mesh bounds in the view's space.
std::array<glm::vec3, 8> view_corners(const Item& item, const DetailView& v) {
  const glm::mat4 to_view = v.view * item.model;
  const glm::vec3 lo(item.mesh->aabb_min()), hi(item.mesh->aabb_max());
  std::array<glm::vec3, 8> out;
  for (int corner = 0; corner < 8; ++corner)
    out[static_cast<size_t>(corner)] =
        glm::vec3(to_view * glm::vec4((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                                      (corner & 4) ? hi.z : lo.z, 1.0f));
  return out;
}

// Whether the item's bounds lie wholly beyond one side of the view (billboards, placed per view,
// count as seen).
bool outside(const Item& item, const DetailView& v) {
  if (item.billboard) return false;
  const auto corners = view_corners(item, v);
  const auto all = [&](auto&& beyond) {
    return std::all_of(corners.begin(), corners.end(), beyond);
  };
  return all([&](const glm::vec3& p) { return -p.z < v.near; }) ||
         all([&](const glm::vec3& p) { return -p.z > v.far; }) ||
         all([&](const glm::vec3& p) { return p.x > -p.z * v.tan_x; }) ||
         all([&](const glm::vec3& p) { return p.x < p.z * v.tan_x; }) ||
         all([&](const glm::vec3& p) { return p.y > -p.z * v.tan_y; }) ||
         all([&](const glm::vec3& p) { return p.y < p.z * v.tan_y; });
}

// Where a picture spans at least this many of its texels per pixel, the rasteriser samples
// its second level or smaller ones. Mesa's software rasteriser picks a level from the largest
// single component of the texel steps, which can be 1/sqrt(2) of their length, and takes the
// second level from sqrt(2) texels a pixel on: 2 would do; the rest is a margin.
constexpr float LEAST_TEXELS_PER_PIXEL = 2.5f;

// Whether the view samples only the second or smaller levels of `picture` on the item, for
// certain: the nearest point of the mesh's bounds gives the largest pixels-per-length, the view's
// corners enlarge that by at most `off_axis`, and the model's stretch is bounded from above.
bool shows_only_smaller_levels(const Item& item, const Texture& picture, const DetailView& v) {
  const glm::mat4 to_view = v.view * item.model;
  float nearest = std::numeric_limits<float>::infinity();
  for (const glm::vec3& p : view_corners(item, v)) nearest = std::min(nearest, -p.z);
  if (!(nearest > v.near)) return false;
  // The spectral norm of a matrix is at most the square root of the largest row sum of the
  // absolute values of M^T M.
  const glm::mat3 m(to_view);
  const glm::mat3 mtm = glm::transpose(m) * m;
  float rows = 0.0f;
  for (int r = 0; r < 3; ++r)
    rows = std::max(rows, std::abs(mtm[0][r]) + std::abs(mtm[1][r]) + std::abs(mtm[2][r]));
  const float stretch = std::sqrt(rows);
  if (!(stretch > 0.0f)) return false;
  const double per_unit =
      item.mesh->min_texel_density(item.surface, picture.width(), picture.height()) / stretch;
  return per_unit * nearest / (v.focal * v.off_axis) >= LEAST_TEXELS_PER_PIXEL;
}

bool is_batchable(const Draw& d) {
  return d.item->mesh->surface(d.item->surface).vertices.size() <= BATCH_MAX_VERTICES;
}

glm::mat3 normal_matrix(const glm::mat4& model) {
  return glm::transpose(glm::inverse(glm::mat3(model)));
}

}  // namespace

// Every variant of one fragment code, built when first needed.
struct ProgramSet {
  std::array<std::optional<ShaderProgram>, ShaderVariant::COUNT> programs;
  std::bitset<ShaderVariant::COUNT> tried;
};

struct Renderer::Impl {
  std::unordered_map<std::string, ProgramSet> mesh_programs;
  std::unordered_map<std::string, ProgramSet> overlay_programs;
  std::unordered_map<const ShaderProgram*, std::uint64_t> configured;  // view serial per program
  std::uint64_t view_serial = 0;
  GlName instance_buffer = gl_gen(GlKind::BUFFER);
  GlName batch_vertex_buffer = gl_gen(GlKind::BUFFER);
  GlName batch_index_buffer = gl_gen(GlKind::BUFFER);
  GlName batch_vao;
  GlName empty_vao = gl_gen(GlKind::VERTEX_ARRAY);
  std::shared_ptr<Mesh> unit_quad = Mesh::quad({1.0, 1.0});
  std::shared_ptr<Font> font;
  bool font_tried = false;
  WorldEnvironment default_environment;
  // The dim of the view being drawn (a ColorRect that dims the world, over the main view only):
  // its colour, with its alpha as how far it covers every surface.
  glm::vec4 view_tint{0.0f};
  // The main view's dim beyond a plane: the plane (the eye's side positive), its colour, and
  // where it would stand among blended surfaces (priority, depth).
  glm::vec4 view_dim_plane{0.0f, 0.0f, 0.0f, -1.0f};
  glm::vec4 view_dim_color{0.0f};
  int view_dim_priority = 0;
  float view_dim_depth = 0.0f;
  void set_view_dim(const Camera3D* camera);
  bool dims(const Draw& d, bool transparent) const;
  TextureArrays arrays;
  Stats stats;
  // The main view's picture, kept from frame to frame and drawn again only where it changes.
  struct Kept {
    GlName framebuffer, color, depth;
    glm::ivec2 size{0};
    bool valid = false;
    std::uint64_t view = 0;  // the fingerprint of the view it was drawn for
    std::vector<SurfaceFootprint> footprints;
  };
  Kept kept;
  // What the latest scene_digest found: the view's own part of the fingerprint (camera, size,
  // lights, environment, dim, sub-viewports) and every surface's footprint in the main view.
  std::uint64_t digested_view = 0;
  std::vector<SurfaceFootprint> digested;
  // Where the latest update_kept_scene drew.
  std::vector<PixelRect> kept_changes;
  bool ensure_kept(glm::ivec2 size);
  // Draws the gathered scene: its sub-viewports, then the main view, whole or in the regions.
  void draw_scene(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer,
                  std::span<const PixelRect> regions);
  // Reused from frame to frame to spare allocations.
  Gathered scene;
  std::vector<Draw> opaque, transparent;
  std::vector<Instance> instances;
  std::vector<BatchVertex> batch_vertices;
  std::vector<std::uint32_t> batch_indices;
  std::vector<Group> groups;
  // The eye of the view being drawn, and per merged surface its vertices in world space and
  // where each landed in the batch.
  glm::vec3 view_eye{0.0f};
  std::vector<glm::vec3> surface_world;
  std::vector<std::uint32_t> surface_remap;

  Font* default_font() {
    if (!font && !font_tried) {
      font_tried = true;
      font = Font::load_resource("assets/fonts/DejaVuSans.ttf");
    }
    return font.get();
  }

  // --- Gathering ---
  void gather(Node& node);
  void add_mesh(const MeshInstance3D& mi);
  void add_sprite(Sprite3D& sprite);
  void add_label(Label3D& label);
  // Gives each surface of the built-in look its picture's layer, in a reduced array where no
  // view can show the picture's largest level.
  void share_pictures(const SceneTree& tree, glm::ivec2 size);
  bool needs_full_detail(const Item& item, const Texture& picture) const;
  std::vector<DetailView> detail_views;
  std::uint64_t frames_rendered = 0;
  long long pixels_drawn_in_all = 0;

  // --- Views ---
  const ShaderProgram* program_for(const Material& m, bool overlay, bool texture_array = false);
  // Draws the view whole, or, given regions, only the pixels inside them (the rest of the
  // target is left as it was).
  void draw_view(const Camera3D& camera, glm::ivec2 size, bool flip_y, const Color& clear,
                 double time, std::span<const PixelRect> regions = {});
  void draw_pass(const glm::mat3& basis, const glm::mat4& view_proj, const Camera3D& camera,
                 glm::ivec2 size, double time, const PixelRect* region);
  void build_draws(const Camera3D& camera, const glm::mat3& camera_basis, const PixelRect* region);
  void build_groups(const std::vector<Draw>& draws);
  void add_to_batch(const Draw& d, Group& g);
  void add_instance(const Draw& d);
  void upload_view_data();
  void bind_batch_vertices();
  void draw_group(const Group& g);
  void draw_groups(const glm::mat4& view_proj, glm::ivec2 size, double time, bool transparent);
  void configure_view(const ShaderProgram& p, const glm::mat4& view_proj, glm::ivec2 size,
                      double time);
  void apply_material(const ShaderProgram& p, const Material& m, bool transparent,
                      const Item* item = nullptr);
  void render_target(SubViewport& view, double time);
  static void ensure_gpu(const Mesh& mesh);
  static bool ensure_target(SubViewport& view);
};

// ---------------------------------------------------------------------------------------------
// Gathering: one walk over the tree per frame collects what every view may draw.

void Renderer::Impl::gather(Node& node) {
  if (auto* n3 = dynamic_cast<Node3D*>(&node)) {
    if (!n3->visible()) return;
    if (auto* vi = dynamic_cast<VisualInstance3D*>(n3)) {
      if (auto* mi = dynamic_cast<MeshInstance3D*>(vi))
        add_mesh(*mi);
      else if (auto* sprite = dynamic_cast<Sprite3D*>(vi))
        add_sprite(*sprite);
      else if (auto* label = dynamic_cast<Label3D*>(vi))
        add_label(*label);
    } else if (auto* light = dynamic_cast<DirectionalLight3D*>(n3)) {
      if (scene.lights.size() < static_cast<size_t>(MAX_LIGHTS))
        scene.lights.push_back({glm::vec3(light->direction()),
                                glm::vec3(to_vec4(light->color)) * float(light->energy)});
    }
  } else if (auto* env = dynamic_cast<WorldEnvironment*>(&node)) {
    if (!scene.environment) scene.environment = env;
  } else if (auto* view = dynamic_cast<SubViewport*>(&node)) {
    scene.viewports.push_back(view);
  } else if (auto* dim = dynamic_cast<ui::ColorRect*>(&node)) {
    // Dimming in the surfaces' own shading costs no pass of its own over the whole screen.
    if (dim->dims_world() && dim->is_visible_in_tree() && !scene.tint)
      scene.tint = to_vec4(dim->color());
  }
  for (const auto& child : node.children()) gather(*child);
}

void Renderer::Impl::add_mesh(const MeshInstance3D& mi) {
  if (mi.dims_beneath()) {
    if (scene.beyond) return;
    const Transform& world = mi.global_transform();
    const Material& m = mi.active_material(0);
    scene.beyond = PlaneDim{glm::vec3(world.basis[1]), glm::vec3(world.origin),
                            to_vec4(m.albedo_color), m.render_priority};
    return;
  }
  const Mesh* mesh = mi.mesh().get();
  if (!mesh) return;
  const glm::mat4 model = to_mat4f(mi.global_transform());
  for (size_t s = 0; s < mesh->surface_count(); ++s) {
    if (mesh->surface(s).indices.empty()) continue;
    Item item;
    item.mesh = mesh;
    item.surface = static_cast<std::uint32_t>(s);
    item.material = &mi.active_material(s);
    item.model = model;
    item.layers = mi.layers();
    scene.items.push_back(item);
  }
}

void Renderer::Impl::add_sprite(Sprite3D& sprite) {
  if (!sprite.texture()) return;
  const Vec2 size = sprite.world_size();
  const glm::mat4 local =
      glm::scale(glm::mat4(1.0f), glm::vec3(static_cast<float>(size.x), float(size.y), 1.0f));
  Item item;
  item.mesh = unit_quad.get();
  item.material = &sprite.material();
  item.layers = sprite.layers();
  item.billboard = sprite.billboard;
  const Transform& world = sprite.global_transform();
  item.model = sprite.billboard ? local : to_mat4f(world) * local;
  item.origin = glm::vec3(world.origin);
  item.scale = column_lengths(world.basis);
  scene.items.push_back(item);
}

void Renderer::Impl::share_pictures(const SceneTree& tree, glm::ivec2 size) {
  detail_views.clear();
  if (const Camera3D* camera = tree.current_camera())
    detail_views.push_back(detail_view(*camera, size));
  for (const SubViewport* view : scene.viewports)
    if (view->render_enabled && view->camera())
      detail_views.push_back(detail_view(
          *view->camera(), {static_cast<int>(view->size().x), static_cast<int>(view->size().y)}));
  // The first frame is drawn as soon as it can be: what no view shows then gets its program
  // and picture in the next frame (it adds nothing to the picture, and the next frame comes
  // long before it could come into view).
  const bool first_frame = frames_rendered == 0;
  for (Item& item : scene.items) {
    if (first_frame &&
        std::none_of(detail_views.begin(), detail_views.end(), [&](const DetailView& v) {
          return (item.layers & v.mask) && !outside(item, v);
        })) {
      item.left_for_later = true;
      continue;
    }
    const Material& m = *item.material;
    // Only the built-in look knows array textures; custom code samples u_albedo_tex itself.
    if (!m.fragment_shader().empty() || !m.albedo_texture) continue;
    const bool full = needs_full_detail(item, *m.albedo_texture);
    item.slot = arrays.slot_for(m.albedo_texture, full);
    if (item.slot) ++(full ? stats.full_pictures : stats.reduced_pictures);
  }
}

bool Renderer::Impl::needs_full_detail(const Item& item, const Texture& picture) const {
  for (const DetailView& v : detail_views) {
    if (!(item.layers & v.mask)) continue;
    // A billboard's placement is made per view; such pictures keep their every level.
    if (item.billboard || !shows_only_smaller_levels(item, picture, v)) return true;
  }
  return false;
}

void Renderer::Impl::add_label(Label3D& label) {
  // Blended, writing no depth, a label whose text and outline have no alpha leaves every pixel
  // as it was; in the first frame it is not even laid out (the splash's title fades in later).
  if (frames_rendered == 0 && label.modulate.a == 0.0 && label.outline_modulate.a == 0.0) return;
  Font* f = label.font() ? label.font().get() : default_font();
  if (!f || label.text().empty()) return;
  const Mesh* mesh = label.mesh_for(*f);
  if (!mesh) return;
  Item item;
  item.mesh = mesh;
  item.material = &label.material_for(*f);
  item.remade_in_place = true;
  item.layers = label.layers();
  item.billboard = label.billboard;
  const Transform& world = label.global_transform();
  item.model = label.billboard ? glm::mat4(1.0f) : to_mat4f(world);
  item.origin = glm::vec3(world.origin);
  item.scale = column_lengths(world.basis);
  scene.items.push_back(item);
}

// ---------------------------------------------------------------------------------------------
// Programs and GPU data

const ShaderProgram* Renderer::Impl::program_for(const Material& m, bool overlay,
                                                 bool texture_array) {
  ShaderVariant variant;
  variant.has_texture = m.albedo_texture != nullptr;
  variant.texture_array = texture_array && !overlay;
  variant.unshaded = overlay || m.unshaded;
  variant.alpha_scissor = m.alpha_scissor > 0.0;
  variant.double_sided = m.double_sided && !variant.unshaded;
  variant.light_count = variant.unshaded ? 0 : static_cast<int>(scene.lights.size());
  ProgramSet& set = (overlay ? overlay_programs : mesh_programs)[m.fragment_shader()];
  const int index = variant.index();
  if (!set.tried[static_cast<size_t>(index)]) {
    // A program that fails to build is remembered as missing, so its error is printed once.
    set.tried.set(static_cast<size_t>(index));
    set.programs[static_cast<size_t>(index)] = ShaderProgram::build(
        overlay ? std::string(OVERLAY_VERTEX_SHADER)
                : mesh_vertex_shader_source(variant, m.fragment_shader().empty()),
        fragment_shader_source(m.fragment_shader(), variant),
        m.fragment_shader().empty() ? "built-in" : "custom");
  }
  auto& program = set.programs[static_cast<size_t>(index)];
  return program ? &*program : nullptr;
}

void Renderer::Impl::ensure_gpu(const Mesh& mesh) {
  auto& gpu = mesh.gpu_mutable();
  if (gpu.size() == mesh.surface_count() && !gpu.empty() && gpu[0].vao.valid()) return;
  gpu.clear();
  gpu.resize(mesh.surface_count());
  for (size_t s = 0; s < mesh.surface_count(); ++s) {
    const Surface& surface = mesh.surface(s);
    auto& g = gpu[s];
    g.vao = gl_gen(GlKind::VERTEX_ARRAY);
    g.vbo = gl_gen(GlKind::BUFFER);
    g.ibo = gl_gen(GlKind::BUFFER);
    glBindVertexArray(g.vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(surface.vertices.size() * sizeof(Vertex)),
                 surface.vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(surface.indices.size() * sizeof(std::uint32_t)),
                 surface.indices.data(), GL_STATIC_DRAW);
    for (GLuint a = 3; a <= 11; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    g.index_count = static_cast<int>(surface.indices.size());
  }
  glBindVertexArray(0);
}

bool Renderer::Impl::ensure_target(SubViewport& view) {
  auto& gpu = view.gpu();
  const int w = static_cast<int>(view.size().x), h = static_cast<int>(view.size().y);
  if (gpu.framebuffer.valid() && gpu.width == w && gpu.height == h && view.texture()->gl_id() != 0)
    return true;
  GlName color = gl_gen(GlKind::TEXTURE);
  glBindTexture(GL_TEXTURE_2D, color.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  GlName depth = gl_gen(GlKind::RENDERBUFFER);
  glBindRenderbuffer(GL_RENDERBUFFER, depth.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GlName fbo = gl_gen(GlKind::FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth.id());
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    log_error("Sub-viewport ", view.get_path(), ": cannot make a ", w, "x", h, " render target");
    return false;
  }
  view.texture()->adopt_gl(std::move(color));
  gpu.framebuffer = std::move(fbo);
  gpu.depth = std::move(depth);
  gpu.width = w;
  gpu.height = h;
  return true;
}

// ---------------------------------------------------------------------------------------------
// One view: cull by layers, batch, draw opaque then transparent.

void Renderer::Impl::build_draws(const Camera3D& camera, const glm::mat3& camera_basis,
                                 const PixelRect* region) {
  opaque.clear();
  transparent.clear();
  const unsigned mask = camera.cull_mask();
  const glm::vec3 eye(camera.global_position());
  const glm::vec3 forward = -camera_basis[2];
  for (const Item& item : scene.items) {
    if (!(item.layers & mask) || item.left_for_later || draws_nothing(*item.material)) continue;
    // What lies wholly outside the region draws no pixel in it.
    if (region && !item.rect.meets(*region)) continue;
    const ShaderProgram* program = program_for(*item.material, false, item.slot.has_value());
    if (!program) continue;
    const glm::mat4 model = placed_model(item, camera_basis);
    const float depth = glm::dot(glm::vec3(model[3]) - eye, forward);
    (item.material->transparent ? transparent : opaque).push_back({&item, program, model, depth});
  }
  // Opaque draws are ordered so that everything that can share a draw call sits together; ties
  // keep the tree's order, so a region drawn again orders its surfaces as the whole view did.
  std::stable_sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
    const Material& ma = *a.item->material;
    const Material& mb = *b.item->material;
    auto key = [](const Draw& d, const Material& m) {
      const Material* solo = m.shader_parameters().empty() ? nullptr : &m;
      // Small surfaces merge whatever their mesh, so among them depth alone orders the draws
      // and the nearest hide the rest from the shading.
      const bool merged = is_batchable(d);
      return std::make_tuple(d.program, solo, d.item->picture(), m.unshaded, m.double_sided,
                             m.no_depth_test, m.alpha_scissor, merged,
                             merged ? nullptr : d.item->mesh, merged ? 0u : d.item->surface,
                             d.depth);
    };
    return key(a, ma) < key(b, mb);
  });
  // Transparent ones go far to near, by priority first.
  std::stable_sort(transparent.begin(), transparent.end(), [](const Draw& a, const Draw& b) {
    const int pa = a.item->material->render_priority, pb = b.item->material->render_priority;
    if (pa != pb) return pa < pb;
    return a.depth > b.depth;
  });
}

void Renderer::Impl::build_groups(const std::vector<Draw>& draws) {
  const size_t first_group = groups.size();
  for (const Draw& d : draws) {
    const bool small = is_batchable(d);
    bool joins = groups.size() > first_group;
    if (joins) {
      const Group& g = groups.back();
      const Draw& head = *g.first;
      const bool same_surface =
          head.item->mesh == d.item->mesh && head.item->surface == d.item->surface;
      joins = head.program == d.program && (g.batched ? small : same_surface) &&
              head.item->picture() == d.item->picture() &&
              head.item->material->shares_state_with(*d.item->material);
    }
    if (!joins)
      groups.push_back({&d, 0, small, static_cast<int>(instances.size()),
                        static_cast<int>(batch_indices.size()), 0});
    Group& g = groups.back();
    ++g.count;
    if (g.batched)
      add_to_batch(d, g);
    else
      add_instance(d);
  }
}

// Triangles that face away from the eye are left out here rather than culled by GL: a
// software rasteriser would shade their vertices first, on the thread that issues the draws.
// (Seen from the eye, what GL calls front faces wind counter-clockwise, in flipped views too.)
void Renderer::Impl::add_to_batch(const Draw& d, Group& g) {
  const Surface& surface = d.item->mesh->surface(d.item->surface);
  const bool cull = !d.item->material->double_sided;
  surface_world.clear();
  for (const Vertex& v : surface.vertices)
    surface_world.push_back(glm::vec3(d.model * glm::vec4(v.position, 1.0f)));
  surface_remap.assign(surface.vertices.size(), UNUSED_VERTEX);
  const glm::mat3 normal = normal_matrix(d.model);
  const glm::vec4 color = to_vec4(d.item->material->albedo_color);
  const float layer = d.item->slot ? d.item->slot->layer : 0.0f;
  const auto take = [&](std::uint32_t i) {
    if (surface_remap[i] == UNUSED_VERTEX) {
      surface_remap[i] = static_cast<std::uint32_t>(batch_vertices.size());
      const Vertex& v = surface.vertices[i];
      batch_vertices.push_back({surface_world[i], normal * v.normal, v.uv, color, layer});
    }
    batch_indices.push_back(surface_remap[i]);
  };
  for (size_t t = 0; t + 2 < surface.indices.size(); t += 3) {
    const std::uint32_t a = surface.indices[t], b = surface.indices[t + 1],
                        c = surface.indices[t + 2];
    const glm::vec3& p = surface_world[a];
    const glm::vec3 facing = glm::cross(surface_world[b] - p, surface_world[c] - p);
    if (cull && glm::dot(facing, view_eye - p) <= 0.0f) continue;
    take(a);
    take(b);
    take(c);
    g.index_count += 3;
  }
}

void Renderer::Impl::add_instance(const Draw& d) {
  Instance inst;
  for (int c = 0; c < 4; ++c) inst.model[c] = d.model[c];
  const glm::mat3 normal = normal_matrix(d.model);
  for (int c = 0; c < 3; ++c) inst.normal[c] = normal[c];
  inst.color = to_vec4(d.item->material->albedo_color);
  inst.layer = d.item->slot ? d.item->slot->layer : 0.0f;
  instances.push_back(inst);
}

void Renderer::Impl::upload_view_data() {
  if (!instances.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
  }
  if (batch_vertices.empty()) return;
  if (!batch_vao.valid()) {
    batch_vao = gl_gen(GlKind::VERTEX_ARRAY);
    glBindVertexArray(batch_vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer.id());
    const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    const auto attribute = [&](GLuint index, GLint size, size_t offset) {
      glEnableVertexAttribArray(index);
      glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(BatchVertex, position));
    attribute(1, 3, offsetof(BatchVertex, normal));
    attribute(2, 2, offsetof(BatchVertex, uv));
    attribute(10, 4, offsetof(BatchVertex, color));
    attribute(11, 1, offsetof(BatchVertex, layer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer.id());
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, batch_vertex_buffer.id());
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(batch_vertices.size() * sizeof(BatchVertex)),
               batch_vertices.data(), GL_STREAM_DRAW);
  // The element buffer binding belongs to the vertex array, so bind that first.
  glBindVertexArray(batch_vao.id());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch_index_buffer.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(batch_indices.size() * sizeof(std::uint32_t)),
               batch_indices.data(), GL_STREAM_DRAW);
  glBindVertexArray(0);
}

void Renderer::Impl::bind_batch_vertices() {
  glBindVertexArray(batch_vao.id());
  // Merged vertices are already in world space: the per-instance matrices are identities,
  // given as the constant values of their (disabled) attributes.
  glVertexAttrib4f(3, 1.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(4, 0.0f, 1.0f, 0.0f, 0.0f);
  glVertexAttrib4f(5, 0.0f, 0.0f, 1.0f, 0.0f);
  glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 1.0f);
  glVertexAttrib3f(7, 1.0f, 0.0f, 0.0f);
  glVertexAttrib3f(8, 0.0f, 1.0f, 0.0f);
  glVertexAttrib3f(9, 0.0f, 0.0f, 1.0f);
}

void Renderer::Impl::draw_group(const Group& g) {
  if (g.batched) {
    bind_batch_vertices();
    glDrawElements(
        GL_TRIANGLES, g.index_count, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<size_t>(g.first_index) * sizeof(std::uint32_t)));
  } else {
    const Draw& d = *g.first;
    ensure_gpu(*d.item->mesh);
    const auto& surface = d.item->mesh->gpu()[d.item->surface];
    glBindVertexArray(surface.vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer.id());
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = static_cast<size_t>(g.first_instance) * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(
          3 + c, 4, GL_FLOAT, GL_FALSE, stride,
          reinterpret_cast<const void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(
          7 + c, 3, GL_FLOAT, GL_FALSE, stride,
          reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * sizeof(glm::vec3)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, layer)));
    glDrawElementsInstanced(GL_TRIANGLES, surface.index_count, GL_UNSIGNED_INT, nullptr, g.count);
  }
  ++stats.draw_calls;
  stats.instances += g.count;
}

void Renderer::Impl::configure_view(const ShaderProgram& p, const glm::mat4& view_proj,
                                    glm::ivec2 size, double time) {
  auto& serial = configured[&p];
  if (serial == view_serial) return;
  serial = view_serial;
  p.set("u_view_proj", view_proj);
  p.set("u_scene_tint", view_tint);
  p.set("u_dim_plane", view_dim_plane);
  const WorldEnvironment& env = scene.environment ? *scene.environment : default_environment;
  p.set("u_ambient", glm::vec3(to_vec4(env.ambient_color)) * float(env.ambient_energy));
  glm::vec3 dirs[MAX_LIGHTS]{}, colors[MAX_LIGHTS]{};
  for (size_t i = 0; i < scene.lights.size(); ++i) {
    dirs[i] = scene.lights[i].direction;
    colors[i] = scene.lights[i].color;
  }
  p.set_array("u_light_dir", dirs, MAX_LIGHTS);
  p.set_array("u_light_color", colors, MAX_LIGHTS);
  p.set("u_screen_size", glm::vec2(size));
  p.set("u_time", static_cast<float>(time));
  p.set("u_albedo_tex", 0);
}

void Renderer::Impl::apply_material(const ShaderProgram& p, const Material& m, bool transparent,
                                    const Item* item) {
  if (m.no_depth_test)
    glDisable(GL_DEPTH_TEST);
  else
    glEnable(GL_DEPTH_TEST);
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  if (m.double_sided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  if (transparent)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  if (item && item->slot) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrays.gl_id(item->slot->array));
    p.set("u_albedo_array", 0);
  } else {
    glBindTexture(GL_TEXTURE_2D, m.albedo_texture ? m.albedo_texture->gl_id() : 0);
  }
  p.set("u_alpha_scissor", static_cast<float>(m.alpha_scissor));
  int unit = 1;
  for (const auto& [name, value] : m.shader_parameters()) {
    if (const double* d = std::get_if<double>(&value)) {
      p.set_number(name, *d);
    } else if (const Vec2* v2 = std::get_if<Vec2>(&value)) {
      p.set(name, glm::vec2(*v2));
    } else if (const Vec3* v3 = std::get_if<Vec3>(&value)) {
      p.set(name, glm::vec3(*v3));
    } else if (const Color* c = std::get_if<Color>(&value)) {
      p.set(name, to_vec4(*c));
    } else if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&value)) {
      if (p.location(name) < 0) continue;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, *t ? (*t)->gl_id() : 0);
      p.set(name, unit++);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::draw_groups(const glm::mat4& view_proj, glm::ivec2 size, double time,
                                 bool transparent) {
  for (const Group& g : groups) {
    const Draw& d = *g.first;
    if (d.item->material->transparent != transparent) continue;
    const ShaderProgram& p = *d.program;
    p.use();
    configure_view(p, view_proj, size, time);
    p.set("u_dim_color", dims(d, transparent) ? view_dim_color : glm::vec4(0.0f));
    apply_material(p, *d.item->material, transparent, d.item);
    draw_group(g);
  }
  glBindVertexArray(0);
}

void Renderer::Impl::draw_view(const Camera3D& camera, glm::ivec2 size, bool flip_y,
                               const Color& clear, double time,
                               std::span<const PixelRect> regions) {
  ++view_serial;
  ++stats.views;
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(float(clear.r), float(clear.g), float(clear.b), float(clear.a));

  const glm::mat3 basis = unit_basis(camera);
  glm::mat4 view_proj = view_projection(camera, size);
  // Sub-viewports draw upside down so their textures hold the picture top row first, like
  // every other texture here (and as the UI expects).
  if (flip_y) view_proj = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) * view_proj;
  glFrontFace(flip_y ? GL_CW : GL_CCW);
  view_eye = glm::vec3(camera.global_position());
  if (regions.empty()) {
    stats.drawn_pixels += static_cast<long long>(size.x) * size.y;
    pixels_drawn_in_all += static_cast<long long>(size.x) * size.y;
    draw_pass(basis, view_proj, camera, size, time, nullptr);
  } else {
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& region : regions) {
      glScissor(region.x, region.y, region.w, region.h);
      stats.drawn_pixels += region.area();
      pixels_drawn_in_all += region.area();
      draw_pass(basis, view_proj, camera, size, time, &region);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
}

// Clears the view (inside the scissor, where there is one) and draws what meets the region.
void Renderer::Impl::draw_pass(const glm::mat3& basis, const glm::mat4& view_proj,
                               const Camera3D& camera, glm::ivec2 size, double time,
                               const PixelRect* region) {
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  build_draws(camera, basis, region);
  groups.clear();
  instances.clear();
  batch_vertices.clear();
  batch_indices.clear();
  build_groups(opaque);
  // Near groups first: what they cover is then skipped by the depth test instead of shaded.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.first->depth < b.first->depth; });
  build_groups(transparent);
  upload_view_data();
  glCullFace(GL_BACK);
  glDepthFunc(GL_LESS);
  // Alpha accumulates towards opaque, so captured pictures keep an opaque background opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  draw_groups(view_proj, size, time, false);
  draw_groups(view_proj, size, time, true);
}

void Renderer::Impl::render_target(SubViewport& view, double time) {
  if (!view.render_enabled) return;
  const Camera3D* camera = view.camera();
  if (!camera || !ensure_target(view)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, view.gpu().framebuffer.id());
  const WorldEnvironment& env = scene.environment ? *scene.environment : default_environment;
  const Color clear = view.transparent_background ? Color{0, 0, 0, 0} : env.background_color;
  draw_view(*camera, {view.gpu().width, view.gpu().height}, true, clear, time);
}

// ---------------------------------------------------------------------------------------------
// Fingerprints

namespace {

void add_texture(FrameDigest& d, const Texture* t) {
  d.add(t);
  if (t) d.add(t->version());
}

// Everything of a material that reaches its pixels; a shader that reads the time changes with it.
void add_material(FrameDigest& d, const Material& m, double time) {
  d.add(m.albedo_color);
  add_texture(d, m.albedo_texture.get());
  d.add(std::array<bool, 4>{m.unshaded, m.transparent, m.double_sided, m.no_depth_test});
  d.add(m.alpha_scissor);
  d.add(m.render_priority);
  const std::string& code = m.fragment_shader();
  if (!code.empty()) {
    d.add_text(code);
    if (code.find("u_time") != std::string::npos) d.add(time);
  }
  for (const auto& [name, value] : m.shader_parameters()) {
    d.add_text(name);
    std::visit(
        [&d](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::shared_ptr<Texture>>)
            add_texture(d, v.get());
          else
            d.add(v);
        },
        value);
  }
}

void add_camera(FrameDigest& d, const Camera3D* camera, glm::ivec2 size) {
  d.add(camera);
  if (!camera) return;
  d.add(camera->global_transform());
  d.add(camera->projection_matrix(static_cast<double>(size.x) / std::max(size.y, 1)));
}

}  // namespace

std::uint64_t Renderer::scene_digest(SceneTree& tree, glm::ivec2 size) {
  Impl& r = *impl_;
  r.scene.clear();
  r.gather(tree.root());
  FrameDigest d;
  d.add(size);
  d.add(r.scene.tint.value_or(glm::vec4(0.0f)));
  const Camera3D* camera = tree.current_camera();
  add_camera(d, camera, size);
  const WorldEnvironment& env = r.scene.environment ? *r.scene.environment : r.default_environment;
  d.add(env.background_color);
  d.add(env.ambient_color);
  for (const Light& light : r.scene.lights) d.add(light);
  if (r.scene.beyond) d.add(*r.scene.beyond);
  for (const SubViewport* view : r.scene.viewports) {
    d.add(view->render_enabled);
    d.add(view->transparent_background);
    d.add(view->size());
    add_camera(d, view->camera(),
               {static_cast<int>(view->size().x), static_cast<int>(view->size().y)});
  }
  r.digested_view = d.value();
  r.digested.clear();
  std::vector<DetailView> views;
  if (camera) views.push_back(detail_view(*camera, size));
  for (const SubViewport* view : r.scene.viewports)
    if (view->render_enabled && view->camera())
      views.push_back(detail_view(
          *view->camera(), {static_cast<int>(view->size().x), static_cast<int>(view->size().y)}));
  const glm::mat3 basis = camera ? unit_basis(*camera) : glm::mat3(1.0f);
  const glm::mat4 view_proj = camera ? view_projection(*camera, size) : glm::mat4(1.0f);
  const double time = tree.time();
  for (Item& item : r.scene.items) {
    // What no view shows, or what draws no pixel, may move as it likes.
    if (draws_nothing(*item.material) ||
        std::none_of(views.begin(), views.end(), [&](const DetailView& v) {
          return (item.layers & v.mask) && !outside(item, v);
        }))
      continue;
    FrameDigest one;
    one.add(item.mesh);
    one.add(item.surface);
    one.add(item.model);
    one.add(item.billboard);
    one.add(item.origin);
    one.add(item.scale);
    one.add(item.layers);
    if (item.remade_in_place) {
      const Surface& surface = item.mesh->surface(item.surface);
      one.add_bytes(surface.vertices.data(), surface.vertices.size() * sizeof(Vertex));
      one.add(surface.indices.size());
    }
    add_material(one, *item.material, time);
    d.add(one.value());
    if (camera && (item.layers & views.front().mask) && !outside(item, views.front())) {
      item.rect = screen_rect(item, placed_model(item, basis), view_proj, size);
      r.digested.push_back({one.value(), item.rect});
    }
  }
  return d.value();
}

std::uint64_t Renderer::overlay_digest(SceneTree& tree) {
  FrameDigest d;
  const double time = tree.time();
  auto visit = [&](auto&& self, Node& node) -> void {
    if (auto* n3 = dynamic_cast<Node3D*>(&node); n3 && !n3->visible()) return;
    if (auto* o = dynamic_cast<ScreenOverlay*>(&node); o && o->visible) {
      d.add(o);
      d.add(o->layer);
      add_material(d, o->material(), time);
    }
    for (const auto& c : node.children()) self(self, *c);
  };
  visit(visit, tree.root());
  return d.value();
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

Font* Renderer::default_font() {
  return impl_->default_font();
}
void Renderer::set_default_font(std::shared_ptr<Font> font) {
  impl_->font = std::move(font);
}
const Renderer::Stats& Renderer::stats() const {
  return impl_->stats;
}
void Renderer::forget_kept() {
  impl_->kept.valid = false;
}
long long Renderer::pixels_drawn_in_all() const {
  return impl_->pixels_drawn_in_all;
}

void Renderer::render_scene(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer) {
  Impl& r = *impl_;
  r.stats = {};
  r.scene.clear();
  r.gather(tree.root());
  r.draw_scene(tree, size, target_framebuffer, {});
}

void Renderer::Impl::draw_scene(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer,
                                std::span<const PixelRect> regions) {
  share_pictures(tree, size);
  arrays.commit();
  view_tint = glm::vec4(0.0f);
  set_view_dim(nullptr);
  for (SubViewport* view : scene.viewports) render_target(*view, tree.time());
  glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
  view_tint = scene.tint.value_or(glm::vec4(0.0f));
  const WorldEnvironment& env = scene.environment ? *scene.environment : default_environment;
  if (const Camera3D* camera = tree.current_camera()) {
    set_view_dim(camera);
    // The background under a dim is dimmed as the surfaces are (a plane's dim takes it as lying
    // beyond the plane, which covers the view).
    const glm::vec4 bg = to_vec4(env.background_color);
    glm::vec3 shown = glm::mix(glm::vec3(bg), glm::vec3(view_dim_color), view_dim_color.w);
    shown = glm::mix(shown, glm::vec3(view_tint), view_tint.w);
    draw_view(*camera, size, false, Color{shown.x, shown.y, shown.z, bg.w}, tree.time(), regions);
  } else {
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    const Color& c = env.background_color;
    glClearColor(float(c.r), float(c.g), float(c.b), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    stats.drawn_pixels += static_cast<long long>(size.x) * size.y;
    pixels_drawn_in_all += static_cast<long long>(size.x) * size.y;
  }
  ++frames_rendered;
}

void Renderer::Impl::set_view_dim(const Camera3D* camera) {
  view_dim_plane = {0.0f, 0.0f, 0.0f, -1.0f};
  view_dim_color = glm::vec4(0.0f);
  if (!camera || !scene.beyond || glm::length(scene.beyond->normal) <= 0.0f) return;
  const PlaneDim& dim = *scene.beyond;
  const glm::vec3 eye(camera->global_position());
  glm::vec3 normal = glm::normalize(dim.normal);
  if (glm::dot(normal, eye - dim.point) < 0.0f) normal = -normal;
  view_dim_plane = glm::vec4(normal, glm::dot(normal, dim.point));
  view_dim_color = dim.color;
  view_dim_priority = dim.priority;
  view_dim_depth = glm::dot(dim.point - eye, -unit_basis(*camera)[2]);
}

// Opaque surfaces lie under a blended plane; blended ones only if drawn before it.
bool Renderer::Impl::dims(const Draw& d, bool transparent) const {
  if (!transparent) return true;
  const int priority = d.item->material->render_priority;
  return priority < view_dim_priority ||
         (priority == view_dim_priority && d.depth > view_dim_depth);
}

bool Renderer::Impl::ensure_kept(glm::ivec2 size) {
  if (kept.framebuffer.valid() && kept.size == size) return true;
  kept = {};
  GlName color = gl_gen(GlKind::RENDERBUFFER);
  glBindRenderbuffer(GL_RENDERBUFFER, color.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  // Depth with stencil: without it, Mesa clears depth by a slower masked loop.
  GlName depth = gl_gen(GlKind::RENDERBUFFER);
  glBindRenderbuffer(GL_RENDERBUFFER, depth.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GlName fbo = gl_gen(GlKind::FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth.id());
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    log_error("Cannot keep the scene's picture: no ", size.x, "x", size.y,
              " render target; drawing every frame whole");
    return false;
  }
  kept.framebuffer = std::move(fbo);
  kept.color = std::move(color);
  kept.depth = std::move(depth);
  kept.size = size;
  return true;
}

bool Renderer::update_kept_scene(SceneTree& tree, glm::ivec2 size) {
  Impl& r = *impl_;
  r.stats = {};
  r.kept_changes.clear();
  if (!r.ensure_kept(size)) return false;
  // A new camera, size, light or dim changes every pixel; what a sub-viewport shows is not
  // followed surface by surface, so a scene with one is drawn whole.
  const bool whole = !r.kept.valid || r.kept.view != r.digested_view || !tree.current_camera() ||
                     !r.scene.viewports.empty() || r.frames_rendered == 0;
  if (whole) {
    r.draw_scene(tree, size, r.kept.framebuffer.id(), {});
    r.kept_changes.push_back({0, 0, size.x, size.y});
  } else {
    r.kept_changes = changed_regions(r.kept.footprints, r.digested, MOST_REGIONS);
    if (!r.kept_changes.empty()) r.draw_scene(tree, size, r.kept.framebuffer.id(), r.kept_changes);
  }
  std::swap(r.kept.footprints, r.digested);
  r.kept.view = r.digested_view;
  r.kept.valid = true;
  return true;
}

const std::vector<PixelRect>& Renderer::kept_changes() const {
  return impl_->kept_changes;
}

void Renderer::show_kept_scene(std::span<const PixelRect> regions, unsigned target_framebuffer) {
  Impl& r = *impl_;
  if (!r.kept.framebuffer.valid()) return;
  const PixelRect whole{0, 0, r.kept.size.x, r.kept.size.y};
  if (regions.empty()) regions = {&whole, 1};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.kept.framebuffer.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_framebuffer);
  glDisable(GL_SCISSOR_TEST);
  for (const PixelRect& p : regions)
    glBlitFramebuffer(p.x, p.y, p.x + p.w, p.y + p.h, p.x, p.y, p.x + p.w, p.y + p.h,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
}

void Renderer::render_overlays(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer) {
  Impl& r = *impl_;
  // The UI ran between the scene and now and may have changed the tree: walk it afresh.
  std::vector<ScreenOverlay*> overlays;
  auto collect = [&](auto&& self, Node& node) -> void {
    if (auto* n3 = dynamic_cast<Node3D*>(&node); n3 && !n3->visible()) return;
    if (auto* o = dynamic_cast<ScreenOverlay*>(&node); o && o->visible) overlays.push_back(o);
    for (const auto& c : node.children()) self(self, *c);
  };
  collect(collect, tree.root());
  std::stable_sort(
      overlays.begin(), overlays.end(),
      [](const ScreenOverlay* a, const ScreenOverlay* b) { return a->layer < b->layer; });
  if (overlays.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(r.empty_vao.id());
  for (const ScreenOverlay* o : overlays) {
    const Material& m = o->material();
    const ShaderProgram* p = r.program_for(m, true);
    if (!p) continue;
    p->use();
    p->set("u_overlay_color", to_vec4(m.albedo_color));
    p->set("u_screen_size", glm::vec2(size));
    p->set("u_time", static_cast<float>(tree.time()));
    p->set("u_albedo_tex", 0);
    r.apply_material(*p, m, true);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

Image read_pixels(glm::ivec2 size, unsigned framebuffer) {
  Image image(size.x, size.y);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.data().data());
  // GL hands rows bottom first.
  image.flip_vertical();
  return image;
}

}  // namespace vorlin
