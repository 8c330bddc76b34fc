// The round's end as the table shows it: a banner names the seat that called it, the portraits
// line up in a column while the table darkens, then every card on the centre piles flies to its
// owner's row and every card left in a score pile to its seat's row, and each seat's total is
// written beside them. It all runs while the game is paused, and the game stays paused after.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"
#include "engine/time/task.hpp"
#include "game/seats.hpp"

namespace vorlin {

class CenterPlayMat;
class ClipPlayer;
class Camera3D;
class Label3D;
class MeshInstance3D;
class Node3D;
class Pile;
class Portrait;
class SeatLabel;
class Tween;

// The tally's outcome per seat, in seat-list order.
struct RoundScore {
  int played = 0;  // the seat's cards found on the centre piles
  int left = 0;    // cards found in its score pile
  int total() const { return played - left; }
};
using RoundScores = std::array<RoundScore, SEAT_COUNT>;

// What one seat brings to the round's end.
struct RoundEndSeat {
  int seat_number = 1;  // 1 to 4, as the cards' back_idx counts
  std::string player_name;
  Portrait* portrait = nullptr;
  Pile* score_pile = nullptr;
  SeatLabel* vorlin_label = nullptr;
};

// The table's objects that the display uses.
struct RoundEndDisplay {
  Label3D* banner = nullptr;          // RoundEndLabel
  Node3D* banner_spot = nullptr;      // RoundEndSpot, beside the banner under one parent
  MeshInstance3D* overlay = nullptr;  // RoundOverMesh
  Label3D* played_heading = nullptr;  // PlayedCardsLabel
  Label3D* left_heading = nullptr;    // VorlinPileLabel
  Label3D* total_heading = nullptr;   // RoundTotalLabel
  ClipPlayer* clips = nullptr;
  Node3D* portrait_spot = nullptr;  // the current camera's PortraitSpot
  CenterPlayMat* center_mat = nullptr;
  // The camera the banner is seen through, and the band at the window's top (in pixels) that the
  // screen's own controls cover: the banner stands below it. Without a camera it goes where the
  // spots say.
  const Camera3D* camera = nullptr;
  double covered_top = 0.0;
  // The round's score as the table's model reckons it, which the tally shows; without it (a table
  // laid out by hand, which no model follows) the tally shows the cards it finds.
  std::optional<RoundScores> scores;
};

namespace round_end {

constexpr double BANNER_GROW = 2.0;
constexpr double BANNER_SETTLE = 1.0;
constexpr double BANNER_HOLD = 1.0;
constexpr double BANNER_RISE = 1.0;
constexpr double LINE_UP = 0.75;
constexpr double DARKEN = 1.5;
constexpr double LINE_UP_WAIT = 2.0;
constexpr double PORTRAIT_GAP = 1.2;
constexpr double PLAYED_STEP = 0.1;
constexpr double LEFT_STEP = 0.11;
constexpr double EMPTY_SCORE_PILE_STEP = 0.1;
// Nearly opaque dark grey; the table's exits put the overlay back to fully transparent white.
inline const Color DARKENED = Color::hex("1f1f1fee");
inline const Color CLEAR{1.0, 1.0, 1.0, 0.0};
inline constexpr const char* MOVE_TO_END_CLIP = "move_to_end";  // played before the line-up

}  // namespace round_end

// "Round <n> Over", a line break, then "<caller> called Vorlin!", or, for a round ended by
// force, that it was ended early.
std::string round_over_banner_text(int round, const std::optional<std::string>& caller);

// Adds the tally's steps to `tween`, all targets computed now from where the portraits stand;
// `spot` is the world position of the current camera's PortraitSpot. Hides the Vorlin labels at
// once. The counts are final when this returns; the labels show them as the steps run.
RoundScores build_tally(Tween& tween, const RoundEndDisplay& display,
                        const std::vector<RoundEndSeat>& seats, Vec3 spot);

// The whole display for round `round`, called by seats[*caller] or ended by force (no caller).
// Pauses the game at once; the interpolations and timers run while paused. Ends with the
// totals shown and gives the scores.
TaskOf<RoundScores> play_round_end(Node& owner, RoundEndDisplay display,
                                   std::vector<RoundEndSeat> seats, std::optional<size_t> caller,
                                   int round);

}  // namespace vorlin
