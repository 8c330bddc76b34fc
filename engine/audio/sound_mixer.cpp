/*
 * Sums the playing clips into the caller's buffer and drops each clip once its last sample is
 * used.
 */
#include "engine/audio/sound_mixer.hpp"

#include <algorithm>

namespace vorlin {

void SoundMixer::play(std::shared_ptr<const SoundClip> clip, float gain) {
  if (!clip || clip->samples.empty() || gain <= 0.0f) return;
  // Voices stay in the order they started, so the front one is the oldest.
  if (voices_.size() >= MAX_VOICES) voices_.erase(voices_.begin());
  voices_.push_back({std::move(clip), 0, gain});
}

void SoundMixer::mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  for (Voice& voice : voices_) {
    const std::vector<float>& samples = voice.clip->samples;
    const size_t n = std::min(out.size(), samples.size() - voice.position);
    for (size_t i = 0; i < n; ++i) out[i] += samples[voice.position + i] * voice.gain;
    voice.position += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.clip->samples.size(); });
  // Limited only after the whole sum: 0.8 and 0.7 make 1.5, which becomes 1.
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace vorlin
