/*
 * Turns the argument array into a CommandLine and supplies the texts for --help and --version.
 * parse_command_line walks the arguments once, reads each value through the small number readers,
 * and stops at the first error. Rules that involve more than one switch wait until the walk is
 * over, because switches may come in any order: the frame count is joined to its screenshot
 * request, and then check_combination judges the whole record. The outcome is reported through the
 * error field, which is empty on success; fields set before an error stay set.
 */
#include "game/flow/command_line.hpp"

#include <charconv>
#include <string_view>

#include "game/game_info.hpp"
#include "game/seats.hpp"

namespace vorlin {

namespace {

// Comparing `end` with the end of the text refuses leftovers. "12" gives 12, while "12x", an empty
// text, "0", "-3" and a number too large for int all give nullopt.
std::optional<int> positive_number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
  return n;
}

std::optional<double> number_in(std::string_view text, double lowest, double highest) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both bounds are inclusive. The comparisons are negated so that "nan", which from_chars can
  // parse, is refused: every ordinary comparison with it is false, so a plain `value < lowest`
  // would let it through.
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= lowest) ||
      !(value <= highest))
    return std::nullopt;
  return value;
}

// "15-144", or one rate for a steady frame rate.
bool read_fps_range(std::string_view text, CommandLine& cl) {
  constexpr double SLOWEST = 5.0, fastest = 1000.0;
  // Without a dash, substr(0, npos) is the whole text, so "60" sets both ends to 60. "15-144"
  // splits into 15 and 144; "144-15" fails because low exceeds high, and "-30" because nothing
  // stands before its dash.
  const size_t dash = text.find('-');
  const auto low = number_in(text.substr(0, dash), SLOWEST, fastest);
  const auto high =
      dash == std::string_view::npos ? low : number_in(text.substr(dash + 1), SLOWEST, fastest);
  if (!low || !high || *low > *high) return false;
  // Written only once both ends have passed, so a refused range leaves the rates as they were.
  cl.lowest_fps = *low;
  cl.highest_fps = *high;
  return true;
}

// The arena's switches that take a share from 0 to 1, and where each is kept.
double* share_switch(std::string_view arg, CommandLine& cl) {
  // The pointer aims into `cl`, so the caller stores the share straight into its field. The
  // nullptr for other names lets the parser's else-if chain go on to the next test.
  if (arg == "--undo-rate") return &cl.undo_rate;
  if (arg == "--loss-rate") return &cl.loss_rate;
  if (arg == "--copy-rate") return &cl.copy_rate;
  if (arg == "--cut-rate") return &cl.cut_rate;
  return nullptr;
}

// The switches that belong to the simulator and to the window must not be mixed: a screenshot
// of a headless run, or a number of rounds for the windowed game, would silently do nothing.
std::string check_combination(const CommandLine& cl) {
  const bool simulator_switches = cl.rounds || cl.autoplay;
  // The first broken rule is the one reported, so the order of these tests decides which message a
  // command line with several clashes gets.
  if (cl.replay_file && !cl.headless) return "--replay needs --headless";
  if (cl.replay_file && (cl.autoplay || cl.rounds || cl.seed || cl.record_dir))
    return "--replay plays one recorded round: leave out --autoplay, --rounds, --seed and --record";
  if (cl.headless && !cl.autoplay && !cl.replay_file) return "--headless needs --autoplay";
  // A missing --headless is not tested here: --record with --autoplay alone passes this rule and
  // is stopped further down by the one on simulator_switches.
  if (cl.record_dir && (!cl.autoplay || cl.peers))
    return "--record needs --headless --autoplay without --peers";
  if (cl.network_switches && !cl.peers)
    return "--delay, --jitter, --fps, the rates, --authority, --tables, --processes, --speed, "
           "--duration and --server-pid need --peers";
  if (cl.peers && !cl.headless) return "--peers needs --headless --autoplay";
  if (simulator_switches && !cl.headless) return "--autoplay and --rounds need --headless";
  if (cl.headless && cl.screenshot) return "--screenshot needs a window; leave out --headless";
  if (cl.headless && cl.launch.server) return "--server needs a window; leave out --headless";
  // `--screenshot=` carries an inline value of no length, which the parser accepts as a value, so
  // the empty name has to be caught here.
  if (cl.screenshot && cl.screenshot->file.empty()) return "--screenshot needs a file name";
  return {};
}

}  // namespace

