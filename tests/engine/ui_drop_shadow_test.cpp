// The drop shadow's triangles, read back from a real ImGui draw list: how dark each point is,
// that no point is shaded twice (the bands must not overlap) and what an opaque box leaves out.
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/drop_shadow.hpp"

using namespace vorlin;
using namespace vorlin::ui;

namespace {

constexpr double ALPHA = 0.27;

class DropShadowTest : public ::testing::Test {
 protected:
  DropShadowTest() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("shadow", nullptr, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoDecoration);
    dl_ = ImGui::GetWindowDrawList();
    first_index_ = dl_->IdxBuffer.Size;
  }
  ~DropShadowTest() override {
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }

  static DropShadow shadow(double radius, bool box_hides_it) {
    return {{{100, 100}, {200, 100}}, radius, 6.0, 6.0, Color{0, 0, 0, ALPHA}, box_hides_it};
  }

  // The summed shade (vertex alpha interpolated) of every shadow triangle holding p.
  double shade_at(double px, double py) const {
    double sum = 0.0;
    for (int i = first_index_; i + 2 < dl_->IdxBuffer.Size; i += 3) {
      const ImDrawVert& a = dl_->VtxBuffer[dl_->IdxBuffer[i]];
      const ImDrawVert& b = dl_->VtxBuffer[dl_->IdxBuffer[i + 1]];
      const ImDrawVert& c = dl_->VtxBuffer[dl_->IdxBuffer[i + 2]];
      const double det =
          (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y);
      if (std::abs(det) < 1e-9) continue;
      const double u =
          ((px - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (py - a.pos.y)) / det;
      const double v =
          ((b.pos.x - a.pos.x) * (py - a.pos.y) - (px - a.pos.x) * (b.pos.y - a.pos.y)) / det;
      if (u < 0.0 || v < 0.0 || u + v > 1.0) continue;
      const auto alpha = [](const ImDrawVert& q) {
        return (q.col >> IM_COL32_A_SHIFT & 0xFF) / 255.0;
      };
      sum += (1.0 - u - v) * alpha(a) + u * alpha(b) + v * alpha(c);
    }
    return sum;
  }

  // The darkest point of a grid over the whole shadow: above the shade means two bands overlap.
  double darkest() const {
    double most = 0.0;
    for (double y = 80.313; y < 225.0; y += 1.0)
      for (double x = 80.271; x < 320.0; x += 1.0) most = std::max(most, shade_at(x, y));
    return most;
  }

  ImDrawList* dl_ = nullptr;
  int first_index_ = 0;
};

constexpr double EPS = 0.01;

TEST_F(DropShadowTest, UnderAnOpaqueBoxOnlyTheRimIsShadedAndItFadesOutOnce) {
  add_drop_shadow(*dl_, shadow(14.0, true));
  EXPECT_NEAR(shade_at(200.3, 150.3), 0.0, EPS);           // the middle is left out
  EXPECT_NEAR(shade_at(200.3, 195.3), ALPHA, EPS);         // the rim under the box's edge
  EXPECT_NEAR(shade_at(200.3, 203.1), ALPHA, EPS);         // dropped below the box
  EXPECT_NEAR(shade_at(200.3, 209.0), ALPHA * 0.5, 0.02);  // half way through the fade
  EXPECT_NEAR(shade_at(200.3, 212.5), 0.0, EPS);           // beyond it
  EXPECT_NEAR(shade_at(200.3, 97.3), 0.0, EPS);            // the drop leaves the top edge bare
  EXPECT_NEAR(shade_at(97.3, 150.3), ALPHA * 0.5, 0.02);   // the sides fade too
  EXPECT_LE(darkest(), ALPHA + EPS);
}

TEST_F(DropShadowTest, ATranslucentBoxShowsTheWholeShadowThrough) {
  add_drop_shadow(*dl_, shadow(14.0, false));
  EXPECT_NEAR(shade_at(200.3, 150.3), ALPHA, EPS);
  EXPECT_NEAR(shade_at(200.3, 203.1), ALPHA, EPS);
  EXPECT_LE(darkest(), ALPHA + EPS);
}

TEST_F(DropShadowTest, SquareCornersStillCastRoundedSoftCorners) {
  add_drop_shadow(*dl_, shadow(0.0, true));
  // Off the bottom right corner (300, 206), 40 degrees down from the right: faded by the
  // distance from the corner, as on a round corner, not by the distance from either side.
  const double c = std::cos(0.698), s = std::sin(0.698);
  EXPECT_NEAR(shade_at(300.0 + 3.0 * c, 206.0 + 3.0 * s), ALPHA * 0.5, 0.02);
  EXPECT_NEAR(shade_at(300.0 + 6.5 * c, 206.0 + 6.5 * s), 0.0, EPS);
  EXPECT_NEAR(shade_at(299.3, 205.3), ALPHA, EPS);
  EXPECT_LE(darkest(), ALPHA + EPS);
}

TEST_F(DropShadowTest, NothingIsDrawnForAnEmptyBoxOrAClearShade) {
  DropShadow empty = shadow(14.0, true);
  empty.box.size = {0, 40};
  add_drop_shadow(*dl_, empty);
  DropShadow clear = shadow(14.0, true);
  clear.color.a = 0.0;
  add_drop_shadow(*dl_, clear);
  EXPECT_EQ(dl_->IdxBuffer.Size, first_index_);
}

}  // namespace
