// The player's character, headless: the catalogues and stepping, the look and animation restored
// from the preferences at set-up (and bad stored values), the controls that dress it and change
// its animation, looping, the pieces following the animated bones, and shrinking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "game/character/character_catalogue.hpp"
#include "game/character/player_character.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/changer.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;

const Names DEFAULT_LOOK = {"AC01_Heart", "Head01_Male", "Eye01", "Mouth01", "Body01"};

using test::ScopedEnv;

// A tree with the preferences store over an empty data folder of its own.
class CharacterBodyTest : public ::testing::Test {
 protected:
  CharacterBodyTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-character-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES) {
    fs::remove_all(dir_);
    prefs_ = &tree_.add_singleton(std::make_unique<PlayerPrefs>());
  }
  ~CharacterBodyTest() override { fs::remove_all(dir_); }

  PlayerCharacter& open(bool controls = true) {
    auto body = std::make_unique<PlayerCharacter>();
    body->show_controls = controls;
    body_ = body.get();
    tree_.change_scene_to(std::move(body));
    tree_.advance_frames(1);
    return *body_;
  }

  Names visible_pieces() const {
    Names out;
    for (const auto& child : body_->skeleton().children())
      if (child->as_node3d()->visible()) out.push_back(child->name());
    return out;
  }
  static Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  ui::Button& button(const std::string& name) const {
    auto* b = dynamic_cast<ui::Button*>(body_->controls().find_child(name));
    EXPECT_NE(b, nullptr) << name;
    return *b;
  }

  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
  SceneTree tree_;
  PlayerPrefs* prefs_ = nullptr;
  PlayerCharacter* body_ = nullptr;
};

TEST(CharacterCatalogue, HoldsTheNamedPiecesInOrderAndStepsAround) {
  EXPECT_EQ(character::head_pieces().size(), 64u);
  EXPECT_EQ(character::heads().size(), 14u);
  EXPECT_EQ(character::eyes_pieces().size(), 12u);
  EXPECT_EQ(character::mouths().size(), 3u);
  EXPECT_EQ(character::bodies().size(), 20u);
  EXPECT_EQ(character::animations().size(), 28u);
  const auto& acc = character::head_pieces();
  EXPECT_EQ(acc[17], "AC09_Ribbon");
  EXPECT_EQ(acc[18], "AC08_NinjaMask01");
  EXPECT_EQ(acc[36], "AC11_Mustache06");
  EXPECT_EQ(acc[37], "Hair01");
  EXPECT_EQ(acc.back(), "Hat14");
  EXPECT_EQ(character::heads()[3], "Head03_Brwon02");
  EXPECT_EQ(character::bodies().back(), "Body20");

  struct Case {
    const char* current;
    const char* next;
    const char* previous;
  };
  for (const Case& c :
       {Case{"Hat14", "AC01_Heart", "Hat13"}, Case{"AC01_Heart", "AC02_Leaf", "Hat14"},
        Case{"AC09_Ribbon", "AC08_NinjaMask01", "AC07_PiratePatch"},
        Case{"NoSuchPiece", "AC01_Heart", "Hat14"}}) {
    EXPECT_EQ(character::next_in(acc, c.current), c.next) << c.current;
    EXPECT_EQ(character::previous_in(acc, c.current), c.previous) << c.current;
  }
}

TEST_F(CharacterBodyTest, EveryCatalogueNameIsOnePieceOfTheSkeletonAndEveryClipExists) {
  open();
  std::multiset<std::string> pieces;
  for (const auto& child : body_->skeleton().children()) pieces.insert(child->name());
  size_t expected = 0;
  for (const auto* list : {&character::head_pieces(), &character::heads(),
                           &character::eyes_pieces(), &character::mouths(), &character::bodies()}) {
    expected += list->size();
    for (const auto& name : *list) EXPECT_EQ(pieces.count(name), 1u) << name;
  }
  EXPECT_EQ(pieces.size(), expected);
  for (const auto& clip : character::animations())
    EXPECT_TRUE(body_->clip_player().has_clip(clip)) << clip;
  EXPECT_EQ(body_->clip_player().clip_names().size(), 28u);
}

// The character is a prop of the screens that show it: the screen uncovers itself, and a wipe
// that covers the table or the editor is not undone by the character coming in.
TEST_F(CharacterBodyTest, ComingInLeavesTheScreenWipeAlone) {
  Changer& changer = tree_.add_singleton(std::make_unique<Changer>());
  changer.set_shader_position(Changer::COVERED);
  open();
  tree_.advance(3.0);
  EXPECT_EQ(changer.shader_position(), Changer::COVERED);
}

