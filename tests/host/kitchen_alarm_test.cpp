#include "host/kitchen_alarm.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "common/log.hpp"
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

// Under the system's thread limit no thread can be started for the beep:
// the loop waits its pause and tries again instead of leaving the alarm
// switched on and silent, and says so once. The forked child drops to a
// user whom the process limit holds (root is not held), with a soft limit
// of none, and raises it again after a while.
TEST(KitchenAlarmUnderAThreadLimit, BeepsOnceAThreadCanBeHadAndSaysSoOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to drop to a user whom the process limit holds";
  // The logger's writer thread is started before the limit, as in a station.
  log_flush();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    Runtime runtime(2, 2, 1);  // its I/O threads start here, its pools on first use
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NPROC, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    AlarmState alarm;
    auto beeper = std::make_shared<FakeBeeper>();
    start_kitchen_alarm(alarm, runtime, beeper, AlarmTiming{5ms});
    std::this_thread::sleep_for(200ms);   // several refused cycles
    if (beeper->plays() > 0) ::_exit(4);  // the limit did not hold
    limit.rlim_cur = hard;
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(5);
    for (int i = 0; i < 3000 && beeper->plays() == 0; ++i) std::this_thread::sleep_for(10ms);
    stop_kitchen_alarm(alarm);
    ::_exit(beeper->plays() > 0 ? 0 : 6);
  }
  ::close(out[1]);
  std::string logged;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) logged.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << logged;
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop to the user nobody here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << logged;
  const std::string said = "kitchen alarm beep not started (cannot start a thread: ";
  const auto first = logged.find(said);
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find(said, first + 1), std::string::npos) << logged;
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
