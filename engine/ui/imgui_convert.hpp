// Conversions between the engine's vector and colour types and Dear ImGui's (UI drawing only).
#pragma once

#include <imgui.h>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"

namespace vorlin::ui {

inline ImVec2 to_im(Vec2 v) {
  return ImVec2(static_cast<float>(v.x), static_cast<float>(v.y));
}
inline Vec2 from_im(ImVec2 v) {
  return Vec2{v.x, v.y};
}
inline ImVec4 to_vec4(const Color& c) {
  return ImVec4(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                static_cast<float>(c.a));
}
// With the style's disabled alpha applied, as ImGui does for its own widgets.
inline ImU32 to_u32(const Color& c) {
  return ImGui::GetColorU32(to_vec4(c));
}

}  // namespace vorlin::ui
