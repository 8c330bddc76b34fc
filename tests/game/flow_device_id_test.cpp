// The device id: stable per machine, never the machine id itself, and kept in the user's state
// folder when the machine has no id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "game/flow/device_id.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

bool is_id(const std::string& id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; });
}

class DeviceIdTest : public ::testing::Test {
 protected:
  DeviceIdTest() : dir_(fs::temp_directory_path() / ("vorlin-device-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~DeviceIdTest() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(DeviceIdTest, DerivedFromTheMachineIdWithoutShowingIt) {
  const std::string machine = "4f0c1d2e3b4a59687766554433221100";
  const std::string id = device_id_from_machine_id(machine);
  EXPECT_TRUE(is_id(id)) << id;
  EXPECT_NE(id, machine);
  EXPECT_EQ(id, device_id_from_machine_id(machine));
  EXPECT_NE(id, device_id_from_machine_id("4f0c1d2e3b4a59687766554433221101"));
  EXPECT_EQ(read_device_id(machine, dir_ / "device_id"), id);
  EXPECT_FALSE(fs::exists(dir_ / "device_id"));  // nothing to keep
}

TEST_F(DeviceIdTest, MachineIdIsReadFromTheFirstFileThatHoldsOne) {
  write_file_atomic(dir_ / "empty", std::string_view("\n"));
  write_file_atomic(dir_ / "machine-id", std::string_view("  abc123\n"));
  EXPECT_EQ(read_machine_id({dir_ / "missing", dir_ / "empty", dir_ / "machine-id"}), "abc123");
  EXPECT_EQ(read_machine_id({dir_ / "missing"}), std::nullopt);
}

TEST_F(DeviceIdTest, WithoutAMachineIdAnIdIsMadeOnceAndKept) {
  const fs::path kept = dir_ / "device_id";
  const std::string first = read_device_id(std::nullopt, kept);
  EXPECT_TRUE(is_id(first)) << first;
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(read_device_id(std::nullopt, kept), first);

  // A damaged file is reported and replaced by a new id.
  write_file_atomic(kept, std::string_view("not an id"));
  LogCapture log;
  const std::string fresh = read_device_id(std::nullopt, kept);
  EXPECT_TRUE(is_id(fresh));
  EXPECT_TRUE(log.contains("damaged", LogLevel::ERROR));
  EXPECT_EQ(read_device_id(std::nullopt, kept), fresh);
}

// An id kept by an earlier version in the data folder moves to the state folder and stays the same.
TEST_F(DeviceIdTest, AnIdKeptInTheDataFolderMovesToTheStateFolder) {
  test::ScopedEnv data_dir("VORLIN_DATA_DIR", ""), data("XDG_DATA_HOME", (dir_ / "data").string()),
      state("XDG_STATE_HOME", (dir_ / "state").string()),
      config("XDG_CONFIG_HOME", (dir_ / "config").string());
  ::unsetenv("VORLIN_DATA_DIR");
  const fs::path old_file = dir_ / "data/vorlin/device_id";
  fs::create_directories(old_file.parent_path());
  const std::string kept = "0123456789abcdef0123456789abcdef";
  write_file_atomic(old_file, kept + "\n");

  const fs::path file = device_id_file();
  EXPECT_EQ(file, dir_ / "state/vorlin/device_id");
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_EQ(read_device_id(std::nullopt, file), kept);
}

}  // namespace
}  // namespace vorlin
