#include "common/process.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace cvl {
namespace {

TEST(Process, PassesArgumentsWholeAndCapturesStreams) {
  auto r = run_process({"sh", "-c", "printf '%s|' \"$@\"; echo err >&2; exit 3", "sh", "a b", "x&y;z", "$HOME"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "a b|x&y;z|$HOME|");
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_code, 3);
}

TEST(Process, EnvironmentInputAndTimeout) {
  ProcessOptions options;
  options.set_env["CVL_PROBE"] = "yes";
  options.unset_env.push_back("HOME");
  options.input = "hello";
  auto r = run_process({"sh", "-c", "cat; echo \"$CVL_PROBE-${HOME:-none}\""}, options);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "helloyes-none\n");

  ProcessOptions slow;
  slow.timeout = std::chrono::milliseconds(100);
  auto t = run_process({"sleep", "5"}, slow);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->timed_out);
}

// A time-out ends the call even when the program's own children hold its
// pipes: its whole group is killed, and a process that left the group only
// keeps the pipes a moment longer.
TEST(Process, ATimeOutEndsTheCallWhateverHoldsThePipes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a child in the group", {"sh", "-c", "sleep 30 & echo started; wait"}},
      {"a child in a session of its own", {"sh", "-c", "setsid sleep 5 & echo started; wait"}},
  };
  for (const auto& [name, argv] : cases) {
    SCOPED_TRACE(name);
    ProcessOptions options;
    options.timeout = std::chrono::milliseconds(200);
    const auto started = std::chrono::steady_clock::now();
    auto r = run_process(argv, options);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->timed_out);
    EXPECT_EQ(r->out, "started\n");
    EXPECT_LT(took, std::chrono::seconds(3));  // not the sleep's 5 s or 30 s
  }
}

TEST(Process, MissingProgramIsAStartError) {
  auto r = run_process({"cvl-no-such-program"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory");
  EXPECT_FALSE(program_on_path("cvl-no-such-program"));
  EXPECT_TRUE(program_on_path("sh"));
}

}  // namespace
}  // namespace cvl
