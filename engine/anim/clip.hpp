// An animation clip: a length and tracks of keyframed values (applied through setters) and of
// method-call keys, as played by ClipPlayer.
#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"

namespace vorlin {

enum class TrackInterp {
  NEAREST,  // holds each key's value until the next key
  LINEAR,
};

template <class T>
struct Keyframe {
  double time;
  T value;
};

// A value animated through keyframes and handed to `setter` whenever the clip is applied.
template <class T>
struct ValueTrack {
  std::function<void(T)> setter;
  std::vector<Keyframe<T>> keys;  // kept sorted by time
  TrackInterp interp = TrackInterp::LINEAR;

  // Before the first key the first value, after the last key the last value.
  T sample(double time) const;
};

extern template struct ValueTrack<double>;
extern template struct ValueTrack<Vec3>;
extern template struct ValueTrack<Color>;

struct CallKey {
  double time;
  std::function<void()> fn;
};

// Callbacks that fire as playback passes their times.
struct CallTrack {
  std::vector<CallKey> keys;  // kept sorted by time
};

using Track = std::variant<ValueTrack<double>, ValueTrack<Vec3>, ValueTrack<Color>, CallTrack>;

struct Clip {
  double length = 1.0;
  // A looping clip wraps around at its end and never finishes.
  bool loop = false;
  std::vector<Track> tracks;

  // Builders; keys may come in any order.
  Clip& float_track(std::function<void(double)> setter, std::vector<Keyframe<double>> keys,
                    TrackInterp interp = TrackInterp::LINEAR);
  Clip& vec3_track(std::function<void(Vec3)> setter, std::vector<Keyframe<Vec3>> keys,
                   TrackInterp interp = TrackInterp::LINEAR);
  Clip& color_track(std::function<void(Color)> setter, std::vector<Keyframe<Color>> keys,
                    TrackInterp interp = TrackInterp::LINEAR);
  Clip& call_track(std::vector<CallKey> keys);

  // Hands every value track its value at `time`.
  void apply(double time) const;
  // The call keys met when playback moves from `from` to `to` (either direction), in the order
  // they are met. A key at `to` counts, one at `from` only with include_from (the start of a
  // pass), so consecutive moves meet each key once.
  std::vector<const CallKey*> calls_between(double from, double to, bool include_from) const;
};

}  // namespace vorlin
