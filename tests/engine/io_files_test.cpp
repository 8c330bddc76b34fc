#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    dir = fs::temp_directory_path() /
          ("vorlin-files-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~FilesTest() override { fs::remove_all(dir); }

  size_t entries_in(const fs::path& folder) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  fs::path dir;
};

TEST_F(FilesTest, WriteThenReadRoundTripsBytesAndCreatesFolders) {
  const fs::path path = dir / "a" / "b" / "data.bin";
  const std::string bytes("head\0\xff\x01tail", 11);
  ASSERT_TRUE(write_file_atomic(path, bytes));
  EXPECT_EQ(read_file(path), bytes);

  // A shorter write replaces the whole former content.
  ASSERT_TRUE(write_file_atomic(path, std::string_view("xy")));
  EXPECT_EQ(read_file(path), "xy");
  EXPECT_EQ(entries_in(path.parent_path()), 1u);  // no temporary file stays behind

  const std::uint8_t raw[] = {1, 2, 3};
  ASSERT_TRUE(write_file_atomic(dir / "raw", std::span<const std::uint8_t>(raw)));
  EXPECT_EQ(read_file(dir / "raw"), std::string("\x01\x02\x03"));
  ASSERT_TRUE(write_file_atomic(dir / "empty", std::string_view()));
  EXPECT_EQ(read_file(dir / "empty"), "");
}

TEST_F(FilesTest, FailedRenameKeepsTheOldContentAndLeavesNoTemporaryFile) {
  // The target is a folder with a file in it: the rename cannot replace it.
  const fs::path target = dir / "prefs.json";
  fs::create_directories(target);
  ASSERT_TRUE(write_file_atomic(target / "inside.txt", std::string_view("old")));
  LogCapture capture;

  EXPECT_FALSE(write_file_atomic(target, std::string_view("new")));

  EXPECT_TRUE(capture.contains("prefs.json", LogLevel::ERROR));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(read_file(target / "inside.txt"), "old");
  EXPECT_EQ(entries_in(dir), 1u);
}

TEST_F(FilesTest, WriteRefusesPathsItCannotUse) {
  LogCapture capture;
  // A parent that is a file cannot become a folder.
  ASSERT_TRUE(write_file_atomic(dir / "file", std::string_view("x")));
  EXPECT_FALSE(write_file_atomic(dir / "file" / "child", std::string_view("y")));
  EXPECT_FALSE(write_file_atomic(dir / "folder/", std::string_view("y")));
  EXPECT_EQ(capture.count(LogLevel::ERROR), 2u);
  EXPECT_EQ(read_file(dir / "file"), "x");
}

TEST_F(FilesTest, WritingThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
  fs::create_directories(dir / "real");
  ASSERT_TRUE(write_file_atomic(dir / "real" / "prefs.json", std::string_view("old")));
  fs::create_symlink("real/prefs.json", dir / "hop");
  fs::create_symlink(dir / "hop", dir / "prefs.json");  // a chain: absolute, then relative

  ASSERT_TRUE(write_file_atomic(dir / "prefs.json", std::string_view("new")));
  EXPECT_TRUE(fs::is_symlink(dir / "prefs.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "hop"));
  EXPECT_EQ(read_file(dir / "real" / "prefs.json"), "new");

  LogCapture capture;
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  EXPECT_FALSE(write_file_atomic(dir / "loop_a", std::string_view("x")));
  EXPECT_TRUE(capture.contains("symbolic links", LogLevel::ERROR));
  EXPECT_TRUE(fs::is_symlink(dir / "loop_a"));
}

TEST_F(FilesTest, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite) {
  // A child that has exited stands for a writer killed between creating and renaming its file.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = ".prefs.json.tmp" + std::to_string(gone) + ".0";
  // The parent process is alive: its file may be a write in progress.
  const std::string live = ".prefs.json.tmp" + std::to_string(::getppid()) + ".3";
  for (const auto& name :
       {dead, live, std::string(".other.json.tmp1.0"), std::string(".prefs.json.tmpx.0")})
    ASSERT_TRUE(write_file_atomic(dir / name, std::string_view("torn")));

  ASSERT_TRUE(write_file_atomic(dir / "prefs.json", std::string_view("whole")));
  EXPECT_FALSE(fs::exists(dir / dead));
  EXPECT_TRUE(fs::exists(dir / live));
  EXPECT_TRUE(fs::exists(dir / ".other.json.tmp1.0"));  // another file's, left to its own writes
  EXPECT_TRUE(fs::exists(dir / ".prefs.json.tmpx.0"));  // not a name this code makes
  EXPECT_EQ(read_file(dir / "prefs.json"), "whole");
}

TEST_F(FilesTest, ReadMissingIsQuietOtherFailuresAreReported) {
  LogCapture capture;
  EXPECT_EQ(read_file(dir / "missing.json"), std::nullopt);
  EXPECT_TRUE(capture.lines().empty());

  EXPECT_EQ(read_file(dir), std::nullopt);
  EXPECT_TRUE(capture.contains("not a regular file", LogLevel::ERROR));
}

// A file's size is known before any memory is taken for it: a sparse file of 64 GB (a damaged
// disk, a hostile download) costs nothing to refuse, and its start can still be read.
TEST_F(FilesTest, ReadsAreHeldToALimitBeforeAnythingIsAllocated) {
  const fs::path huge = dir / "player_prefs.json";
  ASSERT_TRUE(write_file_atomic(huge, std::string_view("{\"a\":1}")));
  fs::resize_file(huge, 64ULL << 30);
  LogCapture capture;
  EXPECT_EQ(read_file(huge), std::nullopt);
  EXPECT_TRUE(capture.contains("player_prefs.json", LogLevel::ERROR));
  EXPECT_TRUE(capture.contains("more than", LogLevel::ERROR));
  EXPECT_EQ(read_file_start(huge, 4), std::optional<std::string>("{\"a\""));

  const fs::path small = dir / "ten";
  ASSERT_TRUE(write_file_atomic(small, std::string_view("0123456789")));
  struct Case {
    std::size_t limit;
    std::optional<std::string> whole, start;
  } cases[] = {
      {10, "0123456789", "0123456789"},
      {9, std::nullopt, "012345678"},
      {0, std::nullopt, ""},
      {SIZE_MAX, "0123456789", "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(read_file(small, c.limit), c.whole);
    EXPECT_EQ(read_file_start(small, c.limit), c.start);
  }
}

}  // namespace
