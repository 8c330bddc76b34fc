// Players of one online game in this process, each a whole program without a window: the
// singletons, the sign-in screen with its lobby, and the table. They reach a game server (the
// loopback one, or a real one), register, are matched, press Ready and play; a test then makes
// one of them leave or drop and looks at what every table shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/online/online.hpp"

namespace vorlin {

class MatchTally;
class MatchmakingScreen;
class MoveManager;
class OnlineMatch;
class OnlineTableWatch;
class PlayGame;

struct TablePeer {
  // With `session_file` the peer keeps its session there, as the game does, so that a peer made
  // again with the same file is a program restarted after a crash.
  TablePeer(const NakamaServerSettings& settings, const std::string& client_version,
            std::optional<std::filesystem::path> session_file = std::nullopt);

  SceneTree tree;
  Online* online = nullptr;
  OnlineMatch* match = nullptr;
  MoveManager* manager = nullptr;
  MatchTally* tally = nullptr;

  void step() { tree.step(SceneTree::PHYSICS_DT); }
  bool on(std::string_view scene) const { return tree.current_scene_path() == scene; }
  MatchmakingScreen* screen() const;
  PlayGame* table() const;
  OnlineTableWatch* watch() const;
  // What the table's banner says; empty while it is hidden.
  std::string banner() const;
  const std::string& session() const;
  // Moves this table has applied for the seat named `client_id`.
  std::size_t moves_of(const std::string& client_id) const;
};

class TablePeers {
 public:
  // `poll_server` runs once per frame (the loopback server's poll; nothing for a real one). The
  // matchmaker pairs only peers with the same `client_version`, so tests that share a server
  // keep apart by giving each its own; empty keeps the build's own.
  TablePeers(NakamaServerSettings settings, std::function<void()> poll_server,
             std::string client_version);
  ~TablePeers();
  TablePeers(TablePeers&&) = default;

  std::vector<std::unique_ptr<TablePeer>> peers;
  // Runs on each new peer before it signs in, to give it what a test needs (a service, a setting).
  std::function<void(TablePeer&)> on_add;
  // Frames take their own time on the clock (against a real server, whose limits count real
  // seconds); otherwise they follow one another as fast as they run.
  bool real_time = false;
  // Where the peers seat() adds keep their sessions, by their place in `peers`; none: nowhere.
  std::function<std::optional<std::filesystem::path>(std::size_t index)> session_file_of;

  TablePeer& add(std::optional<std::filesystem::path> session_file = std::nullopt);
  // The peer stops at once, as a program killed mid-round does: nothing is left or said.
  void crash(TablePeer& peer);
  // Steps every peer until `done` holds; false after `seconds` of wall-clock time.
  bool pump(const std::function<bool()>& done, double seconds = 10.0);
  // Steps every peer for `simulated` seconds of game time.
  void play(double simulated);
  // `count` players register and are matched; once every lobby shows, all press Ready and the
  // table opens everywhere. False, with a failure, when a stage does not finish in time.
  bool seat(int count, double seconds = 30.0);
  TablePeer& host();
  std::vector<TablePeer*> guests();
  // In a match the server orders: the peer it names to play the computer's seats; null when
  // none is named (or none of these peers is it).
  TablePeer* cpu_runner();
  // Every peer added from now on lets the computer play its own seat too, so that whole rounds
  // are played at every seat and every kind of record travels.
  void computer_plays_every_seat();

 private:
  NakamaServerSettings settings_;
  std::function<void()> poll_server_;
  std::string client_version_;
  std::string run_;
};

// Every table took the same moves in the same order so far: each one's log of the table's moves
// is the start of the longest, and none found a difference.
::testing::AssertionResult same_order_of_moves(const std::vector<TablePeer*>& tables);

}  // namespace vorlin
