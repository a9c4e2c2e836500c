/*
 * Checks restarting the program on Linux with real processes and on Windows with a fake
 * PowerShell. The Linux test runs this test binary as a child, which logs its start and restarts
 * itself; the log then holds two starts to compare. The Windows tests replace the exit hook, so
 * the test process survives what would otherwise end it, and cover both a relaunch and a failed
 * one.
 */
#include "host/app_restart.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "common/process.hpp"
#include "platform/executable_location.hpp"
#include "support/fake_powershell.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;
using testing_support::FakePowerShell;
using testing_support::TempDir;

std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

// Run only as a child of the test below: records how it was started, and the
// first time restarts the program for real.
TEST(DISABLED_RestartProbe, RecordsItsArgumentsAndRestartsOnce) {
  const char* log = std::getenv("CVL_RESTART_LOG");
  ASSERT_NE(log, nullptr);
  std::string line = std::to_string(::getpid());
  for (const auto& a : current_process_argv()) line += "|" + a;
  // The temporary stream is closed at the end of this statement, so the line is in the file before
  // it is counted and before the process is replaced.
  std::ofstream(log, std::ios::app) << line << "\n";
  // The first start finds one line and restarts; the second finds two and stops, which prevents an
  // endless chain. Reaching FAIL means restart_app came back instead of ending the process.
  if (lines_of(log).size() == 1) {
    auto r = restart_app(*make_linux_relauncher());
    FAIL() << "restart returned: " << (r ? "ok" : r.error());
  }
}

TEST(AppRestart, LinuxStartsTheProgramAgainWithTheSameArguments) {
  TempDir dir;
  auto log = dir.path() / "starts.log";
  auto exe = current_executable_path();
  ASSERT_TRUE(exe);
  ProcessOptions options;
  options.set_env["CVL_RESTART_LOG"] = log.string();
  options.timeout = 20s;
  auto first = run_process({exe->string(), "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_RestartProbe.*",
                            "--mode=kitchen", "two words"},
                           options);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->exit_code, 0) << first->out << first->err;

  std::vector<std::string> starts;
  // The first process can end before its successor has written its line, so the log is polled for
  // up to 200 * 20 ms = 4 s.
  for (int i = 0; i < 200 && starts.size() < 2; ++i) {
    starts = lines_of(log);
    if (starts.size() < 2) std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(starts.size(), 2u);
  auto pid_of = [](const std::string& l) { return l.substr(0, l.find('|')); };
  auto args_of = [](const std::string& l) { return l.substr(l.find('|')); };
  EXPECT_NE(pid_of(starts[0]), pid_of(starts[1]));
  EXPECT_EQ(args_of(starts[0]), args_of(starts[1]));
  EXPECT_NE(args_of(starts[1]).find("|--mode=kitchen|two words"), std::string::npos) << starts[1];
}

TEST(AppRestart, WindowsHandsTheRelaunchToPowerShellThenEnds) {
  FakePowerShell fake({"powershell"});
  auto relauncher = make_windows_relauncher();
  int exit_code = -1;
  RestartHooks hooks;
  hooks.wait = 10ms;
  hooks.exit_process = [&](int code) { exit_code = code; };
  auto r = restart_app(*relauncher, hooks);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(exit_code, 0);

  std::vector<testing_support::FakeRun> runs;
  for (int i = 0; i < 200 && runs.empty(); ++i) {
    runs = fake.runs();
    // A run without its stdin_target is treated as not yet complete and is read again.
    if (runs.empty() || runs[0].stdin_target.empty()) {
      runs.clear();
      std::this_thread::sleep_for(10ms);
    }
  }
  ASSERT_EQ(runs.size(), 1u);
  auto exe = current_executable_path();
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"-Command", windows_relaunch_script(*exe)}));
  // Inside single quotes PowerShell reads two quotes as one, so O'Brien must become O''Brien or
  // the path would end early.
  EXPECT_EQ(windows_relaunch_script("C:\\O'Brien\\Corvella Manager.exe"),
            "Start-Sleep -Milliseconds 500; Start-Process -FilePath 'C:\\O''Brien\\Corvella Manager.exe'");
}

TEST(AppRestart, AFailedRelaunchLeavesTheProgramRunning) {
  // With no program names given, there is no PowerShell to find, so the spawn fails and the exit
  // hook must not run.
  FakePowerShell none(std::vector<std::string>{});
  bool exited = false;
  RestartHooks hooks;
  hooks.exit_process = [&](int) { exited = true; };
  auto r = restart_app(*make_windows_relauncher(), hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to spawn PowerShell: No such file or directory");
  EXPECT_FALSE(exited);
}

}  // namespace
}  // namespace cvl
