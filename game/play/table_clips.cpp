/*
 * Builds the table's three clips and hands them to the player under their names. The tracks write
 * straight into the greeting label and the banner, which are held by reference and must outlive
 * the clips.
 */
#include "game/play/table_clips.hpp"

#include <string>

#include "engine/anim/clip_player.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/ui/label.hpp"

namespace vorlin {

namespace {

using namespace table_clips;

// A greeting word that swells in, holds and fades.
Clip greeting_clip(ui::Label& label, const char* word, double length) {
  // The word is kept as a bare pointer until the clip plays, so it must be a literal or live as
  // long. The length must exceed 0.6 seconds to keep the fade's keys in order.
  Clip clip;
  clip.length = length;
  clip.call_track({{0.0, [&label, word] { label.set_text(word); }},
                   {length, [&label] { label.set_text(""); }}});
  // Full strength lasts from 0.25 seconds to 0.35 before the end; for "Go!", 1.2 long, that is
  // 0.25 to 0.85.
  clip.float_track(
      [&label](double a) {
        // The colour is read anew each time, so the fade changes its alpha and leaves the tint.
        Color c = label.color();
        c.a = a;
        label.set_color(c);
      },
      {{0.0, 0.0}, {0.25, 1.0}, {length - 0.35, 1.0}, {length, 0.0}});
  clip.float_track([&label](double s) { label.set_font_scale(s); },
                   {{0.0, 2.6}, {0.3, 4.0}, {length, 4.4}});
  return clip;
}

}  // namespace

void add_table_clips(ClipPlayer& player, ui::Label& greeting, Label3D& banner) {
  player.add_clip(std::string(READY), greeting_clip(greeting, "Ready...", READY_LENGTH));
  player.add_clip(std::string(GO), greeting_clip(greeting, "Go!", GO_LENGTH));

  Clip end;
  end.length = MOVE_TO_END_LENGTH;
  // Text and outline fade together, or the outline would stay behind as an empty shape.
  end.float_track(
      [&banner](double a) {
        banner.modulate.a = a;
        banner.outline_modulate.a = a;
      },
      {{0.0, 1.0}, {MOVE_TO_END_LENGTH, 0.0}});
  end.float_track([&banner](double s) { banner.set_scale(Vec3(s)); },
                  {{0.0, 1.0}, {MOVE_TO_END_LENGTH, 1.25}});
  player.add_clip(std::string(MOVE_TO_END), std::move(end));
}

}  // namespace vorlin
