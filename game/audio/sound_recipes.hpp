// The game's sounds, made by the program itself as the card pictures are: short tones and
// noise shaped by envelopes. The same recipe always makes the same samples.
#pragma once

#include "engine/audio/sound_clip.hpp"

namespace vorlin {

enum class SoundCue { PICK_UP, LAY, REFUSED, DEAL, VORLIN_CALL, ROUND_END };
inline constexpr int SOUND_CUE_COUNT = 6;

SoundClip make_sound(SoundCue cue);

}  // namespace vorlin
