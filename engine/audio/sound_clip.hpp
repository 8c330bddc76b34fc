// A short sound held in memory: mono samples from −1 to 1 at the output's rate.
#pragma once

#include <vector>

namespace vorlin {

struct SoundClip {
  static constexpr int SAMPLE_RATE = 44100;

  std::vector<float> samples;

  double seconds() const { return static_cast<double>(samples.size()) / SAMPLE_RATE; }
};

}  // namespace vorlin
