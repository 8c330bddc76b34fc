// Names and faces that travel, on a real Nakama: one player sets a display name and sends their
// face, another sends a hostile one, and a third sees the first's face and name and the default
// face for the second. Runs when VORLIN_NAKAMA_HOST names a server (stock or with the module).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/io/base64.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/net/net_context.hpp"
#include "game/friends/player_face.hpp"
#include "game/friends/player_faces.hpp"
#include "game/friends/profile_publish.hpp"
#include "game/online/online.hpp"
#include "game/profile/player_prefs.hpp"
#include "tests/support/scoped_env.hpp"

using namespace vorlin;
using Clock = std::chrono::steady_clock;

namespace {

// Each player in the test has a client of its own, but the clients share one `net`, so a single
// poll moves the traffic of them all.
struct PlayerFacesTest : ::testing::Test {
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  // Accounts stay on the server after a test ends, so the random digits keep the e-mail addresses
  // and user names from meeting those of an earlier run.
  std::string run = std::to_string(std::random_device{}()) + std::to_string(std::random_device{}());

  void SetUp() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST"))
      GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
  }
  // Replies arrive only while `net` is polled, so a test must wait here and not sleep. The
  // condition is tested before the clock, so one that already holds returns true even with no time
  // left.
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
  // An empty optional means that ten seconds passed without an answer. A refusal by the server is
  // an answer too, so callers test the optional first and then its `error`.
  template <typename T>
  std::optional<T> wait(const Reply<T>& reply) {
    if (!pump([&] { return reply.done(); }, 10.0)) return std::nullopt;
    return reply.result();
  }
  std::shared_ptr<NakamaClient> client() {
    const NakamaServerSettings settings = NakamaServerSettings::from_deployment();
    return std::make_shared<NakamaClient>(net, settings.server_key, settings.host, settings.port,
                                          settings.scheme);
  }
  // Gives null on a timeout, a missing session or an exception. The user name is cut to 20
  // characters, so "mallory-" keeps the first 12 digits of `run`.
  NakamaSessionPtr sign_in(NakamaClient& client, const std::string& label) {
    const std::string name = label + "-" + run;
    auto session = wait(client.authenticate_email(name + "@example.com", "password-" + run,
                                                  name.substr(0, 20), true));
    if (!session || !*session || (*session)->is_exception()) return nullptr;
    return *session;
  }
};

}  // namespace

TEST_F(PlayerFacesTest, AFaceAndANameReachAnotherPlayerAndAHostileFaceIsRefused) {
  auto alice_client = client(), mallory_client = client(), bob_client = client();
  NakamaSessionPtr alice = sign_in(*alice_client, "alice");
  NakamaSessionPtr mallory = sign_in(*mallory_client, "mallory");
  NakamaSessionPtr bob = sign_in(*bob_client, "bob");
  ASSERT_TRUE(alice && mallory && bob);

  // The name is sent with spaces before it and a line break after it, and the account must hold it
  // without either.
  const std::string display_name = "Alice " + run.substr(0, 6);
  const auto renamed = wait(publish_display_name(*alice_client, *alice, "  " + display_name + "\n"));
  ASSERT_TRUE(renamed && !renamed->error);
  const auto own = wait(alice_client->get_account(*alice));
  ASSERT_TRUE(own && !own->error);
  EXPECT_EQ(own->value.display_name, display_name);

  // The profile's picture, as the game keeps it, is what travels.
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("vorlin-faces-" + run);
  test::ScopedEnv data_dir("VORLIN_DATA_DIR", data.string());
  const Image picture(256, 256, {0.1f, 0.6f, 0.9f, 1.0f});
  std::filesystem::create_directories(PlayerPrefs::avatar_path().parent_path());
  ASSERT_TRUE(picture.save_png(PlayerPrefs::avatar_path()));
  const auto sent = wait(publish_profile_face(*alice_client, *alice));
  // The folder goes once the reply is in, but before the assertion, which would leave the test and
  // skip the removal.
  std::filesystem::remove_all(data);
  ASSERT_TRUE(sent && !sent->error) << (sent && sent->error ? sent->error->message : "");

  // A header that claims a picture of 60000x60000, sent past the game's own checks.
  std::vector<std::uint8_t> hostile = picture.encode_png();
  // The first 33 bytes of a PNG are the 8-byte signature and the whole IHDR chunk. Width starts at
  // byte 16 and height at byte 20, high byte first, so 00 00 ea 60 reads as 60000.
  hostile.resize(33);
  for (int at : {16, 20}) {
    hostile[at] = 0, hostile[at + 1] = 0, hostile[at + 2] = 0xea, hostile[at + 3] = 0x60;
  }
  const std::string value = nlohmann::json{{"png", base64_encode(hostile)}}.dump();
  const auto forged = wait(mallory_client->write_storage(*mallory, FACE_COLLECTION, FACE_KEY, value,
                                                         StorageReaders::EVERYONE));
  // The server takes the forged face, so the refusal checked below has to come from the reader's
  // side.
  ASSERT_TRUE(forged && !forged->error);

  PlayerFaces faces(bob_client, bob);
  std::set<std::string> told;
  Lifetime life;
  faces.changed.connect(life, [&told](const std::string& user_id) { told.insert(user_id); });
  testing::internal::CaptureStderr();
  faces.want({alice->user_id(), mallory->user_id(), "00000000-0000-4000-8000-00000000abcd"});
  // Mallory's face is left out of the condition because it never becomes set; waiting for it would
  // use up the ten seconds and fail.
  ASSERT_TRUE(pump(
      [&] {
        const KnownPlayer* a = faces.find(alice->user_id());
        const KnownPlayer* m = faces.find(mallory->user_id());
        return a && a->face && !a->name.empty() && m && !m->name.empty();
      },
      10.0));
  // The condition is never true, so this polls for the full 0.3 seconds, and its false result is
  // expected.
  pump([] { return false; }, 0.3);  // the hostile face's answer too
  const std::string log = testing::internal::GetCapturedStderr();

  const KnownPlayer& seen = *faces.find(alice->user_id());
  EXPECT_EQ(seen.name, display_name);
  ASSERT_EQ(seen.face->width(), 256);
  // Eight-bit colour moves in steps of about 0.004, so 0.9 comes back slightly changed and needs
  // the tolerance.
  EXPECT_NEAR(seen.face->get_pixel(128, 128).b, 0.9f, 0.01f);
  EXPECT_TRUE(told.contains(alice->user_id()));

  const KnownPlayer& refused = *faces.find(mallory->user_id());
  EXPECT_FALSE(refused.face) << "the default face is shown";
  EXPECT_EQ(faces.name_of(mallory->user_id(), "?"), "mallory-" + run.substr(0, 12))
      << "a player with no display name is shown by user name";
  EXPECT_NE(log.find("is refused (it is 60000x60000, not 256x256)"), std::string::npos) << log;
  // An id that belongs to no account leaves no entry behind, not even an empty one.
  EXPECT_EQ(faces.find("00000000-0000-4000-8000-00000000abcd"), nullptr);
}
