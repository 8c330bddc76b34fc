// Sound without a window: the board stays silent and never loads SDL; the made sounds and the
// mixer that plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/sound_mixer.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/sdl_on_demand.hpp"
#include "game/audio/sound_board.hpp"
#include "game/audio/sound_recipes.hpp"

namespace vorlin {
namespace {

TEST(SoundBoard, AHeadlessTreeLoadsNoAudioAndEveryCueIsQuiet) {
  SceneTree tree;
  SoundBoard& board = tree.add_singleton(std::make_unique<SoundBoard>());
  EXPECT_FALSE(board.is_audible());
  EXPECT_FALSE(sound_is_audible(tree));
  for (int i = 0; i < SOUND_CUE_COUNT; ++i) play_cue(tree, static_cast<SoundCue>(i));
  tree.advance(0.5);
  EXPECT_EQ(board.output(), nullptr);
  // SDL (and with it every audio library) is loaded only by a window.
  EXPECT_FALSE(sdl_loaded());
}

TEST(SoundRecipes, EverySoundIsShortInRangeAndEndsWithoutAClick) {
  for (int i = 0; i < SOUND_CUE_COUNT; ++i) {
    SCOPED_TRACE(i);
    const SoundClip clip = make_sound(static_cast<SoundCue>(i));
    ASSERT_FALSE(clip.samples.empty());
    EXPECT_LT(clip.seconds(), 1.5);
    float peak = 0.0f;
    for (const float s : clip.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_LT(std::abs(clip.samples.back()), 1e-3f);
    // The same recipe makes the same sound.
    EXPECT_EQ(make_sound(static_cast<SoundCue>(i)).samples, clip.samples);
  }
}

TEST(SoundMixer, PlaysEachSoundOnceAtItsGainAndLimitsTheSum) {
  SoundMixer mixer;
  auto clip = std::make_shared<SoundClip>();
  clip->samples = {0.5f, 0.5f, 0.5f};
  mixer.play(clip, 1.0f);
  mixer.play(clip, 2.0f);  // together 1.5, limited to 1
  mixer.play(clip, 0.0f);  // silent: not even kept
  EXPECT_EQ(mixer.playing(), 2u);
  std::vector<float> out(2);
  mixer.mix(out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f}));
  out.assign(4, 9.0f);
  mixer.mix(out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(mixer.playing(), 0u);
  // Beyond the voice limit the oldest gives way.
  for (size_t i = 0; i < SoundMixer::MAX_VOICES + 3; ++i) mixer.play(clip, 0.01f);
  EXPECT_EQ(mixer.playing(), SoundMixer::MAX_VOICES);
}

}  // namespace
}  // namespace vorlin
