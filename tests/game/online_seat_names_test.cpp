// What every table of an online game shows of who sits where, over the loopback server with
// three players and one CPU seat: the players' lobby names and the default avatar for the other
// humans, the CPU seat as offline, "You" for one's own seat; and that no rules screen opens over
// a race that cannot wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/label_3d.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seat_badges.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/hand.hpp"
#include "game/seats.hpp"
#include "game/table/portrait.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"
#include "tests/support/online_table_peers.hpp"
#include "tests/support/scoped_env.hpp"

using namespace vorlin;
namespace fs = std::filesystem;

namespace {

std::string picture_of(const Portrait& portrait) {
  const auto& texture = portrait.picture().texture();
  return texture ? texture->source() : std::string();
}

struct OnlineSeatNamesTest : ::testing::Test {
  // A data folder of this test's own: every peer gets a preferences store that has never seen
  // the rules, as at a first start.
  fs::path dir = fs::temp_directory_path() / ("vorlin-seat-names-" + std::to_string(::getpid()));
  test::ScopedEnv data_env{"VORLIN_DATA_DIR", dir.string()};
  FakeNakamaServer server{{.match_size = 3}};
  TablePeers players{loopback_settings(server), [this] { server.poll(); }, ""};

  void SetUp() override {
    fs::remove_all(dir);
    players.on_add = [](TablePeer& peer) {
      peer.tree.add_singleton(std::make_unique<PlayerPrefs>());
    };
    ASSERT_TRUE(players.seat(3));
    players.play(4.0);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The lobby name each player goes by, as that player's own match knows it.
  static std::string own_name(TablePeer& peer) {
    const Player* self = find_player(peer.match->players(), peer.session());
    return self ? self->username : std::string();
  }
  std::string name_of_session(const std::string& session) {
    for (auto& peer : players.peers)
      if (peer->session() == session) return own_name(*peer);
    return {};
  }
};

TEST_F(OnlineSeatNamesTest, EveryTableShowsTheLobbyNamesAndTheDefaultAvatarForOtherHumans) {
  for (auto& peer : players.peers) {
    PlayGame& table = *peer->table();
    ASSERT_TRUE(table.local_index);
    const auto local = static_cast<size_t>(*table.local_index);
    int cpu_seats = 0;
    for (size_t i = 0; i < table.hand_nodes.size(); ++i) {
      const Hand& seat = *table.hand_nodes[i];
      const std::string id = seat.listed ? seat.listed->id : std::string();
      const std::string label = seat.portrait->player_name_label().text();
      if (is_cpu_seat_id(id)) {
        ++cpu_seats;
        EXPECT_EQ(seat.player_name, "Player " + std::to_string(seat.seat_number));
        EXPECT_EQ(picture_of(*seat.portrait), std::string(Hand::CPU_PICTURE_PREFIX) +
                                                  std::to_string(seat.seat_number) + ".png");
      } else if (i != local) {
        const std::string name = name_of_session(id);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(seat.player_name, name);
        EXPECT_EQ(label, name);
        EXPECT_EQ(picture_of(*seat.portrait), PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
      }
    }
    EXPECT_EQ(cpu_seats, 1);
    // The badges: one's own first as "You", then the others by the names their seats carry.
    EXPECT_EQ(table.seat_badges().badge(0).name_label().text(), "You");
    for (size_t b = 1; b < SEAT_COUNT; ++b) {
      const Hand& seat = *table.hand_nodes[(local + b) % SEAT_COUNT];
      EXPECT_EQ(table.seat_badges().badge(b).name_label().text(), seat.player_name);
    }
  }
}

TEST_F(OnlineSeatNamesTest, TheRoundsWinnerIsNamedAsTheLobbyKnowsThem) {
  players.host().table()->end_round_by_force();
  ASSERT_TRUE(players.pump(
      [&] {
        for (auto& peer : players.peers)
          if (!peer->table()->round_scores()) return false;
        return true;
      },
      60.0));
  // Whoever wins, no human seat is called by its number.
  for (auto& peer : players.peers) {
    const PlayGame& table = *peer->table();
    const std::string headline = table.result_panel().headline().text();
    for (const Hand* seat : table.hand_nodes) {
      if (seat->listed && seat->listed->is_cpu()) continue;
      EXPECT_EQ(headline.find("Player " + std::to_string(seat->seat_number)), std::string::npos)
          << headline;
    }
  }
}

TEST_F(OnlineSeatNamesTest, NoRulesScreenOpensOverAnOnlineRaceAndTheFirstOfflineTableKeepsIt) {
  for (auto& peer : players.peers) {
    EXPECT_EQ(peer->table()->find_child("HowToPlayPanel"), nullptr);
    EXPECT_FALSE(peer->tree.is_paused());
    EXPECT_FALSE(read_seen_how_to_play(peer->tree.find_singleton<PlayerPrefs>()));
  }
}

}  // namespace
