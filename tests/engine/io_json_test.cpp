/*
 * Tests for the JSON helpers, from text in memory to files on disk. Values are written with tabs
 * and parsed back, malformed or oversized text yields std::nullopt, and the file test tells a
 * missing file from a corrupt one by what reaches the log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"

using namespace vorlin;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

TEST(Json, WritesOneTabPerLevelAndParsesBack) {
  const json value = {{"window_fullscreen", false},
                      {"window_size", {1152, 648}},
                      {"player_character", {{"hat", "cap"}}}};
  const std::string text = write_json_tabbed(value);
  // Keys come out in alphabetical order, not the order written above, because nlohmann's default
  // object is a sorted map.
  EXPECT_EQ(text,
            "{\n"
            "\t\"player_character\": {\n"
            "\t\t\"hat\": \"cap\"\n"
            "\t},\n"
            "\t\"window_fullscreen\": false,\n"
            "\t\"window_size\": [\n"
            "\t\t1152,\n"
            "\t\t648\n"
            "\t]\n"
            "}");
  EXPECT_EQ(parse_json(text), value);
}

TEST(Json, WritingBadUtf8DoesNotThrow) {
  const json value = {{"name", std::string("ab\xff")}};
  // The byte 0xff cannot occur in UTF-8, so it is replaced by U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(write_json_tabbed(value), "{\n\t\"name\": \"ab\xEF\xBF\xBD\"\n}");
}

TEST(Json, ParseRefusesAnythingButOneCompleteValue) {
  for (const char* bad : {"", "{", "{\"a\":}", "[1,2] x", "nul", "{'a': 1}", "[1,]"})
    EXPECT_EQ(parse_json(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_json(" 3 "), json(3));
  EXPECT_EQ(parse_json("{\"ts\": 3.0}")->at("ts"), json(3.0));
  // Past the size limit even valid JSON is refused before the parser builds its tree.
  std::string fault;
  // An empty array padded with spaces is valid JSON of JSON_MAX_TEXT_BYTES + 2 bytes, so its size
  // is the sole reason to refuse it.
  const std::string big = "[" + std::string(JSON_MAX_TEXT_BYTES, ' ') + "]";
  EXPECT_EQ(parse_json(big, &fault), std::nullopt);
  EXPECT_NE(fault.find("more than"), std::string::npos) << fault;
}

TEST(Json, FilesAreWrittenWholeAndCorruptOnesReported) {
  const fs::path dir = fs::temp_directory_path() / ("vorlin-json-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The folder does not exist at this point; write_json_file has to create it.
  const fs::path path = dir / "player_prefs.json";
  ASSERT_TRUE(write_json_file(path, json{{"player_anim", "idle"}}));
  EXPECT_EQ(read_file(path), "{\n\t\"player_anim\": \"idle\"\n}");
  EXPECT_EQ(read_json_file(path), (json{{"player_anim", "idle"}}));

  LogCapture capture;
  EXPECT_EQ(read_json_file(dir / "missing.json"), std::nullopt);
  // Both failures return std::nullopt, but a missing file stays silent while the cut-off one below
  // logs an ERROR naming it.
  EXPECT_TRUE(capture.lines().empty());
  ASSERT_TRUE(write_file_atomic(path, std::string_view("{\"player_anim\": ")));
  EXPECT_EQ(read_json_file(path), std::nullopt);
  EXPECT_TRUE(capture.contains("player_prefs.json", LogLevel::ERROR));
  fs::remove_all(dir);
}

}  // namespace
