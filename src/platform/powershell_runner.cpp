#include "platform/powershell_runner.hpp"

#include "common/log.hpp"
#include "common/process.hpp"

namespace cvl {

namespace {

// UTF-8 forms of the typographic quotes PowerShell accepts as single quotes.
constexpr std::string_view kTypographicQuotes[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"};

Result<ProcessOutput> run_one(const char* program, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.emplace_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  // Replaces whatever policy preference the host itself had.
  options.set_env["PSExecutionPolicyPreference"] = "Bypass";
  // Standard input stays the null device (no `input`), the folder ours.
  return run_process(argv, options);
}

PowerShellOutput to_output(ProcessOutput&& p) {
  PowerShellOutput r;
  // A child ended by a signal has no exit code; report a non-zero one.
  r.exit_code = p.exit_code < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(p.exit_code);
  r.out = std::move(p.out);
  r.err = std::move(p.err);
  return r;
}

}  // namespace

std::vector<std::string> powershell_hidden_arguments(const std::string& script) {
  return {"-WindowStyle", "Hidden", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script};
}

PowerShellOutput run_powershell_hidden(const std::string& script) {
  auto args = powershell_hidden_arguments(script);
  auto first = run_one("pwsh", args);
  if (first) return to_output(std::move(first).value());
  // Only a pwsh that could not start is retried; one that ran and failed is not.
  auto second = run_one("powershell", args);
  if (second) return to_output(std::move(second).value());
  log_err("[ERROR] PowerShell command failed: " + second.error());
  return PowerShellOutput{};
}

std::string escape_ps_literal(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] == '\'') {
      out += "''";
      ++i;
      continue;
    }
    bool matched = false;
    for (auto q : kTypographicQuotes) {
      if (value.substr(i, q.size()) == q) {
        out.append(q);
        out.append(q);
        i += q.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += value[i++];
  }
  return out;
}

std::string powershell_single_quote(std::string_view value) { return "'" + escape_ps_literal(value) + "'"; }

}  // namespace cvl
