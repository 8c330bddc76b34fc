// The command line: what each form of it asks for, and the forms that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/command_line.hpp"

namespace vorlin {
namespace {

// Feeds lists of words to parse_command_line and checks the CommandLine that comes back. The tests
// go through parse, which works on its own copy of the words, so a test can pass a plain list and
// no state carries over from one call to the next. For accepted forms the tests look at ok() and
// the fields that the words should fill. Refused forms sit in one table that pairs the words with
// a piece of the expected error.
CommandLine parse(std::vector<std::string> words) {
  // The program's name takes the first place, as in a real argv. It has to go in before the
  // pointers are taken, because inserting moves the strings.
  words.insert(words.begin(), "vorlin");
  std::vector<char*> argv;
  // The pointers lead into the strings of this call's words, so they are good only until parse
  // returns.
  for (auto& w : words) argv.push_back(w.data());
  return parse_command_line(argv);
}

TEST(CommandLineTest, UsableFormsSayWhatToRun) {
  EXPECT_TRUE(parse({}).ok());
  EXPECT_FALSE(parse({}).launch.server);
  EXPECT_TRUE(parse({"--server"}).launch.server);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--version"}).version);

  // ASSERT_TRUE on the result and on the optional request stops the test before an empty request
  // is dereferenced.
  const CommandLine shot = parse({"--screenshot", "out.png", "--screenshot-frames", "40"});
  ASSERT_TRUE(shot.ok()) << shot.error;
  ASSERT_TRUE(shot.screenshot);
  EXPECT_EQ(shot.screenshot->file, "out.png");
  EXPECT_EQ(shot.screenshot->frames, 40);
  // With no frame count given, the request keeps the default of ScreenshotRequest, which is read
  // from the type here so that the test need not repeat the number.
  EXPECT_EQ(parse({"--screenshot", "a.png"}).screenshot->frames, ScreenshotRequest{}.frames);

  // "two words" is a single argv entry, as a shell passes a quoted text, so the space must stay in
  // the seed.
  const CommandLine sim =
      parse({"--headless", "--autoplay", "--seed", "two words", "--rounds", "20"});
  ASSERT_TRUE(sim.ok()) << sim.error;
  EXPECT_TRUE(sim.headless && sim.autoplay);
  EXPECT_EQ(sim.seed, "two words");
  EXPECT_EQ(sim.rounds, 20);
  // The two flags come in the opposite order here. Each needs the other, so that can be judged
  // only once all the words are read. Seed and rounds must stay unset rather than get a made-up
  // value.
  const CommandLine bare = parse({"--autoplay", "--headless"});
  EXPECT_TRUE(bare.ok());
  EXPECT_FALSE(bare.seed);
  EXPECT_FALSE(bare.rounds);
  // The windowed game takes a seed too: it fixes the tables' deals.
  EXPECT_EQ(parse({"--seed", "abc"}).seed, "abc");
  // "--server" takes no value.
  EXPECT_FALSE(parse({"--server=1"}).ok());

  // These options are accepted because --peers is present; the table of refusals has --jitter
  // without it. "15-144" is one value that fills two fields, lowest_fps with 15 and highest_fps
  // with 144.
  const CommandLine arena = parse({"--headless", "--autoplay", "--peers", "4", "--delay", "30",
                                   "--jitter", "250", "--fps", "15-144", "--undo-rate", "0.1"});
  ASSERT_TRUE(arena.ok()) << arena.error;
  EXPECT_EQ(arena.peers, 4);
  EXPECT_DOUBLE_EQ(arena.delay_ms, 30.0);
  EXPECT_DOUBLE_EQ(arena.jitter_ms, 250.0);
  EXPECT_DOUBLE_EQ(arena.lowest_fps, 15.0);
  EXPECT_DOUBLE_EQ(arena.highest_fps, 144.0);
  EXPECT_DOUBLE_EQ(arena.undo_rate, 0.1);
  // Separate and joined values are mixed in one line, and each of the three rates gets a different
  // number, so a value stored in the wrong field would show.
  const CommandLine faults = parse({"--headless", "--autoplay", "--peers", "2", "--loss-rate",
                                    "0.01", "--copy-rate=0.02", "--cut-rate", "0.03"});
  ASSERT_TRUE(faults.ok()) << faults.error;
  EXPECT_DOUBLE_EQ(faults.loss_rate, 0.01);
  EXPECT_DOUBLE_EQ(faults.copy_rate, 0.02);
  EXPECT_DOUBLE_EQ(faults.cut_rate, 0.03);
  const CommandLine capacity =
      parse({"--headless", "--autoplay", "--peers", "4", "--tables", "250", "--processes", "5",
             "--speed", "1", "--duration=60", "--server-pid", "4321"});
  ASSERT_TRUE(capacity.ok()) << capacity.error;
  EXPECT_EQ(capacity.tables, 250);
  EXPECT_EQ(capacity.processes, 5);
  // No --authority was given, so this checks the default; the next check shows that the word
  // "server" turns it on.
  EXPECT_FALSE(capacity.server_authority);
  EXPECT_TRUE(parse({"--headless", "--autoplay", "--peers", "2", "--authority", "server"})
                  .server_authority);
  EXPECT_DOUBLE_EQ(capacity.speed, 1.0);
  EXPECT_DOUBLE_EQ(capacity.duration, 60.0);
  EXPECT_EQ(capacity.server_pid, 4321);
  EXPECT_FALSE(capacity.rounds) << "a run given a time plays until it is up";
  // A single rate is a range whose ends are equal: "30" gives 30 for both the lowest and the
  // highest.
  const CommandLine steady = parse({"--headless", "--autoplay", "--peers", "2", "--fps", "30"});
  EXPECT_DOUBLE_EQ(steady.lowest_fps, 30.0);
  EXPECT_DOUBLE_EQ(steady.highest_fps, 30.0);
}

// Recording goes with --autoplay, whereas a replay stands in its place: --headless is enough with
// --replay, and the refusals below show that adding --autoplay or --seed to it is an error.
TEST(CommandLineTest, RoundsAreRecordedAndReplayedHeadless) {
  const CommandLine record =
      parse({"--headless", "--autoplay", "--record", "logs", "--rounds", "2"});
  ASSERT_TRUE(record.ok()) << record.error;
  EXPECT_EQ(record.record_dir, "logs");
  const CommandLine replay = parse({"--headless", "--replay=logs/round-1.json"});
  ASSERT_TRUE(replay.ok()) << replay.error;
  EXPECT_EQ(replay.replay_file, "logs/round-1.json");
  EXPECT_FALSE(replay.autoplay);
}

TEST(CommandLineTest, AValueMayFollowAnEqualsSign) {
  // "--seed=a=b" splits into the name --seed and the value "a=b". The last option keeps its value
  // in a separate word, so both styles must work side by side.
  const CommandLine joined = parse({"--headless", "--autoplay", "--peers=4", "--seed=a=b",
                                    "--fps=15-144", "--undo-rate=0.1", "--rounds", "3"});
  ASSERT_TRUE(joined.ok()) << joined.error;
  EXPECT_EQ(joined.peers, 4);
  EXPECT_EQ(joined.seed, "a=b") << "only the first equals sign splits";
  EXPECT_DOUBLE_EQ(joined.lowest_fps, 15.0);
  EXPECT_DOUBLE_EQ(joined.undo_rate, 0.1);
  EXPECT_EQ(joined.rounds, 3);
  EXPECT_EQ(parse({"--screenshot=out.png"}).screenshot->file, "out.png");
  // The value after the sign is the whole value: the next word is not taken instead.
  EXPECT_EQ(parse({"--seed=", "--server"}).seed, "");
  // The word after the joined value is still read as an option of its own.
  EXPECT_TRUE(parse({"--seed=", "--server"}).launch.server);
}

// The rows cover unknown names, missing or malformed values, and options that do not go together.
// A row for a bad value carries the other options it needs, so that the value is what gets
// refused: "--peers 5" comes with --headless --autoplay, and the row without them expects a
// different message.
TEST(CommandLineTest, RefusedFormsSayWhy) {
  const struct {
    std::vector<std::string> words;
    // A part of the message is enough, since it is searched for and not compared whole. Rows that
    // share a reason, such as "need --peers", can therefore cover several options.
    const char* reason;
  } cases[] = {
      {{"--bogus"}, "unknown argument: --bogus"},
      {{"--bogus=1"}, "unknown argument: --bogus"},
      {{"--help=yes"}, "--help takes no value: --help=yes"},
      {{"--screenshot="}, "--screenshot needs a file name"},
      {{"--headless", "--autoplay", "--rounds="}, "not a positive number"},
      {{"--screenshot"}, "--screenshot needs a file name"},
      {{"--screenshot", ""}, "--screenshot needs a file name"},
      {{"--screenshot-frames", "5"}, "--screenshot-frames needs --screenshot"},
      {{"--screenshot", "a.png", "--screenshot-frames", "0"}, "not a positive number: 0"},
      {{"--headless"}, "--headless needs --autoplay"},
      {{"--autoplay"}, "need --headless"},
      {{"--rounds", "2"}, "need --headless"},
      {{"--headless", "--autoplay", "--rounds", "many"}, "not a positive number: many"},
      {{"--headless", "--autoplay", "--rounds", "-3"}, "not a positive number: -3"},
      {{"--headless", "--autoplay", "--rounds"}, "--rounds needs a number"},
      {{"--headless", "--autoplay", "--seed"}, "--seed needs a text"},
      {{"--headless", "--autoplay", "--screenshot", "a.png"}, "needs a window"},
      {{"--headless", "--autoplay", "--server"}, "needs a window"},
      {{"--headless", "--autoplay", "--peers", "5"}, "not a number from 2 to 4: 5"},
      {{"--headless", "--autoplay", "--peers", "1"}, "not a number from 2 to 4: 1"},
      {{"--peers", "3"}, "--peers needs --headless --autoplay"},
      {{"--replay", "r.json"}, "--replay needs --headless"},
      {{"--headless", "--replay", "r.json", "--autoplay"}, "--replay plays one recorded round"},
      {{"--headless", "--replay", "r.json", "--seed", "x"}, "--replay plays one recorded round"},
      {{"--headless", "--autoplay", "--peers", "2", "--record", "d"}, "--record needs"},
      {{"--record", "d"}, "--record needs"},
      {{"--headless", "--autoplay", "--jitter", "250"}, "need --peers"},
      {{"--headless", "--autoplay", "--peers", "2", "--delay", "-5"}, "not milliseconds"},
      {{"--headless", "--autoplay", "--peers", "2", "--fps", "144-15"}, "--fps: not a frame rate"},
      {{"--headless", "--autoplay", "--peers", "2", "--fps", "0-60"}, "--fps: not a frame rate"},
      {{"--headless", "--autoplay", "--peers", "2", "--undo-rate", "1.5"},
       "not a share from 0 to 1"},
      {{"--headless", "--autoplay", "--peers", "2", "--undo-rate", "nan"},
       "not a share from 0 to 1"},
      {{"--headless", "--autoplay", "--peers", "2", "--cut-rate", "2"},
       "--cut-rate: not a share from 0 to 1: 2"},
      {{"--headless", "--autoplay", "--copy-rate", "0.1"}, "need --peers"},
      {{"--headless", "--autoplay", "--tables", "3"}, "need --peers"},
      {{"--headless", "--autoplay", "--peers", "2", "--authority", "peer"}, "not server or host"},
      {{"--headless", "--autoplay", "--peers", "2", "--tables", "0"}, "--tables: not a positive"},
      {{"--headless", "--autoplay", "--peers", "2", "--speed", "0"}, "--speed: not a speed"},
      {{"--headless", "--autoplay", "--peers", "2", "--duration", "-1"}, "--duration: not a"},
      {{"--headless", "--autoplay", "--peers", "2", "--server-pid", "x"}, "--server-pid: not a"},
  };
  for (const auto& c : cases) {
    const CommandLine cl = parse(c.words);
    // Many rows begin with --headless, so the first word alone may not tell which row failed; the
    // check below prints the full error text.
    EXPECT_FALSE(cl.ok()) << c.words.front();
    EXPECT_NE(cl.error.find(c.reason), std::string::npos) << cl.error;
  }
}

}  // namespace
}  // namespace vorlin
