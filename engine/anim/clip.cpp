/*
 * Builds clips out of keyframe tracks and evaluates them at a time or over a move of the play
 * head. The builder methods sort the keys on entry, which the search in sampling relies on. After
 * that, apply pushes sampled values through the setters, while calls_between only gathers call
 * keys and leaves firing them to the caller.
 */
#include "engine/anim/clip.hpp"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace vorlin {

namespace {

double mix(double a, double b, double t) {
  return a + (b - a) * t;
}
Vec3 mix(const Vec3& a, const Vec3& b, double t) {
  return a + (b - a) * t;
}
Color mix(const Color& a, const Color& b, double t) {
  return a.lerp(b, t);
}

template <class K>
void sort_by_time(std::vector<K>& keys) {
  // Stable, so keys that share a time keep the order they were given in.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const K& a, const K& b) { return a.time < b.time; });
}

template <class T>
Clip& add_value_track(Clip& clip, std::function<void(T)> setter, std::vector<Keyframe<T>> keys,
                      TrackInterp interp) {
  sort_by_time(keys);
  clip.tracks.emplace_back(ValueTrack<T>{std::move(setter), std::move(keys), interp});
  return clip;
}

}  // namespace

template <class T>
T ValueTrack<T>::sample(double time) const {
  if (keys.empty()) return T{};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // First key after `time`; the one before it starts the segment.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const Keyframe<T>& k) { return t < k.time; });
  auto prev = std::prev(next);
  if (interp == TrackInterp::NEAREST) return prev->value;
  const double span = next->time - prev->time;
  const double t = span > 0.0 ? (time - prev->time) / span : 1.0;
  // With keys 10 at 0 s and 20 at 2 s, time 0.5 gives t = 0.25 and the value 12.5.
  return mix(prev->value, next->value, t);
}

// The body of sample() is visible only here, so another value type needs its own line.
template struct ValueTrack<double>;
template struct ValueTrack<Vec3>;
template struct ValueTrack<Color>;

Clip& Clip::float_track(std::function<void(double)> setter, std::vector<Keyframe<double>> keys,
                        TrackInterp interp) {
  return add_value_track(*this, std::move(setter), std::move(keys), interp);
}

Clip& Clip::vec3_track(std::function<void(Vec3)> setter, std::vector<Keyframe<Vec3>> keys,
                       TrackInterp interp) {
  return add_value_track(*this, std::move(setter), std::move(keys), interp);
}

Clip& Clip::color_track(std::function<void(Color)> setter, std::vector<Keyframe<Color>> keys,
                        TrackInterp interp) {
  return add_value_track(*this, std::move(setter), std::move(keys), interp);
}

Clip& Clip::call_track(std::vector<CallKey> keys) {
  sort_by_time(keys);
  tracks.emplace_back(CallTrack{std::move(keys)});
  return *this;
}

void Clip::apply(double time) const {
  for (const Track& track : tracks) {
    std::visit(
        [time](const auto& t) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(t)>, CallTrack>) {
            // A track without keys is skipped, since sampling it would hand the setter a default
            // value.
            if (t.setter && !t.keys.empty()) t.setter(t.sample(time));
          }
        },
        track);
  }
}

std::vector<const CallKey*> Clip::calls_between(double from, double to, bool include_from) const {
  // Positions are sums of frame times: shifting both ends by the same slack still splits the
  // time line into ranges that meet each key exactly once.
  constexpr double slack = 1e-9;
  const bool forward = to >= from;
  // Moving 0.2 to 0.5 and then 0.5 to 0.8 meets a key at 0.5 in the first move only.
  auto met = [&](double t) {
    if (forward) return (include_from ? t >= from - slack : t > from + slack) && t <= to + slack;
    return (include_from ? t <= from + slack : t < from - slack) && t >= to - slack;
  };
  // These point into the clip's own tracks, so the clip must outlive them unchanged.
  std::vector<const CallKey*> calls;
  for (const Track& track : tracks) {
    if (const auto* ct = std::get_if<CallTrack>(&track))
      for (const CallKey& key : ct->keys)
        if (met(key.time)) calls.push_back(&key);
  }
  // Keys were gathered track by track; this merges them into playing order.
  std::stable_sort(calls.begin(), calls.end(), [forward](const CallKey* a, const CallKey* b) {
    return forward ? a->time < b->time : a->time > b->time;
  });
  return calls;
}

}  // namespace vorlin
