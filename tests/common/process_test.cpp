#include "common/process.hpp"

#include <gtest/gtest.h>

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

TEST(Process, MissingProgramIsAStartError) {
  auto r = run_process({"cvl-no-such-program"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory");
  EXPECT_FALSE(program_on_path("cvl-no-such-program"));
  EXPECT_TRUE(program_on_path("sh"));
}

}  // namespace
}  // namespace cvl
