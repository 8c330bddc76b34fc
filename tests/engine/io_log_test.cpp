#include <gtest/gtest.h>

#include "engine/io/log.hpp"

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

}  // namespace
