// Sound with a window: through SDL's audio when a device exists (SDL's dummy driver stands in
// for one), silent with a line when none does, and the game goes on either way.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "game/audio/sound_board.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

TEST(SoundWithAWindow, PlaysThroughTheDeviceOrStaysSilentWithoutOne) {
  auto window = test::open_test_window({320, 240}, false);
  ASSERT_NE(window, nullptr);
  {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SceneTree tree;
    window->attach(tree);
    SoundBoard& board = tree.add_singleton(std::make_unique<SoundBoard>());
    // The device is looked for once the window has shown a frame, not before the first one.
    EXPECT_FALSE(board.is_audible());
    tree.advance_frames(2, 1.0 / 15);
    ASSERT_TRUE(board.is_audible());
    const auto idle = board.output()->samples_queued();
    EXPECT_GT(idle, 0u);  // the device is kept fed, silence included
    board.play(SoundCue::VORLIN_CALL);
    board.play(SoundCue::VORLIN_CALL);  // at once again: one sound, not two
    EXPECT_EQ(board.output()->mixer().playing(), 1u);
    tree.advance_frames(3, 1.0 / 144);
    EXPECT_EQ(board.output()->mixer().playing(), 1u);  // still sounding
    window->detach();
  }
  {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SceneTree tree;
    window->attach(tree);
    LogCapture log;
    SoundBoard& board = tree.add_singleton(std::make_unique<SoundBoard>());
    tree.advance_frames(2);
    EXPECT_FALSE(board.is_audible());
    EXPECT_TRUE(log.contains("Sound is off", LogLevel::ERROR));
    for (int i = 0; i < SOUND_CUE_COUNT; ++i) board.play(static_cast<SoundCue>(i));
    tree.advance_frames(3);
    window->detach();
  }
}

}  // namespace
}  // namespace vorlin