TEST_F(CharacterBodyTest, WithNoStoredLookItWearsTheDefaultsAndLoopsIdleNormal) {
  open();
  EXPECT_EQ(body_->get_full_body(), DEFAULT_LOOK);
  EXPECT_EQ(sorted(visible_pieces()), sorted(DEFAULT_LOOK));
  EXPECT_EQ(body_->clip_player().current_clip(), "IdleNormal");
  EXPECT_TRUE(body_->checked);
  EXPECT_TRUE(body_->chk_loop().is_pressed());
  EXPECT_EQ(body_->opt_btn_anim().selected_text(), "Idle");
  EXPECT_EQ(body_->opt_btn_accessories().selected_text(), "Heart");
  EXPECT_EQ(body_->opt_btn_accessories().item_count(), 64);
  // Well past the clip's end it still plays: the finish replays it.
  tree_.advance(body_->clip_player().current_length() * 2.5);
  EXPECT_EQ(body_->clip_player().current_clip(), "IdleNormal");
}

TEST_F(CharacterBodyTest, TheStoredLookAndClipAreAppliedAtSetUp) {
  const Names look = {"Hat03", "Head03_Brwon02", "Eye07", "Mouth03", "Body12"};
  ASSERT_TRUE(prefs_->set_pref("player_character", look));
  ASSERT_TRUE(prefs_->set_pref("player_anim", "Dance"));
  open();
  EXPECT_EQ(body_->get_full_body(), look);
  EXPECT_EQ(sorted(visible_pieces()), sorted(look));
  EXPECT_EQ(body_->curr_anim, "Dance");
  EXPECT_EQ(body_->clip_player().current_clip(), "Dance");
  EXPECT_EQ(body_->opt_btn_head().selected_text(), "Brown");
  EXPECT_EQ(body_->opt_btn_eyes().selected_text(), "Eyes 7");
  EXPECT_EQ(body_->opt_btn_body().selected_text(), "Outfit 12");
  EXPECT_EQ(body_->opt_btn_anim().selected_text(), "Dance");
  // Without controls (the table's decoration) the same look, and the panel hidden.
  open(false);
  EXPECT_EQ(body_->get_full_body(), look);
  EXPECT_FALSE(body_->controls().visible());
}

