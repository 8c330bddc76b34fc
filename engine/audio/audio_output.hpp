// The sound device: SDL's default audio output, fed from the main thread. Each frame, pump()
// mixes just enough samples to keep the device's queue a little ahead of what it plays, so the
// game's own code never runs on SDL's audio thread.
//
// SDL is loaded only when a window opens (engine/render/sdl_on_demand.hpp), and the output is
// opened only after that: a program without a window never touches audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/sound_mixer.hpp"

namespace vorlin {

class AudioOutput {
 public:
  // The default output device; nullptr, with a line on standard error, when no window has
  // loaded SDL or when the system has no audio device (the game then plays silently).
  static std::unique_ptr<AudioOutput> open();
  // Takes over an opened SDL device (open() makes it).
  AudioOutput(std::uint32_t device, std::string driver);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void play(std::shared_ptr<const SoundClip> clip, float gain) {
    mixer_.play(std::move(clip), gain);
  }
  // Tops the device's queue up to `ahead` seconds of sound (silence included, so that a sound
  // played later starts no further away than that).
  void pump(double ahead);

  // What SDL opened, for messages and tests.
  const std::string& driver() const { return driver_; }
  // Samples handed to the device so far.
  std::uint64_t samples_queued() const { return samples_queued_; }
  const SoundMixer& mixer() const { return mixer_; }

 private:
  std::uint32_t device_;
  std::string driver_;
  SoundMixer mixer_;
  std::uint64_t samples_queued_ = 0;
};

}  // namespace vorlin
