#include "game/table/card_sounds.hpp"

#include <string>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/audio/sound_board.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {

// The other seats play at the same time as the player; their cards stay in the background.
constexpr double OTHER_SEAT_GAIN = 0.35;

void on_motion(CardBody& card, const std::string& state) {
  // Only the player's own seat has the pointer marker.
  const bool own = card.cursor != nullptr;
  const double gain = own ? 1.0 : OTHER_SEAT_GAIN;
  SceneTree& tree = card.get_tree();
  if (state == "lift") {
    play_cue(tree, SoundCue::PICK_UP);
  } else if (state == "tween_pile") {
    play_cue(tree, SoundCue::LAY, gain);
  } else if (state == "tween_deal") {
    play_cue(tree, SoundCue::DEAL, gain);
  } else if (state == "tween_home") {
    play_cue(tree, SoundCue::REFUSED);
  }
}

}  // namespace

void connect_card_sounds(CardBody& card) {
  if (card.ignore_forever || !sound_is_audible(card.get_tree())) return;
  card.state_chart().state_entered.connect(
      card, [&card](const std::string& group, const std::string& state) {
        if (group == "motion") on_motion(card, state);
      });
}

}  // namespace vorlin
