/*
 * Checks the fixed browser flags and how they join a value already held in an environment
 * variable. The joining rule is tried first as a function over optional text, then through the
 * real process environment. Its expectations are built from kArgs, whose length and two ends are
 * pinned separately.
 */
#include "host/browser_arguments.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cvl {
namespace {

const std::string kArgs(browser_arguments());

TEST(BrowserArguments, ConstantText) {
  EXPECT_EQ(kArgs.size(), 196u);
  EXPECT_EQ(kArgs.substr(0, 23), "--touch-events=enabled ");
  EXPECT_EQ(kArgs.substr(kArgs.size() - 15), "--disable-pinch");
}

struct ValueCase {
  const char* label;
  std::optional<std::string> current;
  std::string expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class BrowserArgumentsValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BrowserArgumentsValue, FollowsTheEnvironmentRule) {
  const auto& c = GetParam();
  std::optional<std::string_view> current;
  // The view points into the parameter's own string, which outlives the call; the unset case stays
  // nullopt.
  if (c.current) current = *c.current;
  EXPECT_EQ(browser_arguments_value(current), c.expected);
}

// A usable value is kept untrimmed and gains one joining space, so " --foo " ends in two spaces;
// blank or malformed UTF-8 text is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserArgumentsValue,
    ::testing::Values(ValueCase{"unset", std::nullopt, kArgs}, ValueCase{"empty", std::string(), kArgs},
                      ValueCase{"blanks", std::string("   \t "), kArgs},
                      ValueCase{"unicode_blanks", std::string("\xC2\xA0\xE3\x80\x80"), kArgs},
                      ValueCase{"blanks_kept_around_flag", std::string(" --foo "), " --foo  " + kArgs},
                      ValueCase{"plain_flag", std::string("--foo"), "--foo " + kArgs},
                      ValueCase{"invalid_utf8", std::string("--foo \xFF\xFE"), kArgs},
                      ValueCase{"truncated_utf8", std::string("--foo \xE2\x82"), kArgs}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BrowserArguments, ApplySetsTheVariable) {
  const std::string name(kBrowserArgumentsVariable);
  setenv(name.c_str(), "--x", 1);
  apply_browser_arguments();
  EXPECT_EQ(std::string(std::getenv(name.c_str())), "--x " + kArgs);
  // Without this removal the value left by the first apply would be kept in front of the flags.
  unsetenv(name.c_str());
  apply_browser_arguments();
  EXPECT_EQ(std::string(std::getenv(name.c_str())), kArgs);
  unsetenv(name.c_str());
}

}  // namespace
}  // namespace cvl
