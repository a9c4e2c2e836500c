/*
 * Checks how a script is handed to PowerShell and how text is quoted for it. FakePowerShell stands
 * in for the real programs and records each run's program, arguments, policy and standard input,
 * which the tests compare after run_powershell_hidden returns. The FAKE_PS_ERR and FAKE_PS_EXIT
 * variables set what the fake answers, and its constructor's list sets which programs exist.
 */
#include "platform/powershell_runner.hpp"

#include <gtest/gtest.h>

#include "support/captured_output.hpp"
#include "support/fake_powershell.hpp"

namespace cvl {
namespace {

using testing_support::FakePowerShell;

const std::vector<std::string> kExpectedPrefix = {"-WindowStyle",     "Hidden", "-NoProfile", "-NonInteractive",
                                                  "-ExecutionPolicy", "Bypass", "-Command"};

// The whole script is one last argument, so its blanks and quotes need no shell quoting.
std::vector<std::string> expected_args(const std::string& script) {
  auto v = kExpectedPrefix;
  v.push_back(script);
  return v;
}

TEST(PowerShellRunner, RunsPwshWithTheFixedArgumentsAndReturnsStreamsUnchanged) {
  FakePowerShell fake;
  ::setenv("PSExecutionPolicyPreference", "Restricted", 1);
  ::setenv("FAKE_PS_ERR", "warning text", 1);
  const std::string script = "Write-Output \"a b\"; Get-Printer -Name 'x y'";
  auto r = run_powershell_hidden(script);
  ::unsetenv("PSExecutionPolicyPreference");

  // Standard error with exit code 0 is still a successful run.
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(r.out, "out:pwsh");
  EXPECT_EQ(r.err, "warning text");
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, "pwsh");
  EXPECT_EQ(runs[0].args, expected_args(script));
  // The caller's environment says Restricted, so this holds only if the runner replaces the
  // inherited value for the child.
  EXPECT_EQ(runs[0].policy, "Bypass");
  // A script that tries to read input meets end of file at once instead of waiting.
  EXPECT_EQ(runs[0].stdin_target, "/dev/null");
}

TEST(PowerShellRunner, FallsBackToPowershellOnlyWhenPwshCannotStart) {
  struct Case {
    const char* name;
    bool pwsh_present_but_not_executable;
  };
  for (Case c : {Case{"pwsh missing", false}, Case{"pwsh not executable", true}}) {
    SCOPED_TRACE(c.name);
    FakePowerShell fake({"powershell"});
    // A file that is present but cannot be executed must count as "cannot start", just like a
    // missing one.
    if (c.pwsh_present_but_not_executable) fake.install("pwsh", false);
    auto r = run_powershell_hidden("[console]::beep(800, 200)");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.out, "out:powershell");
    auto runs = fake.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "powershell");
    EXPECT_EQ(runs[0].args, expected_args("[console]::beep(800, 200)"));
    EXPECT_EQ(runs[0].policy, "Bypass");
  }
}

// Once pwsh has started, its exit code is the answer. Trying powershell as well would run the
// script's side effects twice.
TEST(PowerShellRunner, AFailingPwshIsNotRetried) {
  FakePowerShell fake;
  ::setenv("FAKE_PS_EXIT", "7", 1);
  ::setenv("FAKE_PS_ERR", "boom", 1);
  auto r = run_powershell_hidden("exit 7");
  EXPECT_EQ(r.exit_code, 7u);
  EXPECT_EQ(r.err, "boom");
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, "pwsh");
}

TEST(PowerShellRunner, NeitherProgramGivesTheFallbackOutputAndOneErrorLine) {
  FakePowerShell fake(std::vector<std::string>{});
  cvl::testing_support::capture_stderr();
  auto r = run_powershell_hidden("Get-Date");
  std::string logged = cvl::testing_support::captured_stderr();
  EXPECT_EQ(r.exit_code, 1u);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The whole text is compared, so two failed starts must still log a single line. The reason
  // appears only here, as r.err stays empty.
  EXPECT_EQ(logged, "[ERROR] PowerShell command failed: No such file or directory\n");
}

TEST(PowerShellQuoting, DoublesEveryCharacterPowerShellTakesAsASingleQuote) {
  struct Case {
    std::string in;
    std::string escaped;
  };
  // PowerShell also reads U+2018 to U+201B (E2 80 98 to E2 80 9B) as single quotes, so each is
  // doubled as itself; E2 80 9C lies just past them. Literals are split before "b" because it
  // would be read as another hex digit of the escape.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"O'Brien", "O''Brien"},
      {"''", "''''"},
      {"a\xE2\x80\x98"
       "b",
       "a\xE2\x80\x98\xE2\x80\x98"
       "b"},
      {"\xE2\x80\x99; Remove-Item x; \xE2\x80\x99",
       "\xE2\x80\x99\xE2\x80\x99; Remove-Item x; \xE2\x80\x99\xE2\x80\x99"},
      {"\xE2\x80\x9A\xE2\x80\x9B", "\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B"},
      // Other punctuation from the same block passes unchanged.
      {"\xE2\x80\x9C"
       "x"
       "\xE2\x80\x94",
       "\xE2\x80\x9C"
       "x"
       "\xE2\x80\x94"},
      {"$(calc) \"q\" `t", "$(calc) \"q\" `t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_ps_literal(c.in), c.escaped) << c.in;
    EXPECT_EQ(powershell_single_quote(c.in), "'" + c.escaped + "'") << c.in;
  }
}

}  // namespace
}  // namespace cvl
