#include "game/audio/sound_board.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

namespace {

// Queued ahead of the device: enough to cover a slow frame (15 fps), little enough that a
// sound follows its cause closely.
constexpr double MIN_AHEAD = 0.05;
constexpr double FRAMES_AHEAD = 2.0;

}  // namespace

SoundBoard::SoundBoard(std::string name) : Node(std::move(name)) {
  last_started_.fill(-1.0);
}

SoundBoard::~SoundBoard() = default;

void SoundBoard::ready() {
  // Headless trees (tests, the simulator) have no window, and so no sound.
  if (!dynamic_cast<GameWindow*>(get_tree().frame_hooks())) return;
  set_process_mode(ProcessMode::ALWAYS);
  set_process(true);
}

void SoundBoard::process(double dt) {
  if (!output_tried_ && !open_output()) return;
  if (output_) output_->pump(std::max(MIN_AHEAD, FRAMES_AHEAD * dt));
}

bool SoundBoard::open_output() {
  // Looking for a device takes a tenth of a second or more (longest when there is none), so
  // it waits until the window has shown its first frame.
  const auto* window = dynamic_cast<const GameWindow*>(get_tree().frame_hooks());
  if (!window || window->frames_drawn() == 0) return false;
  output_tried_ = true;
  output_ = AudioOutput::open();
  if (!output_) {
    set_process(false);
    return false;
  }
  for (int i = 0; i < SOUND_CUE_COUNT; ++i)
    clips_[static_cast<size_t>(i)] =
        std::make_shared<const SoundClip>(make_sound(static_cast<SoundCue>(i)));
  return true;
}

void SoundBoard::play(SoundCue cue, double gain) {
  if (!output_) return;
  const auto index = static_cast<size_t>(cue);
  const double now = SceneTree::system_time();
  if (last_started_[index] >= 0.0 && now - last_started_[index] < REPEAT_GAP) return;
  last_started_[index] = now;
  const double volume = read_sound_volume(get_tree().find_singleton<PlayerPrefs>());
  output_->play(clips_[index], static_cast<float>(std::clamp(gain * volume, 0.0, 1.0)));
}

void play_cue(SceneTree& tree, SoundCue cue, double gain) {
  if (SoundBoard* board = tree.find_singleton<SoundBoard>()) board->play(cue, gain);
}

bool sound_is_audible(const SceneTree& tree) {
  const SoundBoard* board = tree.find_singleton<SoundBoard>();
  return board && board->is_audible();
}

}  // namespace vorlin
