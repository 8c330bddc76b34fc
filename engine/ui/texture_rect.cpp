/*
 * Works out where a picture lands in its control's rect and draws it through the ImGui window's
 * draw list. place_picture is pure arithmetic on sizes, giving a target rect and the texture
 * coordinates to show. draw feeds it the texture's pixel size and emits one tinted image, and
 * nothing when the GL id is 0 or the placement has no area.
 */
#include "engine/ui/texture_rect.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "engine/render/texture.hpp"
#include "engine/ui/frame_notes.hpp"
#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

TextureRect::TextureRect(std::string name) : Control(std::move(name)) {}

ImagePlacement TextureRect::place_picture(StretchMode mode, Vec2 picture, const Rect2& own) {
  if (picture.x <= 0.0 || picture.y <= 0.0) return {{own.position, Vec2{0.0}}};
  const double fit = std::min(own.size.x / picture.x, own.size.y / picture.y);
  switch (mode) {
    case StretchMode::SCALE:
      return {own};
    case StretchMode::KEEP:
      return {{own.position, picture}};
    case StretchMode::KEEP_CENTERED:
      return {{own.center() - picture * 0.5, picture}};
    case StretchMode::KEEP_ASPECT:
      return {{own.position, picture * fit}};
    case StretchMode::KEEP_ASPECT_CENTERED: {
      const Vec2 size = picture * fit;
      return {{own.center() - size * 0.5, size}};
    }
    case StretchMode::KEEP_ASPECT_COVERED: {
      const double cover = std::max(own.size.x / picture.x, own.size.y / picture.y);
      // A 200x100 picture in a 100x100 rect has cover 1, so shown is (0.5, 1) and u runs from 0.25
      // to 0.75: the sides are cut equally.
      const Vec2 shown = own.size / (picture * cover);  // fraction of the picture in view
      const Vec2 uv0 = (Vec2{1.0} - shown) * 0.5;
      return {own, uv0, uv0 + shown};
    }
  }
  return {own};
}

void TextureRect::draw(DrawContext&, const Rect2& rect) {
  const unsigned id = texture_->gl_id();
  if (id == 0) return;
  note_content(texture_->version() ^ (static_cast<std::uint64_t>(id) << 40));
  ImagePlacement p = place_picture(stretch_, Vec2{texture_->width(), texture_->height()}, rect);
  if (!p.rect.has_area()) return;
  // Render targets come out of GL bottom row first; pictures loaded from files top row first.
  if (texture_->is_render_target()) {
    // Swapping top and bottom keeps the same part in view because the crop is centred: v from 0.25
    // to 0.75 becomes 0.75 to 0.25.
    p.uv0.y = 1.0 - p.uv0.y;
    p.uv1.y = 1.0 - p.uv1.y;
  }
  const auto tex = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 tint = to_u32(modulate_);
  if (corner_radius_ > 0.0) {
    dl->AddImageRounded(tex, to_im(p.rect.position), to_im(p.rect.end()), to_im(p.uv0),
                        to_im(p.uv1), tint, static_cast<float>(corner_radius_));
  } else {
    dl->AddImage(tex, to_im(p.rect.position), to_im(p.rect.end()), to_im(p.uv0), to_im(p.uv1),
                 tint);
  }
}

}  // namespace vorlin::ui
