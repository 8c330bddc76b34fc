// The program: the windowed game, or the headless simulator, or a help or version text.
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/game_window.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/flow/command_line.hpp"
#include "game/flow/headless_run.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/game_info.hpp"
#include "game/play/hud_layout.hpp"
#include "game/play/match_tally.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/window_watcher.hpp"

namespace {

using namespace vorlin;

constexpr int EXIT_USAGE = 2;

int run_game(const CommandLine& command_line) {
  SceneTree tree;
  // The preferences come before everything else: the window opens in their saved mode and size.
  auto prefs = std::make_unique<PlayerPrefs>();
  const WindowSettings saved = read_window_settings(prefs.get());
  WindowOptions options;
  options.title = GAME_NAME;
  options.mode = saved.mode;
  options.size = saved.size;
  options.min_size = {hud_scale::SMALLEST_WINDOW_WIDTH, hud_scale::SMALLEST_WINDOW_HEIGHT};
  auto window = GameWindow::open(options);
  if (!window) {
    log_error(GAME_NAME,
              ": cannot open a window; the game needs a display with OpenGL 3.3 "
              "(without one, try --headless --autoplay)");
    return 1;
  }
  window->attach(tree);
  install_app_singletons(tree, std::move(prefs), command_line.seed);
  if (const auto* tally = tree.expect_singleton<MatchTally>())
    log_info(GAME_NAME, ": dealing from seed \"", tally->seed_text(),
             "\" (--seed deals the same tables again)");
  register_scenes(tree, command_line.launch);
  tree.change_scene(std::string(scene_paths::LOADING));
  // The start-up scene only chooses the first screen and shows nothing of its own: its frame
  // runs before the window draws any, so the first frame on screen is that screen's.
  window->detach();
  tree.step(0.0);
  window->attach(tree);
  if (command_line.screenshot) window->take_screenshot(*command_line.screenshot);
  const int code = window->run(tree);
  window->detach();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> args(argv, static_cast<size_t>(argc));
  const std::string program =
      argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "vorlin";
  const CommandLine command_line = parse_command_line(args);
  if (!command_line.ok()) {
    std::string usage = usage_text(program);
    if (usage.ends_with('\n')) usage.pop_back();  // the log ends the line itself
    log_error(program, ": ", command_line.error, "\n\n", usage);
    return EXIT_USAGE;
  }
  if (command_line.help) {
    write_output(usage_text(program));
    return 0;
  }
  if (command_line.version) {
    write_output(version_text() + "\n");
    return 0;
  }
  if (command_line.headless) return run_headless(command_line);
  return run_game(command_line);
}
