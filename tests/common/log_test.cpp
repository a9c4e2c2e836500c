// The logger buffers lines and writes them from its own thread. What must
// hold: every line arrives whole, each thread's lines keep their order, the
// two streams keep the order of the calls, and nothing is lost on a clean
// exit even when no one flushed.
#include "common/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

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
        const std::string line = burst_line(t, n);
        if (to_both_streams && n % 2 == 1)
          log_err(line);
        else if (n % 3 == 0)
          // A line given in parts arrives as the same one line.
          log_out_parts({std::string_view(line).substr(0, 7), std::string_view(line).substr(7)});
        else
          log_out(line);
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

constexpr const char* kStuckChildVariable = "CVL_LOG_STUCK_CHILD";
constexpr int kStuckLines = 20000;

// Started with this variable set (to a marker path), the program logs about
// 20 MiB while nobody reads its output, then creates the marker and exits.
const bool kIsStuckChild = [] {
  const char* marker = std::getenv(kStuckChildVariable);
  if (marker == nullptr) return false;
  for (int n = 0; n < kStuckLines; ++n) log_out("[stuck] line " + std::to_string(n) + " " + std::string(1000, 'x'));
  std::fclose(std::fopen(marker, "w"));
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

// An output that takes nothing (a pipe nobody reads) costs the process a
// bounded buffer: the lines past it are dropped and counted, the rest arrive
// whole and in order, and the count is said once the output reads again.
TEST(Logger, LinesPastTheBoundAreDroppedAndCountedWhileTheOutputIsStuck) {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto marker = std::filesystem::temp_directory_path() / ("cvl-log-stuck-" + std::to_string(::getpid()));
  std::filesystem::remove(marker);
  ProcessOptions options;
  options.set_env[kStuckChildVariable] = marker.string();
  options.timeout = std::chrono::seconds(120);
  // The reader starts only once every line was logged.
  auto run = run_process({"/bin/sh", "-c", "\"$0\" | { while [ ! -e \"$1\" ]; do sleep 0.05; done; cat; }",
                          self.string(), marker.string()},
                         options);
  std::filesystem::remove(marker);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0);
  std::istringstream in(run->out);
  std::string line;
  int kept = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(line, "[stuck] line " + std::to_string(kept) + " " + std::string(1000, 'x'));
    ++kept;
  }
  int dropped = -1;
  ASSERT_EQ(std::sscanf(run->err.c_str(), "⚠️ %d log lines dropped: the output did not keep up\n", &dropped), 1)
      << run->err;
  EXPECT_GT(dropped, 0);
  // At most the 8 MiB batch being written and the 8 MiB gathering behind it.
  EXPECT_LE(kept, 2 * (8 << 20) / 1000);
  EXPECT_EQ(kept + dropped, kStuckLines);
}

TEST(LogExcerpt, KeepsShortTextsAndCutsLongOnesAtACharacter) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"short", 1024, "short"},
           {std::string(1024, 'a'), 1024, std::string(1024, 'a')},
           {std::string(1025, 'a'), 1024, std::string(1024, 'a') + "… (1025 bytes)"},
           // "é" is two bytes; a cut inside it backs off to its start.
           {"ab\xC3\xA9"
            "cd",
            3, "ab… (6 bytes)"},
           {"ab\xC3\xA9"
            "cd",
            4, "ab\xC3\xA9… (6 bytes)"},
       })
    EXPECT_EQ(log_excerpt(c.text, c.limit), c.expected) << c.text;
}

}  // namespace
}  // namespace cvl
