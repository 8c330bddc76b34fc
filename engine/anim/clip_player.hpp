// A node that plays named animation clips: play, queue, stop, speed, and a finished report.
// It advances in process(), so it follows its own process mode while the tree is paused.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/core/node.hpp"

namespace vorlin {

class ClipPlayer : public Node {
 public:
  explicit ClipPlayer(std::string name = "ClipPlayer");

  // Adds or replaces a clip. Replacing the playing clip takes effect at its next play().
  void add_clip(const std::string& name, Clip clip);
  bool has_clip(std::string_view name) const;
  std::vector<std::string> clip_names() const;

  // Plays a clip at custom_speed (negative plays backwards), from its end when from_end.
  // Playing the clip that is already playing goes on from where it is, with the new speed;
  // a clip that has run to its end starts again. Clears the queue. False for an unknown name.
  bool play(const std::string& name, double custom_speed = 1.0, bool from_end = false);
  bool play_backwards(const std::string& name) { return play(name, -1.0, true); }
  // Plays `name` after the current clip ends (at once when nothing plays).
  bool queue(const std::string& name);
  void clear_queue() { queue_.clear(); }
  // Stops playback, rewinds and clears the queue; no finished report.
  void stop();
  // Moves the play head; with update the value tracks are applied there (no call keys fire).
  void seek(double time, bool update = true);

  bool is_playing() const { return playing_; }
  // The clip that is playing, or "" when none is.
  std::string current_clip() const { return playing_ ? assigned_ : std::string{}; }
  // The clip last played, kept after it has ended or stopped.
  const std::string& assigned_clip() const { return assigned_; }
  double position() const { return position_; }
  double current_length() const { return clip_ ? clip_->length : 0.0; }
  double speed_scale() const { return speed_scale_; }
  void set_speed_scale(double scale) { speed_scale_ = scale; }

  // Emitted with the clip's name whenever a clip that does not loop reaches its end
  // (also when a queued clip follows it).
  Signal<std::string> animation_finished;
  // `co_await player.finished_awaitable()` yields the name of the next clip that finishes.
  Signal<std::string>& finished_awaitable() { return animation_finished; }

  void process(double dt) override;

 private:
  void start(const std::string& name, double custom_speed, bool from_end);
  // Fires the call keys met between the two positions (and the key at `from` at the start of
  // a pass); false if a callback took over the playback (played or stopped) or freed the player.
  bool fire_calls(double from, double to);
  void advance_looping(double delta);
  void advance_once(double delta);
  void end_reached();

  std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips_;
  std::shared_ptr<const Clip> clip_;  // the assigned clip, held while it plays
  std::string assigned_;
  std::deque<std::string> queue_;
  double position_ = 0.0;
  double custom_speed_ = 1.0;
  double speed_scale_ = 1.0;
  bool playing_ = false;
  // The play head has not moved since the clip (or this pass of a loop) began.
  bool at_pass_start_ = false;
  // Bumped by every play and stop, so that a callback's takeover is noticed.
  unsigned serial_ = 0;
};

}  // namespace vorlin
