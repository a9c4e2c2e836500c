#include "network/websocket_message.hpp"

#include <gtest/gtest.h>

#include "network/broadcast_channel.hpp"

namespace cvl {
namespace {

TEST(WebSocketMessage, ParsingRules) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {R"({"message_type":"x","data":null,"source":"s","timestamp":"t"})", true},
      {R"({"message_type":"x","source":"s","timestamp":"t"})", false},
      {R"({"message_type":"x","data":1,"source":"s","timestamp":"t","extra":true})", true},
      {R"({"message_type":"x","data":1,"source":"a","source":"b","timestamp":"t"})", false},
      {R"({"message_type":5,"data":1,"source":"s","timestamp":"t"})", false},
      {R"({"message_type":"x","data":1,"source":"s","timestamp":null})", false},
      {R"(["x",{"id":"A"},"s","t"])", true},
      {R"(["x",{"id":"A"},"s"])", false},
      {R"(["x",{"id":"A"},"s","t",1])", false},
      {R"([1,{"id":"A"},"s","t"])", false},
      {R"("just text")", false},
      {"not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_websocket_message(c.text).ok(), c.valid) << c.text;

  auto m = parse_websocket_message(R"(["kind",{"b":1,"a":2},"pos","2025-01-01"])");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(to_json(*m).dump(),
            R"({"message_type":"kind","data":{"b":1,"a":2},"source":"pos","timestamp":"2025-01-01"})");
}

TEST(WebSocketMessage, TimestampUsesShortestExactFraction) {
  using namespace std::chrono;
  const auto base = sys_days{year{2025} / 3 / 1} + hours{18} + minutes{4} + seconds{5};
  struct Case {
    nanoseconds fraction;
    const char* expected;
  };
  const Case cases[] = {
      {nanoseconds{0}, "2025-03-01T18:04:05+00:00"},
      {milliseconds{123}, "2025-03-01T18:04:05.123+00:00"},
      {microseconds{123456}, "2025-03-01T18:04:05.123456+00:00"},
      {nanoseconds{123456700}, "2025-03-01T18:04:05.123456700+00:00"},
      {nanoseconds{1}, "2025-03-01T18:04:05.000000001+00:00"},
  };
  for (const auto& c : cases) {
    auto t = time_point_cast<system_clock::duration>(base + c.fraction);
    EXPECT_EQ(websocket_timestamp(t), c.expected);
  }
}

TEST(WebSocketMessage, ReplayFilterAndHistoryPurgeRules) {
  auto order = [](json data) { return WebSocketMessage{"new_order", std::move(data), "pos", "t"}; };
  EXPECT_TRUE(is_replayable_message(order({{"id", "A"}, {"status", "Pending"}})));
  EXPECT_FALSE(is_replayable_message(order({{"id", "A"}, {"status", "CANCELLED"}})));
  EXPECT_FALSE(is_replayable_message(order({{"id", "A"}, {"status", "served"}})));
  EXPECT_TRUE(is_replayable_message(order({{"id", "A"}, {"status", 3}})));
  EXPECT_TRUE(is_replayable_message(order({{"id", "A"}})));
  EXPECT_TRUE(is_replayable_message({"other", {{"status", "served"}}, "pos", "t"}));

  EXPECT_FALSE(keep_history_entry(order({{"id", "A"}}), "A"));
  EXPECT_TRUE(keep_history_entry(order({{"id", "a"}}), "A"));
  EXPECT_TRUE(keep_history_entry(order({{"id", 7}}), "7"));
  EXPECT_TRUE(keep_history_entry({"other", {{"id", "A"}}, "pos", "t"}, "A"));
}

TEST(BroadcastChannel, DeliversInOrderAndAppliesTheLagRule) {
  auto channel = BroadcastChannel::create(4);
  auto msg = [](int i) { return make_channel_message({"k", i, "s", "t"}); };
  EXPECT_EQ(channel->send(msg(0)).error(), "channel closed");  // nobody subscribed: dropped

  auto slow = channel->subscribe();
  auto fast = channel->subscribe();
  int woken = 0;
  EXPECT_TRUE(fast->wait([&] { ++woken; }));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(*channel->send(msg(i)), 2u);
  EXPECT_EQ(woken, 1);  // one wake-up per wait

  // The slow receiver lost the two oldest and goes on with the oldest still held.
  auto first = slow->try_receive();
  EXPECT_EQ(first.kind, BroadcastReceiver::Received::lagged);
  EXPECT_EQ(first.missed, 2u);
  for (int i = 3; i <= 6; ++i) {
    auto r = slow->try_receive();
    ASSERT_EQ(r.kind, BroadcastReceiver::Received::message);
    EXPECT_EQ(json::parse(*r.value->text)["data"], i);
  }
  EXPECT_EQ(slow->try_receive().kind, BroadcastReceiver::Received::empty);
  EXPECT_FALSE(fast->wait([] {}));  // something to read already

  fast.reset();
  slow.reset();
  EXPECT_EQ(channel->receiver_count(), 0u);
  EXPECT_EQ(channel->held_count(), 0u);
  EXPECT_FALSE(channel->send(msg(7)).ok());
}

// Large messages are bounded by their bytes as well as their count, and a
// message is let go once every receiver has read it.
TEST(BroadcastChannel, HoldsBoundedBytesAndOnlyWhatSomeoneHasYetToRead) {
  const std::size_t size = make_channel_message({"k", std::string(1000, 'x'), "s", "t"})->text->size();
  auto channel = BroadcastChannel::create(1024, 3 * size);
  auto big = [](int i) {
    return make_channel_message({"k", std::string(999, 'x') + std::to_string(i % 10), "s", "t"});
  };
  auto slow = channel->subscribe();
  auto fast = channel->subscribe();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(channel->send(big(i)).ok());
  EXPECT_EQ(channel->held_count(), 3u);
  EXPECT_LE(channel->held_bytes(), 3 * size);

  auto lost = slow->try_receive();
  EXPECT_EQ(lost.kind, BroadcastReceiver::Received::lagged);
  EXPECT_EQ(lost.missed, 7u);
  for (int i = 7; i < 10; ++i) {
    auto r = slow->try_receive();
    ASSERT_EQ(r.kind, BroadcastReceiver::Received::message);
    EXPECT_EQ(json::parse(*r.value->text)["data"].get<std::string>().back(), '0' + i);
  }
  EXPECT_EQ(channel->held_count(), 3u);  // the fast one has read none yet
  while (fast->try_receive().kind != BroadcastReceiver::Received::empty) {
  }
  EXPECT_EQ(channel->held_count(), 0u);
  EXPECT_EQ(channel->held_bytes(), 0u);

  // One message larger than the whole bound still goes out.
  ASSERT_TRUE(channel->send(make_channel_message({"k", std::string(10 * size, 'y'), "s", "t"})).ok());
  EXPECT_EQ(slow->try_receive().kind, BroadcastReceiver::Received::message);
  slow.reset();
  EXPECT_EQ(channel->held_count(), 1u);
  fast.reset();
  EXPECT_EQ(channel->held_count(), 0u);
}

}  // namespace
}  // namespace cvl
