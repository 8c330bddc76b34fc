// Packaged pictures are known by their size at once and decoded only when something reads them,
// so a tree without a renderer never holds their pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"
#include "engine/render/texture_cache.hpp"

using namespace vorlin;

namespace {

constexpr const char* FACE = "assets/images/card_faces/2_5.png";

TEST(TextureOnDemand, APackagedPictureHasItsSizeAtOnceAndItsPixelsWhenRead) {
  SceneTree tree;
  const auto texture = TextureCache::of(tree).load(FACE);
  ASSERT_TRUE(texture);
  const auto decoded = Image::load_resource(FACE);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(texture->width(), decoded->width());
  EXPECT_EQ(texture->height(), decoded->height());
  EXPECT_EQ(texture->source(), FACE);
  EXPECT_FALSE(texture->pixels_made());
  EXPECT_EQ(texture->gl_id(), 0u);  // no context: nothing to upload, and no reason to decode yet

  EXPECT_TRUE(std::ranges::equal(texture->image().data(), decoded->data()));
  EXPECT_TRUE(texture->pixels_made());
  EXPECT_EQ(TextureCache::of(tree).load(FACE), texture);
}

TEST(TextureOnDemand, UpdatedPixelsReplaceAPictureNotYetRead) {
  SceneTree tree;
  const auto texture = TextureCache::of(tree).load(FACE);
  ASSERT_TRUE(texture);
  texture->update(Image(4, 2, Color{1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(texture->image().width(), 4);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(texture->image().get_pixel(3, 1), (Color{1.0, 0.0, 0.0, 1.0}));
}

TEST(TextureOnDemand, MissingOrUnreadablePicturesAreNullWithOneLineEach) {
  SceneTree tree;
  LogCapture log;
  for (const char* resource :
       {"assets/images/card_faces/9_9.png", "player_prefs/default_prefs.json", "../outside.png"}) {
    log.clear();
    EXPECT_EQ(TextureCache::of(tree).load(resource), nullptr) << resource;
    EXPECT_EQ(TextureCache::of(tree).load(resource), nullptr) << resource;
    EXPECT_EQ(log.count(LogLevel::ERROR), 1u) << resource;
  }
}

}  // namespace
