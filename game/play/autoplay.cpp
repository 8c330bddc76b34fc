/*
 * Plays rounds one after another on a simulated clock and cross-checks each result. run_autoplay()
 * drives one TableSimulator; for each round play_round() opens a freshly seeded table, steps
 * frames until the tally has its scores, and then compares table, tally and move model with each
 * other. Problems are gathered in the SimulatedRound rather than thrown, and run_autoplay() turns
 * them into an exit code, stopping at the first round that has some. All rounds share one scene
 * tree and its clock, so durations are differences between two readings of it.
 */
#include "game/play/autoplay.hpp"

#include <chrono>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/random.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "game/model/table_reading.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/table_invariants.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

namespace {

// Distinct codes let a calling script tell a broken table from a log that could not be saved.
constexpr int EXIT_INVARIANT_BROKEN = 3;
constexpr int EXIT_LOG_NOT_WRITTEN = 4;

// A broken table can break many cards at once; the first few lines tell the story.
void report_problems(int round, const std::vector<std::string>& problems) {
  constexpr size_t SHOWN = 8;
  for (size_t i = 0; i < problems.size() && i < SHOWN; ++i)
    log_error("autoplay: round ", round, " broke the table: ", problems[i]);
  // With 11 problems, eight are logged in full and this line reports the other 3.
  if (problems.size() > SHOWN)
    log_error("autoplay: round ", round, ": ", problems.size() - SHOWN, " more broken rule(s)");
}

// Copies the model's counts into the table's own score type, seat by seat, so that same_scores()
// can compare the two.
RoundScores scores_of(const model::RoundScore& counted) {
  RoundScores scores{};
  for (size_t i = 0; i < scores.size(); ++i)
    scores[i] = {.played = counted[i].played, .left = counted[i].left};
  return scores;
}

bool same_scores(const RoundScores& a, const RoundScores& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].played != b[i].played || a[i].left != b[i].left) return false;
  return true;
}

// The error_code overload reports a failed folder through `error` instead of throwing, and the
// file is then not attempted. A folder that already exists is no error. Round 7 goes to
// round-7.json.
bool write_round_log(const std::filesystem::path& dir, const model::RoundLog& log) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::filesystem::path file = dir / ("round-" + std::to_string(log.round) + ".json");
  if (error || !write_file_atomic(file, model::round_log_json(log).dump() + "\n")) {
    log_error("autoplay: the round's log could not be written to ", file.string());
    return false;
  }
  return true;
}

}  // namespace

TableSimulator::TableSimulator(std::string seed) : seed_(std::move(seed)) {
  tree_.add_singleton(std::make_unique<Changer>());
  tree_.add_singleton(std::make_unique<WindowWatcher>());
  auto& manager = tree_.add_singleton(std::make_unique<MoveManager>());
  tree_.add_singleton(std::make_unique<OnlineMatch>());
  // Stamps from the simulated clock keep a run independent of the time of day.
  manager.set_clock([this] { return static_cast<std::int64_t>(tree_.time()); });
  tree_.register_scene(std::string(scene_paths::TABLE), [](SceneTree&) {
    return std::make_unique<PlayGame>(PlayGame::Options{.all_cpu = true});
  });
}

TableSimulator::~TableSimulator() = default;

// Seeding comes before the scene change, so the new table draws from this round's numbers: seed
// "abc" and round 3 give "abc/3". The pause is lifted so that none carries over from the round
// before. The cast gives nullptr if there is no current scene or it is not a PlayGame.
PlayGame* TableSimulator::open_table(int number) {
  // Every round draws from its own seed, so a round plays the same whatever came before it.
  tree_.rng().seed_from_text(seed_ + "/" + std::to_string(number));
  tree_.change_scene(std::string(scene_paths::TABLE));
  tree_.set_paused(false);
  tree_.step(FRAME);
  return dynamic_cast<PlayGame*>(tree_.current_scene());
}

// Leaves only once the table has its scores, which play_round() relies on when it dereferences
// them. The time runs from the reading taken here, after the one frame open_table() stepped.
void TableSimulator::run_until_tallied(PlayGame& table, double cap, SimulatedRound& round) {
  const double opened = tree_.time();
  // The opponents' running commentary would bury the counts; warnings and errors still show.
  LogCapture chatter;
  while (!table.round_scores()) {
    // A round that is already ending is left alone, so one that passes the cap during its tally
    // does not count as stalled. At 1/60 s a frame, the default cap of 900 s is about 54,000
    // frames. After a forced end the loop goes on stepping until the scores are in, so `seconds`
    // can exceed the cap.
    if (!table.round_end_started() && tree_.time() - opened >= cap) {
      round.stalled = true;
      table.round_over(table.hand_nodes[0]);
    }
    tree_.step(FRAME);
    for (const LogCapture::Line& line : chatter.lines())
      if (line.level != LogLevel::INFO) chatter.pass_on(line.level, line.text);
    // Emptied every frame, so that a warning is passed on once and the dropped INFO lines do not
    // pile up over a long round.
    chatter.clear();
  }
  round.seconds = tree_.time() - opened;
}

