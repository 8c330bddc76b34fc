#include "engine/anim/clip_player.hpp"

#include <algorithm>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// Frame times are sums of 1/60 s; a clip of 0.5 s must end on its 30th frame, not the 31st.
constexpr double EPSILON = 1e-9;
// A looping clip far shorter than a frame would otherwise wrap without bound in one advance.
constexpr int MAX_WRAPS_PER_FRAME = 64;

}  // namespace

ClipPlayer::ClipPlayer(std::string name) : Node(std::move(name)) {
  set_process(true);
}

void ClipPlayer::add_clip(const std::string& name, Clip clip) {
  clip.length = std::max(clip.length, 0.0);
  clips_[name] = std::make_shared<const Clip>(std::move(clip));
}

bool ClipPlayer::has_clip(std::string_view name) const {
  return clips_.find(name) != clips_.end();
}

std::vector<std::string> ClipPlayer::clip_names() const {
  std::vector<std::string> names;
  names.reserve(clips_.size());
  for (const auto& [name, clip] : clips_) names.push_back(name);
  return names;
}

bool ClipPlayer::play(const std::string& name, double custom_speed, bool from_end) {
  if (!has_clip(name)) {
    log_error("ClipPlayer ", get_path(), ": no clip named \"", name, "\"");
    return false;
  }
  queue_.clear();
  start(name, custom_speed, from_end);
  return true;
}

bool ClipPlayer::queue(const std::string& name) {
  if (!has_clip(name)) {
    log_error("ClipPlayer ", get_path(), ": cannot queue unknown clip \"", name, "\"");
    return false;
  }
  if (!playing_) return play(name);
  queue_.push_back(name);
  return true;
}

void ClipPlayer::start(const std::string& name, double custom_speed, bool from_end) {
  const auto& clip = clips_.find(name)->second;
  ++serial_;
  custom_speed_ = custom_speed;
  playing_ = true;
  if (clip_ != clip || assigned_ != name) {
    clip_ = clip;
    assigned_ = name;
    position_ = from_end ? clip_->length : 0.0;
    at_pass_start_ = true;
    return;
  }
  // The same clip goes on from where it stands, unless it stands at the end it starts from.
  if (from_end && position_ <= 0.0) {
    position_ = clip_->length;
    at_pass_start_ = true;
  } else if (!from_end && position_ >= clip_->length) {
    position_ = 0.0;
    at_pass_start_ = true;
  }
}

void ClipPlayer::stop() {
  ++serial_;
  playing_ = false;
  queue_.clear();
  position_ = 0.0;
  at_pass_start_ = true;
}

void ClipPlayer::seek(double time, bool update) {
  if (!clip_) return;
  position_ = std::clamp(time, 0.0, clip_->length);
  at_pass_start_ = false;
  if (update) clip_->apply(position_);
}

void ClipPlayer::process(double dt) {
  if (!playing_ || !clip_) return;
  const double delta = dt * custom_speed_ * speed_scale_;
  if (delta == 0.0) return;
  if (clip_->loop && clip_->length > EPSILON) {
    advance_looping(delta);
  } else {
    advance_once(delta);
  }
}

bool ClipPlayer::fire_calls(double from, double to) {
  // Held here: a callback may replace the clip in the table while its keys are being fired.
  const std::shared_ptr<const Clip> clip = clip_;
  const unsigned serial = serial_;
  const auto life = watch();
  const bool include_from = at_pass_start_;
  at_pass_start_ = false;
  for (const CallKey* key : clip->calls_between(from, to, include_from)) {
    if (key->fn) key->fn();
    // A callback may have freed this player (its character left), or taken over the playback.
    if (life.expired() || serial_ != serial) return false;
  }
  return true;
}

void ClipPlayer::advance_once(double delta) {
  const std::shared_ptr<const Clip> clip = clip_;
  const unsigned serial = serial_;
  const double from = position_;
  double to = from + delta;
  const bool at_end = delta > 0.0 ? to >= clip->length - EPSILON : to <= EPSILON;
  if (at_end) to = delta > 0.0 ? clip->length : 0.0;
  position_ = to;
  clip->apply(to);
  if (serial_ != serial) return;
  if (!fire_calls(from, to)) return;
  if (at_end) end_reached();
}

void ClipPlayer::advance_looping(double delta) {
  const std::shared_ptr<const Clip> clip = clip_;
  const unsigned serial = serial_;
  const double length = clip->length;
  const bool forward = delta > 0.0;
  double from = position_;
  double remaining = delta;
  for (int wraps = 0; wraps < MAX_WRAPS_PER_FRAME; ++wraps) {
    const double to = from + remaining;
    if (forward ? to < length - EPSILON : to > EPSILON) {
      position_ = to;
      clip->apply(to);
      if (serial_ == serial) fire_calls(from, to);
      return;
    }
    const double edge = forward ? length : 0.0;
    if (!fire_calls(from, edge)) return;
    // Rounding must not turn the rest of a forward move into a backward one, or vice versa.
    remaining = forward ? std::max(remaining - (edge - from), 0.0)
                        : std::min(remaining - (edge - from), 0.0);
    from = forward ? 0.0 : length;
    at_pass_start_ = true;
  }
  position_ = from;
  clip->apply(from);
}

void ClipPlayer::end_reached() {
  const std::string finished = assigned_;
  if (!queue_.empty()) {
    const std::string next = queue_.front();
    queue_.pop_front();
    start(next, 1.0, false);
  } else {
    playing_ = false;
  }
  animation_finished.emit(finished);
}

}  // namespace vorlin
