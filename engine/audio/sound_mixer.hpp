// Mixes the sounds that are playing into one stream of samples: each sound plays once from its
// start at its own gain, and the sum is limited to the range −1 to 1. No device: the output
// pulls the mixed samples and hands them on.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/sound_clip.hpp"

namespace vorlin {

class SoundMixer {
 public:
  // At most this many sounds at once; a new one beyond it replaces the oldest.
  static constexpr size_t MAX_VOICES = 16;

  void play(std::shared_ptr<const SoundClip> clip, float gain);
  // Fills `out` with the next samples (silence where nothing plays) and moves every sound on.
  void mix(std::span<float> out);
  size_t playing() const { return voices_.size(); }

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    size_t position = 0;
    float gain = 1.0f;
  };
  std::vector<Voice> voices_;
};

}  // namespace vorlin
