// The logger buffers lines and writes them from its own thread. What must
// hold: every line arrives whole, each thread's lines keep their order, the
// two streams keep the order of the calls, and nothing is lost on a clean
// exit even when no one flushed.
#include "common/log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process.hpp"

namespace cvl {
namespace {

constexpr const char* kChildVariable = "CVL_LOG_BURST_CHILD";
constexpr int kThreads = 6;
constexpr int kLinesPerThread = 3000;

// Long enough that a line split by another writer would show.
std::string burst_line(int thread, int n) {
  return "[burst] thread " + std::to_string(thread) + " line " + std::to_string(n) + " " + std::string(40, 'x');
}

void log_burst(bool to_both_streams) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, to_both_streams] {
      for (int n = 0; n < kLinesPerThread; ++n) {
        if (to_both_streams && n % 2 == 1)
          log_err(burst_line(t, n));
        else
          log_out(burst_line(t, n));
      }
    });
  for (auto& t : threads) t.join();
}

// Checks that `text` holds exactly the burst's lines, each whole and in order
// per thread.
void expect_complete_burst(const std::string& text) {
  std::map<int, int> next;
  std::istringstream in(text);
  std::string line;
  int total = 0;
  while (std::getline(in, line)) {
    if (line.rfind("[burst]", 0) != 0) continue;
    int thread = -1;
    int n = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[burst] thread %d line %d", &thread, &n), 2) << line;
    ASSERT_EQ(line, burst_line(thread, n));
    ASSERT_EQ(n, next[thread]) << "thread " << thread << " out of order";
    next[thread] = n + 1;
    ++total;
  }
  EXPECT_EQ(total, kThreads * kLinesPerThread);
}

// Started with the variable set, this program logs a burst to both streams
// and leaves through a normal exit, without flushing the log itself.
const bool kIsChild = [] {
  if (std::getenv(kChildVariable) == nullptr) return false;
  log_burst(true);
  std::exit(0);
}();

TEST(Logger, BurstFromSeveralThreadsArrivesWholeAndInOrderAfterAFlush) {
  log_flush();
  ::testing::internal::CaptureStdout();
  log_burst(false);
  log_flush();
  expect_complete_burst(::testing::internal::GetCapturedStdout());
}

TEST(Logger, EveryLineIsThereAfterACleanExitAndTheStreamsKeepTheirOrder) {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  ProcessOptions options;
  options.set_env[kChildVariable] = "1";
  options.timeout = std::chrono::seconds(60);
  // Both streams into one pipe, as on a terminal or in a service journal.
  auto run = run_process({"/bin/sh", "-c", "exec \"$0\" 2>&1", self.string()}, options);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_EQ(run->err, "");
  // Each thread alternates between the streams, so one stream's lines run
  // ahead of the other's would break the per-thread order.
  expect_complete_burst(run->out);
}

}  // namespace
}  // namespace cvl
