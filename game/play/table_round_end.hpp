// The table's round's end: when a seat calls it (or it is ended by force) play stops at every
// seat, the tally's display runs over the table, and once it has shown the scores the match's
// count takes the round and the results panel names the winner. It holds the round's outcome
// for whoever asks afterwards.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "engine/core/signal.hpp"
#include "engine/time/task.hpp"
#include "game/play/round_end.hpp"
#include "game/seats.hpp"

namespace vorlin {

class Camera3D;
class CenterPlayMat;
class ClipPlayer;
class Hand;
class MatchTally;
class Node3D;
class Portrait;
class TableCameras;
class TableHud;

class TableRoundEnd : public Lifetime {
 public:
  // The table's side of the round's end.
  struct Table {
    const std::array<Hand*, SEAT_COUNT>* seats = nullptr;  // in seat-list order
    ClipPlayer* clips = nullptr;
    TableCameras* cameras = nullptr;
    TableHud* hud = nullptr;
    MatchTally* tally = nullptr;  // none: no match is counted
    const std::optional<int>* local_index = nullptr;
    // Pixels between the seat badges' band and the round's banner below it.
    double banner_clearance = 0.0;
    // As play stops, and once the display has finished (after `finished` has been raised).
    std::function<void()> on_started;
    std::function<void()> after_finished;
    // Once the round's scores are known and the match (if any) has counted them.
    std::function<void(const RoundScores&)> on_tallied;
  };

  // Builds the display's objects ("RoundEnd" and its banner, spot, overlay and headings) under
  // `camera`, standing in the table's coordinates. `finished` is raised when the totals are
  // shown.
  TableRoundEnd(Node3D& table, Camera3D& camera, CenterPlayMat& mat, Signal<>& finished);
  void set_table(Table table) { table_ = std::move(table); }

  // Ends the round in the name of `seat`; with none (or a seat not at this table) the round
  // ends with nobody named as its caller. Only once.
  void end(Node* seat);
  bool started() const { return started_; }
  // The seat-list index of the seat that called the end; none before and for a forced end.
  const std::optional<size_t>& caller() const { return caller_; }
  // The tally's scores, once the display has finished.
  const std::optional<RoundScores>& scores() const { return scores_; }
  // The round of the match (1 without a match count).
  int round_number() const;
  const RoundEndDisplay& display() const { return display_; }
  // The darkened overlay made clear again, for a table on its way out.
  void clear_overlay();
  // At the tally in a wide window: the wide camera as near as it comes while the tally's columns
  // stand whole between the window's left edge and the results panel.
  void frame_tally();

 private:
  void play(std::optional<size_t> caller);
  void finish(const RoundScores& scores);
  void show_result(const RoundScores& scores);

  Node3D& owner_;
  Signal<>& finished_;
  Node3D* root_ = nullptr;
  RoundEndDisplay display_;
  Table table_;
  bool started_ = false;
  std::optional<size_t> caller_;
  std::optional<RoundScores> scores_;
};

// How the tally's counts look beside a portrait: facing the camera high above the table, large
// enough to read from either camera.
void style_tally_labels(Portrait& portrait);

}  // namespace vorlin
