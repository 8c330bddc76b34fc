// One peer's keeping of the order the game server gives a table: records in their places
// whatever way they come, missing places asked for again, this peer's own records sent again
// until answered, refusals handed back, and never more words to the server than it allows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/online/server_order.hpp"

using namespace vorlin;
using nlohmann::json;

namespace {

constexpr std::int64_t TABLE = 77;

json record(const std::string& seat, std::int64_t n, std::int64_t place = 0) {
  json r = {{"c", seat}, {"n", n}, {"tb", TABLE}, {"ts", 5}};
  if (place > 0) r["g"] = place;
  return r;
}

ServerRecords records(std::vector<json> list) {
  ServerRecords out{TABLE, {}};
  for (json& r : list) out.records.emplace_back(r["g"].get<std::int64_t>(), std::move(r));
  return out;
}

struct ServerOrderTest : ::testing::Test {
  std::vector<std::pair<ServerOp, json>> sent;
  ServerOrder order{[this](ServerOp op, const json& body) {
    sent.emplace_back(op, body);
    return true;
  }};

  void SetUp() override { order.take_deal(ServerDeal{TABLE, 0, json::object()}); }

  std::vector<json> sent_as(ServerOp op) const {
    std::vector<json> out;
    for (const auto& [kind, body] : sent)
      if (kind == op) out.push_back(body);
    return out;
  }
  std::vector<std::int64_t> places() const {
    std::vector<std::int64_t> out;
    for (const json& r : order.ordered()) out.push_back(r["g"].get<std::int64_t>());
    return out;
  }
};

TEST_F(ServerOrderTest, RecordsTakeTheirPlacesAndAGapIsAskedForUntilFilled) {
  order.take_records(records({record("a", 1, 1), record("a", 2, 2)}));
  order.take_records(records({record("b", 1, 4), record("b", 2, 5)}));
  EXPECT_EQ(places(), (std::vector<std::int64_t>{1, 2})) << "place 3 is missing";
  ASSERT_EQ(sent_as(ServerOp::CATCH_UP).size(), 1u);
  EXPECT_EQ(sent_as(ServerOp::CATCH_UP)[0], (json{{"tb", TABLE}, {"from", 3}}));
  order.step(0.5);
  EXPECT_EQ(sent_as(ServerOp::CATCH_UP).size(), 1u) << "asked again too soon";
  order.step(ServerOrder::CATCH_UP_SECONDS);
  EXPECT_EQ(sent_as(ServerOp::CATCH_UP).size(), 2u) << "the answer was lost: asked again";
  // The replay from place 3 brings copies of what came already: each place is taken once.
  order.take_records(records({record("c", 1, 3), record("b", 1, 4), record("b", 2, 5)}));
  EXPECT_EQ(places(), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(order.has_gap());
  order.step(5.0);
  EXPECT_EQ(sent_as(ServerOp::CATCH_UP).size(), 2u) << "nothing is missing any more";
}

TEST_F(ServerOrderTest, RecordsOfAnotherDealAreNotTakenAndANewDealStartsAnEmptyLog) {
  order.take_records(records({record("a", 1, 1)}));
  ServerRecords other = records({record("a", 2, 2)});
  other.table_id = TABLE + 1;
  order.take_records(other);
  EXPECT_EQ(order.ordered().size(), 1u);
  order.take_deal(ServerDeal{TABLE, 0, json::object()});
  EXPECT_EQ(order.ordered().size(), 1u) << "the same deal again (coming back) keeps its log";
  order.take_deal(ServerDeal{TABLE + 1, TABLE, json::object()});
  EXPECT_TRUE(order.ordered().empty());
  EXPECT_EQ(order.table_id(), TABLE + 1);
}

TEST_F(ServerOrderTest, OwnRecordsGoAgainUntilTheirOrderedCopyComesBack) {
  ASSERT_TRUE(order.send_record(record("me", 1)));
  ASSERT_TRUE(order.send_record(record("me", 2)));
  EXPECT_EQ(sent_as(ServerOp::RECORD).size(), 2u);
  order.step(ServerOrder::RESEND_SECONDS / 2);
  EXPECT_EQ(sent_as(ServerOp::RECORD).size(), 2u);
  order.take_records(records({record("me", 1, 1)}));
  order.step(ServerOrder::RESEND_SECONDS);
  const std::vector<json> records_sent = sent_as(ServerOp::RECORD);
  ASSERT_EQ(records_sent.size(), 3u) << "only the unanswered one goes again";
  EXPECT_EQ(records_sent.back(), record("me", 2)) << "under the same number";
  EXPECT_TRUE(sent_as(ServerOp::CATCH_UP).empty());
  // Unanswered after a second try: its ordered copy may be what was lost, so the log is asked
  // for as well.
  order.step(ServerOrder::RESEND_SECONDS);
  EXPECT_EQ(sent_as(ServerOp::RECORD).size(), 4u);
  EXPECT_EQ(sent_as(ServerOp::CATCH_UP).size(), 1u);
  order.take_records(records({record("me", 2, 2)}));
  EXPECT_EQ(order.in_flight(), 0u);
}

TEST_F(ServerOrderTest, ARefusalHandsBackThatRecordOnlyOnce) {
  ASSERT_TRUE(order.send_record(record("me", 1)));
  ASSERT_TRUE(order.send_record(record("me", 2)));
  order.take_refusal(ServerRefusal{TABLE, "me", 2, "this peer does not play that seat"});
  order.take_refusal(ServerRefusal{TABLE, "me", 2, "again"});
  order.take_refusal(ServerRefusal{TABLE, "other", 1, "not ours"});
  const auto refusals = order.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].first, record("me", 2));
  EXPECT_EQ(refusals[0].second, "this peer does not play that seat");
  EXPECT_TRUE(order.take_refusals().empty());
  EXPECT_EQ(order.in_flight(), 1u);
}

