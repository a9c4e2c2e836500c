#include "host/kitchen_alarm.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "common/runtime.hpp"
#include "support/captured_output.hpp"
#include "support/fake_powershell.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;
using testing_support::FakePowerShell;
using testing_support::ScopedEnv;

// Plays take longer than the pause, so two loops could not help overlapping.
class FakeBeeper : public Beeper {
 public:
  bool play(const BeepPattern& pattern) override {
    int now = ++playing_;
    int seen = max_.load();
    while (now > seen && !max_.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(40ms);
    ++plays_;
    --playing_;
    return pattern == alarm_cycle_beep() && !fail_;
  }
  int plays() const { return plays_; }
  int max_concurrent() const { return max_; }
  bool playing() const { return playing_ > 0; }
  bool fail_ = false;

 private:
  std::atomic<int> playing_{0};
  std::atomic<int> max_{0};
  std::atomic<int> plays_{0};
};

class KitchenAlarm : public ::testing::Test {
 protected:
  void start() { start_kitchen_alarm(alarm_, runtime_, beeper_, timing_); }
  void wait_until_playing() {
    for (int i = 0; i < 200 && !beeper_->playing(); ++i) std::this_thread::sleep_for(2ms);
  }
  // The loop is gone once the flag says so and no beep plays.
  void wait_for_silence() {
    for (int i = 0; i < 500 && (alarm_.loop_alive->load() || beeper_->playing()); ++i) std::this_thread::sleep_for(2ms);
  }

  Runtime runtime_{2, 8, 1};
  AlarmState alarm_;
  std::shared_ptr<FakeBeeper> beeper_ = std::make_shared<FakeBeeper>();
  AlarmTiming timing_{10ms};
};

TEST_F(KitchenAlarm, RacingStartsRunOneLoop) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) threads.emplace_back([this] { start(); });
  for (auto& t : threads) t.join();
  std::this_thread::sleep_for(300ms);
  EXPECT_GE(beeper_->plays(), 2);
  EXPECT_EQ(beeper_->max_concurrent(), 1);
  stop_kitchen_alarm(alarm_);
  wait_for_silence();
  int after = beeper_->plays();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(beeper_->plays(), after);
}

TEST_F(KitchenAlarm, StopLetsTheCycleFinishThenNothingSounds) {
  start();
  wait_until_playing();
  const int before = beeper_->plays();
  stop_kitchen_alarm(alarm_);
  wait_for_silence();
  // The cycle that was playing ended normally; no other began.
  const int after = beeper_->plays();
  EXPECT_GE(after, 1);
  EXPECT_LE(after, before + 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(beeper_->plays(), after);
  EXPECT_FALSE(alarm_.running->load());
}

TEST_F(KitchenAlarm, StopAndStartStormsNeverDoubleTheRhythm) {
  start();
  for (int round = 0; round < 40; ++round) {
    std::thread a([this] { stop_kitchen_alarm(alarm_); });
    std::thread b([this] { start(); });
    std::thread c([this] { start(); });
    a.join();
    b.join();
    c.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
  }
  start();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(alarm_.loop_alive->load());
  EXPECT_EQ(beeper_->max_concurrent(), 1);
  stop_kitchen_alarm(alarm_);
  wait_for_silence();
  EXPECT_FALSE(alarm_.loop_alive->load());
}

TEST_F(KitchenAlarm, StopWithoutStartAndFailingBeepsChangeNothing) {
  stop_kitchen_alarm(alarm_);
  EXPECT_FALSE(alarm_.running->load());
  EXPECT_FALSE(alarm_.loop_alive->load());

  beeper_->fail_ = true;  // the loop keeps its rhythm through failures
  start();
  std::this_thread::sleep_for(200ms);
  EXPECT_GE(beeper_->plays(), 2);
  stop_kitchen_alarm(alarm_);
  wait_for_silence();
}

TEST(BeepScripts, AreTheConsoleBeepScripts) {
  EXPECT_EQ(windows_beep_script(notification_beep()), "[console]::beep(800, 200)");
  EXPECT_EQ(windows_beep_script(alarm_cycle_beep()),
            "[console]::beep(1100, 400); Start-Sleep -Milliseconds 120; [console]::beep(900, 400); Start-Sleep "
            "-Milliseconds 120; [console]::beep(1100, 500)");
}

TEST(NotificationSound, PlaysThroughTheRunnerAndFailsWithoutPowerShell) {
  {
    FakePowerShell fake;
    auto r = play_notification_sound(*make_windows_beeper());
    EXPECT_TRUE(r) << r.error();
    auto runs = fake.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "pwsh");
    EXPECT_EQ(runs[0].args.back(), "[console]::beep(800, 200)");
  }
  {
    FakePowerShell fake;
    ScopedEnv env;
    env.set("FAKE_PS_EXIT", "1");
    auto r = play_notification_sound(*make_windows_beeper());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to play sound");
  }
  {
    FakePowerShell none(std::vector<std::string>{});
    cvl::testing_support::capture_stderr();
    auto r = play_notification_sound(*make_windows_beeper());
    cvl::testing_support::captured_stderr();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to play sound");
  }
}

TEST(NotificationSound, LinuxWithoutAPlayerSaysSoOnceAndFails) {
  FakePowerShell empty_path(std::vector<std::string>{});  // PATH holds no player
  cvl::testing_support::capture_stderr();
  auto beeper = make_linux_beeper();
  auto first = play_notification_sound(*beeper);
  auto second = play_notification_sound(*beeper);
  std::string logged = cvl::testing_support::captured_stderr();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(logged, "[WARN] No sound player (paplay or aplay) found; beeps are skipped\n");
}

TEST(BeepWav, RendersEveryStepAsMonoPcm) {
  auto wav = beep_wav(alarm_cycle_beep());
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // 1540 ms at 22050 Hz, two bytes a sample.
  EXPECT_EQ(wav.size() - 44,
            static_cast<std::size_t>(22050 * 400 / 1000 * 2 * 2 + 22050 * 120 / 1000 * 2 * 2 + 22050 * 500 / 1000 * 2));
}

}  // namespace
}  // namespace cvl
