/*
 * Opens SDL's default audio device and feeds it by queueing samples instead of through a callback.
 * open() needs SDL loaded first, and the object it returns owns both the device and the audio
 * subsystem. pump() then draws chunks from the mixer until enough sound is queued.
 */
#include "engine/audio/audio_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/io/log.hpp"
#include "engine/render/sdl_on_demand.hpp"

namespace vorlin {

namespace {

// Mixed in pieces of this many samples (about 6 ms).
constexpr size_t CHUNK = 256;
// Never more than this far ahead, however long a frame took.
constexpr double MAX_AHEAD = 0.25;

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open() {
  if (!sdl_loaded()) {
    log_info("Sound is off: no window is open");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_error("Sound is off: no audio system (", SDL_GetError(), ")");
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = SoundClip::SAMPLE_RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec got{};
  // With 0 for the allowed changes, SDL converts from the wanted format itself, so the mixer's
  // samples can be queued as they are.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device == 0) {
    log_error("Sound is off: no audio device (", SDL_GetError(), ")");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens a device paused; the queue would never drain without this.
  SDL_PauseAudioDevice(device, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  return std::make_unique<AudioOutput>(device, driver ? driver : "?");
}

AudioOutput::AudioOutput(std::uint32_t device, std::string driver)
    : device_(device), driver_(std::move(driver)) {}

AudioOutput::~AudioOutput() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::pump(double ahead) {
  const auto target =
      static_cast<size_t>(std::clamp(ahead, 0.0, MAX_AHEAD) * SoundClip::SAMPLE_RATE);
  // SDL counts in bytes. With `ahead` at 0.05 the target is 2205 samples, so an empty queue gets
  // nine chunks, 2304 samples.
  size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(float);
  std::array<float, CHUNK> chunk;
  while (queued < target) {
    mixer_.mix(chunk);
    if (SDL_QueueAudio(device_, chunk.data(), static_cast<Uint32>(sizeof chunk)) != 0) return;
    queued += CHUNK;
    samples_queued_ += CHUNK;
  }
}

}  // namespace vorlin
