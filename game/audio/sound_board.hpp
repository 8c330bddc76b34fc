// The game's sound: an application singleton that opens the audio output when the program has
// a window (never headless) and has shown its first frame, makes the game's sounds then, and
// plays them at the volume of the settings. Without a window or an audio device it stays silent
// and every cue does nothing.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/audio/audio_output.hpp"
#include "engine/core/node.hpp"
#include "game/audio/sound_recipes.hpp"

namespace vorlin {

class SceneTree;

class SoundBoard : public Node {
 public:
  // The same sound is not started again within this many seconds (a stack of cards dealt in
  // one frame gives one sound, not forty).
  static constexpr double REPEAT_GAP = 0.05;

  explicit SoundBoard(std::string name = "SoundBoard");
  ~SoundBoard() override;

  // Plays `cue` at `gain` times the settings' volume.
  void play(SoundCue cue, double gain = 1.0);
  // Whether sound reaches a device.
  bool is_audible() const { return output_ != nullptr; }
  const AudioOutput* output() const { return output_.get(); }

  // With a window, opens the output once the window has shown a frame.
  void ready() override;
  // Keeps the device fed; runs while paused too (the round's end plays paused).
  void process(double dt) override;

 private:
  // False until the output is open (and for good once opening has failed).
  bool open_output();

  bool output_tried_ = false;
  std::unique_ptr<AudioOutput> output_;
  std::array<std::shared_ptr<const SoundClip>, SOUND_CUE_COUNT> clips_;
  std::array<double, SOUND_CUE_COUNT> last_started_{};
};

// Plays `cue` through the tree's sound board, if it has one.
void play_cue(SceneTree& tree, SoundCue cue, double gain = 1.0);
// Whether the tree plays sound at all (cheap; callers skip their hooks otherwise).
bool sound_is_audible(const SceneTree& tree);

}  // namespace vorlin