CommandLine parse_command_line(std::span<char* const> args) {
  CommandLine cl;
  // Held apart from `cl` because --screenshot-frames may come before --screenshot, and each
  // --screenshot builds a fresh request that would drop a count stored in it.
  std::optional<int> screenshot_frames;
  // Testing ok() in the condition ends the walk at the first error, so a later argument cannot
  // replace its message. A value switch given twice keeps the last value.
  for (size_t i = 1; i < args.size() && cl.ok(); ++i) {
    // A null entry is read as an empty text, which then ends in the unknown-argument branch.
    std::string_view arg = args[i] ? args[i] : "";
    // "--opt=value" is the same as "--opt value".
    std::optional<std::string_view> inline_value;
    // Only the first equals sign splits, and only after two dashes: `--seed=a=b` becomes the
    // switch --seed with the value "a=b". The value is cut out before `arg` is shortened, since
    // both view the same text.
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      inline_value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    // The next argument counts as a value whatever it looks like, so `--delay -5` reaches the
    // range check and gets that message rather than one about a missing value.
    const bool has_value = inline_value || (i + 1 < args.size() && args[i + 1]);
    bool value_taken = false;
    // Fetches the current switch's value, and steps `i` past it when it was a separate argument,
    // so a branch may call this only once. On a missing value it writes the error itself, for
    // example "--seed needs a text", and the branches merely skip their work.
    auto value = [&](std::string_view what) -> std::optional<std::string_view> {
      value_taken = true;
      if (!has_value) {
        cl.error = std::string(arg) + " needs " + std::string(what);
        return std::nullopt;
      }
      if (inline_value) return inline_value;
      return std::string_view(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (arg == "--server") {
      cl.launch.server = true;
    } else if (arg == "--headless") {
      cl.headless = true;
    } else if (arg == "--autoplay") {
      cl.autoplay = true;
    } else if (arg == "--screenshot") {
      if (auto file = value("a file name")) cl.screenshot = ScreenshotRequest{std::string(*file)};
    } else if (arg == "--screenshot-frames") {
      if (auto text = value("a number")) {
        screenshot_frames = positive_number(*text);
        if (!screenshot_frames)
          cl.error = "--screenshot-frames: not a positive number: " + std::string(*text);
      }
    } else if (arg == "--record") {
      if (auto dir = value("a folder")) cl.record_dir = std::string(*dir);
    } else if (arg == "--replay") {
      if (auto file = value("a file name")) cl.replay_file = std::string(*file);
    } else if (arg == "--seed") {
      if (auto text = value("a text")) cl.seed = std::string(*text);
    } else if (arg == "--rounds") {
      if (auto text = value("a number")) {
        cl.rounds = positive_number(*text);
        if (!cl.rounds) cl.error = "--rounds: not a positive number: " + std::string(*text);
      }
    } else if (arg == "--peers") {
      if (auto text = value("a number")) {
        cl.peers = positive_number(*text);
        // The empty case is tested first because a failed parse leaves no number to dereference.
        if (!cl.peers || *cl.peers < 2 || *cl.peers > SEAT_COUNT)
          cl.error = "--peers: not a number from 2 to " + std::to_string(SEAT_COUNT) + ": " +
                     std::string(*text);
      }
    } else if (arg == "--delay" || arg == "--jitter") {
      // Recorded apart from the value because `--delay 0` leaves delay_ms at its default; without
      // this flag check_combination could not tell that the switch was given without --peers.
      cl.network_switches = true;
      if (auto text = value("milliseconds")) {
        const auto ms = number_in(*text, 0.0, 60000.0);
        if (!ms)
          cl.error = std::string(arg) + ": not milliseconds from 0 to 60000: " + std::string(*text);
        (arg == "--delay" ? cl.delay_ms : cl.jitter_ms) = ms.value_or(0.0);
      }
    } else if (arg == "--fps") {
      cl.network_switches = true;
      // `text` is tested first: when the value is missing, the error is already set and there is
      // nothing to parse.
      if (auto text = value("a frame rate or a range LOW-HIGH"); text && !read_fps_range(*text, cl))
        cl.error = "--fps: not a frame rate or a range such as 15-144: " + std::string(*text);
    } else if (double* share = share_switch(arg, cl)) {
      cl.network_switches = true;
      if (auto text = value("a share from 0 to 1")) {
        const auto rate = number_in(*text, 0.0, 1.0);
        if (!rate) cl.error = std::string(arg) + ": not a share from 0 to 1: " + std::string(*text);
        *share = rate.value_or(0.0);
      }
    } else if (arg == "--tables" || arg == "--processes" || arg == "--server-pid") {
      cl.network_switches = true;
      if (auto text = value("a number")) {
        const std::optional<int> n = positive_number(*text);
        if (!n) cl.error = std::string(arg) + ": not a positive number: " + std::string(*text);
        if (arg == "--tables")
          cl.tables = n;
        else if (arg == "--processes")
          cl.processes = n.value_or(1);
        else
          cl.server_pid = n.value_or(0);
      }
    } else if (arg == "--authority") {
      cl.network_switches = true;
      if (auto text = value("server or host")) {
        if (*text != "server" && *text != "host")
          cl.error = "--authority: not server or host: " + std::string(*text);
        // A refused word is stored as false too, but the error set just above already ends the
        // parse.
        cl.server_authority = *text == "server";
      }
    } else if (arg == "--speed" || arg == "--duration") {
      cl.network_switches = true;
      const bool speed = arg == "--speed";
      if (auto text = value(speed ? "game seconds per wall second" : "seconds")) {
        // number_in includes its lower bound, so 0 gets through it and needs the separate test
        // below. Zero is the default of both fields, so a typed 0 would look the same as leaving
        // the switch out.
        const auto number = number_in(*text, 0.0, speed ? 1000.0 : 1e7);
        if (!number || *number <= 0.0)
          cl.error = std::string(arg) +
                     (speed ? ": not a speed above 0 and up to 1000: "
                            : ": not a number of seconds above 0: ") +
                     std::string(*text);
        (speed ? cl.speed : cl.duration) = number.value_or(0.0);
      }
    } else {
      cl.error = "unknown argument: " + std::string(arg);
    }
    // A branch that never asked for its value leaves value_taken false, so `--headless=1` is
    // reported here. The ok() test keeps the message for an unknown `--foo=1` from being
    // overwritten, and `i` has not moved, so args[i] is still the argument as typed.
    if (cl.ok() && inline_value && !value_taken)
      cl.error = std::string(arg) + " takes no value: " + std::string(args[i]);
  }
  if (!cl.ok()) return cl;
  // Only now is it certain whether --screenshot was given at all, before or after its frame count.
  if (screenshot_frames) {
    if (!cl.screenshot) {
      cl.error = "--screenshot-frames needs --screenshot";
      return cl;
    }
    cl.screenshot->frames = *screenshot_frames;
  }
  // An empty result means no clash and leaves ok() true.
  cl.error = check_combination(cl);
  return cl;
}

std::string usage_text(std::string_view program) {
  const std::string p(program.empty() ? "vorlin" : program);
  // Nothing ties this text to the parser, so a switch added, renamed or given another range in
  // parse_command_line has to be changed here by hand. Descriptions start after 25 characters; a
  // switch too long for that puts its description on the next line.
  return "Usage: " + p + " [options]\n" +
         "A race patience card game for four seats.\n"
         "\n"
         "Options (a value may also be given as --option=VALUE):\n"
         "  --help                 show this text and exit\n"
         "  --version              show the version and exit\n"
         "  --server               open online play instead of the splash screen\n"
         "  --screenshot FILE      save a picture of the window after a few frames and exit\n"
         "  --screenshot-frames N  frames to draw before that picture (default 3)\n"
         "  --seed TEXT            deal from this seed text (the tally shows each table's)\n"
         "  --headless --autoplay [--seed TEXT] [--rounds N]\n"
         "                         play whole rounds with four computer seats, without a window,\n"
         "                         and print each round's tally and a summary\n"
         "  --record DIR           with --headless --autoplay: write each round's log into DIR\n"
         "  --headless --replay FILE\n"
         "                         play a recorded round's log back on the table's rules alone\n"
         "                         and print its tally and fingerprint\n"
         "  --headless --autoplay --peers N [--seed TEXT] [--rounds N]\n"
         "                         play whole online rounds between N peers (2 to 4) over a\n"
         "                         simulated server; exits non-zero when the peers' tables\n"
         "                         differ\n"
         "  --delay MS             with --peers: delay each message by MS on each link\n"
         "  --jitter MS            with --peers: delay each message by up to MS more\n"
         "  --fps LOW-HIGH         with --peers: vary each peer's frame rate within the range\n"
         "  --undo-rate P          with --peers: undo a share P of each seat's moves\n"
         "  --loss-rate P          with --peers: lose a share P of the messages\n"
         "  --copy-rate P          with --peers: deliver a share P of the messages twice\n"
         "  --cut-rate P           with --peers: cut a share P of the messages short\n"
         "  --authority WHO        with --peers: who orders the tables' records, the first\n"
         "                         peer (host, the default) or the game server's module\n"
         "                         (server, over a real server that loads it)\n"
         "  --tables T             with --peers: play T tables of N peers side by side\n"
         "  --processes P          with --tables: split the tables between P processes, so\n"
         "                         that more of them play in real time than one core steps\n"
         "  --speed X              with --peers over a real server: run the game clocks at X\n"
         "                         times the wall clock (1: as people play); without it they\n"
         "                         run as fast as they can\n"
         "  --duration S           with --peers: stop after S wall seconds of play, the rounds\n"
         "                         still in play uncounted (--rounds then defaults to no limit)\n"
         "  --server-pid PID       with --peers: report the CPU and memory of the game server's\n"
         "                         process PID over the run\n"
         "                         (a real server is used when VORLIN_NAKAMA_HOST and the rest\n"
         "                         are set, as the server's start script prints them)\n";
}

std::string version_text() {
  return std::string(GAME_NAME) + " " + game_version();
}

}  // namespace vorlin
