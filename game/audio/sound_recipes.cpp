#include "game/audio/sound_recipes.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vorlin {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
constexpr double RATE = SoundClip::SAMPLE_RATE;

// Repeatable white noise from −1 to 1.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

SoundClip silence(double seconds) {
  SoundClip clip;
  clip.samples.assign(static_cast<size_t>(seconds * RATE), 0.0f);
  return clip;
}

// A quick rise (`attack` s), then an exponential fall with the time constant `decay`.
double envelope(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A soft plucked tone (fundamental plus a little of its octave) added from `start` on.
void add_tone(SoundClip& clip, double start, double freq, double length, double gain,
              double decay) {
  const auto from = static_cast<size_t>(start * RATE);
  const auto n = static_cast<size_t>(length * RATE);
  for (size_t i = 0; i < n && from + i < clip.samples.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double wave = std::sin(TAU * freq * t) + 0.3 * std::sin(TAU * 2.0 * freq * t);
    clip.samples[from + i] += static_cast<float>(gain * envelope(t, 0.004, decay) * wave);
  }
}

// Noise through a one-pole low-pass (`smooth` near 1 is darker), shaped by an envelope.
void add_noise(SoundClip& clip, std::uint32_t seed, double smooth, double gain, double attack,
               double decay) {
  Noise noise(seed);
  double low = 0.0;
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    low = smooth * low + (1.0 - smooth) * noise.next();
    clip.samples[i] += static_cast<float>(gain * envelope(t, attack, decay) * low);
  }
}

// The last few milliseconds fade to nothing, so no sound ends in a click.
void fade_out(SoundClip& clip) {
  const size_t n = std::min(clip.samples.size(), static_cast<size_t>(0.006 * RATE));
  for (size_t i = 0; i < n; ++i)
    clip.samples[clip.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

SoundClip pick_up() {
  SoundClip clip = silence(0.05);
  add_noise(clip, 11, 0.35, 0.5, 0.001, 0.006);
  add_tone(clip, 0.0, 1450.0, 0.05, 0.12, 0.012);
  return clip;
}

SoundClip lay() {
  SoundClip clip = silence(0.09);
  add_noise(clip, 23, 0.6, 0.9, 0.001, 0.01);
  add_tone(clip, 0.0, 170.0, 0.09, 0.35, 0.025);
  return clip;
}

SoundClip refused() {
  SoundClip clip = silence(0.24);
  add_tone(clip, 0.0, 330.0, 0.11, 0.22, 0.05);
  add_tone(clip, 0.11, 247.0, 0.13, 0.22, 0.06);
  return clip;
}

SoundClip deal() {
  SoundClip clip = silence(0.12);
  add_noise(clip, 37, 0.15, 0.35, 0.04, 0.03);
  return clip;
}

SoundClip vorlin_call() {
  SoundClip clip = silence(0.62);
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) add_tone(clip, 0.09 * i, notes[i], 0.62 - 0.09 * i, 0.2, 0.14);
  return clip;
}

SoundClip round_end() {
  SoundClip clip = silence(1.2);
  const double chord[] = {261.63, 329.63, 392.0, 523.25};  // C4 E4 G4 C5
  for (int i = 0; i < 4; ++i) add_tone(clip, 0.03 * i, chord[i], 1.2 - 0.03 * i, 0.13, 0.45);
  return clip;
}

}  // namespace

SoundClip make_sound(SoundCue cue) {
  SoundClip clip;
  switch (cue) {
    case SoundCue::PICK_UP:
      clip = pick_up();
      break;
    case SoundCue::LAY:
      clip = lay();
      break;
    case SoundCue::REFUSED:
      clip = refused();
      break;
    case SoundCue::DEAL:
      clip = deal();
      break;
    case SoundCue::VORLIN_CALL:
      clip = vorlin_call();
      break;
    case SoundCue::ROUND_END:
      clip = round_end();
      break;
  }
  fade_out(clip);
  return clip;
}

}  // namespace vorlin
