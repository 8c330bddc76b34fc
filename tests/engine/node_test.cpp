#include <gtest/gtest.h>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"

using namespace vorlin;

TEST(Node, PathsFollowRenaming) {
  SceneTree tree;
  auto& table = tree.root().add<Node>("main");
  auto& hands = table.add<Node>("Hands");
  auto& hand = hands.add<Node>("Hand1");
  EXPECT_EQ(hand.get_path(), "/root/main/Hands/Hand1");
  hand.set_name("abc-session");
  EXPECT_EQ(hand.get_path(), "/root/main/Hands/abc-session");
  EXPECT_EQ(tree.get_node("/root/main/Hands/abc-session"), &hand);
  EXPECT_EQ(hands.get_node("abc-session"), &hand);
  EXPECT_EQ(hand.get_node("../../Hands"), &hands);
  EXPECT_EQ(tree.get_node("/root/main/Hands/Hand1"), nullptr);
}