// Another peer played the seat meanwhile (it ran the computers while this one was away): the
// server took its numbers, and this peer's records under numbers below one it ordered are lost.
TEST_F(ServerOrderTest, ARecordWhoseNumberWasPassedIsGivenUpAsRefused) {
  ASSERT_TRUE(order.send_record(record("seat", 2)));
  ASSERT_TRUE(order.send_record(record("seat", 5)));
  ASSERT_TRUE(order.send_record(record("other", 1)));
  order.take_records(records({record("seat", 4, 1)}));
  const auto refusals = order.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].first, record("seat", 2));
  EXPECT_EQ(order.in_flight(), 2u) << "a higher number, and another seat, still wait";
}

// A player back at their seat numbers their next move as the peer that played it meanwhile did:
// the server orders one of the two, and the other peer's, another move under the same number,
// is handed back as refused rather than taken for answered.
TEST_F(ServerOrderTest, AnotherMoveUnderThisPeersNumberGivesThisPeersOneBack) {
  json mine = record("seat", 6);
  mine["cp"] = "card-a";
  json theirs = record("seat", 6, 1);
  theirs["cp"] = "card-b";
  ASSERT_TRUE(order.send_record(mine));
  order.take_records(records({theirs}));
  const auto refusals = order.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].first, mine);
  EXPECT_EQ(order.in_flight(), 0u);
}

// The server drops what is over its allowance and removes a peer that keeps sending more: a
// burst waits here and goes out at the rate the server takes, whatever the frame rate.
TEST_F(ServerOrderTest, ABurstWaitsForItsTurnAtEveryFrameRate) {
  for (const double fps : {15.0, 60.0, 144.0}) {
    sent.clear();
    ServerOrder paced{[this](ServerOp op, const json& body) {
      sent.emplace_back(op, body);
      return true;
    }};
    paced.take_deal(ServerDeal{TABLE, 0, json::object()});
    for (int n = 1; n <= 200; ++n) ASSERT_TRUE(paced.send_record(record("me", n)));
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(ServerOrder::SEND_BURST)) << fps;
    for (int frame = 0; frame < static_cast<int>(fps * 2); ++frame) paced.step(1.0 / fps);
    const double most = ServerOrder::SEND_BURST + 2 * ServerOrder::SENDS_PER_SECOND + 1;
    EXPECT_LE(static_cast<double>(sent.size()), most) << fps;
    EXPECT_GE(static_cast<double>(sent.size()), most - 2) << fps;
  }
}

TEST_F(ServerOrderTest, WhatCannotBeKeptIsRefusedWithALine) {
  EXPECT_FALSE(order.send_record(json{{"n", 1}})) << "no seat";
  EXPECT_FALSE(order.send_record(record("me", 0))) << "no number";
  for (std::size_t n = 1; n <= ServerOrder::MOST_IN_FLIGHT; ++n)
    ASSERT_TRUE(order.send_record(record("me", static_cast<std::int64_t>(n))));
  EXPECT_FALSE(order.send_record(record("me", 99999)));
  EXPECT_EQ(order.in_flight(), ServerOrder::MOST_IN_FLIGHT);
}

}  // namespace