TEST_F(CharacterBodyTest, BadStoredValuesAreReportedAndTheBuiltInLookFillsIn) {
  struct Case {
    const char* what;
    json look;
    json anim;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"too short", json::array({"Hat01", "Head02_Female"}), "Nope", DEFAULT_LOOK},
      {"not a list", json("Hat01"), 7, DEFAULT_LOOK},
      {"one unknown name",
       json::array({"Hat01", "Head99", "Eye02", "Mouth02", "Body02"}),
       "Dance",
       {"Hat01", "Head01_Male", "Eye02", "Mouth02", "Body02"}},
      {"a piece in the wrong slot",
       json::array({"Body05", "Head02_Female", "Eye02", 3, "Body02"}),
       "Dance",
       {"AC01_Heart", "Head02_Female", "Eye02", "Mouth01", "Body02"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(prefs_->set_pref("player_character", c.look));
    ASSERT_TRUE(prefs_->set_pref("player_anim", c.anim));
    ::testing::internal::CaptureStderr();
    open();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stored character"), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(body_->get_full_body(), c.expected) << c.what;
    EXPECT_EQ(sorted(visible_pieces()), sorted(c.expected)) << c.what;
    const std::string clip = c.anim.is_string() && c.anim == "Dance" ? "Dance" : "IdleNormal";
    EXPECT_EQ(body_->clip_player().current_clip(), clip) << c.what;
  }
}

TEST_F(CharacterBodyTest, ControlsChangeOnlyTheirOwnPiece) {
  open();
  ASSERT_TRUE(button("BtnNextAccessory").press());
  EXPECT_EQ(body_->head_piece, "AC02_Leaf");
  EXPECT_EQ(body_->opt_btn_accessories().selected_text(), "Leaf");
  EXPECT_EQ(sorted(visible_pieces()),
            sorted({"AC02_Leaf", "Head01_Male", "Eye01", "Mouth01", "Body01"}));

  ASSERT_TRUE(button("BtnPrevAccessory").press());
  ASSERT_TRUE(button("BtnPrevAccessory").press());
  EXPECT_EQ(body_->head_piece, "Hat14");
  ASSERT_TRUE(button("BtnPrevHead").press());
  EXPECT_EQ(body_->head, "HeadArmor05");
  ASSERT_TRUE(button("BtnNextEyes").press());
  EXPECT_EQ(body_->eyes, "Eye02");
  ASSERT_TRUE(button("BtnNextBody").press());
  EXPECT_EQ(body_->body, "Body02");
  ASSERT_TRUE(body_->opt_btn_body().choose(9));
  EXPECT_EQ(body_->body, "Body10");
  ASSERT_TRUE(body_->opt_btn_head().choose(1));
  EXPECT_EQ(body_->head, "Head02_Female");
  EXPECT_EQ(sorted(visible_pieces()),
            sorted({"Hat14", "Head02_Female", "Eye02", "Mouth01", "Body10"}));

  // update_meshes with a whole look takes it; the mouth changes only this way.
  const Names look = {"Hair05", "Head04_Blue04", "Eye12", "Mouth02", "Body20"};
  body_->update_meshes(look);
  EXPECT_EQ(sorted(visible_pieces()), sorted(look));
}

TEST_F(CharacterBodyTest, AnimationControlsAndTheLoopBox) {
  open();
  ClipPlayer& player = body_->clip_player();
  ASSERT_TRUE(button("BtnNextAnim").press());
  EXPECT_EQ(body_->curr_anim, "InteractPeople");
  EXPECT_EQ(player.current_clip(), "InteractPeople");
  EXPECT_EQ(body_->opt_btn_anim().selected_text(), "Interact people");
  ASSERT_TRUE(body_->opt_btn_anim().choose(0));
  EXPECT_EQ(player.current_clip(), "Attack");
  ASSERT_TRUE(button("BtnPrevAnim").press());
  EXPECT_EQ(player.current_clip(), "WalkForward");

  // Unchecked, the clip runs out and stays ended.
  ASSERT_TRUE(body_->chk_loop().toggle());
  EXPECT_FALSE(body_->checked);
  EXPECT_TRUE(player.is_playing());
  tree_.advance(player.current_length() + 0.2);
  EXPECT_FALSE(player.is_playing());
  // Restart plays it once more from its start.
  ASSERT_TRUE(button("BtnRestart").press());
  EXPECT_TRUE(player.is_playing());
  EXPECT_DOUBLE_EQ(player.position(), 0.0);
  // Checked again, it keeps replaying.
  ASSERT_TRUE(body_->chk_loop().toggle());
  EXPECT_TRUE(body_->checked);
  tree_.advance(player.current_length() * 3.2);
  EXPECT_EQ(player.current_clip(), "WalkForward");
  // set_anim_play turns looping back on.
  ASSERT_TRUE(body_->chk_loop().toggle());
  body_->set_anim_play("Victory");
  EXPECT_TRUE(body_->checked);
  EXPECT_TRUE(body_->chk_loop().is_pressed());
}

TEST_F(CharacterBodyTest, ThePiecesFollowTheAnimatedBones) {
  open();
  auto* body_piece = body_->skeleton().get_node_as<Node3D>("Body01");
  ASSERT_NE(body_piece, nullptr);
  // The right hand (the last shape on the right arm) hangs at rest below the shoulder...
  auto* hand = [&]() -> MeshInstance3D* {
    MeshInstance3D* last = nullptr;
    for (const auto& child : body_piece->children()) {
      auto* mesh = dynamic_cast<MeshInstance3D*>(child.get());
      if (mesh && mesh->global_position().x < -0.2 && mesh->global_position().y < 0.9) last = mesh;
    }
    return last;
  }();
  ASSERT_NE(hand, nullptr);
  const double rest_y = hand->global_position().y;
  // ...and the victory pose throws it up and out, above the shoulder.
  const double rest_x = hand->global_position().x;
  body_->set_anim_play("Victory");
  tree_.advance(0.8);
  // A headless tree draws nothing, so nothing is posed until someone looks.
  EXPECT_DOUBLE_EQ(hand->global_position().y, rest_y);
  body_->skeleton().pose_pieces();
  EXPECT_GT(hand->global_position().y, rest_y + 0.5);
  EXPECT_GT(hand->global_position().y, 1.2);
  EXPECT_LT(hand->global_position().x, rest_x - 0.2);
}

TEST_F(CharacterBodyTest, ShrinkRemovesTheHiddenPiecesForGood) {
  open();
  // The player's controls offer no way to it: a look saved after it could lack its head.
  EXPECT_EQ(body_->controls().find_child("BtnShrink"), nullptr);
  body_->shrink();
  tree_.advance_frames(1);
  EXPECT_EQ(body_->skeleton().child_count(), 5u);
  EXPECT_EQ(sorted(visible_pieces()), sorted(DEFAULT_LOOK));
  // The worn pieces keep all their shapes.
  EXPECT_GT(body_->skeleton().get_node("Body01")->child_count(), 5u);
  // Another piece now shows nothing in its slot, and nothing breaks.
  ASSERT_TRUE(button("BtnNextAccessory").press());
  tree_.advance_frames(2);
  EXPECT_EQ(sorted(visible_pieces()), sorted({"Head01_Male", "Eye01", "Mouth01", "Body01"}));
}

}  // namespace
}  // namespace vorlin
