// The host's seat list and the lobby's status row, without a server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/io/base64.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/lobby/player_status_row.hpp"
#include "game/play/seat_draw.hpp"
#include "game/profile/player_prefs.hpp"
#include "tests/support/scoped_env.hpp"

using namespace vorlin;

namespace {

// Reduces a seat list to its ids in seat order, so that a whole table is compared with one
// expected vector.
std::vector<std::string> ids_of(const SeatList& hands) {
  std::vector<std::string> ids;
  for (const SeatEntry& seat : hands) ids.push_back(seat.id);
  return ids;
}

TEST(LobbySeatDraw, HostFirstThenPlayersThenCpuSeats) {
  struct Case {
    std::vector<std::string> others;
    std::vector<std::string> expected;
  };
  // Guests keep the order they are given in, and computer seats fill what is left of four. With
  // "c" and "b" the list is h, c, b and then _CPU_1. Computer names count from 1 among themselves,
  // not by seat: with one guest, seat index 2 is _CPU_1. With four guests only three seats are
  // left after the host, so "e" is dropped.
  const Case cases[] = {
      {{}, {"h", "_CPU_1", "_CPU_2", "_CPU_3"}},    {{"b"}, {"h", "b", "_CPU_1", "_CPU_2"}},
      {{"c", "b"}, {"h", "c", "b", "_CPU_1"}},      {{"d", "b", "c"}, {"h", "d", "b", "c"}},
      {{"d", "b", "c", "e"}, {"h", "d", "b", "c"}},
  };
  for (const Case& c : cases) {
    RandomNumberGenerator rng;
    LogCapture log;
    const SeatList hands = draw_seat_list(rng, "h", c.others);
    EXPECT_EQ(ids_of(hands), c.expected);
    for (const SeatEntry& seat : hands) EXPECT_EQ(seat.seed.size(), 8u);
  }
}

// Both generators start from the same text and so yield the same sequence, while the tables
// differ: one seats h, b and two computers, the other h, b, c and d. Equal seeds at equal indexes
// show that a seed depends on its place in the draw, not on who sits there.
TEST(LobbySeatDraw, SeedsComeFromTheGeneratorInSeatOrder) {
  RandomNumberGenerator a, b;
  a.seed_from_text("lobby");
  b.seed_from_text("lobby");
  const SeatList two = draw_seat_list(a, "h", std::vector<std::string>{"b"});
  const SeatList four = draw_seat_list(b, "h", std::vector<std::string>{"b", "c", "d"});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(two[i].seed, four[i].seed);
  // Without this, one constant seed for the whole table would pass the loop above.
  EXPECT_NE(two[0].seed, two[1].seed);
}

TEST(LobbyStatusRow, ShowsNameStatusAndPicture) {
  PlayerStatusRow row("session-1");
  row.set_username("ann");
  row.set_status("Not Ready");
  EXPECT_EQ(row.lbl_username().text(), "ann");
  EXPECT_EQ(row.lbl_status().text(), "Not Ready");
  row.set_status("Ready");
  EXPECT_EQ(row.status, "Ready");

  // The sides differ on purpose: a height of 3 shows that width and height were not swapped on the
  // way through PNG and base64.
  const auto png = Image(4, 3, Color::hex("ff0000")).encode_png();
  EXPECT_TRUE(row.set_avatar(base64_encode(png)));
  ASSERT_NE(row.rect_avatar().texture(), nullptr);
  EXPECT_EQ(row.rect_avatar().texture()->height(), 3);
}

TEST(LobbyStatusRow, TextThatIsNoPictureWritesAnErrorCodeAndKeepsThePicture) {
  PlayerStatusRow row("session-1");
  const auto png = Image(4, 3, Color::hex("ff0000")).encode_png();
  ASSERT_TRUE(row.set_avatar(base64_encode(png)));
  // The address stands for the texture object itself, so a refused text that led to a new texture
  // would show up as a different pointer.
  const auto* before = row.rect_avatar().texture().get();
  for (const std::string& text :
       {std::string("not base64!"), base64_encode("not a png"), std::string()}) {
    // A new capture for each text, so that a code logged for an earlier one cannot satisfy the
    // check for this one.
    LogCapture log;
    EXPECT_FALSE(row.set_avatar(text));
    EXPECT_TRUE(log.contains(std::to_string(PlayerStatusRow::ERR_INVALID_DATA), LogLevel::INFO));
    EXPECT_EQ(row.rect_avatar().texture().get(), before);
  }
  PlayerStatusRow fresh("session-2");
  LogCapture log;
  EXPECT_FALSE(fresh.set_avatar("AAAA"));
  EXPECT_EQ(fresh.rect_avatar().texture(), nullptr);
}

// Every row shows the local picture: it is decoded once for all of them, and a picture that is
// broken is reported once, not once a row.
TEST(LobbyPanelAvatars, OnePictureIsDecodedOnceForEveryRow) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "vorlin_lobby_parts_avatars";
  std::filesystem::create_directories(dir);
  // Has to come before the first avatar_path() call, so that the pictures written below land in
  // this test's folder and not over the player's own.
  const test::ScopedEnv data("VORLIN_DATA_DIR", dir.string());
  const MatchPlayers players = {
      {"s1", 0, "ann"}, {"s2", 0, "bob"}, {"s3", 0, "cy"}, {"s4", 0, "di"}};
  // Gathers the texture addresses in player order. The result of row() is used unchecked, so the
  // panel must already hold a row for each of the four players.
  auto pictures_of = [&](const LobbyPanel& panel) {
    std::vector<const Texture*> shown;
    for (const Player& player : players)
      shown.push_back(panel.row(player.session_id)->rect_avatar().texture().get());
    return shown;
  };

  ASSERT_TRUE(Image(6, 5, Color::hex("3366cc")).save_png(PlayerPrefs::avatar_path()));
  LobbyPanel panel;
  panel.add_players(players);
  const std::vector<const Texture*> shown = pictures_of(panel);
  ASSERT_NE(shown.front(), nullptr);
  EXPECT_EQ(shown.front()->width(), 6);
  // Four separate decodes would give equal pictures at four addresses; one shared address proves a
  // single texture.
  EXPECT_EQ(shown, std::vector<const Texture*>(players.size(), shown.front()));

  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the new panel reads the file.
  std::ofstream(PlayerPrefs::avatar_path(), std::ios::binary | std::ios::trunc) << "not a png";
  LobbyPanel broken;
  LogCapture log;
  broken.add_players(players);
  EXPECT_EQ(pictures_of(broken), std::vector<const Texture*>(players.size(), nullptr));
  // Counts lines that are exactly the code, so four rows each reporting the broken picture would
  // give 4 here.
  int reported = 0;
  for (const LogCapture::Line& line : log.lines())
    reported += line.text == std::to_string(PlayerStatusRow::ERR_INVALID_DATA);
  EXPECT_EQ(reported, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
