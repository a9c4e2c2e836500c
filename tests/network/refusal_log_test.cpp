#include "network/refusal_log.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

using namespace std::chrono_literals;

class RefusalLogTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_{};
  RefusalLog::Clock clock_ = [this] { return now_; };
};

// A peer refused again and again: one line a minute, the next one counting
// every refusal since the last; a count that falls in between (the peer's
// connections ending) changes nothing, since only time does.
TEST_F(RefusalLogTest, OneLineAMinutePerPeerWithTheCountSinceTheLast) {
  RefusalLog log(1min, clock_);
  EXPECT_EQ(log.refused("share", "10.0.0.7", "line 1"), "line 1");
  for (int i = 0; i < 500; ++i) {
    now_ += 100ms;
    EXPECT_EQ(log.refused("share", "10.0.0.7", "again"), std::nullopt) << i;
  }
  now_ += 10s;  // 60 s after the first line
  EXPECT_EQ(log.refused("share", "10.0.0.7", "line 2"), "line 2 (501 refused since the last line)");
  EXPECT_EQ(log.refused("share", "10.0.0.7", "again"), std::nullopt);

  // Quiet for longer than the interval, then one refusal: a line of its own.
  now_ += 5min;
  EXPECT_EQ(log.refused("share", "10.0.0.7", "line 3"), "line 3 (2 refused since the last line)");
  now_ += 2min;
  EXPECT_EQ(log.refused("share", "10.0.0.7", "line 4"), "line 4");
}

TEST_F(RefusalLogTest, PeersAndKindsAreCountedApart) {
  RefusalLog log(1min, clock_);
  EXPECT_TRUE(log.refused("share", "10.0.0.7", "a"));
  EXPECT_TRUE(log.refused("share", "10.0.0.8", "b"));
  EXPECT_TRUE(log.refused("key", "10.0.0.7", "c"));
  EXPECT_FALSE(log.refused("share", "10.0.0.8", "b"));
  EXPECT_FALSE(log.refused("key", "10.0.0.7", "c"));
  now_ += 1min;
  EXPECT_EQ(log.refused("share", "10.0.0.7", "a"), "a");
  EXPECT_EQ(log.refused("key", "10.0.0.7", "c"), "c (2 refused since the last line)");
}

// Many peers in a minute: the table stays within its bound, forgetting the
// peers whose minute has passed first, then the one written longest ago.
TEST_F(RefusalLogTest, RemembersABoundedNumberOfPeers) {
  RefusalLog log(1min, clock_, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(log.refused("share", "10.0.0." + std::to_string(i), "x"));
    now_ += 1s;
  }
  EXPECT_TRUE(log.refused("share", "10.0.1.0", "y"));  // 10.0.0.0 goes
  EXPECT_EQ(log.remembered(), 3u);
  EXPECT_FALSE(log.refused("share", "10.0.0.1", "x"));
  EXPECT_TRUE(log.refused("share", "10.0.0.0", "x")) << "forgotten, so written again";
  now_ += 2min;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(log.refused("share", "10.0.2." + std::to_string(i), "z"));
  EXPECT_EQ(log.remembered(), 3u);
}

}  // namespace
}  // namespace cvl
