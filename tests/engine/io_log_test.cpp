#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/log.hpp"
#include "engine/io/log_throttle.hpp"

using namespace vorlin;

namespace {

TEST(Log, LinesGoToTheirStreamsWithNewlines) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  log_info("im a game");
  log_error("Unknown property requested: ", "deck", " #", 3);
  log_warning("remote call failed");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "im a game\n");
  EXPECT_EQ(err, "Unknown property requested: deck #3\nWARNING: remote call failed\n");
}

TEST(Log, CapturesNestAndRestore) {
  LogCapture outer;
  log_info("one");
  {
    LogCapture inner;
    log_warning("two");
    ASSERT_EQ(inner.lines().size(), 1u);
    EXPECT_EQ(inner.lines()[0].text, "WARNING: two");
    EXPECT_EQ(inner.lines()[0].level, LogLevel::WARNING);
  }
  log_error("three");
  ASSERT_EQ(outer.lines().size(), 2u);
  EXPECT_TRUE(outer.contains("one", LogLevel::INFO));
  EXPECT_FALSE(outer.contains("one", LogLevel::ERROR));
  EXPECT_TRUE(outer.contains("three"));
  EXPECT_FALSE(outer.contains("two"));
}

// A capture that sifts its lines hands the ones it keeps back to whoever was in charge before it;
// the program's product bypasses every capture.
TEST(Log, PassedOnLinesReachTheOuterCaptureAndOutputPassesEveryCapture) {
  LogCapture outer;
  testing::internal::CaptureStdout();
  {
    LogCapture sifting;
    log_info("chatter");
    log_error("broken");
    write_output("round 1: tallied\n");
    for (const LogCapture::Line& line : sifting.lines())
      if (line.level != LogLevel::INFO) sifting.pass_on(line.level, "sifted: " + line.text);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "round 1: tallied\n");
  ASSERT_EQ(outer.lines().size(), 1u);
  EXPECT_EQ(outer.lines()[0].text, "sifted: broken");
  EXPECT_EQ(outer.lines()[0].level, LogLevel::ERROR);
}

// A repeating line from outside (one per unknown player joining) is written a few times a second
// and the rest counted into one summary once the second is over.
TEST(LogThrottle, RepeatsAreCountedAndSummarisedWhenTheirSecondEnds) {
  LogThrottle throttle;
  std::vector<LogThrottle::Summary> summaries;
  const std::string shape = "OnlineMatch: session \x1f joined the match without having been matched";
  int written = 0;
  for (int i = 0; i < 10'000; ++i) written += throttle.admit(1, shape, 80, i * 0.00005, summaries);
  EXPECT_EQ(written, LogThrottle::LINES_PER_SHAPE);
  EXPECT_TRUE(summaries.empty());
  // Another shape in the same second has its own share.
  EXPECT_TRUE(throttle.admit(2, "Cannot read \x1f", 40, 0.6, summaries));
  // The summary waits for its second to end, then comes out without another line to bring it.
  EXPECT_TRUE(throttle.take_ended(0.9).empty());
  summaries = throttle.take_ended(1.2);
  EXPECT_TRUE(throttle.admit(1, shape, 80, 1.2, summaries));
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].level, 1);
  EXPECT_EQ(summaries[0].text,
            "… and 9,995 more like it in the last second (OnlineMatch: session … joined the match "
            "without having been matched)");
  EXPECT_TRUE(throttle.flush().empty());
}

// Many different lines a second are held to the byte budget all together.
TEST(LogThrottle, AllLinesTogetherKeepToTheByteBudget) {
  LogThrottle throttle;
  std::vector<LogThrottle::Summary> summaries;
  std::size_t bytes = 0;
  for (int i = 0; i < 1000; ++i)
    if (throttle.admit(2, "line " + std::to_string(i), 200, i * 0.0001, summaries)) bytes += 200;
  EXPECT_LE(bytes, LogThrottle::BYTES_PER_SECOND);
  EXPECT_GT(bytes, LogThrottle::BYTES_PER_SECOND / 2);
  EXPECT_EQ(throttle.flush().size(), 1000u - bytes / 200);

  const std::string cut = LogThrottle::fit(std::string(5000, 'a') + "é");
  EXPECT_LT(cut.size(), LogThrottle::LONGEST_LINE + 16);
  EXPECT_TRUE(cut.ends_with("… (cut)"));
}

// The log functions give each line its shape from the words written in the code: values differ,
// the shape stays, and a throttled capture shows what the streams would.
TEST(LogThrottle, TheLogFunctionsShapeLinesByTheirFixedWords) {
  LogCapture capture(LogCapture::Throttled::YES);
  for (int i = 0; i < 2000; ++i) log_warning("session ", i, " joined unmatched");
  log_error("a different line");
  EXPECT_EQ(capture.count(LogLevel::WARNING), static_cast<size_t>(LogThrottle::LINES_PER_SHAPE));
  EXPECT_TRUE(capture.contains("a different line", LogLevel::ERROR));
  flush_log_summaries();
  EXPECT_TRUE(capture.contains("… and 1,995 more like it in the last second (session … joined "
                               "unmatched)",
                               LogLevel::WARNING));
}

}  // namespace
