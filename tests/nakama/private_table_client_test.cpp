// The game's side of a private table on a real Nakama with the module: a player makes one, a
// friend joins by the code typed in lower case, the creator sees the friend and starts, and both
// are dealt; a wrong code fails in plain words. Skips itself on a server without the module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "engine/io/base64.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/net/net_context.hpp"
#include "game/friends/private_table.hpp"
#include "game/online/online.hpp"

using namespace vorlin;
using Clock = std::chrono::steady_clock;

namespace {

// The `dealt` callback keeps a plain pointer to this object, so it lives on the heap and must not
// be copied or moved. `life` is the last member and so is destroyed first, before the table and
// the counter that the callback touches.
struct Friend {
  std::shared_ptr<NakamaClient> client;
  NakamaSessionPtr session;
  std::shared_ptr<NakamaSocket> socket;
  std::unique_ptr<PrivateTable> table;
  int deals = 0;
  Lifetime life;
};

// Both players run on the one `net`, so waiting for something on the host's side also delivers the
// guest's messages.
struct PrivateTableClientTest : ::testing::Test {
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  std::string run = std::to_string(std::random_device{}()) + std::to_string(std::random_device{}());

  void SetUp() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST"))
      GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
  }
  // Returns false only when the time is up with the condition still unmet. A condition that never
  // holds turns this into a fixed stretch of polling.
  bool pump(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    while (!done()) {
      if (Clock::now() > deadline) return false;
      net->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  template <typename T>
  std::optional<T> wait(const Reply<T>& reply) {
    if (!pump([&] { return reply.done(); }, 10.0)) return std::nullopt;
    return reply.result();
  }
  // The order matters: the session opens the socket, and the table is built on both. Any step that
  // fails gives null, so a player who is returned has all three.
  std::unique_ptr<Friend> sign_in(const std::string& label) {
    const NakamaServerSettings settings = NakamaServerSettings::from_deployment();
    auto player = std::make_unique<Friend>();
    player->client = std::make_shared<NakamaClient>(net, settings.server_key, settings.host,
                                                    settings.port, settings.scheme);
    const std::string name = label + "-" + run;
    auto session = wait(player->client->authenticate_email(name + "@example.com",
                                                           "password-" + run, name.substr(0, 20), true));
    if (!session || !*session || (*session)->is_exception()) return nullptr;
    player->session = *session;
    player->socket = player->client->create_socket();
    if (!wait(player->socket->connect(*player->session))) return nullptr;
    player->table = std::make_unique<PrivateTable>(player->client, player->session, player->socket);
    // Returning moves the `unique_ptr` but not the object, so this pointer still holds after the
    // caller takes over.
    Friend* raw = player.get();
    player->table->dealt.connect(player->life, [raw](const nlohmann::json&) { ++raw->deals; });
    return player;
  }
  // A stock server also answers the call, but with an error for the unknown function, so an answer
  // alone does not prove the module is there.
  bool has_module(Friend& player) {
    const auto answer = wait(player.client->rpc(*player.session, "vorlin_server_info", "{}"));
    return answer && !answer->error;
  }
};

}  // namespace

TEST_F(PrivateTableClientTest, AFriendJoinsByCodeTheCreatorStartsAndBothAreDealt) {
  auto host = sign_in("creator"), guest = sign_in("friend");
  ASSERT_TRUE(host && guest);
  if (!has_module(*host)) GTEST_SKIP() << "the server has no vorlin module";

  // This code has the right form, so the failure comes later and must be pumped for. "KXP" below
  // is too short, and its error can be read straight after the call.
  guest->table->join("zzzzzz");
  ASSERT_TRUE(pump([&] { return guest->table->phase() == PrivateTable::Phase::FAILED; }, 10.0));
  EXPECT_EQ(guest->table->error(), "No table has the code ZZZZZZ.");
  guest->table->join("KXP");
  EXPECT_EQ(guest->table->error(), "That is not a table code: a code is six letters, such as KXPRWM.");

  host->table->create();
  ASSERT_TRUE(pump([&] { return host->table->phase() == PrivateTable::Phase::WAITING; }, 10.0))
      << host->table->error();
  ASSERT_EQ(host->table->code().size(), 6u);
  std::string typed = host->table->code();
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A code such as KXPRWM is typed as "kxp rwm", so both the lower case and the space have to be
  // accepted. The same table object has failed twice by now and must still be able to join.
  guest->table->join(typed.substr(0, 3) + " " + typed.substr(3));
  ASSERT_TRUE(pump([&] { return host->table->players_here() == 2; }, 10.0));
  EXPECT_TRUE(host->table->is_creator());
  EXPECT_TRUE(host->table->can_start());
  EXPECT_FALSE(guest->table->is_creator());
  EXPECT_FALSE(guest->table->can_start());

  // What a hostile or broken server might send changes nothing it should not.
  auto inject = [&](std::int64_t op, const std::string& body) {
    const nlohmann::json envelope = {
        {"match_data",
         {{"match_id", guest->table->match_id()},
          {"op_code", std::to_string(op)},
          {"data", base64_encode(body)}}}};
    // The message goes straight into the guest's socket without passing the server, so the host's
    // table and the real match know nothing of it.
    guest->socket->handle_message(envelope.dump());
    pump([] { return false; }, 0.05);  // notifications are delivered at the next poll
  };
  nlohmann::json crowd = nlohmann::json::array();
  // Ids 0, 7, 14 and so on up to 49 are numbers, which makes 8 of the 50 entries malformed and
  // leaves 42 with text for an id.
  for (int i = 0; i < 50; ++i)
    crowd.push_back({{"user_id", i % 7 == 0 ? nlohmann::json(i) : nlohmann::json("u" + std::to_string(i))},
                     {"username", std::string(300, 'x')},
                     {"present", "yes"}});
  inject(100, nlohmann::json{{"players", crowd}, {"creator", 5}}.dump());
  EXPECT_EQ(guest->table->players().size(), PrivateTable::MOST_PLAYERS);
  EXPECT_LE(guest->table->players()[0].username.size(), 120u);
  EXPECT_EQ(guest->table->players_here(), 0u) << "a present that is not true or false is not";
  inject(101, R"({"hands":[]})");
  // A body that cannot be parsed must neither throw out of the socket nor count as a deal.
  inject(100, "not json");
  EXPECT_EQ(guest->deals, 0) << "a deal without its number is none";

  host->table->start();
  // Exactly one deal each also shows that the guest's table still follows the real match after the
  // forged messages.
  ASSERT_TRUE(pump([&] { return host->deals == 1 && guest->deals == 1; }, 10.0));
  EXPECT_EQ(host->table->deal(), guest->table->deal());
  // Four hands are dealt although only two people joined.
  EXPECT_EQ(host->table->deal()["hands"].size(), 4u);
}