// The steps build on each other: scores and caller exist only after the tally, and the log is
// recorded last because it quotes them.
SimulatedRound TableSimulator::play_round(int number, double cap) {
  SimulatedRound round;
  round.number = number;
  PlayGame* table = open_table(number);
  if (!table) {
    round.problems.push_back("the table scene did not open");
    return round;
  }
  run_until_tallied(*table, cap, round);
  round.caller = table->round_caller() ? table->hand_nodes[*table->round_caller()]->player_name
                                       : std::string("nobody");
  round.problems = check_table_invariants(*table);
  // The score is the model's; the tally only shows it.
  const auto* manager = tree_.find_singleton<MoveManager>();
  // Without a model in step there is nothing to score or compare, so the tally's own counts are
  // reported and the round returns with its problem, before record().
  if (!manager || !manager->model_in_step()) {
    round.problems.push_back("the table's model did not follow the round");
    round.scores = *table->round_scores();
    return round;
  }
  const model::TableState& state = manager->table_model().state();
  round.scores = scores_of(model::score_round(state));
  // The model and the tally count separately, so a difference shows that one of them missed or
  // misread a move. It is noted as a problem, and the round is still recorded.
  if (!same_scores(round.scores, *table->round_scores()))
    round.problems.push_back("the tally counted other scores than the table's model");
  for (std::string& problem : check_model_matches_table(*table, state))
    round.problems.push_back(std::move(problem));
  record(*table, *manager, round);
  return round;
}

// Expects number, scores, caller, seconds and stalled to be filled in already, since
// round_report() reads them for the tally line. The deal text must stay the same as the one
// open_table() seeds from, or the log would name a different deal.
void TableSimulator::record(const PlayGame& table, const MoveManager& manager,
                            SimulatedRound& round) const {
  model::RoundLog& log = round.log;
  log.round = round.number;
  log.deal = seed_ + "/" + std::to_string(round.number);
  for (const Hand* seat : table.hand_nodes) log.seats.push_back({seat->name(), seat->seed_text});
  log.moves = manager.model_log();
  log.seconds = round.seconds;
  log.stalled = round.stalled;
  log.tally = round_report(round);
  log.fingerprint = model::fingerprint(manager.table_model().state());
}

std::string round_report(const SimulatedRound& round) {
  model::RoundScore counted{};
  for (size_t i = 0; i < counted.size(); ++i)
    counted[i] = {.played = round.scores[i].played, .left = round.scores[i].left};
  return model::tally_line(round.number, counted, model::round_ending(round.stalled, round.caller),
                           round.seconds);
}

// An indent of -1 keeps the JSON on one line, and the `replace` handler swaps invalid UTF-8 for
// the replacement character where dump() would otherwise throw. A seed a"b is printed as "a\"b".
std::string autoplay_header(const std::string& seed, int rounds) {
  const std::string quoted =
      nlohmann::json(seed).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "autoplay: seed " + quoted + ", " + std::to_string(rounds) + " round(s)";
}

// Stalled rounds are counted in the summary but do not change the exit code. With `rounds` at 0 or
// below no round is played, and the run still prints its summary and returns 0.
int run_autoplay(const std::string& seed, int rounds, const std::filesystem::path& record_dir) {
  write_output(autoplay_header(seed, rounds) + "\n");
  const auto started = std::chrono::steady_clock::now();
  TableSimulator simulator(seed);
  int stalled = 0;
  for (int number = 1; number <= rounds; ++number) {
    const SimulatedRound round = simulator.play_round(number);
    write_output(round_report(round) + "\n");
    if (!record_dir.empty()) {
      write_output(model::fingerprint_line(number, round.log.fingerprint) + "\n");
      // Written before the problems are looked at, so a round that broke the table leaves its log
      // behind for study.
      if (!write_round_log(record_dir, round.log)) return EXIT_LOG_NOT_WRITTEN;
    }
    if (round.stalled) ++stalled;
    if (!round.problems.empty()) {
      report_problems(number, round.problems);
      return EXIT_INVARIANT_BROKEN;
    }
  }
  // Wall time comes from the steady clock, which changes to the system time do not move. The ratio
  // is simulated over wall time: 1200 simulated seconds in 4 s gives 300. It is printed as 0 if no
  // wall time was measured, which avoids a division by zero.
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double simulated = simulator.simulated_seconds();
  write_output_formatted(
      "autoplay: %d round(s), %d stalled, %.2f simulated s, %.3f wall s, ratio %.0f\n", rounds,
      stalled, simulated, wall, wall > 0.0 ? simulated / wall : 0.0);
  return 0;
}

}  // namespace vorlin
